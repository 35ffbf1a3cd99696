#pragma once
// TVykSlide: the root of a slide's object tree and the draw item the engine draws for one
// slide: its own properties, its times on the show timeline, the answers it gives its objects
// (size, placement, host, slide times, opacity, blur option), loading from the project, the
// screen-size estimate of its first layout, its backgrounds (a colour, a gradient or a tiled
// picture, and a second one that effect slides fade in), drawing and preloading.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "foundation/Ref.h"
#include "imaging/Colors.h"
#include "objects/VykObject.h"

class TCriticalSection;

class TIniList;
class TImage;
class TSysBitmap;
class TVykFilter;

// The per-show service object of a show's slides and objects.
class TVykSlideHost;
// Builds the slides of a show.
class TSlideProducer;

// One background of a slide: style 0 colour, 1 and 2 gradient (fill modes 6 and 5), 3 a tiled
// picture.
struct TSlideBackground {
  uint8_t Style = 0;
  std::u16string FileName;
  // Percent of the size that covers the slide.
  float Size = 100.0f;
  TFColor Color1{0, 0, 0};
  TFColor Color2{0, 0, 0};
  // The colours in the output profile.
  TFColor Color1Out{0, 0, 0};
  TFColor Color2Out{0, 0, 0};
};

// A background picture kept by its cache name.
struct TSlideBgPicture {
  std::u16string Name;
  TRef<TImage> Image;
};

// An object of another slide drawn behind this one, with the size of the slide it came from.
// The slide is held too: the object's properties live in that slide's tree.
struct TSlideBgObject {
  TRef<TVykObject> Object;
  TFloatPoint SlideSize{0, 0};
  TRef<TVykObject> FromSlide;
};

// The most background-picture sizes a slide keeps.
constexpr int32_t SlideBgCacheSize = 2;
// Tiles of a background picture drawn from the centre in each direction at most.
constexpr int32_t MaxBackgroundTiles = 128;

// Slide times of GetSlideTime.
enum : int32_t { stStart = 0, stStartAfterTransition = 1, stEnd = 2, stEndWithTransition = 3 };

// The root object of a slide.
class TVykSlide : public TVykObject {
  // The producer gives the blank slide before the first the background of slide 0.
  friend class TSlideProducer;

 public:
  // A slide for Host (assigned: assertion), the loop Index
  // (how many whole runs of the show lie before it) and its Producer, with properties of its
  // own; PosMode "Absolute". The slide's container holds the answered reference.
  static TRef<TVykSlide> Create(TVykSlideHost* Host, int32_t Index, TSlideProducer* Producer);

  // The transition, the background pictures and lists, the object base's Dispose
  // (children), then the slide's own properties (with them every object of the tree) and the
  // kept copies.
  void Dispose() override;
  // Reads the slide from the show's "Main" node, its own section and the "Times" node (nil
  // nodes read as empty): its times (unless NoTimes), its timing, its background and its
  // object tree. With KeepCopies the slide keeps copies of the three nodes and reads those.
  virtual void Load(TIniList* MainNode, TIniList* SlideNode, TIniList* TimesNode, bool KeepCopies,
                    int32_t ASlideNumber, double AOwnTransition, double ANextTransition, bool NoTimes);
  // The backgrounds and background objects (unless the draw item skips its background), then
  // the children; while the drawer captures a slide without its background the children up
  // to the first splitter are left out.
  void Draw(T3DDrawer* Drawer) override;
  // Unless measuring: the reference size on the first layout and the screen sizes once per
  // Load. Then the object layout.
  void UpdateLayout(bool Recursive) override;
  // Once per drawer: layout, background picture, children, and a slide-transition filter.
  void Preload(T3DDrawer* Drawer) override;
  // 0 start, 1 start + own transition, 2 end, 3 end + next transition; any other Kind is an
  // assertion failure.
  double GetSlideTime(int32_t Kind) override;
  // Its own Size.
  TFloatPoint GetParentSize() override;
  // Origin (W/2, H/2, 0) and the unit axes.
  T3DBasis GetParentPlacement() override;
  // A slide itself is never hit.
  bool PointToLocal(TFloatPoint Point, float& LocalX, float& LocalY) override;
  // The slide's local time = Time - start, then the object's Animate.
  void Animate(double Time, bool Recursive) override;
  TVykSlideHost* GetHost() override;
  TVykSlide* GetSlide() override;
  // Nothing at the time last given (with the blur option off) unless something changed.
  void SetTime(double Time, bool Recursive) override;
  // The factor of its objects' opacity: 100.
  virtual float GetSlideOpacity();
  // The slide is sampled for its objects' screen-size estimate (their layout is provisional).
  bool IsMeasuring() const { return Measuring; }
  // The slide's size over the size its show was designed for, in each direction: how many of
  // the slide's pixels one design pixel takes. (1, 1) without a design size.
  TFloatPoint DesignScale() const;
  // Makes the screen-size estimate now unless it was made since the last Load or is being made.
  void EnsureScreenSizes();
  // The lock of the project tree the slide was read from; nil for a slide without a producer.
  TCriticalSection* ProjectLock() const;

