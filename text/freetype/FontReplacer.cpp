#include "text/freetype/FontReplacer.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "foundation/CaseFolding.h"
#include "foundation/OSVersion.h"
#include "foundation/UnicodeConverter.h"
#include "text/Clusters.h"
#include "text/freetype/BidiOrder.h"
#include "text/freetype/FreeTypeFont.h"

namespace {
namespace fontreplacer_impl {

TRef<TFontReplacer> TheReplacer;


// The faces of the fallback list in order; the group from "Symbola" on is the one a language
// preference reorders. "Noto Sans Arabic" draws the Arabic the system's sans-serif faces have
// only upright (DejaVu's oblique faces have none; the Arabic face has no italic and is
// slanted).
constexpr const char16_t* FallbackTable[] = {
    u"Liberation Sans", u"DejaVu Sans", u"DejaVu Serif", u"Noto Sans Arabic", u"Noto Sans Ethiopic", u"Noto Sans NKo",
    u"Noto Sans Tifinagh", u"Noto Sans Vai", u"Noto Sans Osmanya", u"Noto Sans Cherokee",
    u"Noto Sans Canadian Aboriginal",
    // the group a language preference reorders
    u"Symbola", u"Noto Sans Thai", u"Noto Sans Lao", u"Noto Sans CJK KR", u"Noto Sans CJK TC", u"Noto Sans CJK SC",
    u"Noto Sans Mongolian", u"Noto Sans PhagsPa", u"Noto Sans Devanagari", u"Noto Sans Bengali",
    u"Noto Sans Gurmukhi", u"Noto Sans Gujarati", u"Noto Sans Oriya", u"Noto Sans Tamil", u"Noto Sans Telugu",
    u"Noto Sans Kannada", u"Noto Sans Malayalam", u"Noto Sans Sinhala", u"Noto Sans Ol Chiki",
    u"Noto Sans CJK JP", u"Noto Sans Symbols", u"Noto Sans Symbols2"};
constexpr size_t FallbackGroupStart = 11;

std::u16string FaceKey(const std::u16string& Name) { return FoldCase(Name); }

// The coverage of each face file read so far, by file and face index: the style slots of
// one family often share a file (a synthetic bold or italic), and so do families.
std::mutex CoverageLock;
std::map<std::pair<std::string, int32_t>, TRef<TFontUnicodeChars>> CoverageByFile;

// The code points of F's face as fontconfig's charset gives them (nil F: none).
TRef<TFontUnicodeChars> ReadFaceCoverage(TFreeTypeFont* F) {
  auto Set = MakeRef<TFontUnicodeChars>();
  std::vector<std::pair<uint32_t, std::array<uint32_t, 8>>> Pages;
  FontCharSetPages(F, Pages);
  for (const auto& [Page, Bits] : Pages) {
    bool Full = true;
    for (uint32_t W : Bits) Full = Full && W == 0xFFFFFFFFu;
    if (Full) {
      Set->AddRange(Page << 8, (Page << 8) | 255);
      continue;
    }
    // Runs of set bits become ranges.
    for (uint32_t B = 0; B < 256;) {
      if (!((Bits[B >> 5] >> (B & 31)) & 1)) {
        ++B;
        continue;
      }
      uint32_t E = B;
      while (E + 1 < 256 && ((Bits[(E + 1) >> 5] >> ((E + 1) & 31)) & 1)) ++E;
      Set->AddRange((Page << 8) | B, (Page << 8) | E);
      B = E + 1;
    }
  }
  return Set;
}

TRef<TFontUnicodeChars> FaceCoverage(TFreeTypeFont* F) {
  if (!F) return ReadFaceCoverage(nullptr);
  const auto Key = std::make_pair(F->File, F->FaceIndex);
  {
    std::lock_guard Hold(CoverageLock);
    if (auto It = CoverageByFile.find(Key); It != CoverageByFile.end()) return It->second;
  }
  TRef<TFontUnicodeChars> Set = ReadFaceCoverage(F);
  std::lock_guard Hold(CoverageLock);
  return CoverageByFile.emplace(Key, Set).first->second;  // a set another thread read first stays
}

}  // namespace fontreplacer_impl
}  // namespace

using namespace fontreplacer_impl;

