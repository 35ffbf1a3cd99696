#include "controls/FrameMessageBox.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>

#include "appframe/Screen.h"
#include "controls/AskUser.h"
#include "controls/UnansweredBox.h"
#include "controls/DrawFormServices.h"
#include "controls/FrameButton.h"
#include "controls/FrameCaption.h"
#include "controls/FrameCheckBox.h"
#include "controls/FrameImage.h"
#include "controls/FramePanel.h"
#include "controls/StdControlHooks.h"
#include "foundation/Assert.h"
#include "foundation/Log.h"

int32_t MessageWrapWidth = 420;

namespace {

// Rounds a length up to an even number.
int32_t MsgBoxEven(int32_t V) { return V + (V & 1); }

// The form services of a box, freed when the call that made them ends (also by an exception).
struct TMsgBoxServicesGuard {
  TFormServices* Services;
  ~TMsgBoxServicesGuard() {
    if (Services) Services->Free();
  }
};

// Shortens a long paragraph before it is wrapped word by word from its end: Text keeps its
// words up to the first run of them (1, 2, 4, 8, ... words) that Line shows wider than Width
// and the words after it go to the front of Rest. Each line then measures a few times its own
// length instead of the whole rest of the paragraph once per word, which made a text of a few
// thousand words take minutes. Where even the whole text fits, nothing moves.
void MsgBoxTrimToFirstTooWide(TFrameCaption* Line, std::u16string& Text, std::u16string& Rest, int32_t Width) {
  // Where a line may end: the start of each word after a blank.
  std::vector<size_t> Ends;
  for (size_t I = 1; I < Text.size(); ++I)
    if (Text[I - 1] <= u' ' && Text[I] > u' ') Ends.push_back(I);
  for (size_t Words = 1; Words <= Ends.size(); Words *= 2) {
    const size_t End = Ends[Words - 1];
    Line->SetText(std::u16string_view(Text).substr(0, End));
    if (Line->GetPreferredWidth() > Width) {
      Rest.insert(0, Text, End, std::u16string::npos);
      Text.resize(End);
      return;
    }
  }
}

}  // namespace

std::u16string RemoveAmpersands(std::u16string_view Text) {
  std::u16string S(Text);
  std::erase(S, u'&');
  return S;
}

TFrameMessageBox::TFrameMessageBox(TFrameControl* AOwner, bool AFollowOwner) : TFormComponent(AOwner, AFollowOwner) {}

void TFrameMessageBox::Dispose() {
  Buttons.clear();
  TextLines.clear();
  MoreLine = nullptr;
  CheckBoxes.clear();
  TFormComponent::Dispose();
}

void TFrameMessageBox::CreateContent() {
  if (Content) return;
  TControlStyles* Styles = GetControlStyles();
  Content = CreateFramePanel(CreateChildFrame(), u"Content");
  ButtonBar = CreateFramePanel(CreateChildFrame(), u"ButtonBar");
  if (Styles) {
    Content->SetColor(std::bit_cast<TFColorA>(Styles->DlgBack));
    ButtonBar->SetColor(std::bit_cast<TFColorA>(Styles->DefBack));
  }
  Icon = CreateFrameImage(Content->CreateChildFrame());
  Watch(Icon);
}

void TFrameMessageBox::Watch(TFrameControl* Child) { Child->GetEvents()->AddHandler(fcnDestroying, this); }

void TFrameMessageBox::Forget(TRefObject* Child) {
  if (Child == Icon) Icon = nullptr;
  if (Child == MoreLine) MoreLine = nullptr;
  std::erase(Buttons, Child);
  std::erase(TextLines, Child);
  std::erase(CheckBoxes, Child);
}

void TFrameMessageBox::ChildRemoved(TFrameControl* Child) {
  if (Child == Content) {
    Content = nullptr;
    Icon = nullptr;
    MoreLine = nullptr;
    TextLines.clear();
    CheckBoxes.clear();
  }
  if (Child == ButtonBar) {
    ButtonBar = nullptr;
    Buttons.clear();
  }
  TFormComponent::ChildRemoved(Child);
}

