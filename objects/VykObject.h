#pragma once
// TVykObject: a slide object, a node of the draw tree built from an object of the project
// tree. It reads the keys every kind shares, owns its place in the object tree, draws itself
// and its children in list order, hit-tests from the top child down, lays itself out in 3D
// from the animated values (ObjectLayout.cpp) and tracks what changed since the last frame.
//
// Ownership: an object's one count lives in its TVykObjectProps's Object slot (put there by
// Create), so an object lives as long as its properties; the parent's Children and the
// object's Props are plain links. Disposing an object clears its children's Parent and takes
// it out of its parent's list; the children go with their properties, which the parent's
// properties hold. The root of every tree is a TVykSlide, which holds its own properties.
//
// Objects are built and first laid out on the slide loader thread; afterwards only the GUI
// thread times, draws and hit-tests them.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/ByteString.h"
#include "foundation/FloatTypes.h"
#include "foundation/List.h"
#include "foundation/Ref.h"
#include "imaging/Colors.h"
#include "objects/ShadowParams.h"
#include "objects/SlideRoutines.h"
#include "objects/VykParams.h"
#include "text/FrameRect.h"

class T3DDrawer;
struct T3DViewInfo;
class TColorGradeWrapper;
class TColorProfile;
class TSysBitmap;
class TVykObject;
class TVykSlide;
class TVykSlideHost;

// Accepts or refuses an object as a hit.
using THitTestFilter = bool (*)(TVykObject* Object);

// The object tree deepest a show may nest: children below it are not made (logged).
constexpr int32_t MaxObjectTreeDepth = 256;

// A slide object; the kinds derive from it.
class TVykObject : public TVykParams {
 public:
  // Use Create: SetDefaults and AfterConstruction are virtual and run after construction.
  TVykObject() = default;

  // Makes a T for Props under Parent (nil for a slide's own kind): Props's Object slot takes a
  // shared reference (an already taken slot is an assertion failure), the object is appended
  // to Parent's children, the defaults are set, then SetDefaults(true) and AfterConstruction.
  // The answered reference is the creator's; the object lives on in the slot without it.
  template <class T>
  static TRef<T> Create(TVykObject* Parent, TVykObjectProps* Props) {
    TRef<T> Object(new T);
    Object->Construct(Parent, Props, true);
    return Object;
  }

  // ---- TDrawItem
  // Releases the colour grades, clears the children's Parent, leaves the parent's list.
  void Dispose() override;
  // Changed or ChildChanged here or in any child.
  bool IsChanged() override;
  // The current Blur times the slide's width.
  float GetBlur() override;
  // The slide's opacity factor times the current Opacity / 100.
  float GetOpacity() override;
  // NestedOpacity and (children or a shadow).
  bool NeedsOpacityGroup() override;
  // NestedColorisation and (children or a shadow).
  bool NeedsColorGroup() override;
  // The slide's blur option.
  bool GetBlurOption() override;
  int32_t GetBlurMode() override;
  // The current Blur.Bokeh / 100.
  double GetBokeh() override;
  // The current Blur.Dir in radians.
  double GetBlurAngle() override;
  // The grading between the two key frames around the current time (ObjectLayout.cpp).
  void GetColorGrade(TColorGradeInfo& Info, T3DDrawer* Drawer) override;
  // AfterDraw of every child.
  void AfterDraw() override;
  // Skips a faded-out opacity group; else the content (when active, on a visible side and not
  // hidden), the commit, and the children through the drawer's effects, in list order, each
  // through DrawChild.
  void Draw(T3DDrawer* Drawer) override;
  // Draws Child into View (nil: with the drawer's effects in the current view). A child whose
  // draw throws a std::exception is skipped, its failure logged the first time (DrawFailed),
  // and the frame goes on: the drawer has given back what the child's passes took, and the
  // child's subtree is committed as drawn.
  static void DrawChild(T3DDrawer* Drawer, TVykObject* Child, const T3DViewInfo* View = nullptr);
  // With a ready device, PrepareDraw of every child.
  void PrepareDraw(T3DDrawer* Drawer, double A, double B) override;

  // ---- TVykParams (ObjectLayout.cpp)
  void UpdateLayout(bool Recursive) override;
  // The slide's.
  double GetSlideTime(int32_t Kind) override;

