#include "controls/FrameOptionsList.h"

#include "controls/FrameScrollBar.h"

void TOptionsLine::SetVisibleDelayed(bool Visible, int32_t DelayMs) {
  (void)Visible, (void)DelayMs;
}
int32_t TOptionsLine::ColumnStart(int32_t I) {
  (void)I;
  return 0;
}
void TOptionsLine::Layout() {}
void TOptionsLine::ShowFocusedProp() {}
void TOptionsLine::HandleEvent(TRefObject* Sender, int32_t Code, void* Data) {
  TFramePanel::HandleEvent(Sender, Code, Data);
}
void TOptionsLine::DoUpdate() { TFramePanel::DoUpdate(); }
bool TOptionsLine::ContainsPoint(int32_t X, int32_t Y) {
  (void)X, (void)Y;
  return false;
}

TOptionsLineFormat* TFrameOptionsList::GetFormat(int32_t Index) {
  (void)Index;
  return nullptr;
}
TOptionsLine* TFrameOptionsList::AddLine(int32_t FormatIndex) {
  (void)FormatIndex;
  return nullptr;
}
TOptionsLine* TFrameOptionsList::LastLine() { return nullptr; }
TOptionsProp* TFrameOptionsList::AddProp(TOptionsLine* Line, TOptionsPropFactory Factory,
                                         std::optional<std::u16string_view> Caption,
                                         std::optional<std::u16string_view> Value) {
  (void)Line, (void)Factory, (void)Caption, (void)Value;
  return nullptr;
}
int32_t TFrameOptionsList::Relayout(int32_t From) {
  (void)From;
  return 0;
}
void TFrameOptionsList::ScrollIntoView(const TRect& R) { (void)R; }
int32_t TFrameOptionsList::UsableWidth() { return Width; }
bool TFrameOptionsList::ScrollBarShown() const { return false; }
void TFrameOptionsList::UpdateScrollBar() {}
void TFrameOptionsList::UncheckRadioGroup(TOptionsProp* Except, int32_t AGroupId) { (void)Except, (void)AGroupId; }
void TFrameOptionsList::Dispose() { TFormComponent::Dispose(); }
void TFrameOptionsList::HandleEvent(TRefObject* Sender, int32_t Code, void* Data) {
  TFormComponent::HandleEvent(Sender, Code, Data);
}
void TFrameOptionsList::Resized() { TFormComponent::Resized(); }
void TFrameOptionsList::FocusChanged() { TFormComponent::FocusChanged(); }
TDrawFrame* TFrameOptionsList::CreateChildFrame() { return TFormComponent::CreateChildFrame(); }
void TFrameOptionsList::CreateContent() {}
TFrameScrollBar* TFrameOptionsList::CreateScrollBar(TDrawFrame* Frame) {
  (void)Frame;
  return nullptr;
}

TFrameOptionsList* CreateOptionsList(TFrameControl* Owner) {
  return TFormComponent::Create<TFrameOptionsList>(Owner, false, true, false);
}
