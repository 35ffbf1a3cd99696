// Drawing through the GL layer on the headless context: blend kinds, samplers, the built-in
// shaders and vertex shaders against numpy, orientation and culling, drawing states.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "GLReference.h"
#include "device3d/gl/GLBuiltinShaders.h"
#include "device3d/gl/GLState.h"
#include "device3d/gl/GLThread.h"
#include "foundation/Log.h"
#include "foundation/TextConv.h"
#include "support/AssertText.h"
#include "support/LinesLog.h"
#include "support/gl/GLTestHarness.h"

namespace {
namespace gldraw_test {

// A texture of a reference file; 0 when it cannot be read.
GLuint ReferenceTexture(const std::string& Name) {
  // A failed read becomes texture name 0, which GL reserves and never hands out for a new texture,
  // so callers can tell failure with one ASSERT_NE. The caller owns the texture and deletes it.
  TRef<TDirectBitmap> B = ReadReferenceImage(Name);
  return B ? GLTestTexture(*B) : 0;
}

// Fills in the settings the drawing tests vary. Anisotropic is left as the struct starts it, and
// the sampler test sets it by hand afterwards.
TShaderTextureParam TextureParam(GLuint Texture, bool Linear, uint8_t AddressU, uint8_t AddressV, float Bias = 0) {
  TShaderTextureParam P;
  P.Texture = Texture;
  P.Target = GL_TEXTURE_2D;
  P.Filtering = Linear;
  P.AddressU = AddressU;
  P.AddressV = AddressV;
  P.LODBias = Bias;
  return P;
}

// Each call makes a new object held by the returned reference. Written inline as
// Params(...).Get(), it lives until the end of that full statement, which covers the Draw or Apply
// it is passed to, so the raw pointer must not be kept for longer.
TRef<TGLPixelShaderParams> Params(uint8_t Blend, std::vector<TShaderTextureParam> Textures = {}) {
  return TRef<TGLPixelShaderParams>(new TGLPixelShaderParams(GLTestDevice(), Blend, Textures));
}

// The corners are in target pixels, with (0, 0) at the top left. Texture coordinates outside 0 to
// 1 are allowed, and the addressing cases rely on them.
TGLTestQuad FullQuad(const TGLTestTarget& T, TGLVector4 Color, float U0 = 0, float V0 = 0, float U1 = 1, float V1 = 1) {
  return {0, 0, static_cast<float>(T.Width()), static_cast<float>(T.Height()), U0, V0, U1, V1, Color};
}

// A bitmap of one colour.
TRef<TDirectBitmap> Flat(int32_t W, int32_t H, uint32_t Argb) {
  TRef<TDirectBitmap> B = NewArgbBitmap(W, H);
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W; ++X) SetArgbPixel(*B, X, Y, Argb);
  return B;
}

}  // namespace gldraw_test
}  // namespace

TEST(GLDraw, BlendKindsMatchTheirFactors) {
  using namespace gldraw_test;
  ASSERT_TRUE(GLTestContext());
  const auto Cases = ReadReferenceLines("blend.txt");
  // An exact count keeps a missing or shortened file from passing, since the loop below would then
  // check few cases or none.
  ASSERT_EQ(Cases.size(), 15u);
  TGLTestTarget Target(4, 4);
  TGLQuadDrawer Drawer(GLTestDevice(), 1);
  // The flat colour shader makes the quad's own colour the blend source, so no texture is needed.
  // One state serves every case because the blend kind comes with the params.
  TRef<TGLDrawingState> State = Drawer.MakeState(ShaderPSColor);
  ASSERT_TRUE(State && State->Valid());
  for (const auto& C : Cases) {
    SCOPED_TRACE(C[0] + " " + C[1] + " over " + C[2]);
    // Blending reads what the target holds, so each case first lays down its own destination
    // colour. A line's fields are the blend kind, the source, the destination and the expected
    // result.
    Target.Clear(ParseArgb(C[2]));
    const TGLTestQuad Q = FullQuad(Target, ArgbVector(ParseArgb(C[1])));
    ASSERT_TRUE(Drawer.Draw(State.Get(), Params(static_cast<uint8_t>(std::stoi(C[0]))).Get(), {&Q, 1}, 4, 4));
    ExpectImageNear(*Target.Read(), *Flat(4, 4, ParseArgb(C[3])), 1);
  }
  // The params constructor and the direct call each check the kind and assert with their own text,
  // so an unknown kind cannot slip in by either way.
  EXPECT_EQ(AssertTextOf([] { Params(3); }), u"TGLPixelShaderParams: Invalid blend kind");
  EXPECT_EQ(AssertTextOf([] { GLSetBlendKind(3); }), u"GLSetBlendKind: Invalid blend kind");
}

