// Fonts over FreeType: the font record's rules, face resolution against fc-match, metrics
// from the face's tables, advances against hb-shape, overhangs, and rendering.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <fstream>
#include <map>

#include "FontFixture.h"
#include "appframe/DrawFixtures.h"
#include "text/ImageTextElement.h"
#include "support/ToolScript.h"
#include "foundation/TextConv.h"
#include "imaging/DirectBitmap.h"
#include "imaging/PixelFormat.h"
#include "text/freetype/FreeTypeFont.h"
#include "text/freetype/FreeTypeFontUtils.h"

namespace freetypefont_test {

using fontfix::RunCommand;

class FreeTypeFont : public testing::Test {
 protected:
  void SetUp() override { fontfix::StartFonts(); }
  static TFontParams Arial(float Size, uint8_t Style = 0, bool Transparent = true) {
    return MakeFontParams(u"Arial", Size, Style, MakeFColor(200, 10, 20), MakeFColor(1, 2, 3), Transparent);
  }
};

TEST_F(FreeTypeFont, MakeLogFont) {
  struct TCase {
    std::u16string Face;
    float Size;
    uint8_t Style;
    int32_t Height, Weight;
    std::u16string WantFace;
  } Cases[] = {
      {u"Arial", 10, 0, -13, 0, u"Arial"},
      {u"Arial", 9, TFontParams::Bold, -12, 700, u"Arial"},
      {u"Arial", 1.125f, 0, -2, 0, u"Arial"},  // 1.5 to even
      {u"Arial", 1.875f, 0, -2, 0, u"Arial"},  // 2.5 to even
      {std::u16string(31, u'x'), 10, TFontParams::Italic, -13, 0, std::u16string(31, u'x')},
      {std::u16string(32, u'x'), 12, TFontParams::Bold | TFontParams::StrikeOut, -16, 700, u"Arial"},
  };
  for (const TCase& C : Cases) {
    TLogFont LF;
    MakeLogFont(LF, TextDPI, C.Face, C.Size, C.Style);
    EXPECT_EQ(LF.Height, C.Height) << C.Size;
    EXPECT_EQ(LF.Weight, C.Weight);
    EXPECT_EQ(LF.FaceName, C.WantFace);
    EXPECT_EQ(LF.Italic, (C.Style & TFontParams::Italic) ? 1 : 0);
    EXPECT_EQ(LF.Underline, (C.Style & TFontParams::Underline) ? 1 : 0);
    EXPECT_EQ(LF.StrikeOut, (C.Style & TFontParams::StrikeOut) ? 1 : 0);
    TFontParams Back;
    LogFontToFontParams(LF, TextDPI, Back);
    EXPECT_EQ(Back.Style, C.Style);
    EXPECT_EQ(Back.Name, C.WantFace);
  }
  int32_t X = 0, Y = 0;
  GetScreenDPI(X, Y);
  EXPECT_EQ(X, 96);
  EXPECT_EQ(Y, 96);
}

TEST_F(FreeTypeFont, FacesResolveAsFcMatchDoes) {
  struct TCase {
    const char16_t* Face;
    uint8_t Style;
    const char* Pattern;
  } Cases[] = {
      {u"Arial", 0, "Arial:weight=80:slant=0"},
      {u"Arial", TFontParams::Bold | TFontParams::Italic, "Arial:weight=200:slant=100"},
      {u"Times New Roman", 0, "Times New Roman:weight=80:slant=0"},
      {u"Courier New", 0, "Courier New:weight=80:slant=0"},
      {u"Calibri", 0, "Calibri:weight=80:slant=0"},
      {u"Cambria", 0, "Cambria:weight=80:slant=0"},
      {u"Segoe UI", 0, "Segoe UI:weight=80:slant=0"},
      {u"Wingdings", 0, "Wingdings:weight=80:slant=0"},
      {u"No Such Face Here", 0, "No Such Face Here:weight=80:slant=0"},
  };
  for (const TCase& C : Cases) {
    TRef<TFreeTypeFont> F = CreateFontForDPI(C.Face, TextDPI, 10, C.Style);
    ASSERT_TRUE(F) << ToUtf8(C.Face);
    const std::string Want = RunCommand(std::string("fc-match -f '%{family[0]}|%{file}' '") + C.Pattern + "'");
    EXPECT_EQ(ToUtf8(F->ResolvedName) + "|" + F->File, Want) << ToUtf8(C.Face);
  }
  EXPECT_EQ(CreateFontForDPI(u"Arial", TextDPI, 10, 0)->ResolvedName, u"Liberation Sans");
  EXPECT_EQ(CreateFontForDPI(u"Calibri", TextDPI, 10, 0)->ResolvedName, u"Carlito");
}

// The metric fields of a font file as the Python reader of tests/tools reads them.
std::map<std::string, int64_t> FontTables(const std::string& File) {
  std::map<std::string, int64_t> T;
  std::ifstream In(ToolScriptOutput("font_tables.py", {File}) + "/tables.txt");
  std::string Name;
  int64_t Value;
  while (In >> Name >> Value) T[Name] = Value;
  return T;
}

TEST_F(FreeTypeFont, MetricsComeFromTheFaceTables) {
  // Each face's metrics follow from its tables, rounded at its pixel size.
  for (const char16_t* Face : {u"Arial", u"Times New Roman", u"Courier New", u"Calibri", u"Cambria", u"Segoe UI"})
    for (float Size : {8.0f, 10.0f, 40.0f}) {
      TRef<TFreeTypeFont> F = CreateFontForDPI(Face, TextDPI, Size, 0);
      ASSERT_TRUE(F);
      auto T = FontTables(F->File);
      const double Scale = static_cast<double>(F->PixelSize) / static_cast<double>(T["unitsPerEm"]);
      const auto Px = [&](const char* Field) { return static_cast<int32_t>(std::lround(T[Field] * Scale)); };
      EXPECT_EQ(F->Ascent, Px("usWinAscent")) << ToUtf8(Face) << " " << Size;
      EXPECT_EQ(F->Descent, Px("usWinDescent"));
      EXPECT_EQ(F->UnderlinePosition, Px("underlinePosition"));
      EXPECT_EQ(F->UnderlineSize, std::max(1, Px("underlineThickness")));
      EXPECT_EQ(F->StrikeOutPosition, Px("yStrikeoutPosition"));
      EXPECT_EQ(F->StrikeOutSize, std::max(1, Px("yStrikeoutSize")));
    }
  // Liberation Sans: usWinAscent 1854, usWinDescent 434 per 2048 units; at 13 px 11.77 and 2.76.
  EXPECT_EQ(FontTables(CreateFontFromParams(Arial(10))->File)["usWinAscent"], 1854);
  TFontMetrics M;
  GetFontMetricsOf(M, Arial(10));
  EXPECT_EQ(M.Ascent, 12);
  EXPECT_EQ(M.Descent, 3);
  EXPECT_EQ(M.Height, 15);
  TRef<TFreeTypeFont> F = CreateFontFromParams(Arial(10));
  EXPECT_EQ(F->PixelSize, 13);
  // post: underlinePosition -67, underlineThickness 150; OS/2 strike-out 530 / 102.
  EXPECT_EQ(F->UnderlinePosition, 0);
  EXPECT_EQ(F->UnderlineSize, 1);
  EXPECT_EQ(F->StrikeOutPosition, 3);
  EXPECT_EQ(F->StrikeOutSize, 1);
  TTextFontUtils* U = TextFontUtils();
  ASSERT_TRUE(U);
  int32_t P = 0, Z = 0;
  U->GetUnderlineMetrics(Arial(10), P, Z);
  EXPECT_EQ(P, 0);
  EXPECT_EQ(Z, 1);
  TFontParams D;
  U->GetDefaultFont(D);
  EXPECT_TRUE(D.Transparent);
  EXPECT_EQ(D.Size, 9);
  EXPECT_EQ(D.Name, FromUtf8(RunCommand("fc-match -f '%{family[0]}' sans-serif")));
  EXPECT_EQ(D.BkColor, MakeFColor(240, 240, 240));
  EXPECT_EQ(D.Color, MakeFColor(0, 0, 0));
  TFontParams S;
  GetSystemFontParams(S);
  EXPECT_FALSE(S.Transparent);
  TTextFontUtils* Base = new TFreeTypeFontUtils;
  Base->TTextFontUtils::GetDefaultFont(D);
  EXPECT_EQ(D.Name, u"Arial");
  EXPECT_EQ(D.Size, 9);
  EXPECT_TRUE(D.Transparent);
  Base->Free();
}

TEST_F(FreeTypeFont, AdvancesMatchHbShapeWithoutKerning) {
  TRef<TFreeTypeFont> F = CreateFontFromParams(Arial(10));
  std::vector<int32_t> Hello;
  for (const TShapedGlyph& G : F->Shape(u"Hello")) Hello.push_back(G.Advance);
  EXPECT_EQ(Hello, (std::vector<int32_t>{9, 7, 3, 3, 7}));
  const std::string Out = RunCommand("hb-shape --font-size=13 --features=-kern --output-format=text --no-glyph-names "
                                     "--no-clusters --no-positions '" + F->File + "' 'Hello, world' 2>/dev/null; "
                                     "hb-shape --font-size=13 --features=-kern '" + F->File + "' 'Hello, world'");
  // Sum of the advances hb-shape reports ("+N" after each glyph).
  int32_t Sum = 0;
  const std::string Shaped = Out.substr(Out.rfind('['));
  for (size_t P = Shaped.find('+'); P != std::string::npos; P = Shaped.find('+', P + 1))
    Sum += std::atoi(Shaped.c_str() + P + 1);
  EXPECT_GT(Sum, 0);
  EXPECT_EQ(TextFontUtils()->TextWidth(Arial(10), u"Hello, world", 1, 12), Sum);
}

TEST_F(FreeTypeFont, OverhangsWidenTheExtent) {
  struct TCase {
    TABC First, Last;
    int32_t Start, Count;
    int32_t ExtraWidth, L, R;
    bool Empty;
  } Cases[] = {
      {{-2, 5, 1}, {1, 5, -3}, 1, 3, 5, -2, -3, false},
      {{1, 5, 1}, {1, 5, 2}, 1, 3, 0, 0, 0, false},
      {{-2, 5, 1}, {1, 5, -3}, 2, 99, 5, -2, -3, false},  // clipped to "bc"
      {{-2, 5, 1}, {1, 5, -3}, 0, 2, 0, 0, 0, true},
      {{-2, 5, 1}, {1, 5, -3}, 9, 2, 0, 0, 0, true},
  };
  static TCase Current;
  TRef<TFreeTypeFont> F = CreateFontFromParams(Arial(10));
  for (const TCase& C : Cases) {
    Current = C;
    CharABCHook = [](TABC& ABC, TFreeTypeFont*, char16_t Ch) { ABC = Ch == u'a' || Ch == u'b' ? Current.First : Current.Last; };
    int32_t L = 7, R = 7;
    const int32_t W = MeasureTextExtent(F.Get(), u"abc", C.Start, C.Count, L, R);
    CharABCHook = nullptr;
    EXPECT_EQ(L, C.L);
    EXPECT_EQ(R, C.R);
    int32_t Run = 0;  // cx: the shaped run's advances
    if (!C.Empty)
      for (const TShapedGlyph& G : F->Shape(std::u16string_view(u"abc").substr(C.Start - 1, std::min(C.Count, 4 - C.Start))))
        Run += G.Advance;
    EXPECT_EQ(W, Run + C.ExtraWidth) << C.Start << " " << C.Count;
  }
}

// Pixel (X, Y) of a 32-bit or 24-bit bitmap as B, G, R, A (A 255 for 24 bits).
TFColorA PixelOf(TBitmap* B, int32_t X, int32_t Y) {
  if (B->PixelFormat() == PixelFormatR8G8B8) {
    TFColor C[1];
    B->GetPixels24(C, 0, X, Y, 1);
    return {C[0].B, C[0].G, C[0].R, 255};
  }
  TFColorA C[1];
  B->GetPixels32(C, 0, X, Y, 1);
  return C[0];
}

TEST_F(FreeTypeFont, RenderText) {
  TTextFontUtils* U = TextFontUtils();
  const TFontParams Font = Arial(40);
  TPoint Origin{9, 9};
  TRef<TImage> Image = U->RenderText(Font, u"HI", 1, 2, Origin);
  ASSERT_TRUE(Image);
  TRect R;
  TextBoundsRect(U, R, Font, u"HI", 1, 2);
  EXPECT_EQ(Origin.X, R.Left);
  EXPECT_EQ(Origin.Y, R.Top);
  EXPECT_EQ(Image->Params().Size.X, R.Right - R.Left);
  EXPECT_EQ(Image->Params().Size.Y, R.Bottom - R.Top);
  TBitmap* B = Image->GetBitmap();
  ASSERT_TRUE(B);
  ASSERT_EQ(B->PixelFormat(), PixelFormatA8R8G8B8);
  // Top-left corner: no ink; the middle of the H's left stem: full ink.
  EXPECT_EQ(PixelOf(B, 0, 0), (TFColorA{3, 2, 1, 0}));
  TRef<TFreeTypeFont> F = CreateFontFromParams(Font);
  const TABC H = F->GlyphABC(F->CharGlyph(u'H'));
  const int32_t StemX = H.A - R.Left + 2, MidY = F->Ascent - 15;
  EXPECT_EQ(PixelOf(B, StemX, MidY), (TFColorA{20, 10, 200, 255}));
  // The alpha plane against a bare FreeType rendering of the same glyphs at the same pens.
  {
    FT_Library Lib;
    ASSERT_EQ(FT_Init_FreeType(&Lib), 0);
    FT_Face Face;
    ASSERT_EQ(FT_New_Face(Lib, F->File.c_str(), F->FaceIndex, &Face), 0);
    FT_Set_Pixel_Sizes(Face, 0, static_cast<FT_UInt>(F->PixelSize));
    const int32_t W = R.Right - R.Left, Ht = R.Bottom - R.Top;
    std::vector<int32_t> Ref(static_cast<size_t>(W * Ht), 0);
    int32_t Pen = 0;
    for (const TShapedGlyph& G : F->Shape(u"HI")) {
      ASSERT_EQ(FT_Load_Glyph(Face, G.Index, FT_LOAD_NO_HINTING), 0);
      // The pen's fraction is 0 (whole-pixel advances), so the bitmap lands on whole pixels.
      ASSERT_EQ(FT_Render_Glyph(Face->glyph, FT_RENDER_MODE_NORMAL), 0);
      const FT_Bitmap& Gb = Face->glyph->bitmap;
      for (unsigned Y = 0; Y < Gb.rows; ++Y)
        for (unsigned X = 0; X < Gb.width; ++X) {
          const int32_t Px = Pen - R.Left + Face->glyph->bitmap_left + static_cast<int32_t>(X);
          const int32_t Py = F->Ascent - Face->glyph->bitmap_top + static_cast<int32_t>(Y);
          if (Px >= 0 && Py >= 0 && Px < W && Py < Ht)
            Ref[static_cast<size_t>(Py * W + Px)] += Gb.buffer[Y * static_cast<unsigned>(Gb.pitch) + X];
        }
      Pen += G.Advance;
    }
    FT_Done_Face(Face);
    FT_Done_FreeType(Lib);
    int32_t Worst = 0, Inked = 0;
    for (int32_t Y = 0; Y < Ht; ++Y)
      for (int32_t X = 0; X < W; ++X) {
        const int32_t Want = std::min(255, Ref[static_cast<size_t>(Y * W + X)]);
        Worst = std::max(Worst, std::abs(PixelOf(B, X, Y).A - Want));
        Inked += Want == 255;
      }
    EXPECT_GT(Inked, 200);
    EXPECT_LE(Worst, 16);  // two rasterizers of the same outlines
  }
  // Opaque: 24-bit on the background.
  TRef<TImage> Opaque = U->RenderText(Arial(40, 0, false), u"HI", 1, 2, Origin);
  ASSERT_TRUE(Opaque);
  EXPECT_EQ(Opaque->GetBitmap()->PixelFormat(), PixelFormatR8G8B8);
  EXPECT_EQ(PixelOf(Opaque->GetBitmap(), 0, 0), (TFColorA{3, 2, 1, 255}));
  // Underlined: opaque rows across the advance, inside the bounds, which reach down to them.
  // At 53 px: ascent 48, descent 11, underline 2 below the baseline and 4 thick.
  const TFontParams U40 = Arial(40, TFontParams::Underline);
  TRef<TImage> Under = U->RenderText(U40, u"HI", 1, 2, Origin);
  TextBoundsRect(U, R, U40, u"HI", 1, 2);
  ASSERT_TRUE(Under);
  EXPECT_EQ(R.Bottom, std::max(59, 48 + 2 + 4));
  EXPECT_EQ(Under->Params().Size.Y, R.Bottom - R.Top);
  for (int32_t Row = 50; Row < 54; ++Row) {
    EXPECT_EQ(PixelOf(Under->GetBitmap(), -R.Left, Row).A, 255) << Row;
    EXPECT_EQ(PixelOf(Under->GetBitmap(), R.Right - R.Left - 2, Row).A, 255) << Row;
  }
  EXPECT_EQ(PixelOf(Under->GetBitmap(), -R.Left, 49).A, 0);
  // An empty range: nil at (0, 0).
  Origin = {4, 4};
  EXPECT_FALSE(U->RenderText(Font, u"HI", 3, 1, Origin));
  EXPECT_EQ(Origin.X + Origin.Y, 0);
}

// Every pixel of an image, for exact comparison.
std::vector<uint32_t> ImagePixels(TImage* Image) {
  std::vector<uint32_t> Out;
  if (!Image || !Image->GetBitmap()) return Out;
  TBitmap* B = Image->GetBitmap();
  Out.push_back(static_cast<uint32_t>(Image->Params().Size.X));
  for (int32_t Y = 0; Y < Image->Params().Size.Y; ++Y)
    for (int32_t X = 0; X < Image->Params().Size.X; ++X) {
      const TFColorA C = PixelOf(B, X, Y);
      Out.push_back(MakeARGB(C.R, C.G, C.B, C.A));
    }
  return Out;
}

// Also run under ThreadSanitizer (a build of its own, without the address sanitizer):
//   cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVYK_TESTS=ON
//     -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_C_FLAGS=-fsanitize=thread
//     -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread   (one command)
//   cmake --build build/tsan --target test_freetype
//   (cd build/tsan/tests && ./test_freetype --gtest_filter='*Threads*')
// Sizes a damaged show can give: not a number, infinite, 0 and below take the default 8
// points; a huge one is kept within FreeType's 65,535 pixels. A size of 0 renders as 8 points
// do, baseline and underline included (once only the glyphs' bottom row showed).
TEST_F(FreeTypeFont, SizesOutOfRangeMakeUsableFonts) {
  struct TCase {
    float Size;
    int32_t Height;
  } Cases[] = {
      {std::nanf(""), -11}, {INFINITY, -11}, {-INFINITY, -11}, {0, -11}, {-5, -11}, {1e30f, -65535}, {8, -11},
  };
  for (const TCase& C : Cases) {
    TLogFont LF;
    MakeLogFont(LF, TextDPI, u"Arial", C.Size, 0);
    EXPECT_EQ(LF.Height, C.Height) << C.Size;
    EXPECT_EQ(FontPointSize(C.Size), C.Height == -11 ? 8.0f : C.Size);
  }
  TTextFontUtils* U = TextFontUtils();
  const TFontParams Eight = Arial(8, TFontParams::Underline, false);
  TPoint Origin;
  TRef<TImage> Want = U->RenderText(Eight, u"Hg", 1, 2, Origin);
  ASSERT_TRUE(Want);
  for (const float Size : {0.0f, -3.0f, std::nanf("")}) {
    TFontParams Font = Eight;
    Font.Size = Size;
    TRef<TFreeTypeFont> F = CreateFontFromParams(Font);
    ASSERT_TRUE(F) << Size;
    EXPECT_EQ(F->PixelSize, 11);
    TRef<TImage> Got = U->RenderText(Font, u"Hg", 1, 2, Origin);
    ASSERT_TRUE(Got) << Size;
    ASSERT_EQ(Got->Params().Size.X, Want->Params().Size.X) << Size;
    ASSERT_EQ(Got->Params().Size.Y, Want->Params().Size.Y) << Size;
    for (int32_t Y = 0; Y < Want->Params().Size.Y; ++Y)
      for (int32_t X = 0; X < Want->Params().Size.X; ++X)
        ASSERT_EQ(PixelOf(Got->GetBitmap(), X, Y), PixelOf(Want->GetBitmap(), X, Y)) << Size << " " << X << "," << Y;
  }
  // The largest size: a font at 65,535 pixels, or none with a line in the log; never another size.
  TRef<TFreeTypeFont> Huge = CreateFontFromParams(Arial(1e30f));
  if (Huge) {
    EXPECT_EQ(Huge->PixelSize, 65535);
  }
}

TEST_F(FreeTypeFont, ThreadsGetTheOneThreadResults) {
  TTextFontUtils* U = TextFontUtils();
  // The same and different faces, sizes and styles, one of them opaque.
  const TFontParams Fonts[] = {Arial(10), Arial(24, TFontParams::Bold), Arial(10, TFontParams::Italic, false),
                               MakeFontParams(u"Cambria", 13, 0, {}, {}, true)};
  constexpr int FontCount = 4;
  const std::u16string Text = u"The quick brown fox";
  int32_t WantWidth[FontCount];
  std::vector<uint32_t> WantImage[FontCount];
  for (int I = 0; I < FontCount; ++I) {
    WantWidth[I] = U->TextWidth(Fonts[I], Text, 1, 19);
    TPoint O;
    WantImage[I] = ImagePixels(U->RenderText(Fonts[I], Text, 1, 19, O).Get());
    ASSERT_FALSE(WantImage[I].empty());
  }
  // The font layer starts again with empty caches, so that the threads also race to resolve
  // the faces, open them and make the fonts.
  FinalizeFreeTypeText();
  ASSERT_TRUE(InitializeFreeTypeText());
  U = TextFontUtils();
  std::vector<std::thread> Threads;
  std::atomic<int> Bad{0};
  for (int T = 0; T < 4; ++T)
    Threads.emplace_back([&, T] {
      for (int N = 0; N < 12; ++N) {
        const int I = (T + N) % FontCount;
        if (U->TextWidth(Fonts[I], Text, 1, 19) != WantWidth[I]) ++Bad;
        TPoint O;
        if (ImagePixels(U->RenderText(Fonts[I], Text, 1, 19, O).Get()) != WantImage[I]) ++Bad;
      }
    });
  for (auto& T : Threads) T.join();
  EXPECT_EQ(Bad.load(), 0);
}

// A caption made by the draw surface over the installed font service, drawn by the software
// drawer onto white: every pixel of the buffer is the caption's image blended there at the pen
// position plus the image's origin, and the rest stays white.
TEST_F(FreeTypeFont, SurfaceDrawsACaptionImageAtPenPlusOrigin) {
  auto* Drawer = new drawfix::TMemDevDrawer;
  auto Surface = MakeRef<TDevDrawSurface>(Drawer);
  constexpr int32_t W = 160, H = 50;
  Surface->SetTarget(0, {0, 0, W, H});
  const TFontParams Font = Arial(20, TFontParams::Underline);
  TRef<TImageTextElement> Element = Surface->CreateTextElement({u"Wavy fig", Font, 0, 0, 0});
  auto* Caption = dynamic_cast<TRenderedTextElement*>(Element.Get());
  ASSERT_TRUE(Caption);
  TPoint Origin;
  TImage* Image = Caption->GetImage(Origin);
  ASSERT_TRUE(Image);
  const TPoint Pen{12, 7};
  struct TPaint {
    TImageTextElement* Element;
    TPoint Pen;
    void Paint(TDevDrawSurface* S) { S->DrawTextElement(Element, Pen, {0, 0, W, H}); }
  } Painter{Element.Get(), Pen};
  Surface->PaintCallback = MakeMethod<&TPaint::Paint>(&Painter);
  Drawer->BackBuffer()->FillRect({0, 0, W, H}, 0xFFFFFFFF);
  Surface->Render({0, 0, W, H});
  const int32_t IW = Image->Params().Size.X, IH = Image->Params().Size.Y;
  int32_t Worst = 0, Inked = 0;
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W; ++X) {
      const int32_t Ix = X - Pen.X - Origin.X, Iy = Y - Pen.Y - Origin.Y;
      int32_t Want[3] = {255, 255, 255};  // stored order B, G, R
      if (Ix >= 0 && Iy >= 0 && Ix < IW && Iy < IH) {
        const TFColorA C = PixelOf(Image->GetBitmap(), Ix, Iy);
        const int32_t Src[3] = {C.B, C.G, C.R};
        for (int K = 0; K < 3; ++K) Want[K] = 255 + (Src[K] - 255) * C.A / 255;
        Inked += C.A == 255;
      }
      const auto Got = drawfix::Bytes3At(*Drawer->BackBuffer(), X, Y);
      const int32_t Have[3] = {Got.B0, Got.B1, Got.B2};
      for (int K = 0; K < 3; ++K) Worst = std::max(Worst, std::abs(Have[K] - Want[K]));
    }
  EXPECT_GT(Inked, 100);
  EXPECT_LE(Worst, 2);  // the drawer blends with a weight of alpha / 256
}

}  // namespace freetypefont_test
