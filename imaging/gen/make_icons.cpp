// Draws the program's built-in icons with the path rasterizer and writes them where the
// resource table of imaging/resources is compiled from:
//   icons.xqres    the stock icons ("dlg_error", "dlg_warning", "dlg_question",
//                  "dlg_information", "file", "folder"), each an icon group of 256, 128, 64,
//                  48, 32, 24 and 16 pixels (PNG from 128 up, 32-bit DIB below)
//   musicnote.png  the 256 x 256 picture of the audio-file icons
// and, when ICO_FILE is given, the player's window icon there as an icon file of the same sizes.
// Usage: make_icons FOLDER [ICO_FILE] (scripts/make-icons builds and runs it).
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "imaging/Imaging.h"
#include "imaging/LinearGradient.h"
#include "imaging/RasterHelper.h"
#include "imaging/SvgPathData.h"
#include "imaging/gen/XqResWriter.h"

namespace {

// Everything is drawn in a square of this many units and scaled to the target size.
constexpr float DesignSize = 256;
constexpr int32_t IconSizes[] = {256, 128, 64, 48, 32, 24, 16};
// Sizes from this one up are stored as PNG files, smaller ones as DIBs.
constexpr int32_t PngFromSize = 128;

constexpr float Pi = 3.14159265358979f;

// A closed polygon of N points round an ellipse, turned by Angle degrees, as SVG path data.
std::string Ellipse(float Cx, float Cy, float Rx, float Ry, float Angle = 0, int N = 96) {
  const float A = Angle * Pi / 180, CosA = std::cos(A), SinA = std::sin(A);
  std::string S;
  for (int I = 0; I < N; ++I) {
    const float T = 2 * Pi * static_cast<float>(I) / static_cast<float>(N);
    const float X = Rx * std::cos(T), Y = Ry * std::sin(T);
    S += (I == 0 ? "M" : "L") + std::to_string(Cx + X * CosA - Y * SinA) + "," +
         std::to_string(Cy + X * SinA + Y * CosA) + " ";
  }
  return S + "Z ";
}
std::string Circle(float Cx, float Cy, float R) { return Ellipse(Cx, Cy, R, R); }

// A rectangle with corners rounded by R.
std::string RoundRect(float X0, float Y0, float X1, float Y1, float R) {
  auto N = [](float V) { return std::to_string(V); };
  return "M" + N(X0 + R) + "," + N(Y0) + " L" + N(X1 - R) + "," + N(Y0) + " Q" + N(X1) + "," + N(Y0) + " " + N(X1) +
         "," + N(Y0 + R) + " L" + N(X1) + "," + N(Y1 - R) + " Q" + N(X1) + "," + N(Y1) + " " + N(X1 - R) + "," +
         N(Y1) + " L" + N(X0 + R) + "," + N(Y1) + " Q" + N(X0) + "," + N(Y1) + " " + N(X0) + "," + N(Y1 - R) + " L" +
         N(X0) + "," + N(Y0 + R) + " Q" + N(X0) + "," + N(Y0) + " " + N(X0 + R) + "," + N(Y0) + " Z ";
}

TFloatPoint ScaleTransform(void* Data, TRasterHelper&, const TPathItem& Item) {
  const float K = *static_cast<float*>(Data);
  return {Item.X * K, Item.Y * K};
}

// Paints on one bitmap of Size pixels in design units.
class TPainter {
 public:
  explicit TPainter(int32_t Size) : FScale(static_cast<float>(Size) / DesignSize) {
    FHelper->OnTransformPoint = ScaleTransform;
    FHelper->TransformData = &FScale;
    FHelper->BeginPaint(Size, Size);
  }

  // Fills the path data in one colour, or with a vertical gradient from Top (at Y0) to
  // Bottom (at Y1) when Bottom is given.
  void Fill(const std::string& Data, uint32_t Top, uint32_t Bottom = 0, float Y0 = 0, float Y1 = DesignSize) {
    TRef<TLinearGradient> Gradient;
    if (Bottom) {
      Gradient = MakeRef<TLinearGradient>();
      Gradient->AddStop(0, Top);
      Gradient->AddStop(1, Bottom);
      Gradient->SetLine({0, Y0 * FScale}, {0, Y1 * FScale});
      Gradient->Build(1);
    }
    FHelper->Color = Top;
    FHelper->Gradient = Gradient.Get();
    FHelper->DrawPath(PathOf(Data), false);
    FHelper->Gradient = nullptr;
  }
  // Strokes the path data with a pen Width design units wide (flat ends).
  void Stroke(const std::string& Data, uint32_t Color, float Width, bool Closed = false) {
    FHelper->Color = Color;
    FHelper->StrokePath(PathOf(Data), Width * FScale, Closed);
  }
  TRef<TDirectBitmap> Finish() { return FHelper->EndPaint(); }

