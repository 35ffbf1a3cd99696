/*
 * Lays out one line of text in mixed fonts and directions and answers questions about its glyphs,
 * edges and outlines. InsertText changes FText and calls Layout, which rebuilds the arrays: the
 * font replacer cuts the text into runs, OrderRuns splits and sorts them into screen order, and
 * ShapeRun appends each run's glyphs. FCharToGlyph and FCharEdges go by character in text order,
 * FGlyphs and its companion arrays by glyph from left to right. The queries read these arrays and
 * so describe the text as of the last Layout.
 */
#include "text/freetype/FreeTypeTextElement.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <mutex>

#include "text/freetype/BidiOrder.h"
#include "text/freetype/FreeTypeFont.h"

namespace {
namespace ftelement_impl {

// Serialises the layouts' calls of the font replacer.
std::mutex SubstituteLock;

// Corrected before the base class gets it, so an element asked for size 0 holds 8.
TFontParams ElementFont(const TFontParams& Font) {
  TFontParams F = Font;
  F.Size = FontPointSize(F.Size);  // the size its fonts are made at
  return F;
}

// Order[k]: the first glyph (in Glyphs' order) of the cluster that holds unit k, the cluster
// with the largest start not after k.
std::vector<int32_t> GlyphOfUnits(const std::vector<TShapedGlyph>& Glyphs, int32_t Count) {
  // Clusters 0, 0, 2 over three units give First = 0, -1, 2 and Order = 0, 0, 2: unit 1 shares
  // glyph 0. Without glyphs the entries are 0 although no glyph 0 exists.
  std::vector<int32_t> First(static_cast<size_t>(Count), -1);
  for (size_t J = 0; J < Glyphs.size(); ++J) {
    const uint32_t C = Glyphs[J].Cluster;
    if (C < static_cast<uint32_t>(Count) && First[C] < 0) First[C] = static_cast<int32_t>(J);
  }
  std::vector<int32_t> Order(static_cast<size_t>(Count), 0);
  int32_t Current = 0;
  for (int32_t K = 0; K < Count; ++K) {
    if (First[static_cast<size_t>(K)] >= 0) Current = First[static_cast<size_t>(K)];
    Order[static_cast<size_t>(K)] = Current;
  }
  return Order;
}

// A control character (below U+0020) is laid out as a space: it reaches no font as a
// character no font has, so it never draws a missing glyph.
std::u16string ControlsAsSpaces(std::u16string_view Text) {
  // One unit replaces one unit, so the same index fits both the result and FText.
  std::u16string S(Text);
  for (char16_t& C : S)
    if (C < 0x20) C = u' ';
  return S;
}

// Glyphs of Text[0 ..] (shaped from ControlsAsSpaces) whose character is a control character
// take their advance from the pen, which starts at Pen: a tab reaches the next multiple of
// TabStop, any other control character takes no room.
void AdvanceControls(std::u16string_view Text, std::vector<TShapedGlyph>& Glyphs, int32_t Pen, int32_t TabStop) {
  for (TShapedGlyph& G : Glyphs) {
    const char16_t C = G.Cluster < Text.size() ? Text[G.Cluster] : u' ';
    if (C == u'\t') {
      // A pen at 70 with stops of 64 goes to (1 + 1) * 64 = 128, an advance of 58. A pen exactly
      // on a stop moves to the next one.
      const auto Next = static_cast<int64_t>(std::floor(static_cast<double>(Pen) / TabStop) + 1) * TabStop;
      G.Advance = static_cast<int32_t>(std::min<int64_t>(Next, INT32_MAX) - Pen);
    } else if (C < 0x20) {
      G.Advance = 0;
    }
    Pen += G.Advance;
  }
}

}  // namespace ftelement_impl
}  // namespace

using namespace ftelement_impl;

TFreeTypeTextElement::TFreeTypeTextElement(const TFontParams& Font, int32_t Direction)
    : TTextElementEx(ElementFont(Font), Direction) {}

