#pragma once
// TSlideProducer: builds the draw tree of any slide of a show on demand (a TDrawContainer
// for an index: the slides of the show and their loop repeats, the blank slide before the
// first), dialog slides and the slides that play as transition effects; decides the pixel
// size slides are made at for the current view and places the slide inside a window.
// Produce runs on the slide loader thread, ProduceDialog and CalcSlideRect on the GUI
// thread: every read of the project tree holds the source's ProjectLock().
#include <cstdint>
#include <mutex>
#include <string>

#include "foundation/FloatTypes.h"
#include "foundation/IniFile.h"
#include "foundation/Rect.h"
#include "foundation/Ref.h"
#include "foundation/RefObject.h"
#include "objects/DrawContainer.h"
#include "objects/VykSlideHost.h"
#include "show/VykSource.h"

class TVykDialog;

// The narrowest slide (slide units): a narrower one is made this wide and reported too small.
inline constexpr int32_t MinSlideWidth = 32;
// The widest and highest slide made, in pixels: a show's extreme aspect with a covering view
// could ask for any size.
inline constexpr int32_t MaxSlidePixels = 16384;

// The rectangle a slide of Aspect (width / height) takes in a window of ViewSize when it may use
// the PercentW x PercentH part of it: centred, clipped to the window, unclipped with Cover (the
// slide covers the window); (0, 0, 0, 0) when empty.
TRect SlideRectInView(TPoint ViewSize, float PercentW, float PercentH, double Aspect, bool Cover);

class TSlideProducer : public TRefObject {
 public:
  // Source must be given (assertion). With OwnsSource the producer keeps a reference to it
  // until Dispose. Without Host the producer makes and owns one over the source's accessor,
  // answering the view size, the sections of the project and, through EffectResource, the
  // transition resource images.
  TSlideProducer(TVykSource* Source, bool OwnsSource, TGetEffectResourceMethod EffectResource,
                 TVykSlideHost* Host = nullptr);
  // Releases the source when owned and the host when owned.
  void Dispose() override;

  // The view (pixels), the part of it a slide may use (percent, each direction) and whether
  // slides cover the view rather than fit into it; recomputes the aspect and the pixel size.
  void SetViewParams(TPoint ViewSize, float PercentW, float PercentH, bool Cover);
  // The design screen size (also given to the host); the pixel size follows.
  void SetScreenSize(TPoint Size);
  // The cover flag.
  bool GetViewFlag() const { return Cover; }
  // The slide's rectangle inside a window of ViewSize: clipped to the window, unclipped with
  // the cover flag; (0, 0, 0, 0) when empty.
  TRect CalcSlideRect(TPoint ViewSize) const;
  // The slide size in slide units for the current pixel size; false (and a 32-unit-wide
  // size) when the slides would be too small to draw (narrower than 32 or without height).
  bool GetSlideSize(TFloatPoint& Size) const;
  // The slides visible at show time Time: First, and Last = First + 1 while the next slide's
  // transition runs. Moves the current index. A show without slides answers -1, -1.
  void FindSlideRange(double Time, int32_t& First, int32_t& Last);
  // The slide of Index (-1: the blank slide before the first; past the count: a later loop).
  // CurrentTiming must be set (assertion). A slide whose making throws a std::exception is
  // logged and its container keeps its times without a slide.
  TRef<TDrawContainer> Produce(int32_t Index);
  // The dialog Name ("help" or a custom dialog's name); nil when the show has none.
  TRef<TVykDialog> ProduceDialog(const std::u16string& Name);
  // The slide that plays as a transition effect, from Node.
  TRef<TVykSlide> ProduceEffectSlide(TIniList* Node);

  // The host's view-size callback: the size of the slide rectangle in the current view.
  TPoint HostViewSize();
  // The host's section finder: a project section by name.
  TIniSection* HostFindSection(const std::u16string& Name);

  TVykSource* Source = nullptr;
  bool OwnsSource = false;
  bool OwnsHost = false;
  // Pixels.
  TPoint ViewSize{0, 0};
  // Percent of the view a slide may use.
  float PercentW = 100;
  float PercentH = 100;
  // Width / height.
  double Aspect = 1.333333333;
  bool Cover = false;
  TFloatPoint ViewCenter{0, 0};
  // The size slides are produced at, pixels.
  TPoint SlidePixelSize{0, 0};
  // "opt_scr_width" x "opt_scr_height" of "Main".
  TPoint DesignSize{1920, 1080};
  // "opt_scr_fullfixedsize": the design size fitted into the view, never enlarged.
  bool FixedSize = false;
  // Where the search for the slides around a time starts.
  int32_t CurrentIndex = 0;
  TVykSlideHost* Host = nullptr;
  // The show's timing; set by the producer's user before the first Produce.
  TRef<TTiming> CurrentTiming;

 private:
  // What CalcSlideRect reads, as the last SetViewParams left it: the loader's thread sets the
  // view while the engine's asks for the slide's rectangle.
  struct TRectParams {
    float PercentW = 100;
    float PercentH = 100;
    double Aspect = 1.333333333;
    bool Cover = false;
  };
  mutable std::mutex RectLock;
  TRectParams RectParams;

  void UpdateSlidePixelSize();
  // Makes the slide of Index (slide Index of the show, Loop its repeat, N the slide count) at
  // Size into Container, under the project lock; the container's slide, filter and size are
  // set last, once nothing can throw.
  void ProduceSlide(TDrawContainer& Container, int32_t Index, int32_t Loop, int32_t N, TFloatPoint Size);
  // Slide's Scale.X and Scale.Y values: Size is drawn at the produced pixel size.
  void ScaleToPixels(TVykSlide* Slide, TFloatPoint Size) const;
  // The section name after "dialog_" for a custom dialog Name: N + "_" for the first
  // "custom_dialog" + N of "Main" (N up to "opt_customdialogscount") that holds Name in any
  // letter case; else Name itself. Under the project lock.
  std::u16string CustomDialogKey(const std::u16string& Name) const;
  // "No Slides in Presentation" is logged once per producer.
  bool FReportedNoSlides = false;
};
