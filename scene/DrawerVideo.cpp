// The drawer's video frames: the images it makes and registers, and drawing a frame through
// the video shaders (conversion, grading, deinterlacing, chroma key), the RGBA plane or the
// grey plane.
#include <algorithm>
#include <cmath>
#include <utility>

#include "device3d/CustomTexture.h"
#include "device3d/Shader3D.h"
#include "foundation/Assert.h"
#include "scene/DrawVideoParams.h"
#include "scene/Drawer3D.h"
#include "scene/YUVTexture.h"

namespace {
namespace drawervideo_impl {

// White with the opacity (percent) as alpha: trunc(Opacity x 255 / 100) held within 0 ... 255.
// (2.55 has no exact binary form: Opacity x 2.55 gives 254.99... and so alpha 254 at 100 %.)
uint32_t VideoColor(float Opacity) {
  // Multiplying before dividing keeps whole results exact: 100 gives 25500 / 100 = 255, and 50
  // gives 127.5, cut to 127, so the colour is 0x7FFFFFFF.
  const double A = std::clamp(std::trunc(static_cast<double>(Opacity) * 255.0 / 100.0), 0.0, 255.0);
  return static_cast<uint32_t>(A) << 24 | 0xFFFFFFu;
}

void SetVideoParam(T3DRenderer* R, int32_t Index, float X, float Y) {
  const float V[4] = {X, Y, 0, 0};
  R->SetOperatorParam(Index, V);
}

// An absent lookup table becomes a null texture, so the stage is set to nothing instead of keeping
// an earlier texture.
T3DTexture* LutTexture(TCustomColoringTexture* T) { return T ? T->GetTexture() : nullptr; }

}  // namespace drawervideo_impl
}  // namespace

// Adding the image to YUVImages is what lets ReleaseYUVImages reach it later; an image constructed
// directly would be missed.
TRef<T3DYUV> T3DDrawer::CreateYUVImage(int32_t Width, int32_t Height, bool RGBA) {
  TRef<T3DYUV> Image(new T3DYUV(Screen, Width, Height, RGBA));
  YUVImages->Add(Image.Get());
  return Image;
}

void T3DDrawer::ReleaseYUVImages() { YUVImages->ReleaseAll(); }