TFrameButton* TFrameMessageBox::AddButton(std::u16string_view Caption) {
  VYK_ASSERT(CreateButtonFunc != nullptr, "No button factory");
  CreateContent();
  TFrameButton* B = CreateButtonFunc(ButtonBar->CreateChildFrame(), u"");
  VYK_ASSERT(B != nullptr, "Button not created");
  B->SetWidthMode(bsmFollowCaption | bsmAtLeastDefault);
  B->GetCaption()->SetText(RemoveAmpersands(Caption));
  B->GetEvents()->AddHandler(fcnClick, this);
  Watch(B);
  Buttons.push_back(B);
  Arrange();
  return B;
}

void TFrameMessageBox::AddWrappedText(std::u16string_view Paragraph, int32_t Width) {
  WrapParagraph(Paragraph, Width);
  Arrange();
}

void TFrameMessageBox::WrapParagraph(std::u16string_view Paragraph, int32_t Width) {
  CreateContent();
  std::u16string Rest = RemoveAmpersands(Paragraph);
  const int32_t MaxHeight = MaxClientSize().Y;  // asked once: it queries the screen and the window
  // One caption per pass; what does not fit goes on to the next pass.
  do {
    // More lines than the tallest box shows (one over, so that Arrange knows there are more):
    // the rest of the text is left out.
    if (!TextLines.empty()) {
      const size_t Cap = static_cast<size_t>(MaxHeight / std::max(TextLines[0]->Height, 1)) + 1;
      if (TextLines.size() >= Cap) {
        LinesCut = 1;
        return;
      }
    }
    std::u16string Text = std::move(Rest);
    Rest.clear();
    TFrameCaption* Line = CreateFrameCaption(Content->CreateChildFrame(), u"");
    Watch(Line);
    MsgBoxTrimToFirstTooWide(Line, Text, Rest, Width);
    for (;;) {
      Line->SetText(Text);
      if (Line->GetPreferredWidth() <= Width) break;
      // The last word and the blanks after it move to the front of the rest.
      size_t Cut = Text.size();
      while (Cut > 0 && Text[Cut - 1] <= u' ') --Cut;
      while (Cut > 0 && Text[Cut - 1] > u' ') --Cut;
      // A word alone on its line stays there: moving it would hand the same text on for ever.
      if (Cut == 0) break;
      Rest.insert(0, Text, Cut, std::u16string::npos);
      Text.resize(Cut);
    }
    Line->SetWidthAutoHeight(Line->GetPreferredWidth());
    TextLines.push_back(Line);
  } while (!Rest.empty());
}

int32_t TFrameMessageBox::AddText(std::u16string_view Text, std::u16string_view Separator, int32_t Width) {
  if (Separator.empty()) {
    WrapParagraph(Text, Width);
  } else {
    size_t From = 0;
    for (;;) {
      const size_t At = Text.find(Separator, From);
      if (At == std::u16string_view::npos || LinesCut) break;
      WrapParagraph(Text.substr(From, At - From), Width);
      From = At + Separator.size();
    }
    if (!LinesCut) WrapParagraph(Text.substr(From), Width);
  }
  Arrange();
  return static_cast<int32_t>(TextLines.size());
}

int32_t TFrameMessageBox::AddLines(std::u16string_view Text, int32_t Width) {
  size_t From = 0;
  for (;;) {
    const size_t At = Text.find_first_of(u"\r\n", From);
    if (At == std::u16string_view::npos || LinesCut) break;
    WrapParagraph(Text.substr(From, At - From), Width);
    From = At + 1;
    // A line feed right after a carriage return belongs to the same break.
    if (Text[At] == u'\r' && From < Text.size() && Text[From] == u'\n') ++From;
  }
  if (!LinesCut) WrapParagraph(Text.substr(From), Width);
  Arrange();
  return static_cast<int32_t>(TextLines.size());
}

