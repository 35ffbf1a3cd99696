#pragma once
// The base of the image filters that run on the GPU over an offscreen copy of a draw item,
// and the view and drawing routines they share.
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "device3d/CustomTexture.h"
#include "device3d/Screen3D.h"
#include "device3d/Shader3D.h"
#include "foundation/FloatTypes.h"
#include "foundation/Ref.h"
#include "foundation/RefObject.h"

class TRenderTargetTexture;

// A filter reading a source texture and drawing its result into the screen's current target.
class TGPUFilter : public TRefObject {
 public:
  explicit TGPUFilter(T3DScreen* Screen) : Screen(Screen) {}
  // Filters Source; View is the view that was current for the final drawing. Only after
  // Resize. The filter leaves its own view on the screen.
  virtual void Apply(TCustomTexture* Source, const T3DViewInfo& View) = 0;
  // Takes Size as the area it filters in: its pools hold it (shaders made when missing).
  virtual void Resize(const TPoint& Size) = 0;

  T3DScreen* Screen;
  T3DViewInfo View{};

 protected:
  // A shader of the scene made on the screen; nil when the program holds no such shader.
  TRef<TShader> MakeShader(std::string_view Name, uint8_t BlendKind, int32_t ParamCount);
  // Sets the shader's operator (nil: the screen's own batch shaders) and its parameters in
  // order, each one to four values.
  void UseShader(TShader* Shader, std::initializer_list<std::initializer_list<float>> Params = {});
  // Pushes Target, clears it to transparent and views it 1:1 over W x H.
  void BeginPooled(TCustomTexture* Target, int32_t W, int32_t H);
  // Pops the target pushed last.
  void EndPooled();
  // The final geometry's view: under the item's area (AreaView), else over TargetRect moved
  // to the origin of the copied view.
  void SetFinalView(const TRect& TargetRect, bool AreaView, const TFloatRect& ItemArea);
  // The strips of Src along the edges of Inner named by Edges (1 left, 2 top, 4 right, 8
  // bottom), two texels stretched to Thickness pixels just outside the edge, then the 2 x 2
  // corner texels where both edges are named; all moved by Shift. Drawn with the shader set.
  void DrawBorderStrips(TCustomTexture* Src, const TFloatRect& Inner, double Thickness, const TFloatPoint& Shift,
                        uint8_t Edges);
};

// Applies a view built from the values; a Size component of 0 or less takes Rect's width or
// height.
void SetFilterView(T3DScreen* Screen, const TRect& Rect, const TRect& Viewport, const TFloatRect& Area,
                   const TFloatPoint& Origin, const TFloatPoint& Offset, const TFloatPoint& Size);
// Applies a view over R moved by Offset, the viewport rounded to whole pixels (halves to the
// even one), with Offset as its origin.
void SetAreaView(T3DScreen* Screen, const TFloatRect& R, const TFloatPoint& Offset);
// The width and height of R.
inline int32_t RectWidth(const TRect& R) { return R.Right - R.Left; }
inline int32_t RectHeight(const TRect& R) { return R.Bottom - R.Top; }
