/*
 * Lays out and draws one line of text with small child controls beside it. A change of text, font
 * or inherited style goes through RebuildText, which makes the text element anew and hands over to
 * LayoutText; a change of size, alignment or children goes to LayoutText directly. LayoutText
 * settles the display mode, the text's position and the baseline, and Paint, ContainsPoint and
 * GetPaintExtent read what it left. The elements keep the font they were made with, so a new font
 * must drop them before the next layout.
 */
#include "controls/FrameCaption.h"

#include <algorithm>
#include <vector>

#include "text/Clusters.h"

namespace {

// Classes of characters for the reading direction.
enum : uint8_t { rdNeutral = 0, rdLeftToRight = 1, rdRightToLeft = 2 };

struct TDirectionRange {
  char16_t First;
  char16_t Last;
  uint8_t Class;
};

// The strong characters; every other one (digits, punctuation, spaces, marks, Greek, the
// division sign) is neutral and skipped by the scan.
constexpr TDirectionRange CaptionDirectionTable[] = {
    {u'A', u'Z', rdLeftToRight},         {u'a', u'z', rdLeftToRight},
    {0x00C0, 0x00F6, rdLeftToRight},     {0x00F9, 0x02A8, rdLeftToRight},
    {0x0401, 0x044F, rdLeftToRight},     {0x0451, 0x045C, rdLeftToRight},
    {0x0591, 0x05F4, rdRightToLeft},     {0x0621, 0x064A, rdRightToLeft},
    {0x066E, 0x06D3, rdRightToLeft},
};

uint8_t CaptionCharDirection(char16_t C) {
  for (const TDirectionRange& R : CaptionDirectionTable)
    if (C >= R.First && C <= R.Last) return R.Class;
  return rdNeutral;
}

// The character counts at which Text's clusters end (ascending, the last one Text's length).
std::vector<int32_t> CaptionClusterEnds(std::u16string_view Text) {
  std::vector<int32_t> Ends;
  const auto Last = static_cast<int32_t>(Text.size());
  for (int32_t Pos = 1; Pos <= Last;) {
    // ClusterLength takes a 1-based position; the floor of 1 keeps the loop moving. Clusters of 1,
    // 2 and 1 characters give the ends 1, 3 and 4.
    Pos += std::max(ClusterLength(Text, Pos, Last), 1);
    Ends.push_back(Pos - 1);
  }
  return Ends;
}

}  // namespace

bool TextIsRightToLeft(std::u16string_view Text) {
  // The first strong character decides for the whole text: in "12 abc" the digits and the space
  // are skipped and the letter a gives false.
  for (char16_t C : Text) {
    const uint8_t D = CaptionCharDirection(C);
    if (D != rdNeutral) return D == rdRightToLeft;
  }
  return false;
}

TFrameCaption* CreateFrameCaption(TDrawFrame* Frame, std::u16string_view Name) {
  auto* C = new TFrameCaption(Frame);
  C->SetName(Name);
  return C;
}

TFrameCaption::TFrameCaption(TDrawFrame* AFrame) : TFrameControl(AFrame) {
  MouseTransparent = 1;
  EllipsisAllowed = 1;
  // The base version asks the parent; the caption's own GetFont would just copy Font onto itself.
  TFrameControl::GetFont(Font);
  ParentFontMask = 15;
}

void TFrameCaption::Dispose() {
  // Set before the base teardown, which calls ChildRemoved for each child still present; without
  // it every removal would lay out again and fire Changed.
  Disposing = 1;
  TextElement = nullptr;
  ShortElement = nullptr;
  EllipsisElement = nullptr;
  TFrameControl::Dispose();
}

TSurfaceFontMetrics TFrameCaption::DeviceFontMetrics() {
  TSurfaceFontMetrics M;
  if (Frame && Frame->Device) Frame->Device->GetFontMetrics(Font, M);
  return M;
}

TRef<TTextElement> TFrameCaption::MakeElement(const std::u16string& S) {
  if (!Frame || !Frame->Device) return nullptr;
  TTextElementParams P;
  P.Text = S;
  P.Font = Font;
  P.Direction = RightToLeft ? tdRTLEmbed : tdLTREmbed;
  return Frame->Device->CreateTextElement(P);
}

void TFrameCaption::SetText(std::u16string_view S) {
  std::u16string New = TextFilter ? TextFilter(S) : std::u16string(S);
  if (New == Text) return;
  Text = std::move(New);
  RightToLeft = TextIsRightToLeft(Text) ? 1 : 0;
  RebuildText(true, false);
}