TPoint TFrameMessageBox::MaxClientSize() {
  TRect Work;
  GetScreen()->HomeWorkArea(Work);
  // The window's frame: what its bounds have beyond the client area.
  int32_t FrameW = 0, FrameH = 0;
  if (FormServices && FormServices->RootControl) {
    TRect B;
    FormServices->GetBounds(B);
    FrameW = std::max(0, (B.Right - B.Left) - FormServices->RootControl->Width);
    FrameH = std::max(0, (B.Bottom - B.Top) - FormServices->RootControl->Height);
  }
  return {std::max((Work.Right - Work.Left - FrameW) & ~1, ScaleX(250)),
          std::max((Work.Bottom - Work.Top - FrameH) & ~1, ScaleY(100))};
}

void TFrameMessageBox::AddCheckBox(TFrameCheckBox* Control) {
  if (!Control) return;
  Watch(Control);
  CheckBoxes.push_back(Control);
  Arrange();
}

TFrameButton* TFrameMessageBox::ButtonAt(int32_t Index) const {
  return Index >= 0 && Index < static_cast<int32_t>(Buttons.size()) ? Buttons[Index] : nullptr;
}

void TFrameMessageBox::Arrange() {
  if (!Content || !ButtonBar) return;
  const TPoint Max = MaxClientSize();
  // The buttons share the widest box when their captions would make it wider: each too wide
  // gets an even share and shortens its caption.
  const int32_t Gaps = ScaleX(10) + ScaleX(10) + std::max(static_cast<int32_t>(Buttons.size()) - 1, 0) * ScaleX(8);
  int32_t ButtonsWidth = 0;
  for (TFrameButton* B : Buttons) ButtonsWidth += B->Width;
  if (Gaps + ButtonsWidth > Max.X && !Buttons.empty()) {
    const int32_t Share = std::max((Max.X - Gaps) / static_cast<int32_t>(Buttons.size()), 1);
    for (TFrameButton* B : Buttons)
      if (B->Width > Share) {
        B->SetWidthMode(0);
        B->SetSize(Share, B->Height);
      }
  }
  // The narrowest box the buttons allow.
  int32_t MinWidth = Gaps;
  for (TFrameButton* B : Buttons) MinWidth += B->Width;
  int32_t BarHeight = 0;
  if (!Buttons.empty()) BarHeight = MsgBoxEven(Buttons[0]->Height + 2 * (Buttons[0]->Height / 2));
  int32_t TextX = ScaleX(16);
  if (Icon && Icon->Width > 0) TextX = ScaleX(24) + Icon->Width + ScaleX(16);
  // The room for the text: the widest box less the margins beside it; the tallest box less the
  // margins, the check boxes and the button bar.
  const int32_t RoomWidth = std::max(Max.X - TextX - ScaleX(16), 1);
  int32_t ChecksHeight = CheckBoxes.empty() ? 0 : 1;
  for (TFrameCheckBox* C : CheckBoxes) ChecksHeight += C->Height;
  const int32_t RoomHeight = Max.Y - ScaleY(24) - ScaleY(24) - ChecksHeight - BarHeight;
  // The lines that fit; when some do not (or text was left out), the last one that would fit
  // shows "…" instead.
  size_t Shown = TextLines.size();
  bool More = LinesCut != 0;
  if (!TextLines.empty()) {
    const int32_t LineHeight = std::max(TextLines[0]->Height, 1);
    const size_t Fit = static_cast<size_t>(std::max(RoomHeight / LineHeight, 1));
    if (Shown > Fit) {
      Shown = Fit;
      More = true;
    }
    if (More) --Shown;
  }
  if (More && !MoreLine) {
    MoreLine = CreateFrameCaption(Content->CreateChildFrame(), u"");
    Watch(MoreLine);
    MoreLine->SetText(u"\u2026");
    MoreLine->SetWidthAutoHeight(MoreLine->GetPreferredWidth());
  }
  if (MoreLine) MoreLine->SetVisible(More);
  // The text block: the lines shown, each cut with "…" where wider than the room.
  int32_t TextHeight = 0, TextWidth = 0;
  for (size_t I = 0; I < TextLines.size(); ++I) {
    TFrameCaption* L = TextLines[I];
    L->SetVisible(I < Shown);
    if (I >= Shown) continue;
    const int32_t W = std::min(L->GetPreferredWidth(), RoomWidth);
    if (W != L->Width) L->SetSize(W, L->Height);
    TextHeight += L->Height;
    TextWidth = std::max(TextWidth, L->Width);
  }
  if (More) TextHeight += MoreLine->Height;
  int32_t BlockHeight = TextHeight;
  if (Icon && Icon->Width > 0) {
    BlockHeight = std::max(Icon->Height, TextHeight);
    Icon->SetPosition(ScaleX(24), ScaleY(24) + (BlockHeight - Icon->Height) / 2);
  }
  int32_t Y = ScaleY(24) + (BlockHeight - TextHeight) / 2;
  for (size_t I = 0; I < Shown; ++I) {
    TextLines[I]->SetPosition(TextX, Y);
    Y += TextLines[I]->Height;
  }
  if (More) MoreLine->SetPosition(TextX, Y);
  if (!CheckBoxes.empty()) {
    BlockHeight += 1;
    for (TFrameCheckBox* C : CheckBoxes) {
      C->SetPosition(TextX, ScaleY(24) + ScaleY(15) + BlockHeight);
      BlockHeight += C->Height;
      TextWidth = std::max(TextWidth, C->Width);
    }
  }
  const int32_t W =
      std::min(MsgBoxEven(std::max({TextX + TextWidth + ScaleX(16), MinWidth, ScaleX(250)})), Max.X);
  const int32_t H = std::min(MsgBoxEven(BlockHeight + ScaleY(24) + ScaleY(24)), std::max(Max.Y - BarHeight, 0) & ~1);
  Content->SetBounds({0, 0, W, H});
  ButtonBar->SetBounds({0, H, W, H + BarHeight});
  int32_t X = W - ScaleX(10);
  for (auto It = Buttons.rbegin(); It != Buttons.rend(); ++It) {
    TFrameButton* B = *It;
    X -= B->Width;
    B->SetPosition(X, (BarHeight - B->Height) / 2);
    X -= ScaleX(8);
  }
  if (FormServices) FormServices->SetClientSize(W, H + BarHeight);
  if (!FollowOwner) SetSize(W, H + BarHeight);
}