TEST(GLDraw, SamplersFilterAndAddressAsNumpySays) {
  using namespace gldraw_test;
  ASSERT_TRUE(GLTestContext());
  const GLuint Tex = ReferenceTexture("tex2.txt");
  ASSERT_NE(Tex, 0u);
  TGLQuadDrawer Drawer(GLTestDevice(), 1);
  TRef<TGLDrawingState> State = Drawer.MakeState(ShaderPSTexture);
  struct TCase {
    const char* Reference;
    bool Linear;
    uint8_t Address;
    int32_t Size;
    float From, To;
  };
  // The first two cases spread the texture once over 16 pixels and compare point with linear
  // filtering. The address cases spread -1 to 2 over 24 pixels, which is 8 pixels for each unit:
  // pixels 0 to 7 lie below 0, 8 to 15 inside the texture and 16 to 23 past 1, so both outer sides
  // are tested.
  const TCase Cases[] = {
      {"sample_point.txt", false, amClamp, 16, 0, 1},     {"sample_linear.txt", true, amClamp, 16, 0, 1},
      {"address_wrap.txt", false, amWrap, 24, -1, 2},     {"address_clamp.txt", false, amClamp, 24, -1, 2},
      {"address_mirror.txt", false, amMirror, 24, -1, 2},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Reference);
    TGLTestTarget Target(C.Size, C.Size);
    Target.Clear(0);
    // The same range goes to U and V, so both axes are tested in one picture.
    const TGLTestQuad Q = FullQuad(Target, GLColorValue(1, 1, 1, 1), C.From, C.From, C.To, C.To);
    ASSERT_TRUE(Drawer.Draw(State.Get(), Params(bkReplace, {TextureParam(Tex, C.Linear, C.Address, C.Address)}).Get(),
                            {&Q, 1}, C.Size, C.Size));
    TRef<TDirectBitmap> Expected = ReadReferenceImage(C.Reference);
    ASSERT_TRUE(Expected);
    ExpectImageNear(*Target.Read(), *Expected, 1);
  }
  glDeleteTextures(1, &Tex);
}

TEST(GLDraw, LodBiasOfOneSamplesLevelOne) {
  using namespace gldraw_test;
  ASSERT_TRUE(GLTestContext());
  // Level 0 is red and level 1 blue, so the colour read back tells which level was sampled.
  const GLuint Tex = GLTestTexture(*Flat(8, 8, 0xFFFF0000), 2);
  GLTestUploadLevel(Tex, 1, *Flat(4, 4, 0xFF0000FF));
  TGLQuadDrawer Drawer(GLTestDevice(), 1);
  TRef<TGLDrawingState> State = Drawer.MakeState(ShaderPSTexture);
  TGLTestTarget Target(8, 8);
  // Eight texels over eight pixels give a level of detail of 0. A bias of 0 therefore stays on
  // level 0, and a bias of 1 gives 0 + 1 = level 1.
  for (float Bias : {0.0f, 1.0f}) {
    const TGLTestQuad Q = FullQuad(Target, GLColorValue(1, 1, 1, 1));
    Target.Clear(0);
    ASSERT_TRUE(Drawer.Draw(State.Get(), Params(bkReplace, {TextureParam(Tex, false, amClamp, amClamp, Bias)}).Get(),
                            {&Q, 1}, 8, 8));
    // The tolerance is 0 because any mixing of the two levels would give a purple that is neither
    // colour.
    ExpectImageNear(*Target.Read(), *Flat(8, 8, Bias == 0 ? 0xFFFF0000 : 0xFF0000FF), 0);
  }
  glDeleteTextures(1, &Tex);
}

