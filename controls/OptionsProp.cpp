/*
 * Builds the controls that sit on an options list line and translates their state to and from a
 * text value. Except for the spacer's, a factory puts a content control on a child frame of the
 * prop, keeps plain pointers to it and registers the prop for fcnDestroying, so that HandleEvent
 * can clear them when the content goes. Values pass through the virtual GetValue and SetValue,
 * while GetValueText and SetValueText translate between a choice's index and its text. Checking a
 * radio prop goes through its line to the list, which unchecks the group.
 */
#include "controls/OptionsProp.h"

#include <algorithm>

#include "controls/ComboHelper.h"
#include "controls/FrameButton.h"
#include "controls/FrameCaption.h"
#include "controls/FrameEdit.h"
#include "controls/FrameOptionsList.h"
#include "controls/FrameRadioButton.h"
#include "controls/HyperlinkHelper.h"
#include "controls/StdControlHooks.h"
#include "foundation/Assert.h"
#include "foundation/Log.h"
#include "foundation/NumberText.h"

namespace {
namespace options_prop_impl {

// A choice list longer than this is cut there (and the cut logged): the drop-down lists every
// choice, and a text of separators alone would otherwise make one item per character.
constexpr int32_t MaxOptionChoices = 4096;

// The decimal index in S of one of Count choices; -1 when S is not such a number.
int32_t ParseChoiceIndex(std::u16string_view S, int32_t Count) {
  // Nine digits at most keep V within int32_t: 999999999 fits, so V * 10 cannot overflow. Leading
  // zeros pass, so "007" reads as 7.
  if (S.empty() || S.size() > 9) return -1;
  int32_t V = 0;
  for (char16_t C : S) {
    if (C < u'0' || C > u'9') return -1;
    V = V * 10 + (C - u'0');
  }
  return V < Count ? V : -1;
}

// Drops every '&', doubled ones included: "R&&D" becomes "RD".
std::u16string WithoutAmpersands(std::u16string_view S) {
  std::u16string R;
  R.reserve(S.size());
  for (char16_t C : S)
    if (C != u'&') R.push_back(C);
  return R;
}

// The prop of a caption (the label kind): its value is the caption's text.
class TOptionsLabelProp : public TOptionsProp {
 public:
  using TOptionsProp::TOptionsProp;
  std::u16string GetValue() override { return GetCaptionText(); }
  void SetValue(const std::u16string& V) override { SetCaptionText(V); }
};

// The prop of a radio button: the value is "1" while checked, else "0"; checking it unchecks
// the radio props of its group across the list.
class TOptionsRadioProp : public TOptionsProp {
 public:
  using TOptionsProp::TOptionsProp;
  TFrameRadioButton* Radio = nullptr;

  std::u16string GetValue() override { return Radio && Radio->Checked ? u"1" : u"0"; }
  void SetValue(const std::u16string& V) override {
    if (Radio) Radio->SetChecked(V == u"1");
  }
  std::u16string GetCaptionText() override { return Radio ? Radio->GetCaption()->Text : std::u16string(); }
  void SetCaptionText(std::u16string_view S) override {
    if (Radio) Radio->GetCaption()->SetText(WithoutAmpersands(S));
  }
  bool IsEditable() override { return true; }
  void HandleEvent(TRefObject* Sender, int32_t Code, void* Data) override {
    if (Sender && Sender == Radio) {
      // Only a button that ends up checked starts a round, so a button being unchecked by it does
      // not start another.
      if (Code == fcnDestroying) Radio = nullptr;
      else if (Code == fcnChanged && Radio->Checked && Line && Line->List) Line->List->UncheckRadioGroup(this, GroupId);
    }
    TOptionsProp::HandleEvent(Sender, Code, Data);
  }
};

// Reads and writes the text of an edit prop's box.
class TOptionsEditAccess {
 public:
  std::u16string Access(TOptionsProp* Prop, const std::u16string* NewValue) {
    // The cast is unchecked: Prop must be a TOptionsPropProxy, which holds because only
    // CreateEditProp binds this method.
    auto* P = static_cast<TOptionsPropProxy*>(Prop);
    if (!P->Edit) return {};
    if (NewValue) P->Edit->SetText(*NewValue);
    return P->Edit->GetText();
  }
};
// Stateless and alive for the whole program, so every edit prop can bind its ValueAccess to this
// one object.
TOptionsEditAccess OptionsEditAccess;

}  // namespace options_prop_impl
}  // namespace

using namespace options_prop_impl;