void TFrameMessageBox::HandleEvent(TRefObject* Sender, int32_t Code, void* Data) {
  TFormComponent::HandleEvent(Sender, Code, Data);
  if (Code == fcnDestroying && Sender != this) {
    Forget(Sender);
  } else if (Code == fcnResized && Sender == Owner) {
    Arrange();
  } else if (Code == fcnClick) {
    const auto It = std::find(Buttons.begin(), Buttons.end(), Sender);
    if (It != Buttons.end()) {
      ChosenIndex = static_cast<int32_t>(It - Buttons.begin());
      if (FormServices) FormServices->Close(1);
    }
  }
}

void GetDialogIcon(TIconImageRec& Icon, uint8_t Kind) {
  Icon = {};
  if (Kind == ditNone || Kind > ditFolder) return;
  MakeIconImage(Icon, GetIconUtils()->StockIconLocation(Kind), 0, 0);
}

void SetDialogIcon(TFrameImage* Image, const TIconImageRec& Icon, bool UseSize) {
  if (!Image) return;
  if (!Icon.Image) {
    Image->SetBitmap(nullptr, false, ismFitControl);
    return;
  }
  Image->SetBitmap(Icon.Image.Get(), false, ismFitControl);
  const TPoint Size = Icon.Image->Params().Size;
  if (UseSize && Icon.Width > 0 && Icon.Height > 0 && (Icon.Width != Size.X || Icon.Height != Size.Y) &&
      Size.X > 0 && Size.Y > 0) {
    Image->SetTransform({0, 0}, {0, 0}, {static_cast<float>(Icon.Width) / Size.X, 0},
                        {0, static_cast<float>(Icon.Height) / Size.Y});
    Image->SetSize(Icon.Width, Icon.Height);
  }
}

