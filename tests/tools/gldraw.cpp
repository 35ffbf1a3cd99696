// gldraw W H [--clear AARRGGBB] [--quad SHADER BLEND L T R B AARRGGBB [IMAGE]]...
// Draws quads with the built-in shaders through an offscreen GL renderer of W x H on the
// headless GL context and writes the target to standard output as PAM (P7,
// RGB_ALPHA, rows top to bottom, the target's bytes as they are).
//   SHADER: color, texture, texturecolor, texturealpha, premulcolor, premulalpha.
//   BLEND: 0 straight alpha, 1 premultiplied, 2 replace. L T R B: target pixels, y down.
//   AARRGGBB: the vertex colour. IMAGE (the texture shaders): read through the image-loader
//   registry, uploaded as "A8R8G8B8", premultiplied for the premul shaders.
// A usage error exits 2; an unreadable image or no GL context prints the reason on standard
// error and exits 1.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "common/PamWriter.h"
#include "device3d/gl/GLBuiltinShaders.h"
#include "device3d/gl/GLEngine.h"
#include "device3d/gl/GLThread.h"
#include "foundation/FileStream.h"
#include "foundation/TextConv.h"
#include "imaging/Bitmap.h"
#include "imaging/ImageLoaders.h"
#include "imaging/Imaging.h"
#include "imaging/PixelFormat.h"
#include "device3d/DrawDevice.h"
#include "device3d/DrawOperator.h"
#include "device3d/Engine3D.h"
#include "device3d/Renderer3D.h"
#include "device3d/Texture3D.h"
#include "device3d/VertexList3D.h"
#include "imaging/SysBitmap.h"
#include "support/gl/GLTestHarness.h"

