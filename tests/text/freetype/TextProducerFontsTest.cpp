// The text producer on the installed fonts: a line rendered whole against FreeType's own
// rasterizer, and the two pictures that other layers draw text into through the hooks the
// text layer installs (the audio-file icon, the placeholder of a missing picture).
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "FontFixture.h"
#include "foundation/MemoryStream.h"
#include "foundation/ResourceStream.h"
#include "foundation/StringList.h"
#include "imaging/ImageLoaders.h"
#include "imaging/loaders/SysMusIcoLoader.h"
#include "show/PlaceholderImage.h"
#include "text/SimpleVectorText.h"
#include "text/TextProducer.h"
#include "text/Vectorizer.h"
#include "text/freetype/FreeTypeFont.h"

namespace textproducerfonts_test {

std::vector<TFColorA> PixelsOfBitmap(TBitmap& B) {
  std::vector<TFColorA> P(static_cast<size_t>(B.Width()) * B.Height());
  for (int32_t Y = 0; Y < B.Height(); ++Y) B.GetPixels32(P, Y * B.Width(), 0, Y, B.Width());
  return P;
}

// Coverage painted by FreeType's rasterizer, one byte per pixel, y down from the top row.
struct TCoverage {
  int32_t W = 0, H = 0, Baseline = 0;
  std::vector<int32_t> A;
};
void CoverageSpans(int Y, int Count, const FT_Span* Spans, void* User) {
  auto* C = static_cast<TCoverage*>(User);
  const int32_t Row = C->Baseline - 1 - Y;  // scanline Y spans [Y, Y + 1) upwards from the baseline
  if (Row < 0 || Row >= C->H) return;
  for (int I = 0; I < Count; ++I)
    for (int32_t X = Spans[I].x; X < Spans[I].x + Spans[I].len; ++X)
      if (X >= 0 && X < C->W) {
        int32_t& P = C->A[static_cast<size_t>(Row) * C->W + X];
        P = std::min(255, P + Spans[I].coverage);
      }
}

class TextProducerFonts : public testing::Test {
 protected:
  void SetUp() override { fontfix::StartFonts(); }
};

TEST_F(TextProducerFonts, ALineMatchesFreeTypesRendering) {
  TFontParams Font = MakeFontParams(u"Arial", 72, 0, {}, {}, true);
  TRef<TStringList> Lines = MakeRef<TStringList>();
  Lines->Add(u"Hello, world");
  TRef<TVectorText> Text = CreateVectorText(Font, *Lines);
  ASSERT_TRUE(Text);
  TRef<TTextProducer> Producer = CreateTextProducer();
  Producer->SetVectorText(Text.Get(), false);
  TRef<TImage> Image = Producer->CreateBitmap(0xFFFFFFFF, 0x00FFFFFF, 1);
  ASSERT_TRUE(Image);
  TBitmap& B = *Image->GetBitmap();
  const TFloatPoint Size = MeasureVectorText(Text.Get(), 1, 0);
  ASSERT_EQ(B.Width(), Size.X);
  ASSERT_EQ(B.Height(), Size.Y);

  // The same glyph ids at the element's pen positions: the baseline lies the largest ascent
  // below the margin, the pens the left overhang right of it.
  TLineMetrics M;
  Text->GetLineMetrics(0, M);
  TCoverage Want;
  Want.W = B.Width();
  Want.H = B.Height();
  Want.Baseline = 1 + std::max(Text->Metrics.Ascent, M.Ascent);
  Want.A.assign(static_cast<size_t>(Want.W) * Want.H, 0);
  const int32_t PenStart = 1 + std::max(0, -M.LeftBearing);
  TRef<TVectorizer> V = GetVectorizer();
  TRef<TTextElementEx> Element = V->CreateTextElement(Font, u"Hello, world", 1, 12);
  TRef<TFreeTypeFont> F = CreateFontFromParams(Font);
  FT_Library Lib;
  ASSERT_EQ(FT_Init_FreeType(&Lib), 0);
  FT_Face Face;
  ASSERT_EQ(FT_New_Face(Lib, F->File.c_str(), F->FaceIndex, &Face), 0);
  FT_Set_Pixel_Sizes(Face, 0, 96);
  ASSERT_EQ(Element->GetGlyphCount(), 12);
  for (int32_t I = 0; I < Element->GetGlyphCount(); ++I) {
    TGlyphInfo Info;
    Element->GetGlyphInfo(I, Info);
    ASSERT_EQ(FT_Load_Glyph(Face, Info.GlyphID.Index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP), 0);
    FT_Outline& Outline = Face->glyph->outline;
    FT_Outline_Translate(&Outline, (PenStart + Info.X) * 64, 0);
    FT_Raster_Params Params{};
    Params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT;
    Params.gray_spans = CoverageSpans;
    Params.user = &Want;
    ASSERT_EQ(FT_Outline_Render(Lib, &Outline, &Params), 0);
  }
  FT_Done_Face(Face);
  FT_Done_FreeType(Lib);

  const std::vector<TFColorA> Got = PixelsOfBitmap(B);
  int32_t Worst = 0, Inked = 0;
  int64_t Sum = 0;
  for (size_t I = 0; I < Got.size(); ++I) {
    const int32_t D = std::abs(Got[I].A - Want.A[I]);
    Worst = std::max(Worst, D);
    Sum += D;
    Inked += Want.A[I] == 255;
  }
  EXPECT_GT(Inked, 3000);
  // Two rasterizers of the same curves (ours flattens them): a few levels apart at the edges.
  EXPECT_LE(Worst, 24);
  EXPECT_LT(static_cast<double>(Sum) / static_cast<double>(Got.size()), 0.5);
}

TEST_F(TextProducerFonts, TheAudioIconCarriesItsExtension) {
  TRef<TBitmapStore> Store =
      LoadBitmapStore(MakeRef<TMemoryStream>(std::vector<uint8_t>{}).Get(), u"song.mp3", false, nullptr);
  ASSERT_TRUE(dynamic_cast<TMusIcoStore*>(Store.Get()));
  const std::vector<TFColorA> Icon = PixelsOfBitmap(*Store->GetLevelBitmap(0, nullptr, nullptr));
  TRef<TResourceStream> Png = LoadResourceStream(u"MUSICNOTE");
  TRef<TImage> Note = LoadImage(Png.Get(), u".png");
  const std::vector<TFColorA> Plain = PixelsOfBitmap(*Note->GetBitmap());
  ASSERT_EQ(Icon.size(), Plain.size());
  // "MP3" in bold grey, 50 pixels high, its bottom 21 pixels above the icon's: every changed
  // pixel lies in rows 185 to 234 and takes on the grey, and the text spans most of the middle.
  int32_t Changed = 0, Left = 256, Right = -1;
  for (int32_t Y = 0; Y < 256; ++Y)
    for (int32_t X = 0; X < 256; ++X) {
      const size_t I = static_cast<size_t>(Y) * 256 + X;
      if (Icon[I] == Plain[I]) continue;
      ++Changed;
      ASSERT_TRUE(Y >= 185 && Y <= 234) << X << ", " << Y;
      Left = std::min(Left, X);
      Right = std::max(Right, X);
    }
  EXPECT_GT(Changed, 1000);
  EXPECT_NEAR(Left + Right, 255, 3);  // centred
  EXPECT_GT(Right - Left, 80);
}

TEST_F(TextProducerFonts, APlaceholderShowsItsTwoLines) {
  TRef<TImage> Image = MakePlaceholderImage(u"x\\a\\b.png", false, false);
  ASSERT_TRUE(Image);
  TRef<TStringList> Lines = MakeRef<TStringList>();
  Lines->Add(u" Image not found ");
  Lines->Add(u" b.png ");
  TRef<TVectorText> Text = CreateVectorText(PlaceholderFont(), *Lines);
  const TFloatPoint Size = MeasureVectorText(Text.Get(), 0.5, 0);
  TBitmap& B = *Image->GetBitmap();
  EXPECT_EQ(B.Width(), Size.X);
  EXPECT_EQ(B.Height(), Size.Y);
  EXPECT_GT(B.Width(), 200);
  // Opaque everywhere: the dark grey background, the light grey text and the blends between.
  int32_t Back = 0, Ink = 0;
  for (const TFColorA& P : PixelsOfBitmap(B)) {
    ASSERT_EQ(P.A, 255);
    ASSERT_TRUE(P.R == P.G && P.G == P.B && P.R >= 100 && P.R <= 230);
    Back += P.R == 100;
    Ink += P.R == 230;
  }
  EXPECT_GT(Back, Ink);
  EXPECT_GT(Ink, 500);
}

TEST_F(TextProducerFonts, NoVectorizerMakesNoText) {
  TRef<TStringList> Lines = MakeRef<TStringList>();
  Lines->Add(u"Text");
  const TGetVectorizerFunc Saved = GetVectorizer;
  GetVectorizer = NoVectorizer;
  EXPECT_FALSE(CreateVectorText(PlaceholderFont(), *Lines));
  // The placeholder falls back to its background colour alone.
  TRef<TImage> Image = MakePlaceholderImage(u"gone.png", false, false);
  GetVectorizer = Saved;
  ASSERT_TRUE(Image);
  EXPECT_EQ(Image->GetBitmap()->Width(), 1);
}

}  // namespace textproducerfonts_test
