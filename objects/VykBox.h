#pragma once
// TVykBox: the slide object of frames, boxes and splitters: a rectangle filled with one colour
// or a two-colour gradient, with an optional drop shadow. A frame is a container whose
// children are laid out in its rectangle; a splitter marks where a slide's background objects
// end and is never drawn.
#include <cstdint>
#include <string_view>

#include "foundation/FloatTypes.h"
#include "foundation/Ref.h"
#include "imaging/Colors.h"
#include "objects/Shadow.h"
#include "objects/VykObject.h"
#include "scene/DrawParams.h"

// What a box is filled with ("FillMode").
enum TBoxFillMode : uint8_t {
  bfmSolid = 0,
  bfmHGradient = 1,
  bfmVGradient = 2,
  bfmTLBRGradient = 3,
  bfmTRBLGradient = 4,
};

// The "FillMode" words, in the order of TBoxFillMode.
inline constexpr std::u16string_view BoxFillModeNames[] = {u"Solid", u"HGradient", u"VGradient", u"TLBRGradient",
                                                           u"TRBLGradient"};
// The drawer's fill mode of each TBoxFillMode: one colour, horizontal, vertical and the two
// diagonal gradients.
inline constexpr int32_t BoxDrawerFillModes[] = {8, 6, 5, 0, 1};

// Below this opacity (percent) a box is not drawn.
inline constexpr float BoxMinOpacity = 0.00196f;

// A filled rectangle of a slide.
class TVykBox : public TVykObject {
 public:
  // Releases the shadow.
  void Dispose() override;
  // The shadow (when enabled) and the box over the object's corners; nothing for a splitter,
  // a box too faint to see, or one whose colours are all transparent.
  void DrawContent(T3DDrawer* Drawer) override;
  // "Size", the splitter flag, "FillMode", the colours and alphas (converted into the output
  // profile), "Antialiased", then the keys every kind shares; one of the design screen's size
  // fills the slide (FillSlideWhenDesignSized).
  void LoadProps(TVykObjectProps* Node) override;
  // The declared size (not the laid-out Size).
  TFloatPoint GetSize() override;
  // Makes the shadow and its textures' tiles, then the children's.
  void Preload(T3DDrawer* Drawer) override;

  // The drawer's record of the box now: opacity (100 inside an opacity group), the converted
  // colours with their alphas, the edges antialiased or not, the grading (none inside a
  // colour group) and the drawer's fill mode.
  TDrawBoxParams GetBoxParams(T3DDrawer* Drawer);
  // False for a splitter and for colours that are all transparent: such a box is never drawn.
  bool HasVisibleFill() const;
  // With ShadowEnable, a visible fill and a positive Size: the shadow of the rectangle, normalised, made
  // again only when its parameters changed. Nothing without a host's file accessor.
  void PrepareShadow();

  // Fields, in the order of the object record.
  TFloatPoint DeclaredSize{0, 0};
  TRef<TShadow> Shadow;
  uint8_t FillMode = bfmSolid;
  // As read.
  TFColor Color1{0, 0, 0};
  uint8_t Alpha1 = 255;
  TFColor Color2{0, 0, 0};
  uint8_t Alpha2 = 255;
  // In the output profile.
  TFColor Color1Out{0, 0, 0};
  TFColor Color2Out{0, 0, 0};
  bool Antialiased = false;
  // The record the box was last drawn with.
  TDrawBoxParams BoxParams;
};