TEST(GLDraw, BuiltInPixelShadersMatchTheirFormulas) {
  using namespace gldraw_test;
  // Installed before the shaders are built, so that a compile error can be quoted in the failure
  // message below.
  TLinesLog* Log = InstallLinesLog();
  ASSERT_TRUE(GLTestContext());
  const GLuint Tex = ReferenceTexture("tex4.txt");
  ASSERT_NE(Tex, 0u);
  const auto Colors = ReadReferenceLines("colors.txt");
  ASSERT_EQ(Colors.size(), 1u);
  ASSERT_EQ(Colors[0].size(), 4u);
  std::vector<TGLTestQuad> Quads;
  for (int I = 0; I < 4; ++I)
    Quads.push_back({4.0f * I, 0, 4.0f * I + 4, 4, 0, 0, 1, 1, ArgbVector(ParseArgb(Colors[0][I]))});
  const struct {
    const char* Name;
    const char* Code;
  } Shaders[] = {
      {"texture", ShaderPSTexture},         {"texturecolor", ShaderPSTextureColor},
      {"texturealpha", ShaderPSTextureAlpha}, {"premulcolor", ShaderPSPremulColor},
      {"premulalpha", ShaderPSPremulAlpha},   {"color", ShaderPSColor},
  };
  TGLQuadDrawer Drawer(GLTestDevice(), 4);
  TGLTestTarget Target(16, 4);
  for (const auto& S : Shaders) {
    SCOPED_TRACE(S.Name);
    TRef<TGLDrawingState> State = Drawer.MakeState(S.Code);
    ASSERT_TRUE(State && State->Valid()) << (Log->Lines().empty() ? std::string() : ToUtf8(Log->Lines().back()));
    // The clear colour is opaque and not black, so a transparent black pixel found later must have
    // been written by the shader and cannot be left over from the clear.
    Target.Clear(0xFF123456);
    // Replace keeps the target's old colour out of the result, so what is read back is the
    // shader's output alone.
    ASSERT_TRUE(Drawer.Draw(State.Get(), Params(bkReplace, {TextureParam(Tex, false, amClamp, amClamp)}).Get(), Quads,
                            16, 4));
    TRef<TDirectBitmap> Expected = ReadReferenceImage(std::string("shader_") + S.Name + ".txt");
    ASSERT_TRUE(Expected);
    TRef<TDirectBitmap> Got = Target.Read();
    ExpectImageNear(*Got, *Expected, 1);
    if (std::string(S.Name).starts_with("premul"))
      // Texels of alpha 0 (at (0, 0) and (1, 3) of every quad) give transparent black.
      for (int Q = 0; Q < 4; ++Q) {
        // Checked exactly, as the comparison above would let a channel be off by 1. The factor 4
        // steps from quad to quad: for Q = 2 the texels are at (8, 0) and (9, 3).
        EXPECT_EQ(GetArgbPixel(*Got, 4 * Q, 0), 0u);
        EXPECT_EQ(GetArgbPixel(*Got, 4 * Q + 1, 3), 0u);
      }
  }
  glDeleteTextures(1, &Tex);
}

TEST(GLDraw, ViewportShaderMapsCentredCoordinatesToPixels) {
  using namespace gldraw_test;
  ASSERT_TRUE(GLTestContext());
  // Width and height differ, so a shader that swapped them would put the small quad in the wrong
  // place.
  const int32_t W = 20, H = 12;
  TGLTestTarget Target(W, H);
  Target.Clear(0xFF000000);
  TGLQuadDrawer Drawer(GLTestDevice(), 2);
  TRef<TGLDrawingState> State = Drawer.MakeState(ShaderPSColor);
  // The whole target, then a 1 x 1 quad with its corner at the vertex (x, y) = (3, 2).
  const TGLTestQuad Quads[] = {
      FullQuad(Target, GLColorValue(0, 0, 1, 1)),
      {W / 2.0f + 3, H / 2.0f - 2, W / 2.0f + 4, H / 2.0f - 1, 0, 0, 1, 1, GLColorValue(1, 0, 0, 1)},
  };
  // Both quads go in one call and the red one comes second, so it lies over the blue.
  ASSERT_TRUE(Drawer.Draw(State.Get(), Params(bkReplace).Get(), Quads, W, H));
  TRef<TDirectBitmap> Expected = Flat(W, H, 0xFF0000FF);
  // The vertex (3, 2) counts from the centre with y up: column 20 / 2 + 3 = 13 and row 12 / 2 - 2
  // = 4. Tolerance 0 then demands exactly that one red pixel.
  SetArgbPixel(*Expected, W / 2 + 3, H / 2 - 2, 0xFFFF0000);
  ExpectImageNear(*Target.Read(), *Expected, 0);
}