void TFreeTypeTextElement::Dispose() {
  FRuns.clear();
  FCharEdges.clear();
  FCharToGlyph.clear();
  FGlyphs.clear();
  FGlyphPen.clear();
  FRunGlyph.clear();
  FUncovered.clear();
  FShapedText.clear();
  OnRun = nullptr;
  TTextElementEx::Dispose();
}

void TFreeTypeTextElement::InsertText(int32_t Position, std::u16string_view S, int32_t Start, int32_t Count) {
  const int32_t Length = static_cast<int32_t>(std::min<size_t>(S.size(), INT32_MAX));
  if (Count < 0 || Length == 0) {
    Layout();
    return;
  }
  // Values out of range move to the nearest end, so Position 99 in a short text appends.
  Position = std::clamp(Position, 1, static_cast<int32_t>(FText.size()) + 1);
  Start = std::clamp(Start, 1, Length);
  Count = std::min(Count, Length - Start + 1);
  FText.insert(static_cast<size_t>(Position - 1), S.substr(static_cast<size_t>(Start - 1), static_cast<size_t>(Count)));
  Layout();
}

void TFreeTypeTextElement::Layout() {
  const int32_t N = static_cast<int32_t>(FText.size());
  FCharCount = N;
  FRuns.clear();
  FGlyphCount = 0;
  FExtent = {};
  FCharToGlyph.assign(static_cast<size_t>(N), 0);
  FCharEdges.assign(static_cast<size_t>(N) + 1, 0);
  FGlyphs.clear();
  FGlyphXOffsets.clear();
  FGlyphYOffsets.clear();
  FGlyphDx.clear();
  FGlyphPen.clear();
  FRunGlyph.clear();
  FUncovered.clear();
  FShapedText = ControlsAsSpaces(FText);
  // Without text or a replacer the zeroed arrays stand: FCharCount is N, but there are no runs and
  // no glyphs.
  if (N == 0 || !FontReplacer()) return;
  {
    // OnRun is called while this lock is held, so a handler must not lay out text itself.
    std::lock_guard Hold(SubstituteLock);
    FontReplacer()->Substitute(FShapedText, 1, N, Font(),
                               [this](std::u16string_view Text, int32_t Index, int32_t Count, const TFontParams& RunFont,
                                      bool Found, bool& Accept) {
                                 Accept = true;
                                 // OnRun is asked only about runs that a font covers. If it
                                 // refuses one, those characters get no run and no glyphs.
                                 if (Found && OnRun) OnRun(Text, Index, Count, RunFont, Found, Accept);
                                 if (!Accept) return;
                                 TTextRun Run;
                                 Run.Font = RunFont;
                                 if (!Found) Run.Font.Name = UncoveredFace;
                                 Run.Start = Index - 1;
                                 Run.Count = Count;
                                 Run.Found = Found;
                                 FRuns.push_back(Run);
                               });
  }
  if (FRuns.empty()) return;
  // The order comes from FText and not FShapedText, because the bidi algorithm treats a tab as a
  // separator and a space as white space.
  BidiVisualOrder(FText, Direction(), FVisual, FLevels);
  OrderRuns();
  int32_t InkLeft = INT32_MAX, InkRight = INT32_MIN, Total = 0;
  FUncovered.resize(FRuns.size());
  for (TTextRun& Run : FRuns) {
    // FRunGlyph and ShapeRun both need the number of glyphs before this run, so FGlyphCount grows
    // only after the shaping.
    FRunGlyph.push_back(FGlyphCount);
    ShapeRun(Run, Total, InkLeft, InkRight);
    Total += Run.Width;
    FGlyphCount += Run.GlyphCount;
  }
  if (InkLeft > InkRight) InkLeft = InkRight = 0;
  // The first three values add up to the last: ink from -1 to 52 over a total of 50 gives -1, 53,
  // -2 and 50.
  FExtent = {InkLeft, InkRight - InkLeft, Total - InkRight, Total};
}