 private:
  static TPath PathOf(const std::string& Data) {
    TPath Path;
    const std::u16string Text(Data.begin(), Data.end());
    if (SvgParsePathData(Text, Path, 0) != 0) {
      std::fprintf(stderr, "make_icons: bad path data: %s\n", Data.c_str());
      std::exit(1);
    }
    return Path;
  }

  float FScale;
  TRef<TRasterHelper> FHelper = MakeRef<TRasterHelper>();
};

using TDrawFunc = void (*)(TPainter& P);

// A round badge with a darker rim, the base of the dialog icons.
void Badge(TPainter& P, uint32_t Top, uint32_t Bottom, uint32_t Rim) {
  P.Fill(Circle(128, 128, 118), Rim);
  P.Fill(Circle(128, 128, 110), Top, Bottom, 18, 238);
}

void DrawError(TPainter& P) {
  Badge(P, 0xFFEF5A4C, 0xFFC0281C, 0xFF9E1F16);
  P.Stroke("M84,84 L172,172 M172,84 L84,172", 0xFFFFFFFF, 30);
}

void DrawWarning(TPainter& P) {
  const std::string Triangle =
      "M112,28 Q128,4 144,28 L244,206 Q256,232 228,232 L28,232 Q0,232 12,206 Z";
  P.Fill(Triangle, 0xFFB87800);
  P.Fill("M114,38 Q128,18 142,38 L236,204 Q246,222 226,222 L30,222 Q10,222 20,204 Z", 0xFFFFD147, 0xFFF2A900, 30,
         222);
  P.Fill("M113,88 L143,88 L136,168 L120,168 Z", 0xFF3A3226);
  P.Fill(Circle(128, 194, 15), 0xFF3A3226);
}

void DrawQuestion(TPainter& P) {
  Badge(P, 0xFF4F97DA, 0xFF1F5FA8, 0xFF174A85);
  P.Stroke("M90,98 C90,68 110,54 130,54 C154,54 168,72 168,92 C168,114 150,122 140,130 C132,137 128,144 128,162",
           0xFFFFFFFF, 26);
  P.Fill(Circle(128, 194, 16), 0xFFFFFFFF);
}

void DrawInformation(TPainter& P) {
  Badge(P, 0xFF4F97DA, 0xFF1F5FA8, 0xFF174A85);
  P.Fill(Circle(128, 72, 17), 0xFFFFFFFF);
  P.Fill(RoundRect(112, 102, 144, 202, 6), 0xFFFFFFFF);
}

void DrawFile(TPainter& P) {
  const std::string Page = "M52,12 L164,12 L212,60 L212,244 L52,244 Z";
  P.Fill(Page, 0xFF7A8089);
  P.Fill("M60,20 L160,20 L204,64 L204,236 L60,236 Z", 0xFFFFFFFF, 0xFFE9ECF1, 20, 236);
  P.Fill("M160,20 L160,64 L204,64 Z", 0xFFC9CED6);
  for (int32_t I = 0; I < 6; ++I) {
    const float Y = 96 + 22 * static_cast<float>(I);
    P.Fill(RoundRect(84, Y, I == 5 ? 148 : 180, Y + 8, 3), 0xFFB3BAC4);
  }
}

void DrawFolder(TPainter& P) {
  P.Fill("M16,60 Q16,44 32,44 L96,44 Q104,44 110,50 L124,64 L224,64 Q240,64 240,80 L240,212 Q240,228 224,228 "
         "L32,228 Q16,228 16,212 Z",
         0xFFD9961A);
  P.Fill("M16,104 Q16,92 28,92 L228,92 Q240,92 240,104 L240,212 Q240,228 224,228 L32,228 Q16,228 16,212 Z",
         0xFFFFD866, 0xFFF0AE2E, 92, 228);
}

// Two beamed eighth notes on a light plate; the lower part of the plate is left for the
// extension's text.
void DrawMusicNote(TPainter& P) {
  P.Fill(RoundRect(4, 4, 252, 252, 36), 0xFFC9CEDA);
  P.Fill(RoundRect(8, 8, 248, 248, 32), 0xFFFBFCFE, 0xFFE6E9F0, 8, 248);
  const uint32_t Ink = 0xFF4556C8;
  P.Fill(Ellipse(86, 146, 30, 21, -22), Ink);
  P.Fill(Ellipse(176, 128, 30, 21, -22), Ink);
  P.Fill("M104,140 L116,140 L116,44 L104,44 Z", Ink);
  P.Fill("M194,122 L206,122 L206,26 L194,26 Z", Ink);
  P.Fill("M104,44 L206,26 L206,56 L104,74 Z", Ink);
}

// The player's icon: a play triangle on a rounded blue screen.
void DrawPlayer(TPainter& P) {
  P.Fill(RoundRect(6, 30, 250, 226, 30), 0xFF142448);
  P.Fill(RoundRect(14, 38, 242, 218, 24), 0xFF4A86E8, 0xFF1A3C8C, 38, 218);
  P.Fill("M100,76 Q100,64 111,70 L188,119 Q198,128 188,137 L111,186 Q100,192 100,180 Z", 0xFFFFFFFF, 0xFFDCE6F5, 64,
         192);
}

// The bitmap's rows as PNG image data: RGBA rows, each with the filter that gives the
// smallest sum of absolute values.
std::string PngRows(TDirectBitmap& B) {
  const int32_t W = B.Width(), Stride = W * 4;
  std::string Out, Prev(static_cast<size_t>(Stride), '\0');
  for (int32_t Y = 0; Y < B.Height(); ++Y) {
    std::string Row;
    for (const TFColorA& C : B.Rows32()[static_cast<size_t>(Y)]) {
      Row += static_cast<char>(C.R);
      Row += static_cast<char>(C.G);
      Row += static_cast<char>(C.B);
      Row += static_cast<char>(C.A);
    }
    std::string Best;
    long BestCost = -1;
    for (int Filter = 0; Filter < 5; ++Filter) {
      std::string F(1, static_cast<char>(Filter));
      long Cost = 0;
      for (int32_t I = 0; I < Stride; ++I) {
        const int X = static_cast<uint8_t>(Row[I]);
        const int A = I >= 4 ? static_cast<uint8_t>(Row[I - 4]) : 0;
        const int U = static_cast<uint8_t>(Prev[I]);
        const int C = I >= 4 ? static_cast<uint8_t>(Prev[I - 4]) : 0;
        int Pred = 0;
        if (Filter == 1) Pred = A;
        if (Filter == 2) Pred = U;
        if (Filter == 3) Pred = (A + U) / 2;
        if (Filter == 4) {
          const int Pa = std::abs(U - C), Pb = std::abs(A - C), Pc = std::abs(A + U - 2 * C);
          Pred = Pa <= Pb && Pa <= Pc ? A : Pb <= Pc ? U : C;
        }
        const auto V = static_cast<uint8_t>(X - Pred);
        F += static_cast<char>(V);
        Cost += V < 128 ? V : 256 - V;
      }
      if (BestCost < 0 || Cost < BestCost) {
        BestCost = Cost;
        Best = std::move(F);
      }
    }
    Out += Best;
    Prev = Row;
  }
  return Out;
}

std::string BE32(uint32_t V) {
  return {static_cast<char>(V >> 24), static_cast<char>(V >> 16), static_cast<char>(V >> 8), static_cast<char>(V)};
}

std::string Chunk(const std::string& Name, const std::string& Data) {
  const std::string Body = Name + Data;
  const auto Crc = crc32(0, reinterpret_cast<const Bytef*>(Body.data()), static_cast<uInt>(Body.size()));
  return BE32(static_cast<uint32_t>(Data.size())) + Body + BE32(static_cast<uint32_t>(Crc));
}

std::string EncodePng(TDirectBitmap& B) {
  const std::string Raw = PngRows(B);
  uLongf Size = compressBound(static_cast<uLong>(Raw.size()));
  std::string Packed(Size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(Packed.data()), &Size, reinterpret_cast<const Bytef*>(Raw.data()),
                static_cast<uLong>(Raw.size()), 9) != Z_OK) {
    std::fprintf(stderr, "make_icons: deflate failed\n");
    std::exit(1);
  }
  Packed.resize(Size);
  const std::string Header = BE32(static_cast<uint32_t>(B.Width())) + BE32(static_cast<uint32_t>(B.Height())) +
                             std::string{8, 6, 0, 0, 0};
  return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", Header) + Chunk("IDAT", Packed) + Chunk("IEND", "");
}