TEST(GLDraw, MatrixShaderAppliesTheRowVectorTransform) {
  using namespace gldraw_test;
  ASSERT_TRUE(GLTestContext());
  TGLDevice* Device = GLTestDevice();
  const int32_t W = 16, H = 16;
  // A row-vector translation by (0.5, 0.25): the bottom row holds it.
  T3DMatrix M{};
  // Starting from the identity, only the translation row changes anything: (x, y, z, 1) times M
  // gives (x + 0.5, y + 0.25, z, 1).
  for (int I = 0; I < 4; ++I) M.M[I][I] = 1;
  M.M[3][0] = 0.5f;
  M.M[3][1] = 0.25f;
  TGLParamsList ML;
  const TGLParamType MT[] = {glpt_Matrix};
  // The list describes a buffer with one matrix, which is parameter 0 in the SetMatrix call below.
  InitParamsList(ML, MT);
  auto* Constants = new TGLConstantBuffer(Device, ML);
  // The matrix is written between Map and Unmap, and this is finished before the state that uses
  // the buffer is applied.
  ASSERT_TRUE(Constants->Map());
  Constants->SetMatrix(0, M, true);  // stored transposed, as the renderer keeps it
  Constants->Unmap();
  TGLQuadDrawer Drawer(Device, 1);
  TShadersCode Code;
  // MakeState takes only pixel code, so a state with the matrix vertex shader and its constants is
  // put together by hand.
  ShadersCodeFromBytes(Code, ShaderPSColor, ShaderVSMatrix);
  TGLConstantBuffer* VS[] = {Constants};
  TRef<TGLDrawingState> State = CreateDrawingState(Device, Code, Drawer.Layout(), VS, {});
  ASSERT_TRUE(State && State->Valid());
  // Clip-space square (-0.5, -0.5) to (0.5, 0.5): pixels 4 to 12 before the move.
  TGLTestTarget Target(W, H);
  Target.Clear(0xFF000000);
  // This load is needed for the index buffer, which the draw below uses as it stands. The
  // positions and colours it writes are replaced.
  ASSERT_TRUE(Drawer.Load(std::vector<TGLTestQuad>{{0, 0, 1, 1, 0, 0, 1, 1, GLColorValue(0, 1, 0, 1)}}, W, H));
  // Positions straight in clip space: overwrite the loaded ones.
  ASSERT_TRUE(Drawer.Vertices()->Map());
  const TGLVector4 Pos[6] = {{-0.5f, 0.5f, 0, 1}, {-0.5f, -0.5f, 0, 1}, {0.5f, -0.5f, 0, 1},
                             {-0.5f, 0.5f, 0, 1}, {0.5f, -0.5f, 0, 1},  {0.5f, 0.5f, 0, 1}};
  // The second argument picks the vertex parameter: 0 is the position and, below, 2 is the colour.
  // Six vertices make the quad's two triangles.
  Drawer.Vertices()->SetVectors(0, 0, Pos, 6);
  const TGLVector4 Green[6] = {{0, 1, 0, 1}, {0, 1, 0, 1}, {0, 1, 0, 1}, {0, 1, 0, 1}, {0, 1, 0, 1}, {0, 1, 0, 1}};
  Drawer.Vertices()->SetVectors(0, 2, Green, 6);
  Drawer.Vertices()->Unmap();
  // This draw does not go through Drawer.Draw, so the target, the state, the vertices and the
  // indices must all be bound by hand before glDrawElements. Its null pointer then means the start
  // of the bound index buffer.
  Target.Bind();
  ASSERT_TRUE(State->Apply(Params(bkReplace).Get()));
  ASSERT_TRUE(Drawer.Vertices()->Bind());
  ASSERT_TRUE(Drawer.Indices()->Bind());
  glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
  // Moved right by a quarter (4 pixels) and up by an eighth (2 pixels) of the target.
  TRef<TDirectBitmap> Expected = Flat(W, H, 0xFF000000);
  // Clip space is 2 units over 16 pixels, so one unit is 8 pixels: 0.5 moves 4 to the right and
  // 0.25 moves 2 up. Up means smaller row numbers, so the square ends at columns 8 to 15 and rows
  // 2 to 9.
  for (int32_t Y = 4 - 2; Y < 12 - 2; ++Y)
    for (int32_t X = 4 + 4; X < 12 + 4; ++X) SetArgbPixel(*Expected, X, Y, 0xFF00FF00);
  ExpectImageNear(*Target.Read(), *Expected, 0);
}

