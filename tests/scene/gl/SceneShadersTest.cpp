// The scene's pixel shaders on the headless GL device: each drawn over a 32 x 32 target from
// generated textures and compared with the formula computed here in double precision.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "scene/SceneShaders.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"
#include "support/scene/SceneGLSupport.h"

namespace sceneshaders_test {

using namespace scenegl_support;
using scenegl_support::TImage;  // not the imaging layer's image

// The side of the target, of the textures laid over it and of the planes. Other numbers rest on
// it: the gradient of the ffmpeg test reaches exactly 31 x 8 + 31 / 4 = 255 and the blue ramp 31 x
// 7 = 217, so a larger N would wrap their bytes, and ffmpeg is given its size as the literal
// 32x32.
constexpr int32_t N = 32;

// Each test calls Open(N, N) before Draw, which needs the fixture's Screen. Draw and Expect answer
// images of the same size and row order, so they can be compared pixel by pixel.
class SceneShaders : public TSceneGLFixture {
 protected:
  // Draws the shader over the whole target (Background cleared first) with Textures as the
  // draw's textures, Units bound after them, and the parameters in order.
  TImage Draw(const char* Name, std::vector<TCustomTexture*> Textures, std::vector<T3DTexture*> Units,
              std::vector<std::vector<float>> Params, uint32_t Color = 0xFFFFFFFFu, uint8_t Blend = bkReplace,
              uint32_t Background = 0) {
    // With the default bkReplace and a Background of 0, what is read back is the shader's own
    // output, alpha included, and not a mix with an earlier case's frame.
    Screen->Clear(Background, false);
    const TByteString Code = SceneShaderCode(Name);
    EXPECT_TRUE(Code.View().starts_with("#version 330 core")) << Name;
    TRef<TShader> S(new TShader(Screen.Get(), Code, Blend, static_cast<int32_t>(Params.size())));
    EXPECT_NE(S->Operator, nullptr);
    T3DRenderer* R = Screen->Renderer.Get();
    R->SetDrawOperator(S->Operator.Get());
    // The index in Params is the parameter's slot in the shader, and the count was given to
    // TShader above. A case therefore has to list its vectors in the shader's order.
    for (std::size_t I = 0; I < Params.size(); ++I) R->SetOperatorParam(static_cast<int32_t>(I), Params[I]);
    // Units take the slots after the drawn textures: with the three video planes in 0 to 2, the
    // two volumes land in 3 and 4. Textures that don't share the quad's N x N rectangle, such as
    // volumes and the 256-wide curves, have to come in this way.
    for (std::size_t I = 0; I < Units.size(); ++I)
      EXPECT_TRUE(R->SetTexture(static_cast<int32_t>(Textures.size() + I), Units[I]));
    // Every drawn texture gets the full N x N rectangle on an N x N target, so a pixel centre
    // falls on a texel centre and the references can read whole texels without interpolating.
    std::vector<TFloatRect> Rects(Textures.size(), TFloatRect{0, 0, N, N});
    Screen->DrawColoredQuad(Textures, static_cast<int32_t>(Textures.size()), {0, 0, 0}, {0, 0}, {1, 0, 0}, {0, 1, 0},
                            Rects, Color, Color, Color, Color);
    // Taken off before S leaves scope, so that later draws on this renderer don't run with this
    // case's operator.
    R->SetDrawOperator(nullptr);
    return ImageOf(*Frame(), N, N);
  }
  // Calls F with whole pixel coordinates, row by row from the top. The order matters, since pixels
  // are appended and later found at Y x N + X. ArgbOf brings the result to 8 bits, which is why
  // cases allow a tolerance of 1 or 2.
  static TImage Expect(const std::function<TRgba(int32_t X, int32_t Y)>& F) {
    TImage I{N, N, {}};
    for (int32_t Y = 0; Y < N; ++Y)
      for (int32_t X = 0; X < N; ++X) I.Px.push_back(ArgbOf(F(X, Y)));
    return I;
  }
  // One byte for each pixel in row order, offset by Low. Low plus the largest random value has to
  // stay within 255, or the cast wraps.
  std::vector<uint8_t> Plane(uint32_t Seed, uint32_t Low = 0, uint32_t Span = 256) {
    TTestRandom R(Seed);
    std::vector<uint8_t> P;
    for (int32_t I = 0; I < N * N; ++I) P.push_back(static_cast<uint8_t>(Low + R.Below(Span)));
    return P;
  }
};

// A case is built first and run later, so Run holds references to the textures and images in the
// test's body. It must be called before that body ends.
struct TShaderCase {
  std::string Label;
  int Tolerance;
  // Draws and answers the drawn image and the expected one.
  std::function<std::pair<TImage, TImage>()> Run;
};

// T is not clamped: 0 gives A, 1 gives B, and values outside extrapolate.
double Lerp(double A, double B, double T) { return A + (B - A) * T; }

TEST_F(SceneShaders, EachShaderComputesItsFormula) {
  Open(N, N);
  const TImage Straight = RandomImage(N, N, 1);
  const TImage Prem = Premultiplied(RandomImage(N, N, 2));
  const TImage Other = RandomImage(N, N, 3);
  TRef<TArrayTexture> StraightT = Texture(Straight, false), PremT = Texture(Prem), OtherT = Texture(Other);
  const TVolume Id = IdentityVolume(), V1 = RandomVolume(11), V2 = RandomVolume(12);
  TRef<T3DTexture> IdT = Volume(Id), V1T = Volume(V1), V2T = Volume(V2);
  ASSERT_TRUE(IdT && V1T && V2T);
  const uint32_t Tint = 0xE0CC99FFu;  // alpha 0.878, red 0.8, green 0.6, blue 1
  const TRgba TintC = RgbaOf(Tint);

  // The closures capture the test's locals by reference but loop variables by value, because those
  // are gone by the time the loop at the end calls Run.
  std::vector<TShaderCase> Cases;

  // Unsharp mask against the 1 2 1 blur, edges clamped.
  for (const auto& [Threshold, Amount] : std::vector<std::pair<double, double>>{{0, 0}, {0, 1}, {408.5 / 4080, 0.7}, {1.5, 1}}) {
    // Differences from the blur are multiples of 1 / (255 x 16) = 1 / 4080, so the threshold 408.5
    // / 4080 lies midway between two possible values and rounding can't flip the comparison. The
    // threshold 1.5 is beyond the largest possible difference of 1 and must leave the image as it
    // is, as must the amount 0.
    Cases.push_back({"unsharp threshold " + std::to_string(Threshold) + " amount " + std::to_string(Amount), 1, [&, Threshold, Amount] {
      const TImage Got = Draw("unsharp", {OtherT.Get()}, {}, {{1.0f / N, 1.0f / N, float(Threshold), float(Amount)}});
      return std::pair{Got, Expect([&](int32_t X, int32_t Y) {
        const TRgba C = Other.Rgba(X, Y);
        TRgba B{};
        for (int DY = -1; DY <= 1; ++DY)
          for (int DX = -1; DX <= 1; ++DX) {
            // The weights are 4 / 16 for the centre, 2 / 16 for each of the four sides and 1 / 16
            // for each corner, 16 / 16 in all. Rgba is asked for coordinates from -1 to N here and
            // has to clamp them.
            const double W = (DX ? 1 : 2) * (DY ? 1 : 2) / 16.0;
            for (int K = 0; K < 3; ++K) B[K] += W * Other.Rgba(X + DX, Y + DY)[K];
          }
        TRgba R = C;
        for (int K = 0; K < 3; ++K) {
          const double D = C[K] - B[K];
          // The threshold is a switch and isn't subtracted: once reached, the full difference is
          // scaled and added. Alpha stays that of the source.
          if (std::abs(D) - Threshold >= 0) R[K] = C[K] + D * Amount;
        }
        return R;
      })};
    }});
  }

  // A stencil colouring premultiplied content.
  const TImage Stencils[] = {FlatImage(N, N, 0xFFFFFFFFu), FlatImage(N, N, 0xFF000000u), FlatImage(N, N, 0xFFFF0000u),
                             FlatImage(N, N, 0xFF808080u), RandomImage(N, N, 4)};
  for (const TImage& St : Stencils) {
    Cases.push_back({"premul3 stencil " + std::to_string(St.Px[0]), 1, [&, St] {
      TRef<TArrayTexture> S = Texture(St, false);
      const TImage Got = Draw("premul3", {S.Get(), PremT.Get()}, {}, {});
      return std::pair{Got, Expect([&](int32_t X, int32_t Y) {
        const TRgba Sc = St.Rgba(X, Y), K = Prem.Rgba(X, Y);
        // Grey is 1 when the three channels are equal and 0 for a pure colour. Red (1, 0, 0) gives
        // 0 x 1 x 0 = 0, so the content is multiplied by red. Black gives Grey 1, keeping the
        // content's colour, while its Mask of 0 takes the alpha to 0. The output colour is
        // straight, not premultiplied.
        const double Grey = (1 - std::abs(Sc[0] - Sc[1])) * (1 - std::abs(Sc[1] - Sc[2])) * (1 - std::abs(Sc[2] - Sc[0]));
        const double Mask = std::max({Sc[0], Sc[1], Sc[2]});
        TRgba R{0, 0, 0, Mask * K[3]};
        if (K[3] > 0)
          for (int C = 0; C < 3; ++C) R[C] = Lerp(Sc[C], 1, Grey) * K[C] / K[3];
        return R;
      })};
    }});
  }
  // White and black stencils in plain terms: the content (un-premultiplied), or nothing.
  Cases.push_back({"premul3 white stencil gives the content", 1, [&] {
    TRef<TArrayTexture> S = Texture(FlatImage(N, N, 0xFFFFFFFFu), false);
    return std::pair{Draw("premul3", {S.Get(), PremT.Get()}, {}, {}), Expect([&](int32_t X, int32_t Y) {
      const TRgba K = Prem.Rgba(X, Y);
      return K[3] > 0 ? TRgba{K[0] / K[3], K[1] / K[3], K[2] / K[3], K[3]} : TRgba{0, 0, 0, 0};
    })};
  }});

  Cases.push_back({"premul4 un-premultiplies, tints and premultiplies", 1, [&] {
    // Worked through for red: a premultiplied 0.4 at alpha 0.5 is 0.8 straight, 0.64 after the
    // tint's 0.8, and 0.281 after the new alpha 0.5 x 0.878 = 0.439. Transparent texels leave
    // early, before the division.
    return std::pair{Draw("premul4", {PremT.Get()}, {}, {}, Tint), Expect([&](int32_t X, int32_t Y) {
      const TRgba C = Prem.Rgba(X, Y);
      if (C[3] <= 0) return TRgba{0, 0, 0, 0};
      const double A = C[3] * TintC[3];
      return TRgba{C[0] / C[3] * TintC[0] * A, C[1] / C[3] * TintC[1] * A, C[2] / C[3] * TintC[2] * A, A};
    })};
  }});

  // Lookup volumes.
  struct TGrade {
    // A and B serve the reference, AT and BT the draw. Each pair has to hold the same data, or the
    // comparison is between different volumes.
    const char* Label;
    const TVolume* A;
    const TVolume* B;
    T3DTexture* AT;
    T3DTexture* BT;
    double Amount;
    uint32_t Color;
  };
  // When both volumes are equal, the mix drops out whatever the amount, so the first two rows test
  // the lookup alone. The third has different volumes and is the one that shows the order of the
  // units and the direction of the mix.
  const TGrade Grades[] = {{"identity volumes return the input", &Id, &Id, IdT.Get(), IdT.Get(), 0.6, 0xFFFFFFFFu},
                           {"identical volumes ignore the amount", &V1, &V1, V1T.Get(), V1T.Get(), 0.37, 0xFFFFFFFFu},
                           {"two volumes mixed, tinted", &V1, &V2, V1T.Get(), V2T.Get(), 0.25, Tint}};
  for (const TGrade& G : Grades) {
    Cases.push_back({std::string("color_grading: ") + G.Label, 2, [&, G] {
      const TImage Got = Draw("color_grading", {StraightT.Get()}, {G.AT, G.BT}, {{float(G.Amount)}}, G.Color);
      const TRgba V = RgbaOf(G.Color);
      return std::pair{Got, Expect([&](int32_t X, int32_t Y) {
        const TRgba C = Straight.Rgba(X, Y);
        // The tint multiplies the colour before the lookup, not the graded result. Alpha bypasses
        // the volume and takes the tint's alpha directly.
        const double R = C[0] * V[0], Gr = C[1] * V[1], B = C[2] * V[2];
        const TRgba P = G.A->Lookup(R, Gr, B), Q = G.B->Lookup(R, Gr, B);
        return TRgba{Lerp(P[0], Q[0], G.Amount), Lerp(P[1], Q[1], G.Amount), Lerp(P[2], Q[2], G.Amount), C[3] * V[3]};
      })};
    }});
  }
  Cases.push_back({"color_grade_prem", 2, [&] {
    const TImage Got = Draw("color_grade_prem", {PremT.Get()}, {V1T.Get(), V2T.Get()}, {{0.5f}}, Tint);
    return std::pair{Got, Expect([&](int32_t X, int32_t Y) {
      const TRgba C = Prem.Rgba(X, Y);
      if (C[3] <= 0) return TRgba{0, 0, 0, 0};
      const double A = C[3] * TintC[3];
      // A volume is indexed by straight colour, so the alpha is divided out before the tint and
      // the lookup, and the new alpha, tint included, is multiplied in afterwards.
      const double R = C[0] / C[3] * TintC[0], G = C[1] / C[3] * TintC[1], B = C[2] / C[3] * TintC[2];
      const TRgba P = V1.Lookup(R, G, B), Q = V2.Lookup(R, G, B);
      return TRgba{Lerp(P[0], Q[0], 0.5) * A, Lerp(P[1], Q[1], 0.5) * A, Lerp(P[2], Q[2], 0.5) * A, A};
    })};
  }});

  // Curves: row 0 of two 256-texel-wide images, read at p x 255 / 256 + 1 / 512.
  const TImage Curve1 = RandomImage(256, 1, 21), Curve2 = RandomImage(256, 1, 22);
  TRef<TArrayTexture> Curve1T = Texture(Curve1, false), Curve2T = Texture(Curve2, false);
  // The shader's coordinate times 256 is P x 255 + 0.5, so 0 and 1 hit the centres of the first
  // and last texel. P = 0.5 gives X = 127.5, halfway between texels 127 and 128. P = 1 gives X =
  // 255, held to X0 = 254 with fraction 1, which reads texel 255 and not one past the row.
  auto CurveAt = [](const TImage& C, int K, double P) {
    const double X = P * 255;
    const int32_t X0 = std::min(static_cast<int32_t>(std::floor(X)), 254);
    return Lerp(C.Rgba(X0, 0)[K], C.Rgba(X0 + 1, 0)[K], X - X0);
  };
  for (bool Premul : {false, true}) {
    // Both variants share one formula: the premultiplied one divides by alpha first and multiplies
    // by the new alpha last. Each colour channel goes through the same channel of the curves.
    Cases.push_back({Premul ? "color_grade_linear_prem" : "color_grade_linear", 2, [&, Premul] {
      const TImage& Src = Premul ? Prem : Straight;
      const TImage Got = Draw(Premul ? "color_grade_linear_prem" : "color_grade_linear",
                              {Premul ? PremT.Get() : StraightT.Get()},
                              {Curve1T->GetTexture(), Curve2T->GetTexture()}, {{0.3f}}, Tint);
      return std::pair{Got, Expect([&](int32_t X, int32_t Y) {
        TRgba C = Src.Rgba(X, Y);
        if (Premul) {
          if (C[3] <= 0) return TRgba{0, 0, 0, 0};
          for (int K = 0; K < 3; ++K) C[K] /= C[3];
        }
        const double A = C[3] * TintC[3];
        TRgba R{0, 0, 0, A};
        for (int K = 0; K < 3; ++K) {
          const double P = C[K] * TintC[K];
          R[K] = Lerp(CurveAt(Curve1, K, P), CurveAt(Curve2, K, P), 0.3) * (Premul ? A : 1);
        }
        return R;
      })};
    }});
  }

  Cases.push_back({"motion_blur weight 1 scale 0.5 averages", 1, [&] {
    // The reference is written out for weight 1 and scale 0.5 and contains neither, so other
    // parameters need another formula here. Alpha is averaged like the colours.
    return std::pair{Draw("motion_blur", {StraightT.Get(), OtherT.Get()}, {}, {{1.0f, 0.5f}}),
                     Expect([&](int32_t X, int32_t Y) {
                       const TRgba A = Straight.Rgba(X, Y), B = Other.Rgba(X, Y);
                       return TRgba{(A[0] + B[0]) / 2, (A[1] + B[1]) / 2, (A[2] + B[2]) / 2, (A[3] + B[3]) / 2};
                     })};
  }});

  // Height map: a blue ramp, central differences over one texel.
  TImage Ramp = RandomImage(N, N, 5);
  for (int32_t Y = 0; Y < N; ++Y)
    for (int32_t X = 0; X < N; ++X) {
      uint32_t& P = Ramp.Px[static_cast<std::size_t>(Y) * N + X];
      // Blue rises by 4 for each column and 3 for each row, up to 217, so it doesn't wrap and the
      // slope is constant. The other channels stay random, which exposes a shader that reads its
      // height from them.
      P = (P & 0xFFFFFF00u) | static_cast<uint32_t>(X * 4 + Y * 3);
    }
  Cases.push_back({"heightmap of a blue ramp", 1, [&] {
    TRef<TArrayTexture> M = Texture(Ramp, false);
    return std::pair{Draw("heightmap", {M.Get()}, {}, {{1.0f / N, 1.0f / N}}), Expect([&](int32_t X, int32_t Y) {
      auto H = [&](int32_t XX, int32_t YY) { return Ramp.Rgba(XX, YY)[2]; };
      // Left minus right, then lower minus upper row. Inside the image that is (-4 / 255, 3 / 255,
      // 1 / 32), of length 0.0369, which encodes to about (0.287, 0.659, 0.924). At an edge the
      // clamped neighbour halves the difference. The constant third part keeps the length above 0.
      double V[3] = {(H(X - 1, Y) - H(X + 1, Y)) * 0.5, (H(X, Y + 1) - H(X, Y - 1)) * 0.5, 1.0 / N};
      const double L = std::sqrt(V[0] * V[0] + V[1] * V[1] + V[2] * V[2]);
      return TRgba{V[0] / L * 0.5 + 0.5, V[1] / L * 0.5 + 0.5, V[2] / L * 0.5 + 0.5, Ramp.Rgba(X, Y)[3]};
    })};
  }});

  // Normal map: a flat normal (128, 128, 255) moves the content by (128 / 255 - 0.5) x coeff,
  // here exactly half a texel right and up.
  const TImage Content = Premultiplied(RandomImage(N, N, 6, 96));
  Cases.push_back({"normalmap of a flat normal", 2, [&] {
    TRef<TArrayTexture> M = Texture(FlatImage(N, N, 0xFF8080FFu), false);
    TRef<TArrayTexture> K = Texture(Content);
    // 128 / 255 - 0.5 is 0.00196, so a shift of half a texel, 0.5 / 32 = 0.0156, needs a
    // coefficient of about 7.97. A half texel both ways makes each output the mean of four texels,
    // which tests the filtering as well as the offset.
    const float Coeff = static_cast<float>(0.5 / N / (128.0 / 255 - 0.5));
    return std::pair{Draw("normalmap", {M.Get(), K.Get()}, {}, {{Coeff, -Coeff}}, Tint), Expect([&](int32_t X, int32_t Y) {
      const TRgba C = Content.Bilinear(X + 0.5 + 0.5, Y + 0.5 - 0.5);
      // The colour comes out straight and takes no tint, while alpha does. There is no branch for
      // alpha 0, so Content must be built with alpha above 0 wherever it is sampled.
      return TRgba{C[0] / C[3], C[1] / C[3], C[2] / C[3], C[3] * TintC[3]};
    })};
  }});

  // Video planes: Y at the first coordinates, U and V at the second, graded by (V, U, Y).
  const std::vector<uint8_t> Yp = Plane(31), Up = Plane(32), Vp = Plane(33), Uk = Plane(34, 98, 60),
                             Vk = Plane(35, 98, 60);
  TRef<TArrayTexture> YT = PlaneTexture(N, N, Yp), UT = PlaneTexture(N, N, Up), VT = PlaneTexture(N, N, Vp),
                      UkT = PlaneTexture(N, N, Uk), VkT = PlaneTexture(N, N, Vk);
  // Clamping is needed as FieldY asks for rows outside the plane: -1 for the first line with
  // offsets 1, -1, and 32 for the last one with offsets 0, 0.
  auto At = [](const std::vector<uint8_t>& P, int32_t X, int32_t Y) {
    return P[static_cast<std::size_t>(std::clamp(Y, 0, N - 1)) * N + std::clamp(X, 0, N - 1)] / 255.0;
  };
  // Y from two lines of one field, as the deinterlacing shaders take it.
  auto FieldY = [&](int32_t X, int32_t Y, double OffA, double OffB) {
    const double T = N * ((Y + 0.5) / N) + OffB;
    const double B = std::floor(T / 2) * 2 + 0.5;
    const int32_t Row = static_cast<int32_t>(std::lround(B + OffA - 0.5));
    return Lerp(At(Yp, X, Row), At(Yp, X, Row + 2), (T - B) / 2);
  };
  struct TVideo {
    const char* Name;
    bool Deinterlace;
    double OffA, OffB;
    bool Key;
    double Tol;
  };
  const TVideo Videos[] = {{"color_grade_video", false, 0, 0, false, 0},
                           {"color_grade_deinter", true, 0, 0, false, 0},
                           {"color_grade_deinter", true, 1, -1, false, 0},
                           {"color_grade_chromakey", false, 0, 0, true, 0},
                           {"color_grade_chromakey", false, 0, 0, true, 0.1},
                           {"color_grade_chroma_deinter", true, 1, -1, true, 0.1}};
  for (const TVideo& V : Videos) {
    const std::string Label = std::string(V.Name) + " offsets " + std::to_string(V.OffA) + "," +
                              std::to_string(V.OffB) + " tolerance " + std::to_string(V.Tol);
    Cases.push_back({Label, 2, [&, V] {
      // The order is the mix amount, then the two deinterlacing vectors, then the two key vectors.
      // The key vectors therefore sit in slots 1 and 2 for the plain chroma key but 3 and 4 for
      // the deinterlacing one.
      std::vector<std::vector<float>> P{{0.4f}};
      if (V.Deinterlace) {
        P.push_back({float(N), 1.0f / N});
        P.push_back({float(V.OffA), float(V.OffB)});
      }
      if (V.Key) {
        // The shader gets the reciprocal of the tolerance too. For tolerance 0 it is passed as 0
        // to avoid dividing by zero, and the reference then leaves the alpha untouched, as no
        // distance is below 0.
        P.push_back({float(V.Tol), V.Tol > 0 ? float(1 / V.Tol) : 0.0f});
        P.push_back({0.5f, 0.5f});
      }
      // The keyed cases use planes that start at 98 and span 60 values around the middle. Their
      // distance from the key reaches about 0.116, so pixels fall on both sides of the tolerance
      // 0.1.
      const std::vector<uint8_t>& U = V.Key ? Uk : Up;
      const std::vector<uint8_t>& W = V.Key ? Vk : Vp;
      const TImage Got = Draw(V.Name, {YT.Get(), (V.Key ? UkT : UT).Get(), (V.Key ? VkT : VT).Get()},
                              {IdT.Get(), IdT.Get()}, P, Tint);
      return std::pair{Got, Expect([&](int32_t X, int32_t Y) {
        const double Yv = V.Deinterlace ? FieldY(X, Y, V.OffA, V.OffB) : At(Yp, X, Y);
        const double Uv = At(U, X, Y), Vv = At(W, X, Y);
        double A = TintC[3];
        // The signed differences are added before the absolute value, so opposite ones cancel: U
        // 0.6 with V 0.4 has distance 0. With U = V = 140 / 255 the distance is 0.049, and the
        // alpha becomes 0.49 squared x 0.878 = 0.211.
        const double D = std::abs((Uv - 0.5) + (Vv - 0.5)) * 0.5;
        if (V.Key && D < V.Tol) A = (D / V.Tol) * (D / V.Tol) * TintC[3];
        // Identity volumes hand back their coordinates, so the output shows directly which plane
        // went to which axis, and the amount 0.4 has no effect. Of the tint, just the alpha
        // enters.
        return TRgba{Vv, Uv, Yv, A};
      })};
    }});
  }

  for (const TShaderCase& C : Cases) {
    SCOPED_TRACE(C.Label);
    const auto [Got, Want] = C.Run();
    ExpectImageNear(*BitmapOf(Got), *BitmapOf(Want), C.Tolerance);
  }
}

// The shaders that divide by an alpha give transparent black where that alpha is 0, not the
// NaN of 0 / 0: drawn straight into a float target, where a NaN would stay visible.
TEST(SceneShadersRaw, TransparentTexelsGiveTransparentBlackNotNaN) {
  ASSERT_TRUE(GLTestContext());
  InitializeScene();
  const int32_t W = 4;
  // ClearB is not written below, so the test relies on a new bitmap starting as transparent black.
  TRef<TDirectBitmap> ClearB = NewArgbBitmap(W, W), WhiteB = NewArgbBitmap(W, W), FlatB = NewArgbBitmap(W, W);
  for (int32_t Y = 0; Y < W; ++Y)
    for (int32_t X = 0; X < W; ++X) {
      SetArgbPixel(*WhiteB, X, Y, 0xFFFFFFFFu);
      SetArgbPixel(*FlatB, X, Y, 0xFF8080FFu);
    }
  const GLuint Clear = GLTestTexture(*ClearB), White = GLTestTexture(*WhiteB), Flat = GLTestTexture(*FlatB);
  GLuint Target = 0, Fbo = 0;
  glGenTextures(1, &Target);
  glBindTexture(GL_TEXTURE_2D, Target);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, W, W, 0, GL_RGBA, GL_FLOAT, nullptr);
  glGenFramebuffers(1, &Fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, Fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, Target, 0);
  ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
  auto Param = [](GLuint T) {
    TShaderTextureParam P;
    P.Texture = T;
    P.Target = GL_TEXTURE_2D;
    P.AddressU = P.AddressV = amClamp;
    return P;
  };
  struct TCase {
    const char* Name;
    std::vector<GLuint> Textures;
  };
  // The lookup units of the grading shaders stay unbound: they read black, and what matters
  // is the division before the lookup.
  const TCase Cases[] = {{"premul3", {White, Clear}},
                         {"premul4", {Clear}},
                         {"color_grade_prem", {Clear}},
                         {"color_grade_linear_prem", {Clear}},
                         {"normalmap", {Flat, Clear}}};
  TGLQuadDrawer Drawer(GLTestDevice(), 1);
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const TByteString Code = SceneShaderCode(C.Name);
    TRef<TGLDrawingState> State = Drawer.MakeState(std::string(Code.View()));
    ASSERT_TRUE(State);
    std::vector<TShaderTextureParam> Ps;
    for (GLuint T : C.Textures) Ps.push_back(Param(T));
    TRef<TGLPixelShaderParams> P(new TGLPixelShaderParams(GLTestDevice(), bkReplace, Ps));
    // Bound again for every case and once more before the read, so neither step depends on which
    // framebuffer the calls in between leave bound.
    glBindFramebuffer(GL_FRAMEBUFFER, Fbo);
    glViewport(0, 0, W, W);
    const float Ones[4] = {1, 1, 1, 1};
    // Starting from ones makes a draw that writes nothing fail, where a target cleared to 0 would
    // pass. The -1 that fills Out does the same for a read that delivers nothing.
    glClearBufferfv(GL_COLOR, 0, Ones);
    const TGLTestQuad Q{0, 0, float(W), float(W), 0, 0, 1, 1, GLColorValue(1, 1, 1, 1)};
    ASSERT_TRUE(Drawer.Draw(State.Get(), P.Get(), {&Q, 1}, W, W));
    glBindFramebuffer(GL_FRAMEBUFFER, Fbo);
    std::vector<float> Out(static_cast<std::size_t>(W) * W * 4, -1.0f);
    glReadPixels(0, 0, W, W, GL_RGBA, GL_FLOAT, Out.data());
    // A NaN compares unequal to everything, so it fails here without a test of its own.
    for (float V : Out) ASSERT_EQ(V, 0.0f);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &Fbo);
  const GLuint Names[] = {Target, Clear, White, Flat};
  glDeleteTextures(4, Names);
}

