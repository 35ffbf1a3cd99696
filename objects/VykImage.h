#pragma once
// TVykImage: the slide object of a picture: a file of the show, a generated image (a mask, a
// transition buffer) or a frame-animation sheet, loaded through the host's file accessor and
// drawn on the object's plane with its frame (crop and border), its drop shadow and its colour
// grading. The text and button objects derive from it.
#include <cstdint>
#include <string>

#include "foundation/FloatTypes.h"
#include "foundation/Ref.h"
#include "imaging/BitmapStore.h"
#include "imaging/Image.h"
#include "imaging/ImageAnimationParams.h"
#include "imaging/SysBitmap.h"
#include "objects/Shadow.h"
#include "objects/VykObject.h"
#include "scene/DrawParams.h"
#include "text/FrameRect.h"

class T3DDrawer;

// The border, crop and aspect keys of image and video objects (size 100, no offset).
TBorderParams ReadBorderKeys(const TVykObjectProps* Node);

// ImageIndex of an image that has none.
inline constexpr int32_t ImageIndexNone = -2147483647;

// A picture on a slide.
class TVykImage : public TVykObject {
 public:
  // ---- Overrides, in slot order
  // Releases the shadow, the profile lookup, the previous image and the image.
  void Dispose() override;
  // The base's answer, or the animation shows another frame than the one drawn last.
  bool IsChanged() override;
  // LoadImage, PrepareShadow, the buffer size (for a transition buffer), the base's layout,
  // then the mip level from the estimated size on screen.
  void UpdateLayout(bool Recursive) override;
  // The shadow, the border and the picture (the current cell of a sheet).
  void DrawContent(T3DDrawer* Drawer) override;
  TSysBitmap* GetProfileLookup() override;
  // The image keys, then the keys every kind shares.
  void LoadProps(TVykObjectProps* Node) override;
  void SetDefaults(bool Flag) override;
  // A transition buffer: the slide's size; else the loaded image's, (0, 0) without one.
  TPoint GetImageSize() override;
  // A transition buffer is as large as the slide.
  bool SizeFollowsSlide() override;
  // LoadImage; with a ready device, a positive size and an image: the texture at the current
  // mip level (never a finer one afterwards) and the shadow; then the children.
  void Preload(T3DDrawer* Drawer) override;
  // Records the animation frame drawn, then the base's commit.
  void CommitState(bool Recursive) override;
  // ---- Added operations
  // The fields of the drawer's image record this object sets; the rest keep Params's values.
  virtual void GetDrawParams(TDrawImageParams& Params, T3DDrawer* Drawer);
  // Loads the picture when none is loaded.
  virtual void LoadImage();
  // 100 inside an opacity group (the group fades), else GetOpacity.
  virtual float GetContentOpacity();

  // ---- Setters: Changed only when the value differs
  void SetAntialiased(bool Value);
  void SetFiltering(TFilteringMode Value);
  void SetMipLodBias(float Value);
  // Also recomputes the frame.
  void SetBorderParams(const TBorderParams& Value);
  // Also recomputes the frame; turning the animation on or off loads the image again.
  void SetAnimationParams(const TImageAnimationParams& Value);
  // A different value loads the image again (the loaded one moves to PreviousImage).
  void SetImageName(const std::u16string& Value);
  void SetRestoreAlpha(int32_t Value);

  // Size, border offset and frame rectangle from the image (or the buffer) and BorderParams;
  // nothing without a size to take them from.
  void RecomputeFrame();
  // The frame of the sheet shown at the object's current local time.
  int32_t CurrentFrame() const;
  // Makes the shadow again when its parameters or the picture changed.
  void PrepareShadow();
  // The image is drawn as a sheet of frames: the animation is on and the picture is no
  // placeholder (a missing or unreadable picture shows whole).
  bool IsSheet() const { return Animation.Enabled && !FShowsPlaceholder; }
  // The sheet's grid has at least one pixel per cell (the drawer cuts nothing finer).
  bool SheetFits() const;
  // The name the image was last asked for.
  const std::u16string& RequestName() const { return FRequestName; }

  // Fields, in the order of the object record.
  TRef<TShadow> Shadow;
  // The picture changed: the shadow is made again.
  bool ShadowDirty = false;
  // 0 a picture; 1 or 2 the outgoing or incoming slide of a slide-effect transition.
  uint8_t ReplaceWithEffectBuffer = 0;
  // 1: the picture is loaded as a mask.
  int32_t RestoreAlpha = 0;
  bool Antialiased = true;
  TFilteringMode Filtering = fm_Default;
  int32_t MipLevel = 0;
  float MipLodBias = -0.5f;
  // The store of the loaded image.
  TRef<TBitmapStore> PixelStore;
  int32_t CommittedFrame = 0;
  // The image's number for the text macros.
  int32_t ImageIndex = ImageIndexNone;
  // The frame rectangle of the picture itself (without the key frames' zoom).
  TFloatRect FrameRectCopy{0, 0, 0, 0};
  // The mip level the texture was preloaded at (-1: none); layout asks no finer level.
  int32_t MinMipLevel = -1;
  // From the image's embedded colour profile into the output profile; nil when none.
  TRef<TSysBitmap> ProfileLookup;
  std::u16string ImageName;
  TRef<TImage> Image;
  // The image before the last change of name, kept until the next load.
  TRef<TImage> PreviousImage;
  TImageAnimationParams Animation;

 protected:
  // Image moves to PreviousImage (the next layout loads again).
  void DropImage();
  // The name a kind that loads its own image asked for it under.
  void SetRequestName(const std::u16string& Name) { FRequestName = Name; }
  // The mip level that shows PictureSize at the estimated size on screen (times the host's
  // size factor), never finer than the level preloaded; 0 without a picture size or with a
  // side on screen beyond 32 bits.
  int32_t ScreenMipLevel(TPoint PictureSize);
  // The blur factor the shadow is made with at the current mip level: here from the
  // picture's area.
  virtual float ShadowBlurFactor();
  // The scale of the shadow's distance: here the square root of the picture's area.
  virtual float ShadowDistanceScale();

 private:
  // The name the image was asked for (the shadow casts from it).
  std::u16string FRequestName;
  // The loaded image is a placeholder.
  bool FShowsPlaceholder = false;
};