TEST(GLDraw, RowZeroIsTheTopAndClockwiseOnScreenIsFront) {
  using namespace gldraw_test;
  ASSERT_TRUE(GLTestContext());
  // A texture whose top row is red and bottom row blue, over the whole target.
  TRef<TDirectBitmap> Source = NewArgbBitmap(1, 2);
  SetArgbPixel(*Source, 0, 0, 0xFFFF0000);
  SetArgbPixel(*Source, 0, 1, 0xFF0000FF);
  const GLuint Tex = GLTestTexture(*Source);
  TGLQuadDrawer Drawer(GLTestDevice(), 1);
  TGLTestTarget Target(4, 4);
  Target.Clear(0);
  TRef<TGLDrawingState> TexState = Drawer.MakeState(ShaderPSTexture);
  const TGLTestQuad Q = FullQuad(Target, GLColorValue(1, 1, 1, 1));
  // Two texels over four rows make rows 0 and 1 red and rows 2 and 3 blue, so an upside-down
  // picture would swap the two corners read below.
  ASSERT_TRUE(Drawer.Draw(TexState.Get(), Params(bkReplace, {TextureParam(Tex, false, amClamp, amClamp)}).Get(), {&Q, 1},
                          4, 4));
  TRef<TDirectBitmap> Got = Target.Read();
  EXPECT_EQ(GetArgbPixel(*Got, 0, 0), 0xFFFF0000u);
  EXPECT_EQ(GetArgbPixel(*Got, 3, 3), 0xFF0000FFu);
  glDeleteTextures(1, &Tex);

  // Triangles in viewport coordinates (y up): the left one clockwise on screen (y down), the
  // right one its mirror image.
  TRef<TGLDrawingState> ColorState = Drawer.MakeState(ShaderPSColor);
  // GL keeps this switch until it is set again, so it is put back right after the draw.
  GLSetCullNone(false);
  Target.Clear(0xFF000000);
  // Gives the buffers their indices and a white colour. Only the positions are replaced below, so
  // whatever survives culling is white on black.
  ASSERT_TRUE(Drawer.Load(std::vector<TGLTestQuad>{FullQuad(Target, GLColorValue(1, 1, 1, 1))}, 4, 4));
  ASSERT_TRUE(Drawer.Vertices()->Map());
  // Screen points (x, y down) of a 4 x 4 target become (x - 2, 2 - y).
  const TGLVector4 Pos[6] = {{-2, 2, 0, 1}, {0, 2, 0, 1}, {-2, -2, 0, 1},  // (0,0) (2,0) (0,4): clockwise
                             {2, 2, 0, 1},  {0, 2, 0, 1}, {2, -2, 0, 1}};  // (4,0) (2,0) (4,4): its mirror
  Drawer.Vertices()->SetVectors(0, 0, Pos, 6);
  Drawer.Vertices()->Unmap();
  Target.Bind();
  ASSERT_TRUE(ColorState->Apply(Params(bkReplace).Get()));
  ASSERT_TRUE(Drawer.Vertices()->Bind());
  ASSERT_TRUE(Drawer.Indices()->Bind());
  glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
  GLSetCullNone(true);
  Got = Target.Read();
  // Both pixels lie well inside their triangles: the centre of (0, 0) is (0.5, 0.5), and (3, 0) is
  // its mirror image. Black at (3, 0) can thus only mean that the triangle was culled.
  EXPECT_EQ(GetArgbPixel(*Got, 0, 0), 0xFFFFFFFFu) << "the clockwise triangle is drawn";
  EXPECT_EQ(GetArgbPixel(*Got, 3, 0), 0xFF000000u) << "its mirror image is culled";
}