void TFreeTypeTextElement::OrderRuns() {
  // A run is split where its characters stop sitting side by side on the screen, and where
  // the direction of its characters changes (each run is shaped in one direction).
  for (size_t I = 0; I < FRuns.size(); ++I) {
    TTextRun& Run = FRuns[I];
    for (int32_t J = 1; J < Run.Count; ++J) {
      const size_t A = static_cast<size_t>(Run.Start + J - 1), B = A + 1;
      if (std::abs(FVisual[A] - FVisual[B]) > 1 || (FLevels[A] & 1) != (FLevels[B] & 1)) {
        // The rest goes to the back of FRuns and is examined when the outer loop gets there.
        // Visual positions 0, 1, 2, 5, 4, 3 split after the third, and the rest, 5, 4, 3, stays
        // whole.
        TTextRun Rest = Run;
        Rest.Start = Run.Start + J;
        Rest.Count = Run.Count - J;
        Run.Count = J;
        FRuns.push_back(Rest);  // Run is not used after this
        break;
      }
    }
  }
  // A run can mix levels of the same parity. The first one stands for all, since only its odd or
  // even value picks the direction.
  for (TTextRun& Run : FRuns) Run.Level = FLevels[static_cast<size_t>(Run.Start)];
  const auto Key = [this](const TTextRun& R) {
    // Positions inside a run step by one in one direction, so the leftmost is at one of its two
    // ends.
    return std::min(FVisual[static_cast<size_t>(R.Start)], FVisual[static_cast<size_t>(R.Start + R.Count - 1)]);
  };
  std::stable_sort(FRuns.begin(), FRuns.end(), [&](const TTextRun& A, const TTextRun& B) { return Key(A) < Key(B); });
}

