#pragma once
// The glyph animator: a small key-frame animation of six operations (pan, zoom, rotate,
// centre, opacity, blur) over a progress from 0 to 1 with an easing curve, read from a JSON
// object ("ga") or made from one of ten built-in glyph styles. Its result for one glyph at one
// progress is a TGlyphDrawParams record, which the text object draws as a transformed quad.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/FloatTypes.h"
#include "foundation/JSON.h"
#include "foundation/Rect.h"
#include "foundation/Ref.h"
#include "foundation/RefObject.h"

// How one glyph is drawn: its image placed by Position (pixels) with Center (pixels from the
// image's top-left) at it, spanned by AxisX and AxisY (the image's unit edges).
struct TGlyphDrawParams {
  float Opacity;  // 0 .. 1
  T3DPoint Position;
  TFloatPoint Center;
  T3DPoint AxisX;
  T3DPoint AxisY;
  float Blur;
};
using TGlyphParamsArray = std::vector<TGlyphDrawParams>;

// The record of a glyph that does not move: its image at Pos, unit axes, no blur.
TGlyphDrawParams NeutralGlyphParams(float Opacity, const TPoint& Pos);

// Operation kinds.
enum : int32_t { gopPan = 1, gopZoom = 2, gopRotate = 3, gopCenter = 4, gopOpacity = 5, gopBlur = 6, gopCount = 6 };

// The description of one operation (shared, made on first use).
class TGlyphOpInfo : public TRefObject {
 public:
  std::u16string ShortName;  // the member name in JSON
  std::u16string Name;
  int32_t Kind = 0;
  int32_t Components = 0;
  int32_t Default = 0;
  int32_t Minimum = -2147483647;
  int32_t Maximum = 2147483647;
  std::u16string Letters;
};
// The description of Kind (1 .. 6; anything else is an assertion failure).
TGlyphOpInfo* GlyphOpInfo(int32_t Kind);
// The kind whose short name is Name exactly, 0 when none.
int32_t GlyphOpKindOf(std::u16string_view Name);

class TGlyphAnimator;
class TGlyphParamList;

// One value of an operation at one key.
class TGlyphParam : public TRefObject {
 public:
  TGlyphAnimator* Animator = nullptr;
  int32_t KeyIndex = 0;
  TGlyphParamList* List = nullptr;
  int32_t Position = 0;  // in List
  T3DPoint Values{0, 0, 0};
  // The key's time; beyond the key times 1.0 (index > 0) or 0.0.
  double Time() const;
};

// The values of one operation, sorted by time.
class TGlyphParamList : public TRefObject {
 public:
  explicit TGlyphParamList(TGlyphOpInfo* Info) : FInfo(Info) {}
  void Dispose() override;

  TGlyphOpInfo* Info() const { return FInfo; }
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  TGlyphParam* Items(int32_t I) const { return FItems[static_cast<size_t>(I)].Get(); }
  // Puts Param after the items of the same or an earlier time; takes over its reference.
  void Insert(TRef<TGlyphParam> Param);
  // The next list of the animator's evaluation chain.
  TGlyphParamList* Next = nullptr;

 private:
  TGlyphOpInfo* FInfo;
  std::vector<TRef<TGlyphParam>> FItems;
};

// A key-frame animation of one glyph's look.
class TGlyphAnimator : public TRefObject {
 public:
  // Reads Params when given; an animator left without values fades in: key time 0 and an
  // opacity value (0, 0, 0) at key 0.
  explicit TGlyphAnimator(TJSONItem* Params = nullptr);
  void Dispose() override;

  // Clears the animator, then reads sm, glasp, kf and par.
  void LoadFromJSON(TJSONItem* Params);
  // The animator as a "ga" object.
  TRef<TJSONItem> ToJSON() const;
  // A new value (0, 0, 0) of Kind at KeyIndex, sorted into its list (which is made on the
  // first value of the kind). The list holds the value.
  TGlyphParam* AddParam(int32_t Kind, int32_t KeyIndex);
  // Eases P and sets the current value of every operation.
  void SetProgress(double P);
  // The look of a glyph whose image is Size at Pos, at the progress last set.
  void Compute(TGlyphDrawParams& R, const TPoint& Pos, const TFloatPoint& Size) const;

  TGlyphParamList* List(int32_t Kind) const;
  const T3DPoint& Current(int32_t Kind) const { return FCurrent[Kind - 1]; }
  int32_t ValueCount() const { return FValueCount; }
  double Progress() const { return FProgress; }
  double RawProgress() const { return FRawProgress; }

  int32_t Easing = 0;            // 0 linear, 1 ease in, 2 ease out, 3 ease in and out
  std::vector<double> KeyTimes;  // progress of each key
  int32_t PhaseKind = 0;         // 0 in, 1 out: set by the text transformer
  bool Reverse = false;          // mirrors pan, centre and rotation
  float GlyphAspect = 0;         // > 0: horizontal pan and centre in half the height / it

 private:
  void Clear();
  void RebuildChain();
  void Evaluate(TGlyphParamList* L);

  TRef<TGlyphParamList> FLists[gopCount];
  T3DPoint FCurrent[gopCount]{};
  TGlyphParamList* FChain = nullptr;
  bool FDirty = false;
  int32_t FValueCount = 0;
  double FProgress = 0;
  double FRawProgress = 0;
};

// The built-in glyph style called Name (case-sensitive): 0 "Fade" .. 9 "RotateY", -1 for
// any other name.
int32_t GlyphStyleIndex(std::u16string_view Name);
// The "ga" object of the built-in style Name (Reverse mirrors the zooms); nil for another name.
// StyleIndex receives GlyphStyleIndex(Name).
TRef<TJSONItem> GlyphStyleParams(std::u16string_view Name, bool Reverse, int32_t& StyleIndex);
