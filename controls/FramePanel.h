#pragma once
// TFramePanel: a rectangle filled with a colour or tiled with an image, optionally clipping its
// children, that also adjusts the font its children inherit (dimmed while disabled, its colour
// as the background of transparent text). GUI thread only.
#include <cstdint>
#include <string_view>

#include "controls/FrameControls.h"
#include "foundation/Ref.h"
#include "imaging/Colors.h"
#include "imaging/Image.h"

// Mouse modes of a panel: transparent, hit inside its rectangle, hit and clicked by a left press.
enum : uint8_t { pmmTransparent = 0, pmmHit = 1, pmmClick = 2 };

// A coloured or image-tiled rectangle that can clip its children.
class TFramePanel : public TFrameControl {
 public:
  explicit TFramePanel(TDrawFrame* Frame) : TFrameControl(Frame) {}

  TRef<TImage> Image;            // tiled from (0, 0); held
  TFColorA Color{0, 0, 0, 0};    // alpha 0: transparent
  uint8_t ClipChildren = 0;      // the frame clips the children to (0, 0, Width, Height)
  uint8_t MouseMode = pmmHit;

  // Replaces the image: with Adopt the caller's reference is taken over, else one is added.
  void SetImage(TImage* AImage, bool Adopt);
  // Nothing when equal or while an image is set; a panel turning opaque tells its children
  // that the style changed.
  void SetColor(TFColorA AColor);
  void SetClipChildren(bool Value);
  bool IsOpaque() const { return Color.A != 0; }

  // ---- overrides ----
  void Dispose() override;
  // The inherited font; disabled, in the styles' "3DShadow" colour; on an opaque panel a
  // transparent font gets the panel colour as background.
  void GetFont(TFontParams& Font) override;
  void EnabledChanged() override;
  void Resized() override;
  bool ContainsPoint(int32_t X, int32_t Y) override;
  void MouseInput(TMouseData* Mouse) override;
  void Paint(TDrawSurface* Surface) override;
  void GetPaintExtent(TRect& Extent) override;
  int32_t GetPreferredWidth() override { return Width; }
  int32_t GetPreferredHeight(int32_t W) override {
    (void)W;
    return Height;
  }
};

// A panel on Frame (a fresh frame: a control's CreateChildFrame) named Name.
TFramePanel* CreateFramePanel(TDrawFrame* Frame, std::u16string_view Name);