  // ---- The object's operations, in the order the kinds override them
  // The parent's Size and Placement (ObjectLayout.cpp).
  virtual TFloatPoint GetParentSize();
  virtual T3DBasis GetParentPlacement();
  // True when Point (slide pixels) falls inside the content rectangle, edges included
  // (ObjectLayout.cpp).
  virtual bool PointToLocal(TFloatPoint Point, float& LocalX, float& LocalY);
  // Draws the kind's own content; empty here.
  virtual void DrawContent(T3DDrawer* Drawer);
  // The colour-profile lookup of the content (a 32 x 1024 "R8G8B8" table); nil here.
  virtual TSysBitmap* GetProfileLookup();
  // Rebuilds Children from Props's children: surviving objects in the new order, missing ones
  // made through ObjectFactoryHook.
  virtual void CreateChildren();
  // Reads the keys every kind shares from Node (the object's properties).
  virtual void LoadProps(TVykObjectProps* Node);
  // LoadProps, then CreateChildren.
  virtual void Reload(TVykObjectProps* Node, bool Flag);
  // Evaluates the key frames at Time (show ms) and updates Active (ObjectLayout.cpp).
  virtual void Animate(double Time, bool Recursive);
  // Called once by Create with true; empty here.
  virtual void SetDefaults(bool Flag);
  // (0, 0) here.
  virtual TPoint GetImageSize();
  virtual void SetPressed(bool Value);
  // The parent's (the slide answers its host); nil without a parent.
  virtual TVykSlideHost* GetHost();
  // The root of the tree, which must be a TVykSlide.
  virtual TVykSlide* GetSlide();
  // Asks the host's object callback; false, as no part of the player installs one.
  virtual bool CallHostCallback();
  virtual TFloatPoint GetSize();
  // Size is the slide's own size rather than one the show gives in design pixels (a
  // transition buffer); false here.
  virtual bool SizeFollowsSlide();
  // With a ready device, Preload of every child.
  virtual void Preload(T3DDrawer* Drawer);
  // 2 combined with every child's state (ending at the first 0).
  virtual int32_t GetLoadState(T3DDrawer* Drawer, double Time);
  // The topmost object under (X, Y) in slide pixels: the children from the last to the first,
  // then this object when the point falls inside it and Filter (when given) accepts it.
  virtual TVykObject* HitTest(float X, float Y, TFloatPoint& Local, THitTestFilter Filter);
  // With Deep, HitTest without filter; without, only this object.
  virtual TVykObject* HitTestEx(float X, float Y, TFloatPoint& Local, bool Deep);
  // Animate, then UpdateLayout.
  virtual void SetTime(double Time, bool Recursive);
  // Records what was drawn (opacity, blur with its direction and bokeh, frame rectangle,
  // key-frame filter state) and clears the change flags; with Recursive the children too.
  virtual void CommitState(bool Recursive);
  // Called by FinishScreenSize when the estimate changed (or was forced); empty here.
  virtual void ScreenSizeChanged();
  // Called by Create after SetDefaults; empty here.
  virtual void AfterConstruction();

  // ---- The tree
  void SetSize(TFloatPoint NewSize) { Size = NewSize; }
  void AddChild(TVykObject* Child);
  // 0 without a list.
  int32_t ChildCount() const;
  // Nil without a list or outside it.
  TVykObject* GetChild(int32_t Index) const;
  // -1 without a parent or list.
  int32_t IndexInParent() const;
  // The object key as text.
  std::u16string GetTaskKey() const;
  // The number of links up to the root.
  int32_t Depth() const;

  // ---- Setters of drawn values: Changed only when the value differs
  void SetShadowEnable(bool Value);
  void SetShadowDistance(float Value);
  void SetShadowAngle(double Value);

  // ---- Layout (ObjectLayout.cpp)
  // The camera of the slide: (W/2, H/2, -H).
  T3DPoint GetCamera();
  // How many of the parent's units one design pixel of the show takes, in each direction: the
  // slide's design scale for an object of the slide itself, (1, 1) inside any other object,
  // whose own units already follow the slide's size.
  TFloatPoint DesignUnit();
  // Boxes and viewports: one of the design screen's size on the slide itself covers the slide
  // as produced whatever its fit mode and the slide's shape (a show of an older format takes
  // the view's), so it is laid out at its own size, which follows the slide in each direction.
  void FillSlideWhenDesignSized();
  // False when the camera sees the side that HideMode hides.
  bool IsVisibleSide();
  // Corners[0 .. 3]: top-left, top-right, bottom-right, bottom-left of the content rectangle,
  // each pushed out by Outset along the axes. Count is the high index of the caller's array
  // (below 3 is an assertion failure).
  void GetCorners(T3DPoint* Corners, int32_t Count, float Outset);
  // The same projected onto the slide.
  void GetScreenCorners(TFloatPoint* Corners, int32_t Count, float Outset);
  // The screen-size estimate over the subtree.
  void ResetScreenSize();
  void AccumulateScreenSize();
  void FinishScreenSize(bool Notify, bool Force);
  // Appends the subtree's key-frame times that are not in Times yet.
  void CollectKeyFrameTimes(std::vector<double>& Times);
  // The key-frame filter state differs from the committed one.
  bool KeyFrameFiltersChanged();
  // A value the drawer takes from the object itself differs from the one committed when it was
  // last drawn: the opacity, the blur, the blur's direction and bokeh while the blur is a
  // directional pass (the drawer hands them to that filter and reads them nowhere else), the
  // frame rectangle or the key-frame filter state. Placement and content origin are compared by
  // the layout, against their values before it.
  bool DrawnValuesChanged();
  // The output profile colours of this object are converted into (nil: the process's).
  TColorProfile* GetOutputProfile();

