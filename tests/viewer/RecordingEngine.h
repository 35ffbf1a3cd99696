/*
 * The overrides play nothing: they store their arguments in public fields or answer from fields
 * the test sets beforehand. A test therefore sets the answers, drives the code that holds the
 * engine, then reads the records. The vectors and counters are never reset here, so they cover the
 * object's whole life, across several opens.
 */
#pragma once
// A stand-in for the show engine: records what the viewer and the main form ask of it and
// answers as the test says. Installed through SetShowEngineFactory.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/IniFile.h"
#include "foundation/Rect.h"
#include "foundation/Ref.h"
#include "show/FileAccessor.h"
#include "show/VykAction.h"
#include "viewer/ShowEngine.h"
#include "viewer/VykEngine.h"

namespace viewerfix {

class TRecordingShowEngine : public TShowEngine {
 public:
  // The hook runs first, while Accessor and Project are still held, so a test can look at them
  // from OnDispose.
  void Dispose() override {
    if (OnDispose) OnDispose();
    Accessor = nullptr;
    Project = nullptr;
    TShowEngine::Dispose();
  }
  void SetPlayerMode(bool Value) override { PlayerMode = Value; }
  // The single fields keep the last open only, while OpenTimes keeps each one: opens at 0 and 1500
  // leave Opens 2, Time 1500 and OpenTimes {0, 1500}.
  void OpenShow(TFileAccessor* FileSource, TIniFile* AProject, bool AFlag, bool AHandOver, double ATime) override {
    ++Opens;
    Accessor.Reset(FileSource);
    Project.Reset(AProject);
    Flag = AFlag;
    HandOver = AHandOver;
    Time = ATime;
    OpenTimes.push_back(ATime);
  }
  void SetPauseEvent(bool P) override { Pauses.push_back(P); }
  void SetPosition(int64_t P) override { Positions.push_back(P); }
  void PostRequest(int32_t Code) override { Requests.push_back(Code); }
  // Both lists grow together, so Mice[I] and Defaults[I] belong to the same event.
  void MouseEvent(const TVykEngine::TMouseRecord& M, const TVykActionInfo& Default) override {
    Mice.push_back(M);
    Defaults.push_back(Default);
  }
  bool HasHotObject() override { return Hot || !HotClass.empty(); }
  bool HasDialog() override { return Dialog; }
  bool HasSlidesForTime() override { return SlidesForTime; }
  bool OverlayIsAnimating() override { return OverlaySteps > 0; }
  // With OverlaySteps at 2, two calls bring it to 0 and OverlayIsAnimating turns false; further
  // calls still count and return true.
  bool UpdateOverlay() override {
    ++OverlayUpdates;
    if (OverlaySteps > 0) --OverlaySteps;
    return true;
  }
  // Strict is recorded but does not alter the answer.
  bool AreSlidesLoaded(bool Strict) override {
    StrictAsked.push_back(Strict);
    return SlidesLoaded;
  }
  void Paint(bool Invalidate) override { Paints.push_back(Invalidate); }
  void SetViewRect(const TRect& R) override { ViewRects.push_back(R); }
  bool ResizeOverlay(const TPoint& Size, bool, bool) override {
    OverlaySizes.push_back(Size);
    return true;
  }
  bool AtPausePoint() override { return PausePoint; }
  // AtPausePoint then answers false until the test sets PausePoint again.
  void ClearPausePoint() override {
    ++PausePointClears;
    PausePoint = false;
  }
  std::u16string HotObjectClass() override { return HotClass; }

  // Answers.
  bool Hot = false, Dialog = false, SlidesForTime = false, SlidesLoaded = true, PausePoint = false;
  std::u16string HotClass;   // the hot object's class; not empty also makes HasHotObject true
  int32_t OverlaySteps = 0;  // UpdateOverlay calls the overlay still animates for
  std::function<void()> OnDispose;
  // Records.
  bool PlayerMode = false, Flag = false, HandOver = false;
  int32_t Opens = 0, OverlayUpdates = 0, PausePointClears = 0;
  // Negative until the first OpenShow, so an open at time 0 can be told from none.
  double Time = -1;
  TRef<TFileAccessor> Accessor;
  TRef<TIniFile> Project;
  std::vector<bool> Pauses, Paints, StrictAsked;
  std::vector<int64_t> Positions;
  std::vector<int32_t> Requests;
  std::vector<double> OpenTimes;
  std::vector<TVykEngine::TMouseRecord> Mice;
  std::vector<TVykActionInfo> Defaults;
  std::vector<TRect> ViewRects;
  std::vector<TPoint> OverlaySizes;
};

}  // namespace viewerfix