namespace {
namespace gldraw_tool {

// Upper limit for W and H in Run. At 8192 x 8192 the bitmap read back at the end already takes 256
// MiB at 4 bytes a pixel.
constexpr int MaxSide = 8192;

// Ties a SHADER word to the code given to the draw operator. Textured decides whether --quad takes
// one more argument and whether a texture is bound; Premultiplied makes LoadTexturePixels scale
// the colours by alpha.
struct TShaderName {
  const char* Name;
  const char* Code;
  bool Textured;
  bool Premultiplied;
};
// Parsed quads keep pointers into this table, so it has to outlive them.
const TShaderName Shaders[] = {
    {"color", ShaderPSColor, false, false},
    {"texture", ShaderPSTexture, true, false},
    {"texturecolor", ShaderPSTextureColor, true, false},
    {"texturealpha", ShaderPSTextureAlpha, true, false},
    {"premulcolor", ShaderPSPremulColor, true, true},
    {"premulalpha", ShaderPSPremulAlpha, true, true},
};

// One parsed --quad. The edges are in target pixels and may be fractional; Image stays empty for a
// shader without a texture.
struct TQuadArg {
  const TShaderName* Shader;
  int Blend;
  float L, T, R, B;
  uint32_t Color;
  std::string Image;
};

// Returns the exit code, so Run can report and leave in one statement.
int Usage(const std::string& Why) {
  std::fprintf(stderr,
               "gldraw: %s\nusage: gldraw W H [--clear AARRGGBB] [--quad SHADER BLEND L T R B AARRGGBB [IMAGE]]...\n",
               Why.c_str());
  return 2;
}

int Fail(const std::string& Why) {
  std::fprintf(stderr, "gldraw: %s\n", Why.c_str());
  return 1;
}

// The whole text must be a number: "12x" stops at x and fails, and the *S test refuses an empty
// string, which strtol would read as 0. V is written even when the result is false. Overflow gives
// the largest long, which the range test refuses.
bool ParseInt(const char* S, long Min, long Max, long& V) {
  char* End = nullptr;
  V = std::strtol(S, &End, 10);
  return *S && End && !*End && V >= Min && V <= Max;
}

// Takes signs, fractions and exponents, so "1e2" is 100. No range is checked, and a quad may reach
// past the target.
bool ParseFloat(const char* S, float& V) {
  char* End = nullptr;
  V = std::strtof(S, &End);
  return *S && End && !*End;
}

// The length test makes alpha compulsory: "204080" is refused, "00204080" passes. Eight hex digits
// fill exactly 32 bits, so the cast drops nothing.
bool ParseColor(const char* S, uint32_t& V) {
  if (std::string(S).size() != 8) return false;
  char* End = nullptr;
  V = static_cast<uint32_t>(std::strtoul(S, &End, 16));
  return End && !*End;
}

// The image as "A8R8G8B8", its colour multiplied by alpha when Premultiply.
TRef<TDirectBitmap> LoadTexturePixels(const std::string& File, bool Premultiply, std::string& Error) {
  const std::u16string Name = FromUtf8(File);
  TRef<TStream> Stream = ReadFile(Name);
  if (!Stream) {
    Error = "cannot open " + File;
    return nullptr;
  }
  // Detach gives up this function's reference, so Stream must not be used after this line.
  TRef<TImage> Image = LoadImage(Stream.Detach(), Name, true);
  if (!Image) {
    Error = "no image loader can read " + File;
    return nullptr;
  }
  // Level is a plain pointer obtained through Image, which therefore stays in scope until the last
  // row is copied.
  TBitmap* Level = Image->Store()->GetLevelBitmap(0, PixelFormatA8R8G8B8, nullptr);
  TRef<TDirectBitmap> Pixels = NewArgbBitmap(Level->Width(), Level->Height());
  std::vector<TFColorA> Row(static_cast<std::size_t>(Level->Width()));
  for (int32_t Y = 0; Y < Level->Height(); ++Y) {
    Level->GetPixels32(Row, 0, 0, Y, Level->Width());
    for (TFColorA& P : Row)
      if (Premultiply) {
        // Adding 127 before dividing rounds to nearest: 200 at alpha 128 gives (25600 + 127) / 255
        // = 100. Alpha 255 leaves the value unchanged and alpha 0 gives 0.
        P.R = static_cast<uint8_t>((P.R * P.A + 127) / 255);
        P.G = static_cast<uint8_t>((P.G * P.A + 127) / 255);
        P.B = static_cast<uint8_t>((P.B * P.A + 127) / 255);
      }
    std::memcpy(Pixels->RowAddress(Y), Row.data(), Row.size() * 4);
  }
  return Pixels;
}

// Reads every argument before starting GL, so usage errors need no context. Then it loads the
// textures, clears, draws the quads in order, reads the frame back and writes it.
int Run(int argc, char** argv) {
  if (argc < 3) return Usage("W and H are needed");
  long W = 0, H = 0;
  if (!ParseInt(argv[1], 1, MaxSide, W) || !ParseInt(argv[2], 1, MaxSide, H))
    return Usage("W and H must be numbers from 1 to " + std::to_string(MaxSide));
  uint32_t ClearColor = 0;
  std::vector<TQuadArg> Quads;
  for (int I = 3; I < argc;) {
    const std::string Opt = argv[I];
    if (Opt == "--clear") {
      if (I + 1 >= argc || !ParseColor(argv[I + 1], ClearColor)) return Usage("--clear needs AARRGGBB");
      I += 2;
    } else if (Opt == "--quad") {
      // I + 7 is the colour, the last argument every quad has. IMAGE is checked later, once the
      // shader is known.
      if (I + 7 >= argc) return Usage("--quad needs SHADER BLEND L T R B AARRGGBB");
      // The braces null Shader, which is how an unknown name shows after the search.
      TQuadArg Q{};
      for (const TShaderName& S : Shaders)
        if (S.Name == std::string(argv[I + 1])) Q.Shader = &S;
      if (!Q.Shader) return Usage(std::string("unknown shader ") + argv[I + 1]);
      long Blend = 0;
      if (!ParseInt(argv[I + 2], 0, 2, Blend)) return Usage("BLEND must be 0, 1 or 2");
      Q.Blend = static_cast<int>(Blend);
      if (!ParseFloat(argv[I + 3], Q.L) || !ParseFloat(argv[I + 4], Q.T) || !ParseFloat(argv[I + 5], Q.R) ||
          !ParseFloat(argv[I + 6], Q.B))
        return Usage("L T R B must be numbers");
      if (!ParseColor(argv[I + 7], Q.Color)) return Usage("the quad colour must be AARRGGBB");
      I += 8;
      if (Q.Shader->Textured) {
        if (I >= argc) return Usage(std::string("shader ") + Q.Shader->Name + " needs an IMAGE");
        Q.Image = argv[I++];
      }
      Quads.push_back(Q);
    } else {
      return Usage("unknown argument " + Opt);
    }
  }

  InitializeFileStreams();
  InitializeImaging();
  std::string Error;
  if (!GLTestContextOrError(Error)) return Fail("no GL context: " + Error);

  // Everything is drawn through an offscreen renderer, as the player draws.
  InitializeDevice3D();
  InitializeGLEngine();
  TRef<T3DEngine> Engine = Create3DEngine();
  TRef<TRendererDevice> Device = Engine->CreateOffscreenDevice(static_cast<uint32_t>(W), static_cast<uint32_t>(H));
  TRef<T3DRenderer> Renderer = Engine->CreateRenderer(Device.Get(), {});
  // The scene stays open over texture creation, drawing and reading back; EndScene comes after
  // ReadPixels.
  if (!Renderer->BeginScene()) return Fail("the renderer has no device objects");

  // Textures first: an unreadable image fails before anything is drawn.
  std::vector<TRef<T3DTexture>> Textures(Quads.size());
  // Textures runs parallel to Quads; an untextured quad keeps a null entry.
  for (std::size_t I = 0; I < Quads.size(); ++I) {
    if (!Quads[I].Shader->Textured) continue;
    TRef<TDirectBitmap> Pixels = LoadTexturePixels(Quads[I].Image, Quads[I].Shader->Premultiplied, Error);
    if (!Pixels) return Fail(Error);
    const TPoint Size{Pixels->Width(), Pixels->Height()};
    Textures[I] = Renderer->CreateTexture(tkColor, Size, Size, false);
    if (!Textures[I]) return Fail("cannot make a texture of " + Quads[I].Image);
    // Clamping keeps filtering at a quad's edge from mixing in texels of the opposite side.
    Textures[I]->SetAddressMode(amClamp, amClamp);
    T3DSurface* Surface = Textures[I]->GetSurface(0);
    TRef<TBitmap> Locked = Surface->LockRect({0, 0, Size.X, Size.Y}, 0);
    if (!Locked) return Fail("cannot lock the texture of " + Quads[I].Image);
    auto* Rows = static_cast<TSysBitmap*>(Locked.Get());
    // Copied row by row, so the two bitmaps need not share a row pitch.
    for (int32_t Y = 0; Y < Size.Y; ++Y) std::memcpy(Rows->ScanLine(Y), Pixels->RowAddress(Y), static_cast<std::size_t>(Size.X) * 4);
    if (!Surface->UnlockRect(Locked)) return Fail("cannot upload the texture of " + Quads[I].Image);
  }

  const TRect Full{0, 0, static_cast<int32_t>(W), static_cast<int32_t>(H)};
  // Without --clear the colour is 0, so pixels no quad touches come out as transparent black.
  Renderer->Clear({&Full, 1}, 1, ClearColor, 0, cfColor);
  // Room for one quad's two triangles; the loop refills it for each quad.
  TRef<T3DVertexList> List = Renderer->CreateVertexList(6, 0, 0);
  const float FW = static_cast<float>(W), FH = static_cast<float>(H);
  for (std::size_t I = 0; I < Quads.size(); ++I) {
    const TQuadArg& Q = Quads[I];
    TRef<TDrawOperator> Op = Renderer->CreateDrawOperator(TByteString::FromString(Q.Shader->Code),
                                                          static_cast<uint8_t>(Q.Blend), 0);
    // Pixels (y down) to clip space (y up) under the identity transform.
    auto Corner = [&](float X, float Y, float U, float V) {
      // In a 200 x 100 target, pixel (50, 25) becomes (-0.5, 0.5).
      TVertexParams P{};
      P.X = 2 * X / FW - 1;
      P.Y = 1 - 2 * Y / FH;
      P.Tex[0] = {U, V};
      P.Color = Q.Color;
      return P;
    };
    // Two triangles sharing the diagonal from top left to bottom right. V is 0 at the top, where
    // the image's first row was uploaded.
    const TVertexParams Six[] = {Corner(Q.L, Q.T, 0, 0), Corner(Q.L, Q.B, 0, 1), Corner(Q.R, Q.B, 1, 1),
                                 Corner(Q.L, Q.T, 0, 0), Corner(Q.R, Q.B, 1, 1), Corner(Q.R, Q.T, 1, 0)};
    // For an untextured quad the entry is null and Count is 0.
    T3DTexture* Tex[] = {Textures[I].Get()};
    const int32_t Count = Q.Shader->Textured ? 1 : 0;
    if (!Op || !List->SetVertices(0, Six, 0, 6) || !List->SetPrimitives(0, 2, pkTriangleList) ||
        !Renderer->DrawPrimitives(Tex, Count, List.Get(), Op.Get()))
      return Fail("drawing quad " + std::to_string(I + 1) + " failed");
  }
  T3DSurface* Back = nullptr;
  TRef<TDirectBitmap> Result = NewArgbBitmap(static_cast<int32_t>(W), static_cast<int32_t>(H));
  // Wraps Result, so ReadPixels fills the bitmap that is written out below.
  TRef<TSysDirectWrapper> Into(new TSysDirectWrapper(Result.Get(), false));
  if (!Renderer->GetBackBuffer(Back) || !Back->ReadPixels(Into.Get())) return Fail("cannot read the frame back");
  Renderer->EndScene();
  // Standard output is first touched here, so any earlier failure leaves it empty.
  if (!WritePamToStdout(BitmapToPam(*Result))) return Fail("cannot write the image to standard output");
  return 0;
}

}  // namespace gldraw_tool
}  // namespace

// Exceptions end as a message and exit code 1, like the failures Run reports itself.
int main(int argc, char** argv) {
  try {
    return gldraw_tool::Run(argc, argv);
  } catch (const std::exception& E) {
    return gldraw_tool::Fail(E.what());
  }
}