void TFreeTypeTextElement::ShapeRun(TTextRun& Run, int32_t X0, int32_t& InkLeft, int32_t& InkRight) {
  const bool RightToLeft = (Run.Level & 1) != 0;
  const bool RightEdges = RightToLeft || Direction() == tdRTLOverride;
  TRef<TFreeTypeFont> F = CreateFontFromParams(Run.Font);
  std::vector<TShapedGlyph> G;
  if (F) {
    const size_t From = static_cast<size_t>(Run.Start), Count = static_cast<size_t>(Run.Count);
    // Shaping gets the text with spaces, AdvanceControls the original, where the tabs can still be
    // told apart.
    G = F->Shape(std::u16string_view(FShapedText).substr(From, Count), RightToLeft ? 2 : 1);
    AdvanceControls(std::u16string_view(FText).substr(From, Count), G, X0, TabStop());
  }
  const int32_t Used = static_cast<int32_t>(G.size());
  const std::vector<int32_t> Order = GlyphOfUnits(G, Run.Count);
  for (int32_t K = 0; K < Run.Count; ++K)
    FCharToGlyph[static_cast<size_t>(Run.Start + K)] = FGlyphCount + Order[static_cast<size_t>(K)];
  std::vector<int32_t> Dx(static_cast<size_t>(Used));
  int32_t Pen = X0;
  for (int32_t J = 0; J < Used; ++J) {
    const TShapedGlyph& Glyph = G[static_cast<size_t>(J)];
    FGlyphs.push_back(static_cast<uint16_t>(Glyph.Index));
    FGlyphXOffsets.push_back(Glyph.XOffset);
    FGlyphYOffsets.push_back(Glyph.YOffset);
    FGlyphDx.push_back(Glyph.Advance);
    FGlyphPen.push_back(Pen);
    ++FMeasures;
    Dx[static_cast<size_t>(J)] = Glyph.Advance;
    // F is set here, since glyphs exist only when the font was opened.
    const TABC ABC = F->GlyphABC(Glyph.Index);
    InkLeft = std::min(InkLeft, Pen + ABC.A);
    InkRight = std::max(InkRight, Pen + ABC.A + ABC.B);
    Pen += Glyph.Advance;
  }
  Run.GlyphCount = Used;
  Run.Width = Pen - X0;
  if (Used == 0) return;
  // Cluster starts: the glyphs some character maps to.
  std::vector<char> ClusterStart(static_cast<size_t>(Used) + 1, 0);
  ClusterStart[static_cast<size_t>(Used)] = 1;
  for (int32_t O : Order) ClusterStart[static_cast<size_t>(O)] = 1;
  // The width of a glyph's cluster: its advance and those of the glyphs up to the next start.
  const auto ClusterWidth = [&](int32_t J) {
    int32_t W = Dx[static_cast<size_t>(J)];
    for (int32_t Next = J + 1; Next < Used && !ClusterStart[static_cast<size_t>(Next)]; ++Next)
      W += Dx[static_cast<size_t>(Next)];
    return W;
  };
  std::vector<int32_t> P(static_cast<size_t>(Used), 0);
  for (int32_t J = 1; J < Used; ++J) P[static_cast<size_t>(J)] = P[static_cast<size_t>(J - 1)] + Dx[static_cast<size_t>(J - 1)];
  // P holds the left edges of the glyphs, Edge the side where their characters begin. For two
  // right-to-left characters whose glyphs advance 10 and 8 from the left with X0 = 0, P is 0, 10.
  // Character 0 maps to glyph 1 and gets 10 + 8 = 18, character 1 maps to glyph 0 and gets 10.
  std::vector<int32_t> Edge = P;
  for (int32_t K = 0; K < Run.Count; ++K) {
    const int32_t O = Order[static_cast<size_t>(K)];
    if ((K == 0 || O != Order[static_cast<size_t>(K - 1)]) && RightEdges)
      Edge[static_cast<size_t>(O)] = P[static_cast<size_t>(O)] + ClusterWidth(O);
  }
  for (int32_t K = 0; K < Run.Count; ++K)
    FCharEdges[static_cast<size_t>(Run.Start + K)] = X0 + Edge[static_cast<size_t>(Order[static_cast<size_t>(K)])];
  // The closing edge belongs to the last character in text order, whichever run is last on the
  // screen. It builds on that character's edge, set just above: in the same example 10 - 10 = 0.
  if (Run.Start + Run.Count == FCharCount) {
    int32_t H = ClusterWidth(Order[static_cast<size_t>(Run.Count - 1)]);
    if (RightEdges) H = -H;
    FCharEdges[static_cast<size_t>(FCharCount)] = FCharEdges[static_cast<size_t>(FCharCount - 1)] + H;
  }
}

void TFreeTypeTextElement::GetMetrics(TFontMetrics& Metrics) {
  // Height 0 marks metrics not read yet. They come from the element's own font, not from the
  // replacement fonts, so Layout need not reset them.
  if (FMetrics.Height == 0) {
    TRef<TFreeTypeFont> F = CreateFontFromParams(Font());
    GetDCFontMetrics(FMetrics, F.Get());
  }
  Metrics = FMetrics;
}

TCharEdges TFreeTypeTextElement::GetCharEdges(int32_t Index) {
  Index = std::clamp(Index, 0, FCharCount);
  if (FCharEdges.empty()) return {0, 0};
  // Index is 1-based, and 0 gives an empty span at the first character's edge. In right-to-left
  // text the second edge of a pair is usually the smaller.
  if (Index == 0) return {FCharEdges[0], FCharEdges[0]};
  return {FCharEdges[static_cast<size_t>(Index - 1)], FCharEdges[static_cast<size_t>(Index)]};
}

bool TFreeTypeTextElement::SharesPreviousGlyph(int32_t Index) {
  // Index is 1-based, and the first character has no predecessor. Characters after the first in a
  // ligature give true.
  if (Index < 2 || Index > FCharCount) return false;
  return FCharToGlyph[static_cast<size_t>(Index - 1)] == FCharToGlyph[static_cast<size_t>(Index - 2)];
}

int32_t TFreeTypeTextElement::GetUnderlineSize() {
  TRef<TFreeTypeFont> F = CreateFontFromParams(Font());
  return F && F->HasPost ? F->UnderlineSize : 0;
}