  // Fields, in the order of the object record.
  // The child objects in drawing order (plain links). Nil only when a kind drops it.
  TRef<TList> Children;
  TByteString ObjectKey;
  bool TranspForClick = false;
  std::u16string Action;
  bool ShadowEnable = false;
  float ShadowDistance = 1.5f;
  double ShadowAngle = 45.0;
  // As read: red, green, blue.
  TFColor ShadowColor{0, 0, 0};
  float ShadowOpacity = 59.0f;
  // Screen-size estimate: widest and tallest extent, nearest depth.
  double ScreenWidest = 0.0;
  double ScreenTallest = 0.0;
  double ScreenDepth = 1000000.0;
  // Sine and cosine of Angle.X, Angle.Y and Angle; effective scales.
  double SinX = 0.0, CosX = 1.0, SinY = 0.0, CosY = 1.0, SinZ = 0.0, CosZ = 1.0;
  // The angles (X, Y, Z) the cache holds.
  float TrigAngles[3] = {0, 0, 0};
  double EffScaleX = 0.0, EffScaleY = 0.0;
  TFloatPoint ScreenSize{0, 0};
  // HideMode > 1 and HideMode odd.
  bool HideWhenBack = false;
  bool HideWhenFront = false;
  bool ChildInvis = false;
  bool TreeNode = true;
  bool Splitter = false;
  // A draw of the object failed and was skipped (DrawChild); later failures are not logged.
  bool DrawFailed = false;
  int32_t BlurMode = 0;
  // Rotation and scale combined with the parent's.
  TMatrix3 WorldAxes = IdentityMatrix3;
  TFloatPoint Size{0, 0};
  TShadowParams ShadowParams;
  TFColor ShadowColorOut{0, 0, 0};
  TVykObject* Parent = nullptr;
  TFloatPoint ContentOrigin{0, 0};
  bool Active = false;
  // What was last drawn.
  float CommittedOpacity = 0;
  float CommittedBlur = 0;
  // Blur.Dir and Blur.Bokeh as last drawn (the current values, which the drawer's angle and
  // bokeh are made of).
  float CommittedBlurDir = 0;
  float CommittedBokeh = 0;
  TFloatRect CommittedFrameRect{0, 0, 0, 0};
  double CommittedFilterProgress = 0.0;
  int32_t CommittedFilterIndex = -1;
  bool CommittedFilterActive = false;
  T3DBasis Placement{};
  bool Pressed = false;
  bool PlacementValid = false;
  bool Hidden = false;
  bool NestedOpacity = false;
  bool NestedColorisation = false;
  // One TColorGradeWrapper slot per key frame (owned).
  TRef<TList> ColorGrades;
  // Image and video kinds.
  TBorderParams BorderParams = DefaultBorderParams;
  TBorderParams FrameParams = DefaultBorderParams;
  uint32_t BorderDrawColor = 0;
  TFloatPoint BorderOffset{0, 0};
  TFloatPoint DrawnSize{0, 0};
  TFloatRect FrameRect{0, 0, 0, 0};
  // 0 None, 1 PlaceInto, 2 Cover; 0 Absolute, 1 Percent.
  uint8_t FitMode = 1;
  uint8_t PosMode = 1;
  uint8_t CenterMode = 1;

 protected:
  // The steps of Create; a slide passes ClaimSlot false (it holds its own properties).
  void Construct(TVykObject* AParent, TVykObjectProps* AProps, bool ClaimSlot);
  // The layout steps (ObjectLayout.cpp).
  void ComputeBasis();
  void ComputeOrigin(TFloatPoint ParentSize);
  // Image and video kinds: FrameParams from BorderParams with the key frames' zoom and offset,
  // FrameRect of the picture (GetImageSize) within them, and DrawnSize with the border.
  void ComputeFrame();
  // The key-frame filter state now: progress (0 before the first key frame and after the last,
  // where one key frame grades alone), previous index, active.
  void CurrentFilterState(double& Progress, int32_t& Index, bool& IsActive) const;
};

// Makes the object of a child's properties; nil for a kind nobody makes (the child is skipped).
using TObjectFactoryFunc = TRef<TVykObject> (*)(TVykObjectType Kind, TVykObject* Parent, TVykObjectProps* Props);
// The factory chain: the kinds' installers keep the value they find and pass on every kind
// they do not make. Nil makes nothing.
extern TObjectFactoryFunc ObjectFactoryHook;