void TFrameCaption::SetAlignment(uint8_t Value) {
  if (Value == Alignment) return;
  Alignment = Value;
  LayoutText();
}

void TFrameCaption::SetFont(const TFontParams& F, uint8_t Mask) {
  ParentFontMask = Mask;
  TFontParams New = F;
  // Copies the properties in Mask from the current font over the new one, so inherited values
  // survive a caller's F that differs in them.
  FontParamsAssign(New, Font, Mask);
  const bool Differs = !FontParamsSameFont(New, Font) || !FontColorsEqual(New, Font);
  Font = New;
  if (Differs) {
    RebuildText(true, true);
    return;
  }
  for (int32_t I = 0; I < ChildCount; ++I) NotifyStyleChanged(Children[I]);
}

void TFrameCaption::GetFont(TFontParams& F) { F = Font; }

void TFrameCaption::UpdateStyle() {
  if (ParentFontMask == 0) return;
  TFontParams Inherited;
  TFrameControl::GetFont(Inherited);
  FontParamsAssign(Font, Inherited, ParentFontMask);
  // Changed is not fired for an inherited change; the children are still told, as they take their
  // font from this caption.
  RebuildText(false, true);
}

void TFrameCaption::ParentStyleChanged(bool& Continue) {
  // With mask 0 Continue stays set, so NotifyStyleChanged goes on to the children itself.
  if (ParentFontMask == 0) return;
  UpdateStyle();
  Continue = false;
}

void TFrameCaption::RebuildText(bool FireChanged, bool WithChildren) {
  // Runs while the old elements still stand, because GetPaintExtent measures the old text through
  // them.
  Invalidate();
  TextElement = nullptr;
  ShortElement = nullptr;
  if (WithChildren) EllipsisElement = nullptr;
  FTextCut = 0;
  if (Frame && !Text.empty()) TextElement = MakeElement(Text);
  if (TextElement && static_cast<int64_t>(Text.size()) > CaptionCutFrom) CutToWidestLine();
  LayoutText();
  if (WithChildren)
    for (int32_t I = 0; I < ChildCount; ++I) NotifyStyleChanged(Children[I]);
  if (FireChanged) Changed(nullptr);
}

// A text of 5000 one-character clusters is measured at 2048 and 4096 characters; the first prefix
// wider than CaptionLineLimit becomes TextElement. If none passes the limit, the element stays
// whole and FTextCut stays 0.
void TFrameCaption::CutToWidestLine() {
  // The prefixes tried double from CaptionCutFrom characters, each ending between clusters.
  const std::vector<int32_t> Ends = CaptionClusterEnds(Text);
  const auto Length = static_cast<int64_t>(Text.size());
  for (int64_t Want = CaptionCutFrom; Want < Length; Want *= 2) {
    // Ends before It are at most Want, so It - 1 is the longest prefix of whole clusters within
    // Want; a first cluster longer than Want is taken whole instead.
    auto It = std::upper_bound(Ends.begin(), Ends.end(), Want);
    if (It == Ends.begin()) ++It;
    const int32_t Count = *(It - 1);
    if (Count >= Length) return;
    if (TextElement->MeasureRange(1, Count) > CaptionLineLimit) {
      TRef<TTextElement> Part = TextElement->CreateSubElement(1, Count);
      if (!Part) return;
      TextElement = std::move(Part);
      FTextCut = 1;
      return;
    }
  }
}

int32_t TFrameCaption::GetPreferredWidth() {
  int32_t W = 0;
  for (int32_t I = 0; I < ChildCount; ++I)
    if (Children[I]->IsVisible()) W += Children[I]->Width;
  if (TextElement) W += FTextCut ? std::min(TextElement->GetWidth(), CaptionLineLimit) : TextElement->GetWidth();
  return W;
}

int32_t TFrameCaption::GetPreferredHeight(int32_t W) {
  (void)W;
  if (!Frame) return 0;
  int32_t Row = 0, Ascent = 0, Descent = 0;
  for (int32_t I = 0; I < ChildCount; ++I) {
    TFrameControl* C = Children[I];
    if (!C->IsVisible()) continue;
    if (C->Baseline >= 0) {
      Ascent = std::max(Ascent, C->Baseline);
      Descent = std::max(Descent, C->Height - C->Baseline);
    } else {
      Row = std::max(Row, C->Height);
    }
  }
  // Ascent and descent are maximised apart: baselines 12 and 9 in heights 15 and 16 give 12 + 7 =
  // 19, more than either child.
  return std::max({DeviceFontMetrics().LineHeight, Row, Ascent + Descent});
}