// The icon image as a DIB: info header (twice the height), BGRA rows bottom-up, then the AND
// mask (set where the pixel is fully transparent) bottom-up.
std::string EncodeDib(TDirectBitmap& B) {
  const int32_t W = B.Width(), H = B.Height(), MaskStride = (W + 31) / 32 * 4;
  std::string Colors, Mask;
  for (int32_t Y = H - 1; Y >= 0; --Y) {
    std::string MaskRow(static_cast<size_t>(MaskStride), '\0');
    const TFColorALine& Row = B.Rows32()[static_cast<size_t>(Y)];
    for (int32_t X = 0; X < W; ++X) {
      const TFColorA& C = Row[static_cast<size_t>(X)];
      Colors += std::string{static_cast<char>(C.B), static_cast<char>(C.G), static_cast<char>(C.R),
                            static_cast<char>(C.A)};
      if (C.A == 0) MaskRow[static_cast<size_t>(X / 8)] |= static_cast<char>(0x80 >> (X % 8));
    }
    Mask += MaskRow;
  }
  const std::string Header = XqResLE(40, 4) + XqResLE(static_cast<uint32_t>(W), 4) +
                             XqResLE(static_cast<uint32_t>(2 * H), 4) + XqResLE(1, 2) + XqResLE(32, 2) +
                             XqResLE(0, 4) + XqResLE(static_cast<uint32_t>(Colors.size() + Mask.size()), 4) +
                             std::string(16, '\0');
  return Header + Colors + Mask;
}