std::vector<std::u16string> FallbackFaces(int32_t PrimaryLanguage, int32_t SubLanguage) {
  std::vector<std::u16string> Faces(std::begin(FallbackTable), std::end(FallbackTable));
  const char16_t* Preferred = nullptr;
  if (PrimaryLanguage == 4)  // Chinese: traditional for Taiwan, Hong Kong and Macau
    Preferred = (SubLanguage == 1 || SubLanguage == 3 || SubLanguage == 5) ? u"Noto Sans CJK TC" : u"Noto Sans CJK SC";
  else if (PrimaryLanguage == 17)
    Preferred = u"Noto Sans CJK JP";
  else if (PrimaryLanguage == 18)
    Preferred = u"Noto Sans CJK KR";
  if (Preferred) {
    const auto It = std::find(Faces.begin(), Faces.end(), Preferred);
    const auto Group = Faces.begin() + static_cast<std::ptrdiff_t>(FallbackGroupStart);
    std::rotate(Group, It, It + 1);
  }
  return Faces;
}

void TFontItem::BuildCoverage() {
  // Each slot from the face fontconfig matches for its style: an oblique face may lack
  // scripts its regular face has.
  for (uint8_t Slot = 0; Slot < 4; ++Slot) {
    TFontParams F = Font;
    F.Style = static_cast<uint8_t>((Font.Style & ~3) | Slot);
    Coverage[Slot] = FaceCoverage(CreateFontFromParams(F).Get());
  }
  Ready = true;
}

int32_t TFontItem::CountCovered(int32_t Slot, std::u16string_view Text, int32_t Index, int32_t Count) {
  const TFontUnicodeChars* Set = Coverage[Slot & 3].Get();
  const int32_t End = Index - 1 + Count;
  int32_t I = Index - 1;
  while (Set && I < End) {
    const char16_t C = Text[static_cast<size_t>(I)];
    if (IsHighSurrogate(C)) {
      if (I + 1 >= End || !IsLowSurrogate(Text[static_cast<size_t>(I + 1)])) break;
      const uint32_t Cp = 0x10000 + ((static_cast<uint32_t>(C) - 0xD800) << 10) + (Text[static_cast<size_t>(I + 1)] - 0xDC00);
      if (!Set->Contains(Cp)) break;
      I += 2;
      continue;
    }
    if (!Set->Contains(C)) break;
    ++I;
  }
  int32_t N = I - (Index - 1);
  // Shaping gives at least one glyph for what is left, so only two or more units left can
  // outnumber its glyphs: for fewer the count stands without shaping.
  if (Count - N < 2) return N;
  // The charset does not vouch for the rest: shape the range in the slot's font.
  TFontParams F = Font;
  F.Style = static_cast<uint8_t>(Slot & 3);
  TRef<TFreeTypeFont> Handle = CreateFontFromParams(F);
  if (!Handle) return N;
  const std::vector<TShapedGlyph> Glyphs =
      Handle->Shape(Text.substr(static_cast<size_t>(Index - 1), static_cast<size_t>(Count)));
  if (static_cast<size_t>(Count - N) > Glyphs.size()) {
    // The glyph of a unit is the glyph whose cluster holds it.
    N = 0;
    for (int32_t K = 0; K < Count; ++K) {
      int64_t Best = -1;
      uint32_t Glyph = 0;
      for (const TShapedGlyph& G : Glyphs)
        if (G.Cluster <= static_cast<uint32_t>(K) && static_cast<int64_t>(G.Cluster) > Best) {
          Best = G.Cluster;
          Glyph = G.Index;
        }
      if (Best < 0 || Glyph == DefaultGlyph) break;
      ++N;
    }
  }
  return N;
}

double TFontItem::MatchSize(const TFontMetrics& Target, const TFontParams& Requested, int32_t DPI) {
  if (MatchedStyle == Requested.Style && MatchedMetrics.Ascent == Target.Ascent &&
      MatchedMetrics.Descent == Target.Descent && MatchedMetrics.Height == Target.Height && MatchedSize > 0)
    return MatchedSize;
  TFontParams F = Font;
  F.Style = Requested.Style;
  TRef<TFreeTypeFont> Handle = CreateFontFromParams(F);
  const auto AscentAt = [&](int32_t Pixels) { return Handle ? Handle->AscentAt(Pixels) : 0; };
  int32_t N = -static_cast<int32_t>(std::nearbyint(DPI * (static_cast<double>(Requested.Size) + 10) / 72.0));
  double Size = 0;
  // Down from 10 points larger while the ascent is too large, then up to the first pixel
  // height whose ascent exceeds the target's.
  for (;;) {
    Size = -N * 72.0 / DPI;
    if (AscentAt(-N) > Target.Ascent && N + 1 < 1) ++N;
    else break;
  }
  for (;;) {
    Size = (1 - N) * 72.0 / DPI;
    if (AscentAt(1 - N) <= Target.Ascent && N - 1 > -256) --N;
    else break;
  }
  MatchedSize = Size;
  MatchedMetrics = Target;
  MatchedStyle = Requested.Style;
  return Size;
}