int32_t TFreeTypeTextElement::GetUnderlinePosition() {
  TRef<TFreeTypeFont> F = CreateFontFromParams(Font());
  return F && F->HasPost ? F->UnderlinePosition : 0;
}

int32_t TFreeTypeTextElement::MeasureRange(int32_t Start, int32_t Count) {
  // Each run's share of the range, shaped alone in the run's font.
  const int64_t From = static_cast<int64_t>(Start) - 1, To = From + Count;
  int32_t W = 0;
  for (const TTextRun& Run : FRuns) {
    // Start 3 with Count 4 covers units 2 to 5: a run of units 0 to 4 gives A = 2 and B = 5, and
    // the next run adds unit 5.
    const int64_t A = std::max<int64_t>(From, Run.Start), B = std::min<int64_t>(To, Run.Start + Run.Count);
    if (A >= B) continue;
    TRef<TFreeTypeFont> F = CreateFontFromParams(Run.Font);
    if (!F) continue;
    const size_t From = static_cast<size_t>(A), Count = static_cast<size_t>(B - A);
    // The piece is shaped without its neighbours, so the sum can differ from FCharEdges where the
    // range cuts a ligature or joined letters.
    std::vector<TShapedGlyph> Glyphs =
        F->Shape(std::u16string_view(FShapedText).substr(From, Count), (Run.Level & 1) ? 2 : 1);
    // Tab stops count from the start of the range.
    AdvanceControls(std::u16string_view(FText).substr(From, Count), Glyphs, W, TabStop());
    for (const TShapedGlyph& G : Glyphs) W += G.Advance;
  }
  return W;
}

int32_t TFreeTypeTextElement::TabStop() {
  if (FTabStop == 0) {
    TRef<TFreeTypeFont> F = CreateFontFromParams(Font());
    // A font of 16 pixels has a stop every 64. The minimum of 1 keeps AdvanceControls from
    // dividing by 0, and 0 means not worked out yet.
    FTabStop = std::max(F ? 4 * F->PixelSize : 0, 1);
  }
  return FTabStop;
}

void TFreeTypeTextElement::GetExtent(TTextExtent& Extent) { Extent = FExtent; }

TRef<TTextElement> TFreeTypeTextElement::CreateSubElement(int32_t Start, int32_t Count) {
  auto Sub = MakeRef<TFreeTypeTextElement>(Font(), Direction());
  // The part is laid out afresh, so direction, joining and tab stops follow from its own
  // characters alone.
  Sub->InsertText(1, FText, Start, Count);
  return Sub;
}

void TFreeTypeTextElement::GetBounds(TRect& R, TPoint Pen) {
  TTextElementEx::GetBounds(R, Pen);
  R.Right += 1;
}