void T3DDrawer::DrawVideo(TYUVImage* Image, const T3DPoint& Origin, const TFloatPoint& Anchor, const T3DPoint& AxisX,
                          const T3DPoint& AxisY, const TDrawVideoParams& P) {
  using namespace drawervideo_impl;
  // The cast gives null both for a null Image and for one of another class, so the assertion below
  // covers both.
  auto* Video = dynamic_cast<T3DYUV*>(Image);
  VYK_ASSERT(Video != nullptr, "T3DDrawer.DrawVideo: the image is not a video texture");
  VYK_ASSERT(!IsEmptyFloatRect(P.Src), "T3DDrawer.DrawVideo: empty source rectangle");
  const uint32_t C = VideoColor(P.Opacity);
  const TFloatRect& Src = P.Src;
  // The U and V planes are sampled at half the luma coordinates on both axes: a source of (0, 0,
  // 1920, 1080) becomes (0, 0, 960, 540).
  const TFloatRect Half{Src.Left * 0.5f, Src.Top * 0.5f, Src.Right * 0.5f, Src.Bottom * 0.5f};
  TrackQuad(Origin, Anchor, AxisX, AxisY, Src);
  T3DEngine* Engine = Get3DEngine();
  // Both shader paths below depend on this; when it is false, only the grey plane can be drawn.
  const bool Ready = GetApiKind() != 0 && Engine && Engine->CanUseShaders(Screen->MonitorIndex);
  TAntialiasQuad Quad{};
  // The quad is prepared once from Src and read by DrawPlanes only under the same flag; preparing
  // and drawing pass the same 15.
  if (P.Antialias) {
    T3DBasis Basis{};
    Basis3DInit(Basis, Origin, AxisX, AxisY, Vector3DCross(AxisX, AxisY));
    Screen->PrepareAntialiasedQuad(Quad, Basis, Anchor, Camera, Src, 15);
  }
  // The writer may lock and fill planes meanwhile; the planes stay as they are while drawn.
  TMonitorGuard Guard(*Video);
  if (IsDeviceReady()) Video->UploadWaitingPlanes();
  // The antialiased branch ignores Rects, because its source rectangle went into Quad already. In
  // the other branch Rects must hold Count entries, as the span is built from that count.
  auto DrawPlanes = [&](std::span<TCustomTexture* const> Textures, int32_t Count, const TFloatRect* Rects) {
    if (P.Antialias)
      Screen->DrawAntialiasedQuad(Textures, Count, Quad, C, C, C, C, 15);
    else
      Screen->DrawColoredQuad(Textures, Count, Origin, Anchor, AxisX, AxisY, {Rects, static_cast<std::size_t>(Count)},
                              C, C, C, C);
  };

  // The Y plane comes first: once this branch is entered, it returns and the RGBA and grey planes
  // are not considered.
  if (Ready && Video->YPlane) {
    VYK_ASSERT(P.Deinterlace <= 2, "T3DDrawer.DrawVideo: deinterlace mode outside 0 ... 2");
    TShader* Shader;
    if (P.ChromaKey && P.Deinterlace != 0)
      Shader = ColorGradeChromaDeinterShader.Get();
    else if (P.ChromaKey)
      Shader = ColorGradeChromakeyShader.Get();
    else if (P.Deinterlace != 0)
      Shader = ColorGradeDeinterShader.Get();
    else
      Shader = ColorGradeVideoShader.Get();
    // Without its shader (CreateShaders not run) the planes cannot be converted.
    if (!Shader) return;
    // The PushShader(nullptr) after the draw pairs with this call, so a return added between them
    // would leave the video shader set for later drawing.
    PushShader(Shader);
    T3DRenderer* R = Screen->Renderer.Get();
    if (R) {
      SetVideoParam(R, 0, P.Grade.Amount, 0);
      // N is the next free parameter index. Parameter 0 is the grade amount and deinterlacing
      // takes 1 and 2, so the key values go to 1 and 2 without deinterlacing and to 3 and 4 with
      // it.
      int32_t N = 1;
      if (P.Deinterlace != 0) {
        const int32_t Rows = Video->YPlane->TexHeight;
        // The shader gets the row count and its reciprocal, for example 1080 and about 0.000926; a
        // plane without rows sends 0 instead of dividing by zero.
        SetVideoParam(R, 1, static_cast<float>(Rows), Rows > 0 ? 1.0f / static_cast<float>(Rows) : 0.0f);
        if (P.Deinterlace == 1)
          SetVideoParam(R, 2, 0, 0);
        else
          SetVideoParam(R, 2, 1, -1);
        N = 3;
      }
      if (P.ChromaKey) {
        SetVideoParam(R, N, P.KeyTolerance, P.KeyTolerance > 0 ? 1.0f / P.KeyTolerance : 0.0f);
        SetVideoParam(R, N + 1, P.KeyU, P.KeyV);
      }
      // The three planes are drawn as textures of their own, so the lookup tables follow at 3 and
      // 4; the single-plane path below uses 1 and 2.
      R->SetTexture(3, LutTexture(P.Grade.Lut1));
      R->SetTexture(4, LutTexture(P.Grade.Lut2));
    }
    TCustomTexture* const Planes[3] = {Video->YPlane.Get(), Video->UPlane.Get(), Video->VPlane.Get()};
    const TFloatRect Rects[3] = {Src, Half, Half};
    DrawPlanes(Planes, 3, Rects);
    PushShader(nullptr);
    // The lookup textures are taken off again so that they do not stay bound for whatever is drawn
    // next.
    if (R) {
      R->SetTexture(3, nullptr);
      R->SetTexture(4, nullptr);
    }
    return;
  }

  if (Ready && Video->RGBAPlane) {
    TShader* Shader = nullptr;
    // Kind 0 draws without a shader, 1 uses the grading shader and other values the linear one. If
    // the chosen shader does not exist, the plane is still drawn, ungraded, whereas the Y plane
    // path draws nothing.
    if (P.Grade.Kind != 0) Shader = P.Grade.Kind == 1 ? ColorGradingShader.Get() : ColorGradeLinearShader.Get();
    T3DRenderer* R = Screen->Renderer.Get();
    if (Shader) {
      PushShader(Shader);
      if (R) {
        R->SetTexture(1, LutTexture(P.Grade.Lut1));
        R->SetTexture(2, LutTexture(P.Grade.Lut2));
        SetVideoParam(R, 0, P.Grade.Amount, 0);
      }
    }
    TCustomTexture* const Plane[1] = {Video->RGBAPlane.Get()};
    DrawPlanes(Plane, 1, &Src);
    if (Shader) {
      PushShader(nullptr);
      if (R) {
        R->SetTexture(1, nullptr);
        R->SetTexture(2, nullptr);
      }
    }
    return;
  }

  // This last choice needs no shader, so it also serves when Ready is false. It draws the plain
  // quad even when P.Antialias is set.
  if (Video->GreyPlane) {
    TCustomTexture* const Plane[1] = {Video->GreyPlane.Get()};
    Screen->DrawColoredQuad(Plane, 1, Origin, Anchor, AxisX, AxisY, {&Src, 1}, C, C, C, C);
  }
}
