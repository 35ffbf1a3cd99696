#include "controls/OptionsProp.h"

TOptionsProp::TOptionsProp(TDrawFrame* Frame) : TFrameControl(Frame) {}
std::u16string TOptionsProp::GetValue() { return {}; }
void TOptionsProp::SetValue(const std::u16string& V) { (void)V; }
std::u16string TOptionsProp::GetCaptionText() { return {}; }
void TOptionsProp::SetCaptionText(std::u16string_view S) { (void)S; }
void TOptionsProp::SetValueByName(std::u16string_view Name) { (void)Name; }
std::u16string TOptionsProp::GetChoicesText() { return {}; }
std::u16string TOptionsProp::GetValueText() { return GetValue(); }
void TOptionsProp::SetValueText(std::u16string_view S) { SetValue(std::u16string(S)); }
void TOptionsProp::HandleEvent(TRefObject* Sender, int32_t Code, void* Data) {
  TFrameControl::HandleEvent(Sender, Code, Data);
}
void TOptionsProp::Resized() { TFrameControl::Resized(); }
bool TOptionsProp::ContainsPoint(int32_t X, int32_t Y) {
  (void)X, (void)Y;
  return false;
}
int32_t TOptionsProp::GetPreferredWidth() { return Width; }
int32_t TOptionsProp::GetPreferredHeight(int32_t W) {
  (void)W;
  return Height;
}

std::u16string TOptionsPropProxy::GetValue() { return {}; }
void TOptionsPropProxy::SetValue(const std::u16string& V) { (void)V; }

std::u16string TComboProp::GetShownText() { return {}; }
void TComboProp::SetShownText(std::u16string_view S) { (void)S; }
std::u16string TComboProp::GetValue() { return {}; }
void TComboProp::SetValue(const std::u16string& V) { (void)V; }
std::u16string TComboProp::GetChoicesText() { return {}; }
void TComboProp::SetCaptionText(std::u16string_view S) { (void)S; }

TOptionsProp* CreateSpacerProp(TDrawFrame* Frame) { return new TOptionsProp(Frame); }
TOptionsProp* CreateLabelProp(TDrawFrame* Frame) { return new TOptionsProp(Frame); }
TOptionsProp* CreateEditProp(TDrawFrame* Frame) { return new TOptionsPropProxy(Frame); }
TOptionsProp* CreateComboProp(TDrawFrame* Frame) { return new TComboProp(Frame); }
TOptionsProp* CreateRadioProp(TDrawFrame* Frame) { return new TOptionsProp(Frame); }