TEST(GLDraw, DrawingStatesFailCleanly) {
  using namespace gldraw_test;
  TLinesLog* Log = InstallLinesLog();
  ASSERT_TRUE(GLTestContext());
  TGLDevice* Device = GLTestDevice();
  TGLQuadDrawer Drawer(Device, 1);
  // No pixel code: nil, and the vertex shader is gone again.
  const int Live = LiveObjectCount();
  TShadersCode Code;
  ShadersCodeFromBytes(Code, "", ShaderVSViewport);
  EXPECT_FALSE(CreateDrawingState(Device, Code, Drawer.Layout(), {}, {}));
  EXPECT_EQ(LiveObjectCount(), Live);
  Code.Valid = false;
  ShadersCodeFromBytes(Code, ShaderPSColor, ShaderVSViewport);
  // Cleared again after the fill, so both sources are good and the flag alone has to stop the
  // creation.
  Code.Valid = false;
  EXPECT_FALSE(CreateDrawingState(Device, Code, Drawer.Layout(), {}, {}));
  // Neither refusal logs anything. The log being empty here also makes the compile error below its
  // first line.
  EXPECT_TRUE(Log->Lines().empty());

  // A syntax error: the driver's text is logged and nothing draws.
  TRef<TGLVertexShader> VS(new TGLVertexShader(Device, Drawer.Layout(), ShaderVSViewport, {}));
  TRef<TGLPixelShader> PS(new TGLPixelShader(Device, "#version 330 core\nvoid main() { this is not glsl }\n", {}));
  EXPECT_TRUE(VS->Valid);
  EXPECT_FALSE(PS->Valid);
  ASSERT_TRUE(Log->Has(u"Shader compiled Error: "));
  EXPECT_GT(Log->Lines()[0].size(), std::u16string(u"Shader compiled Error: ").size()) << "with the driver's text";
  // Detach gives up the test's references and the state takes them over. One invalid shader is
  // enough to make the whole state invalid, although the vertex shader compiled.
  TRef<TGLDrawingState> Broken(new TGLDrawingState(VS.Detach(), PS.Detach()));
  EXPECT_FALSE(Broken->Valid());
  EXPECT_FALSE(Broken->Apply(Params(bkReplace).Get()));
  EXPECT_FALSE(Drawer.Draw(Drawer.MakeState("#version 330 core\nvoid main() { x }\n").Get(), Params(bkReplace).Get(),
                           {}, 4, 4));

  // A layout with a matrix has no vertex format.
  TGLParamsList L;
  const TGLParamType T[] = {glpt_Vector4, glpt_Matrix};
  InitParamsList(L, T);
  EXPECT_EQ(AssertTextOf([&] { TRef<TGLVertexShader> V(new TGLVertexShader(Device, L, ShaderVSViewport, {})); }),
            u"ParamTypeFormat: no vertex format for this parameter type");
  TGLInputLayoutDesc Empty;
  TGLParamsList None;
  InitParamsList(None, {});
  // An empty parameter list gives a description without elements, and creating a layout from it
  // must fail.
  BuildInputLayoutDesc(Empty, None);
  EXPECT_FALSE(CreateInputLayout(Empty));
}

TEST(GLDraw, ParamsWithoutTexturesSetOnlyTheBlend) {
  using namespace gldraw_test;
  ASSERT_TRUE(GLTestContext());
  TGLQuadDrawer Drawer(GLTestDevice(), 1);
  TRef<TGLDrawingState> State = Drawer.MakeState(ShaderPSColor);
  GLuint Tex = GLTestTexture(*Flat(2, 2, 0xFFFFFFFF));
  // Binds a texture by hand on unit 0, so that a params object without textures would be caught if
  // it unbound or replaced it.
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, Tex);
  ASSERT_TRUE(State->Apply(Params(bkPremultiplied).Get()));
  GLint Bound = 0, Src = 0, Dst = 0;
  // The query answers for the active unit, so it also fails if Apply leaves another unit active.
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &Bound);
  EXPECT_EQ(static_cast<GLuint>(Bound), Tex);
  glGetIntegerv(GL_BLEND_SRC_RGB, &Src);
  glGetIntegerv(GL_BLEND_DST_ALPHA, &Dst);
  // A premultiplied source already carries its alpha, so it is added whole and the target is
  // weighted by 1 - alpha. At alpha 0.25, three quarters of the target remain.
  EXPECT_EQ(Src, GL_ONE);
  EXPECT_EQ(Dst, GL_ONE_MINUS_SRC_ALPHA);
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  glDeleteTextures(1, &Tex);
}