  // Background setters of effect slides: each sets Changed when the value differs.
  void SetBackgroundPicture(const std::u16string& FileName);
  void SetBackgroundSize(float Value);
  void SetBackgroundColor1(TFColor Value);
  void SetBackgroundColor2(TFColor Value);
  void SetBackgroundStyle(uint8_t Value);
  // The second background (drawn over the first at Progress) and its record.
  void SetSecondBackground(float Progress, uint8_t Style, TFColor Color1, TFColor Color2,
                           const std::u16string& FileName, float Size);
  // The first background-object list becomes SlideA's children, the second SlideB's (a nil
  // slide leaves its list unchanged). Objects of a slide disposed later are not drawn.
  void SetBackgroundObjects(TVykSlide* SlideA, TVykSlide* SlideB);

  // One background over the slide quad Q[0..3] (top-left, top-right, bottom-right,
  // bottom-left) at Alpha (0..255), in the drawer's current view.
  void DrawBackground(T3DDrawer* Drawer, const TSlideBackground& Bg, int32_t Alpha, const TFloatPoint* Q);

  // The output size of a W x H picture at Percent on a slide of SlideSize: the picture
  // covers the slide at 100.
  static TFloatPoint BackgroundOutputSize(TPoint Picture, TFloatPoint SlideSize, float Percent);
  // The picture size halved (odd sizes rounding up, never below 1) while twice Output still
  // fits in it.
  static TPoint ReducedBackgroundSize(TPoint Picture, TFloatPoint Output);
  // How many tiles of OutputExtent lie on each side of the centre tile across SlideExtent,
  // at most MaxBackgroundTiles.
  static int32_t BackgroundTileReach(float SlideExtent, float OutputExtent);
  // The background picture of Background (cached; loaded and reduced when missing) and its
  // output size; nil when it has none.
  TImage* GetBackgroundPicture(const TSlideBackground& Background, TFloatPoint& OutputSize);

  TVykSlideHost* Host = nullptr;
  TSlideProducer* Producer = nullptr;
  // Copies of the nodes the slide was loaded from, when asked for.
  TRef<TIniList> KeptMain;
  TRef<TIniList> KeptSlide;
  TRef<TIniList> KeptTimes;
  // Show time - start, ms.
  double SlideTime = 0.0;
  // The drawer the slide was last preloaded for (compared, never dereferenced later; the
  // viewer's drawer outlives its slides).
  T3DDrawer* PreloadedDrawer = nullptr;
  bool ScreenSizesPrepared = false;
  // Background pictures, oldest first, named "SlideBg: " + size + ":" + file.
  std::vector<TSlideBgPicture> BgCache;
  TSlideBackground Background;
  TSlideBackground SecondBackground;
  // 0..1: how far the second background covers the first.
  float SecondProgress = 0.0f;
  bool Measuring = false;
  double SavedTime = 0.0;
  // The time last given to SetTime.
  double LastTime = std::numeric_limits<double>::quiet_NaN();
  // The distinct key-frame times of the tree, for the screen-size estimate.
  std::vector<double> KeyFrameTimes;
  int32_t LoopIndex = 0;
  // Objects of other slides drawn behind this one (effect slides).
  std::vector<TSlideBgObject> BgObjects1;
  std::vector<TSlideBgObject> BgObjects2;
  // The lookup of the background picture's embedded profile; nil when none.
  TRef<TSysBitmap> BgProfileLookup;
  // The slide's Size at its first layout.
  TFloatPoint ReferenceSize{0, 0};
  // The screen size the slide's objects were designed for: its producer's, else its host's.
  TPoint DesignSize{0, 0};
  // Index in the show; -1 for dialogs and effect slides.
  int32_t SlideNumber = -1;
  // Show milliseconds.
  double Start = 0.0;
  double End = 0.0;
  double OwnTransition = 0.0;
  double NextTransition = 0.0;
  // The slide's transition; nil for slides without one.
  TRef<TVykFilter> Transition;
  bool BlurOption = false;
  bool EffectSlide = false;
  // The slide's own properties (their Object slot stays empty: a counted link back to the
  // slide would be a cycle).
  TRef<TVykObjectProps> OwnProps;

 protected:
  // What every root made by a Create gets: its own properties, the loop Index, Host, Producer
  // and PosMode "Absolute".
  void InitRoot(TVykSlideHost* AHost, int32_t Index, TSlideProducer* AProducer);
  // Reads the background keys of SlideNode, or of MainNode with "opt_".
  void LoadBackground(TIniList* MainNode, TIniList* SlideNode);
  // Samples the tree at its key-frame times for the screen-size estimate.
  void PrepareScreenSizes();
  // The objects of List, each in a view of its own slide's size centred in the current one.
  void DrawBackgroundObjects(T3DDrawer* Drawer, const std::vector<TSlideBgObject>& List);
};