TFontReplacer::TFontReplacer() : DPI(TextDPI) {}

void TFontReplacer::Dispose() {
  {
    std::lock_guard Hold(CoverageLock);
    CoverageByFile.clear();
  }
  FNames.clear();
  FFallbacks.clear();
  FInstalled.clear();
  FOnRun = nullptr;
  TRefObject::Dispose();
}

TRef<TFontItem> TFontReplacer::FindItem(const TFontParams& Font) {
  std::lock_guard Hold(FLock);
  const auto It = FNames.find(FaceKey(Font.Name));
  if (It == FNames.end()) return nullptr;
  if (!It->second) {
    FNames.erase(It);
    return nullptr;
  }
  return It->second;
}

TRef<TFontItem> TFontReplacer::FindOrAddItem(const TFontParams& Font, bool AddToFallbacks) {
  std::lock_guard Hold(FLock);
  TRef<TFontItem> Item = FindItem(Font);
  if (!Item) {
    TRef<TFreeTypeFont> Handle = CreateFontFromParams(Font);
    if (!Handle) return nullptr;
    // A fallback face counts only when fontconfig has that family itself.
    if (AddToFallbacks && FoldCase(Handle->ResolvedName) != FaceKey(Font.Name)) return nullptr;
    Item = MakeRef<TFontItem>();
    Item->VariablePitch = !Handle->FixedWidth;
    Item->Font = Font;
    FNames[FaceKey(Font.Name)] = Item;
    if (AddToFallbacks) FFallbacks.push_back(Item);
  }
  if (!Item->Ready) {
    // The missing glyph stands for the default character.
    Item->DefaultChar = 0;
    Item->DefaultGlyph = 0;
    Item->BuildCoverage();
  }
  return Item;
}

void TFontReplacer::BuildFallbackList() {
  TSysLocale Locale;
  GetSysLocale(Locale);
  for (const std::u16string& Face : FallbackFaces(Locale.PrimaryLanguage, Locale.SubLanguage))
    FindOrAddItem(MakeFontParams(Face, 10, 0, {}, {}, false), true);
}

int32_t TFontReplacer::FallbackIndex(TFontItem* Item) const {
  for (size_t I = 0; I < FFallbacks.size(); ++I)
    if (FFallbacks[I].Get() == Item) return static_cast<int32_t>(I);
  return -1;
}

void TFontReplacer::EmitRun(std::u16string_view Text, int32_t Index, int32_t Count, TFontItem* Item,
                            const TFontParams& Font, bool& Accept) {
  Accept = false;
  if (Count <= 0 || !FOnRun) return;
  TFontParams R = Font;
  R.Name = Item->Font.Name;
  if (!FontParamsSameFont(R, Font)) {
    TFontMetrics Target;
    GetFontMetricsOf(Target, Font);
    R.Size = static_cast<float>(Item->MatchSize(Target, Font, DPI));
  }
  FOnRun(Text, Index, Count, R, true, Accept);
}

void TFontReplacer::SubstituteRange(std::u16string_view Text, int32_t First, int32_t Last, TFontItem* Item,
                                    const TFontParams& Font, bool FirstLevel) {
  if (!Item->Ready) Item->BuildCoverage();
  const int32_t Slot = Font.Style & 3;
  while (First <= Last) {
    int32_t N = 0;
    while (First + N <= Last) {
      const int32_t C = ClusterLength(Text, First + N, Last);
      if (Item->CountCovered(Slot, Text, First + N, C) < C) break;
      N += C;
    }
    bool Accept = true;
    if (N > 0) EmitRun(Text, First, N, Item, Font, Accept);
    if (Accept) {
      First += N;
      N = 0;
      while (First + N <= Last) {
        const int32_t C = ClusterLength(Text, First + N, Last);
        if (Item->CountCovered(Slot, Text, First + N, C) == C) break;
        N += C;
      }
    }
    if (N > 0) {
      // The next face of the same pitch kind; past the list's end, the other pitch kind after
      // the requested font's own place.
      TFontItem* Next = nullptr;
      const int32_t From = FirstLevel ? 0 : FallbackIndex(Item) + 1;
      for (size_t I = static_cast<size_t>(std::max(From, 0)); I < FFallbacks.size() && !Next; ++I)
        if (FFallbacks[I]->VariablePitch == Item->VariablePitch) Next = FFallbacks[I].Get();
      if (!Next) {
        TRef<TFontItem> Own = FindItem(Font);
        if (Own && Own->VariablePitch == Item->VariablePitch)
          for (size_t I = static_cast<size_t>(FallbackIndex(Own.Get()) + 1); I < FFallbacks.size() && !Next; ++I)
            if (FFallbacks[I]->VariablePitch != Item->VariablePitch && FFallbacks[I].Get() != Item &&
                FallbackIndex(FFallbacks[I].Get()) > FallbackIndex(Item))
              Next = FFallbacks[I].Get();
      }
      if (Next) SubstituteRange(Text, First, First + N - 1, Next, Font, false);
      else SubstituteInstalled(Text, First, First + N - 1, Font);
    }
    First += N;
  }
}