TEST(GLDraw, AWarmFrameMakesNoGLObject) {
  using namespace gldraw_test;
  ASSERT_TRUE(GLTestContext());
  const GLuint Tex = GLTestTexture(*Flat(4, 4, 0xFF808080));
  TGLQuadDrawer Drawer(GLTestDevice(), 2);
  TRef<TGLDrawingState> A = Drawer.MakeState(ShaderPSTextureColor);
  TRef<TGLDrawingState> B = Drawer.MakeState(ShaderPSTexture);
  TGLTestTarget Target(8, 8);
  // One frame uses two shaders, two blend kinds and two filters. The bias differs between the two
  // draws, so the frame asks for 2 x 2 = 4 different sampler settings.
  auto Frame = [&] {
    const TGLTestQuad Q = FullQuad(Target, GLColorValue(1, 1, 1, 1));
    Target.Clear(0);
    for (bool Linear : {false, true}) {
      EXPECT_TRUE(Drawer.Draw(A.Get(), Params(bkPremultiplied, {TextureParam(Tex, Linear, amClamp, amWrap)}).Get(),
                              {&Q, 1}, 8, 8));
      EXPECT_TRUE(Drawer.Draw(B.Get(), Params(bkAlpha, {TextureParam(Tex, Linear, amClamp, amWrap, 0.5f)}).Get(),
                              {&Q, 1}, 8, 8));
    }
    // Empties the queues and waits for GL, so that no work of this frame is still pending when the
    // counters are read.
    GLDrainQueues();
    glFinish();
  };
  // The first frame may make samplers and link programs. The counts are taken after it, and the
  // second, identical frame must leave them unchanged although it builds new params objects.
  Frame();
  const int Samplers = GLSamplerCacheCount();
  const int64_t Objects = GLObjectsMade(), Links = GLProgramsLinked();
  Frame();
  EXPECT_EQ(GLSamplerCacheCount(), Samplers);
  EXPECT_EQ(GLObjectsMade(), Objects);
  EXPECT_EQ(GLProgramsLinked(), Links);
  glDeleteTextures(1, &Tex);
}

TEST(GLDraw, SamplersCarryTheTextureSettingsAndAreShared) {
  using namespace gldraw_test;
  ASSERT_TRUE(GLTestContext());
  // The two address modes differ, so a sampler with its axes swapped would show. Texture 0 will
  // do, as only the settings are looked at.
  TShaderTextureParam P = TextureParam(0, true, amMirror, amWrap, 0.5f);
  P.Anisotropic = true;
  const GLuint S = GLSamplerFor(P);
  EXPECT_EQ(GLSamplerFor(P), S) << "the same settings share one sampler";
  GLint I = 0;
  GLfloat F = 0;
  glGetSamplerParameteriv(S, GL_TEXTURE_MIN_FILTER, &I);
  EXPECT_EQ(I, GL_LINEAR_MIPMAP_LINEAR);
  glGetSamplerParameteriv(S, GL_TEXTURE_WRAP_S, &I);
  EXPECT_EQ(I, GL_MIRRORED_REPEAT) << "S from AddressU";
  glGetSamplerParameteriv(S, GL_TEXTURE_WRAP_T, &I);
  EXPECT_EQ(I, GL_REPEAT) << "T from AddressV";
  glGetSamplerParameteriv(S, GL_TEXTURE_WRAP_R, &I);
  EXPECT_EQ(I, GL_REPEAT) << "R from AddressV";
  glGetSamplerParameterfv(S, GL_TEXTURE_LOD_BIAS, &F);
  EXPECT_EQ(F, 0.5f);
  glGetSamplerParameterfv(S, GL_TEXTURE_MIN_LOD, &F);
  // GL itself starts a sampler at -1000, so -999 shows that the value was set.
  EXPECT_EQ(F, -999.0f);
  glGetSamplerParameterfv(S, GL_TEXTURE_MAX_ANISOTROPY, &F);
  // Where the driver has no anisotropic filtering the expected value is 1, which means none.
  EXPECT_EQ(F, GLHasAnisotropic() ? 4.0f : 1.0f);
  // Anisotropy applies to linear filtering only: a point sampler ignores it.
  P.Filtering = false;
  // Only the filter has changed and Anisotropic is still true, so the value of 1 below comes from
  // the point filter.
  const GLuint Point = GLSamplerFor(P);
  EXPECT_NE(Point, S);
  glGetSamplerParameteriv(Point, GL_TEXTURE_MAG_FILTER, &I);
  EXPECT_EQ(I, GL_NEAREST);
  glGetSamplerParameterfv(Point, GL_TEXTURE_MAX_ANISOTROPY, &F);
  EXPECT_EQ(F, 1.0f);
  // GL holds an error until it is read, so this one check covers the sampler calls and the queries
  // above.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
