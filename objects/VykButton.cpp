#include "objects/VykButton.h"

void TVykButton::Dispose() { TVykImage::Dispose(); }
void TVykButton::UpdateLayout(bool Recursive) { TVykImage::UpdateLayout(Recursive); }
void TVykButton::LoadProps(TVykObjectProps* Node) { TVykImage::LoadProps(Node); }
void TVykButton::Animate(double ATime, bool Recursive) {
  Time = ATime;
  TVykImage::Animate(ATime, Recursive);
}
void TVykButton::SetDefaults(bool Flag) { TVykImage::SetDefaults(Flag); }
void TVykButton::Preload(T3DDrawer* Drawer) { TVykImage::Preload(Drawer); }
void TVykButton::LoadImage() {}
float TVykButton::GetContentOpacity() { return GetOpacity() * BtnOpacity / 100.0f; }
void TVykButton::SetTheme(const std::u16string& Name) { Theme = Name; }
void TVykButton::SetButtonState(uint8_t State) { ButtonState = State; }
void TVykButton::SetBtnOpacity(float Value) { BtnOpacity = Value; }
void TVykButton::SetBtnOffsetX(float Value) { BtnOffsetX = Value; }
void TVykButton::SetBtnMinWidth(float Value) { BtnMinWidth = Value; }
void TVykButton::SetHue(int32_t Value) { Hue = Value; }
void TVykButton::SetSaturation(int32_t Value) { Saturation = Value; }
void TVykButton::SetLightness(int32_t Value) { Lightness = Value; }
void TVykButton::ApplyTheme() {}
void TVykButton::SetCaptionScale(float) {}
void TVykButton::UpdateButtonWidth() {}
TVykText* TVykButton::GetCaption() const { return Caption; }
