#include "viewer/ThirdSlide.h"

#include "foundation/Assert.h"
#include "objects/ColorGradeWrapper.h"
#include "objects/VykDialog.h"
#include "viewer/MouseMoveDetector.h"
#include "viewer/NavPanel.h"
#include "viewer/RootItem.h"

void FillBmpData(TBmpData& Data, TImage* Image, const TDrawImageParams& Params, const TRect& Rect) {
  Data = TBmpData{};
  Data.Image = ShareRef(Image);
  Data.DrawParams = Params;
  Data.Position = {static_cast<float>(Rect.Left), static_cast<float>(Rect.Top)};
}

TThirdSlide::TThirdSlide() : MouseDetector(new TMouseMoveDetector) { Changed = true; }

void TThirdSlide::Dispose() {
  Dialogs.clear();
  NavPanel = nullptr;
  LogoImage = nullptr;
  LogoLookup = nullptr;
  LogoGrade = nullptr;
  MouseDetector = nullptr;
  Images.clear();
  ProjectLock = nullptr;
  TDrawItem::Dispose();
}

void TThirdSlide::Draw(T3DDrawer*) {
  Changed = false;
  ChildChanged = false;
}
void TThirdSlide::Tick(double) {}
bool TThirdSlide::IsBlocking() const { return false; }
void TThirdSlide::MouseEvent(TShiftState, int32_t, int32_t, int32_t, int32_t, TVykActionInfo& Action,
                             TVykObject*& HitObject, bool& Handled) {
  Action = TVykActionInfo{};
  HitObject = nullptr;
  Handled = false;
}
int32_t TThirdSlide::NavPanelState() { return 0; }
void TThirdSlide::Resize(const TPoint& NewSize, bool ACover, bool) {
  ViewSize = NewSize;
  Cover = ACover;
}
void TThirdSlide::ShowDialog(TRef<TVykDialog> Dialog) {
  if (Dialog) Dialogs.push_back(std::move(Dialog));
}
void TThirdSlide::CloseDialog(int32_t) {}
void TThirdSlide::RemoveDialog(int32_t) {}
TVykDialog* TThirdSlide::LastDialog() const { return Dialogs.empty() ? nullptr : Dialogs.back().Get(); }
TVykDialog* TThirdSlide::FindDialog(const std::u16string&, int32_t& Index) const {
  Index = -1;
  return nullptr;
}
void TThirdSlide::DismissPausingDialogs() {}
int32_t TThirdSlide::AddImage(TImage*, const TDrawImageParams&, const TRect&) { return -1; }
void TThirdSlide::UpdateImage(int32_t, TImage*, const TDrawImageParams&, const TRect&) {}
void TThirdSlide::ClearImage(int32_t) {}
void TThirdSlide::BarImageChanged(TImage*, const TDrawImageParams&, const TRect&, int32_t&) {}
void TThirdSlide::ExitImageChanged(TImage*, const TDrawImageParams&, const TRect&, int32_t&) {}
int32_t TThirdSlide::AddLogo(const std::u16string&, int32_t, int32_t, float, const TDrawImageParams&, TColorProfile*) {
  return -1;
}

TRef<TThirdSlide> CreateThirdSlide(TFileAccessor* FileAccessor, TIniFile* Options, double Duration, double Volume,
                                   const TPoint& ViewSize, TNavBarBoolQuery OnIsPlaying, TNavBarDoubleEvent OnSeek,
                                   TNavBarDoubleEvent OnSetVolume, TNavBarNotifyEvent OnTogglePause, bool,
                                   TRootItem* RootItem, TColorProfile*, TCriticalSection* ProjectLock) {
  VYK_ASSERT(FileAccessor && Options, "CreateThirdSlide: no file accessor or options");
  TRef<TThirdSlide> Result(new TThirdSlide);
  Result->FileAccessor = FileAccessor;
  Result->Options = Options;
  Result->Duration = Duration;
  Result->Volume = Volume;
  Result->ViewSize = ViewSize;
  Result->OnIsPlaying = OnIsPlaying;
  Result->OnSeek = OnSeek;
  Result->OnSetVolume = OnSetVolume;
  Result->OnTogglePause = OnTogglePause;
  Result->RootItem = RootItem;
  Result->ProjectLock = ShareRef(ProjectLock);
  return Result;
}