TRef<TDirectBitmap> Draw(TDrawFunc Func, int32_t Size) {
  TPainter P(Size);
  Func(P);
  return P.Finish();
}

bool WriteFile(const std::string& Path, const std::string& Bytes) {
  std::ofstream F(Path, std::ios::binary);
  F.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
  return static_cast<bool>(F);
}

// An icon file ("ICO"): the directory, then the images in order, each sized Size.
std::string IconFile(const std::vector<std::string>& Images, const std::vector<int32_t>& Sizes) {
  std::string Dir = XqResLE(0, 2) + XqResLE(1, 2) + XqResLE(static_cast<uint32_t>(Images.size()), 2), Data;
  uint32_t Offset = static_cast<uint32_t>(6 + 16 * Images.size());
  for (size_t I = 0; I < Images.size(); ++I) {
    Dir += static_cast<char>(Sizes[I] & 0xFF);  // 256 is written as 0
    Dir += static_cast<char>(Sizes[I] & 0xFF);
    Dir += std::string(2, '\0');  // colour count, reserved
    Dir += XqResLE(1, 2) + XqResLE(32, 2) + XqResLE(static_cast<uint32_t>(Images[I].size()), 4) + XqResLE(Offset, 4);
    Offset += static_cast<uint32_t>(Images[I].size());
    Data += Images[I];
  }
  return Dir + Data;
}

struct TStockIcon {
  const char* Name;
  TDrawFunc Draw;
};
constexpr TStockIcon StockIcons[] = {
    {"dlg_error", DrawError},       {"dlg_warning", DrawWarning}, {"dlg_question", DrawQuestion},
    {"dlg_information", DrawInformation}, {"file", DrawFile},     {"folder", DrawFolder},
};

}  // namespace

int main(int Argc, char** Argv) {
  if (Argc != 2 && Argc != 3) {
    std::fprintf(stderr, "usage: make_icons FOLDER [ICO_FILE]\n");
    return 2;
  }
  InitializeImaging();
  const std::string Folder = Argv[1];

  std::vector<TXqResRecord> Groups, Icons;
  uint16_t NextId = 1;
  for (const TStockIcon& Icon : StockIcons) {
    std::vector<TXqIconEntry> Entries;
    for (int32_t Size : IconSizes) {
      TRef<TDirectBitmap> B = Draw(Icon.Draw, Size);
      const std::string Image = Size >= PngFromSize ? EncodePng(*B) : EncodeDib(*B);
      Entries.push_back({Size, Size, 32, static_cast<uint32_t>(Image.size()), NextId});
      // Icons are named by their number, which the index keys with a "_" in front.
      Icons.push_back({"icon", "_" + std::to_string(NextId), Image});
      ++NextId;
    }
    Groups.push_back({"icogrp", Icon.Name, IconGroupPayload(Entries)});
  }
  Groups.insert(Groups.end(), Icons.begin(), Icons.end());

  TRef<TDirectBitmap> Note = Draw(DrawMusicNote, 256);
  if (!WriteFile(Folder + "/icons.xqres", XqResContainer(Groups)) ||
      !WriteFile(Folder + "/musicnote.png", EncodePng(*Note))) {
    std::fprintf(stderr, "make_icons: cannot write into %s\n", Folder.c_str());
    return 1;
  }
  if (Argc == 3) {
    std::vector<std::string> Images;
    std::vector<int32_t> Sizes;
    for (int32_t Size : IconSizes) {
      TRef<TDirectBitmap> B = Draw(DrawPlayer, Size);
      Images.push_back(Size >= PngFromSize ? EncodePng(*B) : EncodeDib(*B));
      Sizes.push_back(Size);
    }
    if (!WriteFile(Argv[2], IconFile(Images, Sizes))) {
      std::fprintf(stderr, "make_icons: cannot write %s\n", Argv[2]);
      return 1;
    }
  }
  return 0;
}
