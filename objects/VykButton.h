#pragma once
// TVykButton: a push button on a slide. Its three state images (normal, hover, pressed) come
// from a button set or a button theme, which the slide host composes under "Button: " names,
// stretched to the width the caption needs; the caption is its first child, a TVykText,
// whose colour and scale the button sets from its theme.
#include <cstdint>
#include <limits>
#include <string>

#include "foundation/Ref.h"
#include "imaging/Image.h"
#include "objects/VykImage.h"

class T3DDrawer;
class TButtonProducer;
class TVykText;

// Button states.
enum : uint8_t { bsNormal = 0, bsHover = 1, bsPressed = 2 };

// A push button.
class TVykButton : public TVykImage {
 public:
  // ---- Overrides, in slot order
  // Releases the three state images (the current image goes with the base).
  void Dispose() override;
  // LoadImage, PrepareShadow, the layout scaled by the parent's height, the mip level and the
  // fit mode; then the children (the caption among them) with Recursive.
  void UpdateLayout(bool Recursive) override;
  // Drops the image; the theme (applied when it changed), the opacity and colour shift, the
  // image keys, then the caption's room (BtnMinWidth, BtnOffsetX); no border or crop.
  void LoadProps(TVykObjectProps* Node) override;
  // The keys and the children, then the theme's look on the caption: a caption made in this
  // pass came after the theme was applied and read its own colour over the theme's.
  void Reload(TVykObjectProps* Node, bool Flag) override;
  // Records Time, then the base's Animate.
  void Animate(double ATime, bool Recursive) override;
  // The image's defaults, state normal, opacity 100 %.
  void SetDefaults(bool Flag) override;
  // Hover, pressed, then normal: after it no state change asks for an image.
  void Preload(T3DDrawer* Drawer) override;
  // The width for the caption, then the image of the state (a preloaded one, else the host's
  // "Button: " image) when none is chosen or the styles changed.
  void LoadImage() override;
  // GetOpacity × BtnOpacity / 100.
  float GetContentOpacity() override;

  // ---- Setters
  // Compared without case; a new theme is applied.
  void SetTheme(const std::u16string& Name);
  // A new state chooses its image at once.
  void SetButtonState(uint8_t State);
  void SetBtnOpacity(float Value);
  void SetBtnOffsetX(float Value);
  void SetBtnMinWidth(float Value);
  void SetHue(int32_t Value);
  void SetSaturation(int32_t Value);
  void SetLightness(int32_t Value);

  // Loads the producer of Theme (a "CustomBtn:" theme, else the set's "btn.ini", falling back
  // to "Aqua"; neither: nothing changes) and takes its size, filtering, caption colour and
  // caption scale.
  void ApplyTheme();
  // The caption takes Producer's text colour in its three states and, while the button has no
  // image yet, the producer's caption scale.
  void ApplyThemeToCaption(TButtonProducer& Producer);
  // Scale.X and Scale.Y of the caption's only key frame (nothing when it has another count or
  // the value is there already).
  void SetCaptionScale(float Scale);
  // ButtonWidth for the caption: its share of the height at its own aspect, BtnOffsetX % of
  // the height around it, at least BtnMinWidth % of the height and the height itself; never
  // more than MaxSlidePixels (the cut logged once per width asked for).
  void UpdateButtonWidth();
  // Without a button set: Size := the caption's measured size / its key frame's Scale.Y share
  // (each side at most MaxSlidePixels), so the caption fills its share of the button.
  void SizeForCaption();
  // The caption text (nil without one).
  TVykText* GetCaption() const;

  // Fields, in the order of the object record.
  // The state images must be chosen or produced again.
  bool StylesChanged = false;
  // A button-set name, or "CustomBtn:" and a theme text.
  std::u16string Theme;
  int32_t ButtonWidth = 0;
  int32_t ButtonHeight = 0;
  // The show time last passed to Animate.
  double Time = 0.0;
  TRef<TImage> NormalImage;
  TRef<TImage> HoverImage;
  TRef<TImage> PressedImage;
  uint8_t ButtonState = bsNormal;
  // Percent.
  float BtnOpacity = 100.0f;
  // Percent of the button's height.
  float BtnOffsetX = 100.0f;
  float BtnMinWidth = 0.0f;
  int32_t Hue = 0;
  int32_t Saturation = 0;
  int32_t Lightness = 0;
  // Set by the caption when it is made; cleared by it when it goes (a plain link).
  TVykText* Caption = nullptr;
  // The last width cut to MaxSlidePixels that was logged.
  int32_t WidthCutLogged = 0;
  // The caption's Scale.X as UpdateButtonWidth read it last (NaN before the first read).
  float CaptionScaleRead = std::numeric_limits<float>::quiet_NaN();
  // No button set could be loaded (neither the theme's nor "Aqua"): the button makes no image
  // and its caption is drawn alone.
  bool NoButtonSet = false;

 protected:
  // The height at the mip level / 400 × 1.1.
  float ShadowBlurFactor() override;
  // Three times the height.
  float ShadowDistanceScale() override;
};
