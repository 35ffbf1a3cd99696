// Transition frames between photo slides drawn the short way (one-to-one copies of opaque
// texels made as blits, the premultiplied shaders without their division) against the same
// frames drawn through every shader with the division form, on a table of transitions, times
// and slides; and which draws the GL renderer takes for plain copies.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "device3d/Shader3D.h"
#include "device3d/gl/GLBuiltinShaders.h"
#include "device3d/gl/GLRenderer.h"
#include "scene/DrawItem.h"
#include "scene/Drawer3D.h"
#include "scene/DrawerViews.h"
#include "show/VykEffect.h"
#include "show/VykFilter.h"
#include "support/scene/DrawItemDoubles.h"
#include "support/scene/DrawerGLFixture.h"
#include "support/scene/SceneGLSupport.h"
#include "support/scene/TransitionCase.h"

namespace transitionframes_test {

using scenegl_support::TImage;

// The premultiplied shaders in the form that divides the colour out and multiplies it in
// again; the built-in ones must give the same pixels.
const char DividingPremulColor[] =
    "#version 330 core\n"
    "in vec4 vTexCoord;\n"
    "in vec4 vColor;\n"
    "uniform sampler2D Texture0;\n"
    "layout(location = 0) out vec4 Target0;\n"
    "void main() {\n"
    "  vec4 c = texture(Texture0, vTexCoord.xy);\n"
    "  if (c.a <= 0.0) { Target0 = vec4(0.0); return; }\n"
    "  c.rgb = c.rgb / c.a;\n"
    "  c = c * vColor;\n"
    "  Target0 = vec4(c.rgb * c.a, c.a);\n"
    "}\n";
// Takes only the alpha of vColor, so a tint leaves the colour alone. With c.rgb 0.25, c.a 0.5 and
// vColor.a 0.5, a is 0.25 and the colour written is 0.25 / 0.5 * 0.25 = 0.125. The early return
// keeps a clear texel from being divided by zero.
const char DividingPremulAlpha[] =
    "#version 330 core\n"
    "in vec4 vTexCoord;\n"
    "in vec4 vColor;\n"
    "uniform sampler2D Texture0;\n"
    "layout(location = 0) out vec4 Target0;\n"
    "void main() {\n"
    "  vec4 c = texture(Texture0, vTexCoord.xy);\n"
    "  if (c.a <= 0.0) { Target0 = vec4(0.0); return; }\n"
    "  float a = c.a * vColor.a;\n"
    "  Target0 = vec4(c.rgb / c.a * a, a);\n"
    "}\n";

// A slide showing its photograph at Offset (screen pixels), at its own size.
class TPhotoSlide : public TDrawItem {
 public:
  // Keeps a plain pointer, so the texture has to be held elsewhere for as long as the slide is
  // drawn.
  TPhotoSlide(TCustomTexture* T, TFloatPoint AOffset) : Photo(T), Offset(AOffset) {}
  void Draw(T3DDrawer* Drawer) override {
    // Unit axes and a source rectangle of the photo's own size map one texel to one pixel, so only
    // Offset decides whether texels fall exactly on pixels.
    Drawer->Screen->DrawTexture(Photo, {Offset.X, Offset.Y, 0}, {0, 0}, {1, 0, 0}, {0, 1, 0},
                                {0, 0, static_cast<float>(Photo->Width), static_cast<float>(Photo->Height)});
  }
  TCustomTexture* Photo;
  TFloatPoint Offset;
};

class TransitionFramesTest : public scenegl_support::TDrawerGLFixture {
 protected:
  static constexpr int32_t W = 96, H = 64;
  void SetUp() override { OpenDrawer(W, H); }
  // The cast is unchecked: it relies on the screen having been opened on a GL renderer.
  TGLRenderer& Renderer() { return static_cast<TGLRenderer&>(*Screen->Renderer); }
  // Short: blits and the built-in shaders; else every draw through the dividing shaders. The
  // screen's batch shaders are made again from the table.
  void UseShortWay(bool Short) {
    // The table is shared by the whole process. Both tests make their last call with true, which
    // puts the built-in sources back for whatever runs after them.
    Builtin3DPixelShaders[bpsPremulColor] = Short ? ShaderPSPremulColor : DividingPremulColor;
    Builtin3DPixelShaders[bpsPremulAlpha] = Short ? ShaderPSPremulAlpha : DividingPremulAlpha;
    // Without dropping these, the screen would go on drawing with shaders compiled from the
    // sources chosen before, and both ways would be compared with themselves.
    for (TRef<TShader>& S : Screen->Shaders) S = nullptr;
    Renderer().BlitCopies = Short;
  }
  // Clears to the same opaque colour each time, so that pixels a transition leaves bare or
  // translucent compare equal between the two ways.
  TImage Draw(TDrawItem* Root) {
    Screen->Clear(0xFF204060u, true);
    Drawer->DrawItem(Root, Full);
    return ImageOf(*Frame());
  }
};

// Each combination is drawn twice from the same items, first the long way as the reference and
// then the short way. The blit counter is read around each drawing, because equal pixels alone
// would not show that the short way was taken.
TEST_F(TransitionFramesTest, FramesDrawnTheShortWayMatchTheFullDrawing) {
  const transition_case::TTransitionCase Transitions[] = {
      {"cross-fade", vtkDissolve, {}, {}, {}},
      {"page roll", vtkCurling, std::vector<uint8_t>(12, 0), {0, 0}, {0.1f, 0}},
      {"card", vtkFlip, {1, 0, 0, 0, 0, 0}, {}, {0.5f}},
      {"card turning about its middle", vtkFlip, {0, 1, 0, 0, 1, 0}, {}, {0.3f}},
      {"push", 7, {1, 0, 0, 0}, {}, {}},
      {"two slides", 11, {1, 0, 0, 0}, {}, {0.4f, 0.5f, 10}},
  };
  struct TSlides {
    const char* Name;
    // Passed on to the random image: 255 gives photos without any translucent texel, 0 lets alpha
    // take any value.
    uint32_t MinAlpha;
    TFloatPoint Offset;
    bool Blitted;  // the short way copies at least one slide
  };
  const TSlides Slides[] = {
      {"opaque photos in place", 255, {0, 0}, true},
      {"opaque photos a whole pixel off", 255, {3, -2}, true},
      {"opaque photos half a pixel off", 255, {0.5f, 0}, false},
      {"translucent photos", 0, {0, 0}, false},
  };
  for (const TSlides& S : Slides) {
    // The two photos are made from different numbers, 11 and 12, so a transition that swapped the
    // outgoing and incoming slide in one of the ways would show up in the pixels.
    const TImage OutImage = scenegl_support::Premultiplied(scenegl_support::RandomImage(W, H, 11, S.MinAlpha));
    const TImage InImage = scenegl_support::Premultiplied(scenegl_support::RandomImage(W, H, 12, S.MinAlpha));
    // These references keep the textures alive for the slides, which store only plain pointers.
    TRef<scenegl_support::TArrayTexture> OutPhoto = Texture(OutImage), InPhoto = Texture(InImage);
    TRef<TPhotoSlide> Out = MakeRef<TPhotoSlide>(OutPhoto.Get(), S.Offset), In = MakeRef<TPhotoSlide>(InPhoto.Get(), S.Offset);
    for (const transition_case::TTransitionCase& T : Transitions) {
      for (double Time : {0.3, 1.0, 1.7}) {
        SCOPED_TRACE(std::string(S.Name) + ", " + T.Name + " at " + std::to_string(Time));
        TRef<TVykFilter> Holder = transition_case::MakeHolder(T, Time);
        TRef<drawitem_doubles::TTestDrawItem> Root = MakeRef<drawitem_doubles::TTestDrawItem>();
        // Captures by reference, which holds because Root is drawn and dropped within the same
        // round of the loop as Holder.
        Root->OnDraw = [&](T3DDrawer* D) { D->DrawTransition(Out.Get(), In.Get(), Holder.Get(), Full, {W, H}); };
        UseShortWay(false);
        // The counter keeps running over all frames, so only its growth across one drawing says
        // anything.
        int32_t Blits = Renderer().CopiesBlitted;
        const TImage Reference = Draw(Root.Get());
        EXPECT_EQ(Renderer().CopiesBlitted, Blits);
        UseShortWay(true);
        Blits = Renderer().CopiesBlitted;
        const TImage Short = Draw(Root.Get());
        // Compares two truth values, so it fails both when a blit is missing and when one is made
        // for slides that must be blended or filtered. It has to hold for each transition at each
        // of the three times.
        EXPECT_EQ(Renderer().CopiesBlitted > Blits, S.Blitted);
        // One level of 255 is allowed, since dividing by alpha and multiplying again may round
        // differently from leaving the colour as it is.
        EXPECT_LE(MaxDifference(Short, Reference), 1);
      }
    }
  }
}

// Draws a quad of a texture through the screen on a background, one way or the other.
TEST_F(TransitionFramesTest, OnlyOneToOneCopiesOfOpaqueTexelsBecomeBlits) {
  struct TCase {
    const char* Name;
    T3DPoint Pos;
    T3DPoint AxisX, AxisY;
    TFloatRect Src;
    // 255 leaves the picture opaque, 254 makes only column 39 translucent, and any lower value
    // makes all of it translucent.
    uint32_t MinAlpha;
    uint32_t Color;
    bool Blitted;
  };
  const TFloatRect All{0, 0, 40, 30};
  // Mirrored and flipped quads start at their far edge: from X 50 with axis -1 the 40 texels run
  // back to 10, covering the same pixels as the case in place. A quad wholly off the screen has no
  // pixels to copy, so it counts as no blit. The source that stops at column 39 shows that one
  // translucent column rules out the blit even when it is not drawn.
  const TCase Cases[] = {
      {"in place", {10, 7, 0}, {1, 0, 0}, {0, 1, 0}, All, 255, 0xFFFFFFFFu, true},
      {"a part of the texture", {10, 7, 0}, {1, 0, 0}, {0, 1, 0}, {5, 4, 33, 21}, 255, 0xFFFFFFFFu, true},
      {"mirrored across", {50, 7, 0}, {-1, 0, 0}, {0, 1, 0}, All, 255, 0xFFFFFFFFu, true},
      {"upside down", {10, 40, 0}, {1, 0, 0}, {0, -1, 0}, All, 255, 0xFFFFFFFFu, true},
      {"partly off the screen", {-12, 50, 0}, {1, 0, 0}, {0, 1, 0}, All, 255, 0xFFFFFFFFu, true},
      {"wholly off the screen", {200, 7, 0}, {1, 0, 0}, {0, 1, 0}, All, 255, 0xFFFFFFFFu, false},
      {"half a pixel off", {10.5f, 7, 0}, {1, 0, 0}, {0, 1, 0}, All, 255, 0xFFFFFFFFu, false},
      {"twice as large", {10, 7, 0}, {2, 0, 0}, {0, 2, 0}, All, 255, 0xFFFFFFFFu, false},
      {"turned a quarter", {50, 7, 0}, {0, 1, 0}, {-1, 0, 0}, All, 255, 0xFFFFFFFFu, false},
      {"leaning", {10, 7, 0}, {1, 0, 0}, {0.25f, 1, 0}, All, 255, 0xFFFFFFFFu, false},
      {"in depth", {10, 7, 20}, {1, 0, 0}, {0, 1, 0}, All, 255, 0xFFFFFFFFu, false},
      {"translucent texels", {10, 7, 0}, {1, 0, 0}, {0, 1, 0}, All, 0, 0xFFFFFFFFu, false},
      {"a translucent column outside the part drawn", {10, 7, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 39, 30}, 254,
       0xFFFFFFFFu, false},
      {"faded", {10, 7, 0}, {1, 0, 0}, {0, 1, 0}, All, 255, 0x80FFFFFFu, false},
      {"tinted", {10, 7, 0}, {1, 0, 0}, {0, 1, 0}, All, 255, 0xFFFF8040u, false},
      {"beyond the texture", {10, 7, 0}, {1, 0, 0}, {0, 1, 0}, {-4, 0, 40, 30}, 255, 0xFFFFFFFFu, false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TImage Picture = scenegl_support::RandomImage(40, 30, 5, 255);
    // Clearing the top bit turns alpha 255 into 127. This is done before premultiplying, so the
    // colours are scaled to the new alpha.
    if (C.MinAlpha < 255) {
      // Only the last column is translucent where MinAlpha is 254.
      for (int32_t Y = 0; Y < 30; ++Y)
        for (int32_t X = C.MinAlpha == 254 ? 39 : 0; X < 40; ++X) Picture.Px[Y * 40 + X] &= 0x7FFFFFFFu;
    }
    TRef<scenegl_support::TArrayTexture> T = Texture(scenegl_support::Premultiplied(Picture));
    TCustomTexture* const Textures[1] = {T.Get()};
    TImage Frames[2];
    // The long way goes first and lands in Frames[0], the short way in Frames[1]; ending on true
    // also leaves the built-in shaders in the table.
    for (bool Short : {false, true}) {
      UseShortWay(Short);
      const int32_t Blits = Renderer().CopiesBlitted;
      Screen->Clear(0xFF204060u, true);
      // The quad goes straight to the screen without a drawer item, so the view is set here by
      // hand.
      Screen->SetViewInfo(Full);
      Screen->DrawColoredQuad(Textures, 1, C.Pos, {0, 0}, C.AxisX, C.AxisY, {&C.Src, 1}, C.Color, C.Color, C.Color,
                              C.Color);
      Frames[Short] = ImageOf(*Frame());
      // The long way must not blit in any case, the short way exactly in those marked.
      EXPECT_EQ(Renderer().CopiesBlitted > Blits, Short && C.Blitted);
    }
    EXPECT_LE(MaxDifference(Frames[1], Frames[0]), 1);
  }
}

}  // namespace transitionframes_test