TFrameMessageBox* CreateMessageBoxForm() {
  TFormServices* S = AllocSoftwareFormServices(3, true);
  try {
    VYK_ASSERT(S->RootControl != nullptr, "No root control");
    S->RootControl->SetName(u"MessageBox");
    TFrameMessageBox* Box = TFormComponent::Create<TFrameMessageBox>(S->RootControl, true, true, true);
    Box->Arrange();
    return Box;
  } catch (...) {
    S->Free();
    throw;
  }
}

int32_t ShowFrameMessageBoxEx(TFormServices* Owner, std::u16string_view Text, std::u16string_view Caption,
                              std::optional<std::u16string_view> CheckText, const std::vector<std::u16string>& Captions,
                              bool& Checked, const TIconImageRec& Icon, int32_t DefaultIndex, int32_t CancelIndex) {
  if (!CanAskUser()) {
    GetLog()->Log(u"Message box \"" + std::u16string(Caption) + u"\": " + std::u16string(Text));
    return CancelIndex;
  }
  TFrameMessageBox* Box = CreateMessageBoxForm();
  TMsgBoxServicesGuard Guard{Box->FormServices};
  TFormServices* S = Box->FormServices;
  S->SetCaption(std::u16string(Caption));
  S->FirstInstance = 0;
  TFrameCheckBox* Check = nullptr;
  if (CheckText && CreateCheckBoxFunc) {
    Check = CreateCheckBoxFunc(Box->Content->CreateChildFrame(), u"CheckBox");
    if (Check) {
      Check->GetCaption()->SetText(RemoveAmpersands(*CheckText));
      Check->SetChecked(Checked);
      if (Check->Width == 0 || Check->Height == 0) {
        const int32_t W = Check->GetPreferredWidth();
        Check->SetSize(W, Check->GetPreferredHeight(W));
      }
      Box->AddCheckBox(Check);
    }
  }
  SetDialogIcon(Box->Icon, Icon, true);
  for (size_t I = 0; I < Captions.size(); ++I) {
    TFrameButton* B = Box->AddButton(Captions[I]);
    if (static_cast<int32_t>(I) == DefaultIndex) {
      B->SetDefault(true);
      B->SetFocus();
    } else {
      B->SetCancel(static_cast<int32_t>(I) == CancelIndex);
    }
  }
  if (Box->Buttons.empty()) {
    TFrameButton* B = Box->AddButton(u"Ok");
    if (DefaultIndex == 0) B->SetDefault(true);
  }
  if (Box->Buttons.size() == 1) Box->Buttons[0]->SetCancel(true);
  const int32_t WrapWidth = MessageWrapWidth == INT32_MAX ? INT32_MAX : Box->ScaleX(MessageWrapWidth);
  Box->AddLines(Text, WrapWidth);
  S->CenterOnOwner(Owner);
  Box->ChosenIndex = -1;
  if (!BoxCanShow(S, u"Message box", Caption, Text)) return CancelIndex;
  const int32_t ModalResult = TFormServices::ShowModal(S, Owner);
  const int32_t Result = ModalResult > 0 && Box->ChosenIndex >= 0 ? Box->ChosenIndex : CancelIndex;
  if (Check) Checked = Check->IsChecked();
  return Result;
}

int32_t ShowFrameMessageBox(TFormServices* Owner, std::u16string_view Text, std::u16string_view Caption,
                            const std::vector<std::u16string>& Captions, const TIconImageRec& Icon,
                            int32_t DefaultIndex, int32_t CancelIndex) {
  bool Checked = false;
  return ShowFrameMessageBoxEx(Owner, Text, Caption, std::nullopt, Captions, Checked, Icon, DefaultIndex,
                               CancelIndex);
}