TOptionsProp::TOptionsProp(TDrawFrame* Frame) : TFrameControl(Frame) {
  // Line stays nil when the parent is no TOptionsLine, and GroupId then stays 0. The group is
  // copied once, so a later change of the line's does not reach the prop.
  Line = dynamic_cast<TOptionsLine*>(Parent);
  if (Line) GroupId = Line->GroupId;
  Margins = {ScaleX(3), ScaleY(4), ScaleX(3), ScaleY(4)};
}

std::u16string TOptionsProp::GetValue() { return {}; }
void TOptionsProp::SetValue(const std::u16string& V) { (void)V; }
std::u16string TOptionsProp::GetCaptionText() { return Caption ? Caption->Text : std::u16string(); }

void TOptionsProp::SetCaptionText(std::u16string_view S) {
  if (Caption) Caption->SetText(WithoutAmpersands(S));
}

void TOptionsProp::SetValueByName(std::u16string_view Name) {
  // ParamValue returns -1 for an unknown name, so a name stored with a negative value is ignored
  // as well.
  const int32_t V = Names.ParamValue(Name);
  if (V >= 0) SetValue(IntToStr(V));
}

std::u16string TOptionsProp::GetChoicesText() { return {}; }

std::u16string TOptionsProp::GetValueText() {
  std::u16string V = GetValue();
  if (Choices.Count() == 0) return V;
  // With three choices "2" gives the third text, while "3" or "abc" comes back unchanged.
  const int32_t I = ParseChoiceIndex(V, Choices.Count());
  return I >= 0 ? Choices.GetUnicode(I) : V;
}

// The first equal choice wins; a text matching none goes to SetValue as it is, where a TComboProp
// still accepts a decimal index.
void TOptionsProp::SetValueText(std::u16string_view S) {
  for (int32_t I = 0; I < Choices.Count(); ++I)
    if (Choices.GetUnicode(I) == S) {
      SetValue(IntToStr(I));
      return;
    }
  SetValue(std::u16string(S));
}

void TOptionsProp::HandleEvent(TRefObject* Sender, int32_t Code, void* Data) {
  if (Code == fcnDestroying && Sender) {
    // Two separate tests, since a label's Content and Caption are one object and both must be
    // cleared.
    if (Sender == Content) Content = nullptr;
    if (Sender == Caption) Caption = nullptr;
  }
  TFrameControl::HandleEvent(Sender, Code, Data);
}

void TOptionsProp::Resized() {
  if (Content) Content->SetBounds({0, 0, Width, Height});
  TFrameControl::Resized();
}

bool TOptionsProp::ContainsPoint(int32_t X, int32_t Y) {
  (void)X, (void)Y;
  // The prop claims no point for itself, whatever the position.
  return false;
}

int32_t TOptionsProp::GetPreferredWidth() { return Content ? Content->GetPreferredWidth() : Width; }
int32_t TOptionsProp::GetPreferredHeight(int32_t W) { return Content ? Content->GetPreferredHeight(W) : Height; }

// ---- the edit prop ----

std::u16string TOptionsPropProxy::GetValue() {
  if (!Content || !ValueAccess) return {};
  return ValueAccess(this, nullptr);
}

void TOptionsPropProxy::SetValue(const std::u16string& V) {
  if (Content && ValueAccess) ValueAccess(this, &V);
}

void TOptionsPropProxy::HandleEvent(TRefObject* Sender, int32_t Code, void* Data) {
  if (Code == fcnDestroying && Sender && Sender == Edit) Edit = nullptr;
  TOptionsProp::HandleEvent(Sender, Code, Data);
}

// ---- the choice prop ----

void TComboProp::HandleEvent(TRefObject* Sender, int32_t Code, void* Data) {
  if (Code == fcnDestroying && Sender && Sender == Face) {
    Face = nullptr;
    Combo = nullptr;  // the face's tags held it
  }
  TOptionsProp::HandleEvent(Sender, Code, Data);
}

std::u16string TComboProp::GetShownText() { return Face ? Face->GetCaption()->Text : std::u16string(); }

void TComboProp::SetShownText(std::u16string_view S) {
  if (Face) Face->GetCaption()->SetText(S);
}

std::u16string TComboProp::GetValue() {
  const std::u16string Shown = GetShownText();
  // Searches from the end, so among equal texts the highest index is returned: "a|b|a" showing "a"
  // gives "2".
  for (int32_t I = Choices.Count() - 1; I >= 0; --I)
    if (Choices.GetUnicode(I) == Shown) return IntToStr(I);
  return {};
}