void TFrameCaption::LayoutText() {
  if (!Frame) return;
  Invalidate();
  // 1. The children's width and row.
  int32_t ChildrenWidth = 0, RowHeight = 0, Ascent = 0, Descent = 0;
  for (int32_t I = 0; I < ChildCount; ++I) {
    TFrameControl* C = Children[I];
    if (!C->IsVisible()) continue;
    ChildrenWidth += C->Width;
    if (C->Baseline >= 0) {
      Ascent = std::max(Ascent, C->Baseline);
      Descent = std::max(Descent, C->Height - C->Baseline);
    } else {
      RowHeight = std::max(RowHeight, C->Height);
    }
  }
  RowHeight = std::max(RowHeight, Ascent + Descent);
  // 2. and 3. The text's vertical place.
  if (TextElement) {
    TFontMetrics M;
    TextElement->GetMetrics(M);
    // With Height 20 and metrics of height 14 and ascent 11, TextTop is 3 and the baseline 14.
    TextTop = (Height - M.Height) / 2;
    Baseline = TextTop + M.Ascent;
  } else {
    const TSurfaceFontMetrics M = DeviceFontMetrics();
    TextTop = (Height - M.LineHeight) / 2;
    Baseline = TextTop + M.Ascent;
  }
  // 4. to 6. What of the text is shown.
  const int32_t Available = Width - ChildrenWidth;
  if (!TextElement || Available <= 0) {
    DisplayMode = cdmNothing;
    FShownWidth = 0;
  } else if (EllipsisAllowed && (FTextCut || TextElement->GetWidth() > Available)) {
    // A cut text comes here even where its leading part fits, since more text follows that part.
    DisplayMode = cdmShortened;
    if (!EllipsisElement) EllipsisElement = MakeElement(u"\u2026");
    const int32_t EllipsisWidth = EllipsisElement ? EllipsisElement->GetWidth() : 0;
    if (EllipsisWidth < Available) {
      // Shortened by whole clusters: never inside a surrogate pair or before a mark.
      const std::vector<int32_t> Ends =
          CaptionClusterEnds(std::u16string_view(Text).substr(0, static_cast<size_t>(TextElement->CharCount())));
      // With 80 pixels available and an ellipsis of 12, the text gets 68.
      const int32_t Count = TextElement->FitCountOf(1, Available - EllipsisWidth, Ends);
      const int32_t Had = ShortElement ? ShortElement->CharCount() : 0;
      // An equal count reuses the element; this holds because RebuildText drops it whenever the
      // text or the font changes.
      if (Count != Had)
        ShortElement = Count > 0 ? TextElement->CreateSubElement(1, Count) : nullptr;
      FShownWidth = EllipsisWidth + (ShortElement ? ShortElement->GetWidth() : 0);
    } else {
      // The ellipsis alone fills or overfills the space; the block then counts the space and not
      // the ellipsis, so it is exactly Width wide.
      ShortElement = nullptr;
      FShownWidth = Available;
    }
  } else {
    DisplayMode = cdmWhole;
    FShownWidth = TextElement->GetWidth();
    ShortElement = nullptr;
  }
  // 7. The block of text and children, aligned.
  const int32_t Block = FShownWidth + ChildrenWidth;
  uint8_t A = Alignment;
  if (A == caByDirection) A = RightToLeft ? caRight : caLeft;
  int32_t Start = 0;
  // A width of 100 and a block of 60 start at 20; a block wider than the control starts left of 0.
  if (A == caCenter) Start = (Width - Block) / 2;
  else if (A == caRight) Start = Width - Block;
  int32_t ChildX = Start;
  // Right-to-left text stands left of the children, which follow it; otherwise the children come
  // first and the text after them.
  if (RightToLeft) {
    TextX = Start;
    ChildX = Start + FShownWidth;
  } else {
    TextX = Start + ChildrenWidth;
  }
  // 8. The children side by side, on the text's baseline or centred in their row. (Adding
  // half the spare height of the full row to the baseline, as well, would put a child on the
  // baseline only at the caption's preferred height: the baseline has that half already.)
  for (int32_t I = 0; I < ChildCount; ++I) {
    TFrameControl* C = Children[I];
    if (!C->IsVisible()) continue;
    const int32_t Y = C->Baseline >= 0 ? Baseline - C->Baseline
                                       : (Height - RowHeight) / 2 + (RowHeight - C->Height) / 2;
    // Positions change here and sizes do not: a resized child would fire fcnResized and bring
    // HandleEvent back into this layout.
    C->SetPosition(ChildX, Y);
    ChildX += C->Width;
  }
  // 9.
  Invalidate();
}

