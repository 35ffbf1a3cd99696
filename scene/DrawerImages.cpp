// The drawer's image drawing: an image's own texture (at the content scale) or the cached
// tile set of one of its mip levels, with the shader its grading or alpha asks for, and the
// preloading of the tiles on the slide loader thread.
#include <cstring>

#include "device3d/CustomTexture.h"
#include "device3d/Shader3D.h"
#include "device3d/TextureTiles.h"
#include "imaging/Image.h"
#include "scene/DrawParams.h"
#include "scene/Drawer3D.h"
#include "scene/ImagePlan.h"
#include "scene/RenderTargetPool.h"
#include "scene/TexStore.h"

namespace {

// The drawer's shader fields by the names ImageShaderName answers.
struct TImageShaderField {
  const char* Name;
  TRef<TShader> T3DDrawer::*Field;
};
constexpr TImageShaderField ImageShaderFields[] = {
    {"color_grade_prem", &T3DDrawer::ColorGradePremShader},
    {"color_grading", &T3DDrawer::ColorGradingShader},
    {"color_grade_linear_prem", &T3DDrawer::ColorGradeLinearPremShader},
    {"color_grade_linear", &T3DDrawer::ColorGradeLinearShader},
    {"premul4", &T3DDrawer::Premul4Shader},
    {"heightmap", &T3DDrawer::HeightmapShader},
};

// The first object attached to the image that is a texture of its own; nil when none.
TCustomTexture* AttachedImageTexture(TImage* Image) {
  TList* L = Image->GetAttachedList();
  int32_t Index = 0;
  return L->FindByClass<TCustomTexture>(Index) ? static_cast<TCustomTexture*>(L->Get(Index)) : nullptr;
}

// Pops the shader an image pushed, and clears the lookup stages of a grading, on every path.
class TImageShaderScope {
 public:
  TImageShaderScope(T3DDrawer* Drawer, TShader* Shader, bool Graded)
      : FDrawer(Drawer), FPushed(Shader != nullptr), FGraded(Graded) {
    if (FPushed) FDrawer->PushShader(Shader);
  }
  ~TImageShaderScope() {
    if (FPushed) FDrawer->PushShader(nullptr);
    if (FGraded) {
      FDrawer->Screen->Renderer->SetTexture(1, nullptr);
      FDrawer->Screen->Renderer->SetTexture(2, nullptr);
    }
  }
  TImageShaderScope(const TImageShaderScope&) = delete;
  TImageShaderScope& operator=(const TImageShaderScope&) = delete;

 private:
  T3DDrawer* FDrawer;
  bool FPushed, FGraded;
};

// The drawer's shader for an image drawn with P; nil for none (or one that was not made).
TShader* ImageShaderOfDrawer(const T3DDrawer& Drawer, const TDrawImageParams& P, bool Premultiplied) {
  const char* Name = ImageShaderName(P, Premultiplied);
  if (!Name) return nullptr;
  for (const TImageShaderField& F : ImageShaderFields)
    if (std::strcmp(F.Name, Name) == 0) return (Drawer.*F.Field).Get();
  return nullptr;
}

// The key of the image's tile set in the texture store.
TTexKey ImageTexKeyOf(const TDrawImageParams& P) { return {P.Level, P.Columns, P.Rows, P.SpriteGrid, P.Premultiplied}; }

}  // namespace

void T3DDrawer::DrawImage(TImage* Image, const T3DPoint& Origin, const TFloatPoint& Anchor, const T3DPoint& AxisX,
                          const T3DPoint& AxisY, const TDrawImageParams& P) {
  if (!Image || !IsDeviceReady()) return;
  TCustomTexture* T = AttachedImageTexture(Image);
  TMultiTexture6* Tiles = nullptr;
  TImageQuadPlan Q{};
  uint32_t Color = 0;
  if (T) {
    Color = static_cast<uint32_t>(ImageAlphaOf(P.Opacity)) << 24 | 0xFFFFFFu;
    T->PointFiltering = P.Filtering == fm_Nearest;
    Q = AttachedTexturePlan(P, Image->Params().Size, Anchor, AxisX, AxisY, ContentScaleX, ContentScaleY);
  } else {
    // An image whose store cannot give the level has no tiles: nothing is drawn and the frame
    // goes on.
    Tiles = GetTiles(TextureSource.Get(), Image, ImageTexKeyOf(P));
    if (!Tiles) return;
    Tiles->UseColor = P.UseColor || P.Grade.Kind != 0;
    Tiles->Color = {P.Color.B, P.Color.G, P.Color.R};
    Tiles->Opacity = ImageTilesOpacityOf(P.Opacity);
    Tiles->PointSampling = P.Filtering == fm_Nearest;
    Tiles->MipMaps = true;
    Tiles->LODBias = P.LODBias;
    Tiles->EdgeAntialias = P.Antialias;
    Q = LevelTilesPlan(P, Tiles->SrcRect, Anchor, AxisX, AxisY);
  }
  T3DBasis Basis{};
  Basis3DInit(Basis, Origin, Q.AxisX, Q.AxisY, Vector3DCross(Q.AxisX, Q.AxisY));
  TrackQuad(Origin, Q.Anchor, Q.AxisX, Q.AxisY, Q.Src);

  const bool Premultiplied = P.Premultiplied || (T && T->Premultiplied);
  const bool Graded = P.Grade.Kind != 0;
  TImageShaderScope Scope(this, ImageShaderOfDrawer(*this, P, Premultiplied), Graded);
  T3DRenderer* R = Screen->Renderer.Get();
  if (Graded) {
    // A grading needs both tables; a missing one leaves its stage empty rather than failing.
    if (P.Grade.Lut1) R->SetTexture(1, P.Grade.Lut1->GetTexture());
    if (P.Grade.Lut2) R->SetTexture(2, P.Grade.Lut2->GetTexture());
    const float Param[4] = {P.Grade.Amount, 0, 0, 0};
    R->SetOperatorParam(0, Param);
  } else if (!Premultiplied && P.Mode == 2 && GroupPool) {
    const TPoint S = GroupPool->Size;
    const float Param[4] = {S.X > 0 ? 1.0f / S.X : 0, S.Y > 0 ? 1.0f / S.Y : 0, 0, 0};
    R->SetOperatorParam(0, Param);
  }

  if (Tiles) {
    Tiles->Draw(Basis, Q.Anchor, Camera, Q.Src);
  } else if (P.Antialias) {
    TAntialiasQuad Quad;
    Screen->PrepareAntialiasedQuad(Quad, Basis, Q.Anchor, Camera, Q.Src, 15);
    TCustomTexture* const Textures[1] = {T};
    Screen->DrawAntialiasedQuad(Textures, 1, Quad, Color, Color, Color, Color, 15);
  } else {
    TCustomTexture* const Textures[1] = {T};
    Screen->DrawColoredQuad(Textures, 1, Basis.Origin, Q.Anchor, Basis.AxisX, Basis.AxisY, {&Q.Src, 1}, Color, Color,
                            Color, Color);
  }
}

void T3DDrawer::PreloadImage(TImage* Image, const TDrawImageParams& P) {
  if (!Image || !TextureSource) return;
  TMultiTexture6* Tiles = GetTiles(TextureSource.Get(), Image, ImageTexKeyOf(P));
  if (!Tiles) return;
  Tiles->MipMaps = true;
  Tiles->UpdateTiles();
}