void TComboProp::SetValue(const std::u16string& V) {
  const int32_t I = ParseChoiceIndex(V, Choices.Count());
  if (I >= 0) SetShownText(Choices.GetUnicode(I));
}

std::u16string TComboProp::GetChoicesText() { return Choices.Text().ToUnicode(); }

// Replaces the choices and the drop-down items together, so an item's position equals its index in
// Choices; "&One|Two" gives One and Two and shows One.
void TComboProp::SetCaptionText(std::u16string_view S) {
  std::u16string Text = WithoutAmpersands(S);
  // The choice list stops at separator number MaxOptionChoices.
  int32_t Seps = 0;
  // Separator number 4096 and everything after it are cut, which leaves 4095 separators and so no
  // more than 4096 choices.
  for (size_t I = 0; I < Text.size(); ++I)
    if (Text[I] == u'|' && ++Seps == MaxOptionChoices) {
      GetLog()->Log(u"Options list: more than " + IntToStr(MaxOptionChoices) + u" choices, the rest dropped");
      Text.resize(I);
      break;
    }
  Choices.InitUnicode(Text, '|');
  const int32_t N = Choices.Count();
  if (Combo) {
    Combo->Items->Clear();
    for (int32_t I = 0; I < N; ++I) Combo->Items->Add(Choices.GetUnicode(I));
  }
  SetShownText(N > 0 ? Choices.GetUnicode(0) : std::u16string());
}

// ---- factories ----

TOptionsProp* CreateSpacerProp(TDrawFrame* Frame) {
  auto* P = new TOptionsProp(Frame);
  P->SetName(u"Spacer");
  P->SetSize(0, 8);
  return P;
}

TOptionsProp* CreateLabelProp(TDrawFrame* Frame) {
  auto* P = new TOptionsLabelProp(Frame);
  // P must not leak when a later step throws, so it is freed before the exception goes on; the
  // edit, combo and radio factories do the same.
  try {
    P->SetName(u"Label");
    TFrameCaption* C = CreateFrameCaption(P->CreateChildFrame(), u"Caption");
    P->Content = C;
    P->Caption = C;
    C->GetEvents()->AddHandler(fcnDestroying, P);
    GetHyperlinkHelper(C)->SetPlain(true);
  } catch (...) {
    P->Free();
    throw;
  }
  return P;
}

TOptionsProp* CreateEditProp(TDrawFrame* Frame) {
  auto* P = new TOptionsPropProxy(Frame);
  try {
    P->SetName(u"Edit");
    auto* E = new TFrameEdit(P->CreateChildFrame());
    E->SetName(u"Edit");
    E->TabStop = 1;
    P->Content = E;
    P->Edit = E;
    E->GetEvents()->AddHandler(fcnDestroying, P);
    // Setting ValueAccess is also what makes IsEditable return true.
    P->ValueAccess = MakeMethod<&TOptionsEditAccess::Access>(&OptionsEditAccess);
  } catch (...) {
    P->Free();
    throw;
  }
  return P;
}

TOptionsProp* CreateComboProp(TDrawFrame* Frame) {
  VYK_ASSERT(CreateButtonFunc, "CreateComboProp: no button factory (InitializeControls)");
  auto* P = new TComboProp(Frame);
  try {
    P->SetName(u"Combo");
    TFrameButton* B = CreateButtonFunc(P->CreateChildFrame(), u"Face");
    B->SetWidthMode(0);
    P->Content = B;
    P->Face = B;
    B->GetEvents()->AddHandler(fcnDestroying, P);
    // The face's tags hold the helper, so Combo is a bare pointer that HandleEvent clears together
    // with Face.
    P->Combo = GetComboHelper(nullptr, B, true);
  } catch (...) {
    P->Free();
    throw;
  }
  return P;
}

TOptionsProp* CreateRadioProp(TDrawFrame* Frame) {
  VYK_ASSERT(CreateRadioButtonFunc, "CreateRadioProp: no radio button factory (InitializeControls)");
  auto* P = new TOptionsRadioProp(Frame);
  try {
    P->SetName(u"Radio");
    TFrameRadioButton* R = CreateRadioButtonFunc(P->CreateChildFrame(), u"Radio");
    P->Content = R;
    P->Radio = R;
    // fcnChanged is heard too: without it a check would not uncheck the rest of the group.
    static constexpr int32_t Heard[] = {fcnDestroying, fcnChanged};
    R->GetEvents()->AddHandlers(Heard, P);
  } catch (...) {
    P->Free();
    throw;
  }
  return P;
}