void TFrameCaption::Resized() {
  LayoutText();
  if (Frame) Frame->SetClipRect({0, 0, Width, Height});
  TFrameControl::Resized();
}

void TFrameCaption::ChildAdded(TFrameControl* Child) {
  TFrameControl::ChildAdded(Child);
  if (Disposing) return;
  Child->GetEvents()->AddHandler(fcnResized, this);
  LayoutText();
  Changed(nullptr);
}

void TFrameCaption::ChildRemoved(TFrameControl* Child) {
  TFrameControl::ChildRemoved(Child);
  if (Disposing) return;
  // Events is read directly, as GetEvents would make a list for a child that is leaving.
  if (Child->Events) Child->Events->RemoveHandler(fcnResized, this);
  LayoutText();
  Changed(nullptr);
}

void TFrameCaption::HandleEvent(TRefObject* Sender, int32_t Code, void* Data) {
  auto* C = dynamic_cast<TFrameControl*>(Sender);
  if (Code == fcnResized && C && C->Parent == this && !Disposing) {
    LayoutText();
    Changed(nullptr);
    return;
  }
  TFrameControl::HandleEvent(Sender, Code, Data);
}

void TFrameCaption::MouseInput(TMouseData* Mouse) {
  if (Mouse->Kind == mkDown && Mouse->Button == mbLeft && !Mouse->Captured) Click();
  TFrameControl::MouseInput(Mouse);
}

bool TFrameCaption::ContainsPoint(int32_t X, int32_t Y) {
  if (MouseTransparent) return false;
  const TPoint P{X, Y};
  TRect R;
  if (DisplayMode == cdmWhole && TextElement) {
    TextElement->GetBounds(R, {TextX, TextTop});
    return PointInRect(R, P);
  }
  if (DisplayMode != cdmShortened) return false;
  const int32_t ShortWidth = ShortElement ? ShortElement->GetWidth() : 0;
  const int32_t EllipsisWidth = EllipsisElement ? EllipsisElement->GetWidth() : 0;
  // The two pieces are placed as Paint draws them; change both together. Right to left, an
  // ellipsis of 12 at TextX 5 puts the short text at 17.
  const int32_t ShortX = RightToLeft ? TextX + EllipsisWidth : TextX;
  const int32_t EllipsisX = RightToLeft ? TextX : TextX + ShortWidth;
  if (EllipsisElement) {
    EllipsisElement->GetBounds(R, {EllipsisX, TextTop});
    if (PointInRect(R, P)) return true;
  }
  if (ShortElement) {
    ShortElement->GetBounds(R, {ShortX, TextTop});
    if (PointInRect(R, P)) return true;
  }
  return false;
}

void TFrameCaption::GetPaintExtent(TRect& Extent) {
  if (DisplayMode == cdmWhole && TextElement) {
    TRect R;
    TextElement->GetBounds(R, {TextX, TextTop});
    Extent = RectUnion(Extent, R);
  } else if (DisplayMode == cdmShortened) {
    Extent = RectUnion(Extent, {0, 0, Width, Height});
  }
}

void TFrameCaption::Paint(TDrawSurface* Surface) {
  if (DisplayMode == cdmWhole && TextElement) {
    TRect R;
    TextElement->GetBounds(R, {TextX, TextTop});
    Surface->DrawTextElement(TextElement.Get(), {TextX, TextTop}, R);
    return;
  }
  if (DisplayMode != cdmShortened) return;
  const TRect Clip{0, 0, Width, Height};
  int32_t X = TextX;
  // In right-to-left text the end is on the left, so the ellipsis is drawn first and pushes the
  // text right.
  if (RightToLeft && EllipsisElement) {
    Surface->DrawTextElement(EllipsisElement.Get(), {X, TextTop}, Clip);
    X += EllipsisElement->GetWidth();
  }
  if (ShortElement) {
    Surface->DrawTextElement(ShortElement.Get(), {X, TextTop}, Clip);
    X += ShortElement->GetWidth();
  }
  if (!RightToLeft && EllipsisElement) Surface->DrawTextElement(EllipsisElement.Get(), {X, TextTop}, Clip);
}