void TFreeTypeTextElement::GetGlyphInfo(int32_t Index, TGlyphInfo& Info) {
  Info = {};
  if (Index < 0 || Index >= FGlyphCount) return;
  Info.GlyphID.Index = FGlyphs[static_cast<size_t>(Index)];
  Info.GlyphID.Key = GlyphFontKey(Font().Name, Font().Style);
  Info.GlyphID.Size = Font().Size;
  // The run that holds the glyph: the last one starting at or before it (runs without glyphs
  // start where the next one does).
  const size_t R = static_cast<size_t>(std::upper_bound(FRunGlyph.begin(), FRunGlyph.end(), Index) - FRunGlyph.begin()) - 1;
  // With FRunGlyph = 0, 3, 3 and Index 3, R is 2, and the empty run 1 is passed over. The first
  // entry is 0, so R cannot fall below 0.
  const TTextRun& Run = FRuns[R];
  const int32_t Base = FRunGlyph[R], Local = Index - Base;
  // The pen where the run starts: the widths of the runs before it.
  int32_t X = FGlyphPen[static_cast<size_t>(Base)];
  TRef<TFreeTypeFont> F = CreateFontFromParams(Run.Font);
  if (F) {
    Info.GlyphID.Key = GlyphFontKey(F->ResolvedName, Run.Font.Style);
    Info.GlyphID.Size = Run.Font.Size;
    Info.Ascent = F->Ascent;
    Info.Descent = F->Descent;
    TABC ABC;
    if (Run.Found) {
      X = FGlyphPen[static_cast<size_t>(Index)];
      ABC = F->GlyphABC(FGlyphs[static_cast<size_t>(Index)]);
    } else {
      // Characters no font covers measure as "L"s.
      const TUncoveredRun& Ls = UncoveredMetrics(R, *F);
      const int32_t Shaped = static_cast<int32_t>(Ls.Glyph.size());
      // Pen has one entry more than there are "L"s: three of advance 7 give 0, 7, 14, 21. A glyph
      // beyond them sits at 21 with a zero ABC.
      X += Ls.Pen[static_cast<size_t>(std::min(Local, Shaped))];
      if (Local < Shaped) ABC = F->GlyphABC(Ls.Glyph[static_cast<size_t>(Local)]);
    }
    ++FMeasures;
    X += static_cast<int32_t>(std::lround(FGlyphXOffsets[static_cast<size_t>(Index)]));
    Info.LeftBearing = ABC.A;
    Info.BlackWidth = ABC.B;
    Info.RightBearing = ABC.C;
  }
  Info.X = X;
  Info.Advance = Info.LeftBearing + Info.BlackWidth + Info.RightBearing;
  Info.Height = Info.Ascent + Info.Descent;
}

const TFreeTypeTextElement::TUncoveredRun& TFreeTypeTextElement::UncoveredMetrics(size_t R, TFreeTypeFont& F) {
  TUncoveredRun& U = FUncovered[R];
  // Shaped once for each run of a layout. The reference is good until the next Layout clears
  // FUncovered.
  if (U.Made) return U;
  U.Made = true;
  const std::vector<TShapedGlyph> Ls = F.Shape(std::u16string(static_cast<size_t>(FRuns[R].Count), u'L'), 1);
  U.Pen.assign(Ls.size() + 1, 0);
  U.Glyph.resize(Ls.size());
  for (size_t J = 0; J < Ls.size(); ++J) {
    U.Pen[J + 1] = U.Pen[J] + Ls[J].Advance;
    U.Glyph[J] = Ls[J].Index;
  }
  FMeasures += static_cast<int64_t>(Ls.size());
  return U;
}

TABC TFreeTypeTextElement::CharABC(int32_t Index) {
  if (Index < 0 || Index >= FCharCount) return {};
  // Index is 0-based in text order while the runs are in screen order, so the run is searched for
  // by its range.
  for (const TTextRun& Run : FRuns) {
    if (Index < Run.Start || Index >= Run.Start + Run.Count || Run.GlyphCount == 0) continue;
    TRef<TFreeTypeFont> F = CreateFontFromParams(Run.Font);
    const int32_t G = FCharToGlyph[static_cast<size_t>(Index)];
    if (!F || G < 0 || G >= FGlyphCount) return {};
    return F->GlyphABC(FGlyphs[static_cast<size_t>(G)]);
  }
  return {};
}

void TFreeTypeTextElement::AppendOutlines(float X, float Y, std::vector<TPathItem>& Items) {
  int32_t Base = 0;
  float Pen = X;
  for (const TTextRun& Run : FRuns) {
    TRef<TFreeTypeFont> F = CreateFontFromParams(Run.Font);
    for (int32_t J = 0; J < Run.GlyphCount; ++J) {
      const size_t G = static_cast<size_t>(Base + J);
      // HarfBuzz offsets point up and the path's y points down, hence the minus.
      if (F) F->AppendOutline(FGlyphs[G], Pen + FGlyphXOffsets[G], Y - FGlyphYOffsets[G], Items);
      // The pen moves on even when the font or the glyph cannot be loaded, so later glyphs keep
      // their places.
      Pen += static_cast<float>(FGlyphDx[G]);
    }
    Base += Run.GlyphCount;
  }
}