TRef<TFontItem> TFontReplacer::InstalledItem(uint32_t CodePoint) {
  if (const auto It = FInstalled.find(CodePoint); It != FInstalled.end()) return It->second;
  if (FInstalled.size() >= MaxInstalledAnswers) FInstalled.clear();
  TRef<TFontItem> Item;
  if (const std::u16string Family = FamilyCovering(CodePoint); !Family.empty())
    Item = FindOrAddItem(MakeFontParams(Family, 10, 0, {}, {}, false), false);
  FInstalled.emplace(CodePoint, Item);
  return Item;
}

void TFontReplacer::SubstituteInstalled(std::u16string_view Text, int32_t First, int32_t Last,
                                        const TFontParams& Font) {
  const int32_t Slot = Font.Style & 3;
  // Uncovered characters gather from Pending and go out as one run.
  int32_t Pending = First;
  const auto EmitUncovered = [&](int32_t End) {
    if (End > Pending && FOnRun) {
      bool Ignored = true;
      FOnRun(Text, Pending, End - Pending, Font, false, Ignored);
    }
    Pending = End;
  };
  while (First <= Last) {
    int32_t At = First - 1;
    const int32_t C = ClusterLength(Text, First, Last);
    TRef<TFontItem> Item = InstalledItem(static_cast<uint32_t>(NextCodePoint(Text.data(), At, Last)));
    int32_t N = 0;
    if (Item && Item->CountCovered(Slot, Text, First, C) == C) {
      // The face's run goes on while it covers the clusters that follow.
      N = C;
      while (First + N <= Last) {
        const int32_t Next = ClusterLength(Text, First + N, Last);
        if (Item->CountCovered(Slot, Text, First + N, Next) < Next) break;
        N += Next;
      }
      EmitUncovered(First);
      bool Accept = false;
      EmitRun(Text, First, N, Item.Get(), Font, Accept);
      // A refused run joins the uncovered characters.
      if (Accept) Pending = First + N;
    } else {
      N = C;
    }
    First += N;
  }
  EmitUncovered(First);
}

void TFontReplacer::Substitute(std::u16string_view Text, int32_t Index, int32_t Count, const TFontParams& Font,
                               const TTextRunEvent& Event) {
  if (Text.empty() || Count <= 0 || Index < 1 || Index > static_cast<int64_t>(Text.size())) return;
  Count = static_cast<int32_t>(std::min<int64_t>(Count, static_cast<int64_t>(Text.size()) - Index + 1));
  std::lock_guard Hold(FLock);
  TTextRunEvent Saved = std::move(FOnRun);
  FOnRun = Event;
  if (TRef<TFontItem> Item = FindOrAddItem(Font, false)) {
    std::vector<int32_t> Visual;
    std::vector<uint8_t> Levels;
    BidiVisualOrder(Text.substr(static_cast<size_t>(Index - 1), static_cast<size_t>(Count)), 0, Visual, Levels);
    // Pieces inside which neighbouring characters sit side by side on the screen.
    int32_t Piece = 0;
    for (int32_t J = 1; J <= Count; ++J)
      if (J == Count || std::abs(Visual[static_cast<size_t>(J)] - Visual[static_cast<size_t>(J - 1)]) > 1) {
        SubstituteRange(Text, Index + Piece, Index + J - 1, Item.Get(), Font, true);
        Piece = J;
      }
  }
  FOnRun = std::move(Saved);
}

TFontReplacer* FontReplacer() { return TheReplacer.Get(); }

void MakeFontReplacer() {
  if (TheReplacer) return;
  TheReplacer = MakeRef<TFontReplacer>();
  TheReplacer->BuildFallbackList();
}

void ReleaseFontReplacer() { TheReplacer = nullptr; }