// A random volume, written as a .cube file, grades an rgb24 gradient in ffmpeg's lut3d filter
// (trilinear) as "color_grading" does.
TEST_F(SceneShaders, ColorGradingMatchesFfmpegsTrilinearLut3d) {
  Open(N, N);
  const TVolume V = RandomVolume(51);
  TTempDir Dir;
  // The size has to match the edge of the test's volume, as the file must then hold 32 x 32 x 32
  // lines of values.
  std::string Cube = "LUT_3D_SIZE 32\n";
  for (uint32_t P : V.Px) {  // red fastest, then green, then blue, as the file format orders them
    const TRgba C = RgbaOf(P);
    Cube += std::to_string(C[0]) + " " + std::to_string(C[1]) + " " + std::to_string(C[2]) + "\n";
  }
  Dir.Write("lut.cube", Cube);
  TImage Gradient{N, N, {}};
  std::string Raw;
  for (int32_t Y = 0; Y < N; ++Y)
    for (int32_t X = 0; X < N; ++X) {
      // Both expressions reach at most 255 and blue 62 x 4 + 3 = 251, so no byte wraps. The small
      // added terms move the colours off a regular grid, so that the lookups interpolate.
      const uint8_t R = static_cast<uint8_t>(X * 8 + Y / 4), G = static_cast<uint8_t>(Y * 8 + X / 4),
                    B = static_cast<uint8_t>((X + Y) * 4 + 3);
      Raw += static_cast<char>(R);
      Raw += static_cast<char>(G);
      Raw += static_cast<char>(B);
      Gradient.Px.push_back(0xFF000000u | uint32_t(R) << 16 | uint32_t(G) << 8 | B);
    }
  Dir.Write("in.rgb", Raw);
  int Status = -1;
  // ffmpeg is found through PATH, and without it the status check fails the test. The cube's path
  // goes unescaped into the filter's argument, so the temporary directory's name must not contain
  // characters such as a colon.
  RunProgram({"/usr/bin/env", "ffmpeg", "-v", "error", "-f", "rawvideo", "-pix_fmt", "rgb24", "-s", "32x32", "-i",
              Dir.File("in.rgb"), "-vf", "lut3d=file=" + Dir.File("lut.cube") + ":interp=trilinear", "-f", "rawvideo",
              "-pix_fmt", "rgb24", Dir.File("out.rgb")},
             Status);
  ASSERT_EQ(Status, 0);
  const std::string Out = TTempDir::Read(Dir.File("out.rgb"));
  // The loop below reads three bytes at a time, so the length must be the full 32 x 32 x 3 = 3072.
  ASSERT_EQ(Out.size(), Raw.size());
  TImage Want{N, N, {}};
  for (std::size_t I = 0; I < Out.size(); I += 3)
    Want.Px.push_back(0xFF000000u | uint32_t(uint8_t(Out[I])) << 16 | uint32_t(uint8_t(Out[I + 1])) << 8 |
                      uint8_t(Out[I + 2]));
  TRef<TArrayTexture> T = Texture(Gradient, false);
  TRef<T3DTexture> VT = Volume(V);
  ASSERT_TRUE(VT);
  // The same volume is bound to both units, so the mix at 0.5 returns its plain lookup, which is
  // what the single table in ffmpeg gives.
  const TImage Got = Draw("color_grading", {T.Get()}, {VT.Get(), VT.Get()}, {{0.5f}});
  ExpectImageNear(*BitmapOf(Got), *BitmapOf(Want), 2);
}

}  // namespace sceneshaders_test
