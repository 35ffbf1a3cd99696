// Text objects in the installed fonts, drawn through the scene drawer on the headless GL device
// and read back: the lines a "Text" value makes and how they are aligned, lines with runs in a
// fallback font, tabs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/TextConv.h"
#include "imaging/Bitmap.h"
#include "objects/DrawingPng.h"
#include "objects/TextObjectFixtures.h"
#include "objects/VykText.h"
#include "scene/Drawer3D.h"
#include "support/scene/DrawerGLFixture.h"
#include "text/CachedVectorText.h"
#include "text/RectList.h"
#include "text/TextBitmapStore.h"
#include "text/freetype/FontFixture.h"

namespace textlinesdraw_test {

using namespace text_fixtures;

// A range of rows or columns, first and last inclusive.
using TSpan = std::pair<int32_t, int32_t>;

class TextLinesDraw : public TTextObjectTest<scenegl_support::TDrawerGLFixture> {
 protected:
  void SetUp() override {
    TTextObjectTest<scenegl_support::TDrawerGLFixture>::SetUp();
    fontfix::StartFonts();
    OpenDrawer(W, H);
    Tree.Host.Make();
  }
  // A white text "T" in Font without shadow: the value Value (as the project file holds it),
  // Lines more, a key frame at 0 with its scale and KeyLines; drawn; the frame as Name.png when
  // asked.
  void Draw(const std::string& Value, const std::string& Name, double Scale, const std::string& Lines = "",
            const std::string& KeyLines = "", const std::string& Font = "DejaVu Sans") {
    Tree.Slide = nullptr;
    Tree.Build(TextObj("T", "Text=" + Value + "\nFontName=" + Font + "\nShadowEnable=0\n" + Lines, Scale, KeyLines),
               {6000, 0, 0}, static_cast<float>(W), static_cast<float>(H));
    ASSERT_EQ(Text("T")->FontName, FromUtf8(Font));
    Screen->Clear(0, true);
    Tree.Slide->SetTime(100, true);
    ASSERT_TRUE(Drawer->DrawItem(Tree.Slide.Get(), Full));
    Pixels = ImageOf(*Frame());
    objects_fixtures::WritePngIfAsked(Pixels, Name);
  }
  int32_t Ink(int32_t X, int32_t Y) const { return (Pixels.At(X, Y) >> 8) & 255; }
  // The runs of rows (Rows true) or columns in the rows Within that hold ink.
  std::vector<TSpan> InkSpans(bool Rows, TSpan Within = {0, H - 1}) const {
    std::vector<TSpan> Spans;
    bool Open = false;
    for (int32_t I = 0; I < (Rows ? H : W); ++I) {
      bool Any = false;
      for (int32_t J = Rows ? 0 : Within.first; J <= (Rows ? W - 1 : Within.second) && !Any; ++J)
        Any = (Rows ? Ink(J, I) : Ink(I, J)) > 40;
      if (Any && !Open) Spans.push_back({I, I});
      if (Any) Spans.back().second = I;
      Open = Any;
    }
    return Spans;
  }
  static std::vector<std::u16string> LinesOf(TStringList* L) {
    std::vector<std::u16string> R;
    for (int32_t I = 0; I < L->GetCount(); ++I) R.push_back(L->Get(I));
    return R;
  }
  static constexpr int32_t W = 320, H = 120;
  scenegl_support::TImage Pixels;
};

TEST_F(TextLinesDraw, AValueOfTheEscapedOneLineFormShowsItsLines) {
  const struct {
    const char* What;
    std::string Value;  // as the project file's line holds it
    std::vector<std::u16string> Lines;
    size_t Drawn;  // rows of ink
  } Cases[] = {
      {"plain", "One", {u"One"}, 1},
      {"an escaped line break", "One\\nTwo", {u"One", u"Two"}, 2},
      {"an empty line between", "One\\n\\nTwo", {u"One", u"", u"Two"}, 2},
      {"an escaped backslash before n", "One\\\\nTwo", {u"One\\nTwo"}, 1},
      {"a Windows path, taken as it stands", "C:\\Pics\\Old", {u"C:\\Pics\\Old"}, 1},
      {"a line separator", "One\xE2\x80\xA8Two", {u"One", u"Two"}, 2},
  };
  int32_t Shot = 0;
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    Draw(C.Value, "lines" + std::to_string(Shot++), 40);
    TVykText* T = Text("T");
    ASSERT_NE(T, nullptr);
    EXPECT_EQ(LinesOf(T->Lines.Get()), C.Lines);
    ASSERT_NE(T->TextStore(), nullptr);
    T->Image->GetBitmap();
    auto* Rects = T->TextStore()->FindTag<TRectListWrapper>();
    ASSERT_NE(Rects, nullptr);
    // A rectangle for every line (an empty line is drawn as a blank).
    EXPECT_EQ(static_cast<size_t>(Rects->List.Count), C.Lines.size());
    EXPECT_EQ(InkSpans(true).size(), C.Drawn);
  }
}

TEST_F(TextLinesDraw, TheShorterOfTwoLinesIsAlignedAsNamed) {
  const struct {
    const char* Align;
    int32_t Side;  // -1 the left edges meet, 0 the centres, 1 the right edges
  } Cases[] = {{"Left", -1}, {"Center", 0}, {"Right", 1}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Align);
    for (const char* Spacing : {"0", "100"}) {
      SCOPED_TRACE(Spacing);
      Draw("HHHHHH\\nHH", std::string("align") + C.Align + Spacing, 40,
           std::string("TextAlign=") + C.Align + "\nLineSpacing=" + Spacing + "\n");
      const std::vector<TSpan> Rows = InkSpans(true);
      ASSERT_EQ(Rows.size(), 2u);
      const std::vector<TSpan> Long = InkSpans(false, Rows[0]), Short = InkSpans(false, Rows[1]);
      ASSERT_EQ(Long.size(), 6u);
      ASSERT_EQ(Short.size(), 2u);
      const int32_t LongWidth = Long.back().second - Long.front().first;
      const int32_t Left = Short.front().first - Long.front().first, Right = Long.back().second - Short.back().second;
      EXPECT_GT(LongWidth, 60);
      const int32_t Apart = C.Side < 0 ? Left : C.Side > 0 ? Right : Left - Right;
      EXPECT_LE(std::abs(Apart), 1) << Left << " " << Right;
      // The short line is a third of the long one: the edge it is not aligned by lies far off.
      if (C.Side != 0) {
        EXPECT_GT(std::max(Left, Right), LongWidth / 2);
      }
      // The key frame keeps the text 40 % of the slide high: two lines and the spacing between
      // them (100: half a line). The lines' tops lie a line and that spacing apart.
      const double S = std::stod(Spacing) / 200;
      EXPECT_NEAR(Rows[1].first - Rows[0].first, 0.4 * H * (1 + S) / (2 + S), 1.5);
    }
  }
}

// A line that takes a character from a fallback font (DejaVu Sans's check mark, a Han and an
// Arabic letter beside Arial's Liberation Sans) is drawn pixel for pixel: its "Hxg" has the
// pixels of a plain "Hxg" placed at the same point, whole or fractional. (It was rendered at
// the scale of its taller canvas and stretched to its line's box, and stood a fraction of a
// pixel off: blurred.)
TEST_F(TextLinesDraw, ALineWithAFallbackRunKeepsItsLatinGlyphsPixels) {
  for (const char* Position : {"Position=0,0\n", "Position=0.13,0.21\n"}) {
    SCOPED_TRACE(Position);
    // The text's top-left corner at the slide's centre (moved by Position), its box 30 % of
    // the slide high.
    const std::string Key = std::string("CenterPos=-100,-100\n") + Position;
    Draw("Hxg", "plain", 30, "", Key, "Arial");
    const TFloatPoint Origin{Text("T")->Placement.Origin.X, Text("T")->Placement.Origin.Y};
    const scenegl_support::TImage Plain = Pixels;
    // The box's rows and the columns of the plain text's ink.
    const std::vector<TSpan> Columns = InkSpans(false);
    ASSERT_EQ(Columns.size(), 3u);
    const auto Top = static_cast<int32_t>(std::floor(Origin.Y));
    const auto Bottom = static_cast<int32_t>(std::ceil(Origin.Y + 0.3 * H)) - 1;
    for (const char* Mixed : {"Hxg \xE2\x9C\x93", "Hxg \xE4\xBD\xA0", "Hxg \xD9\x85"}) {
      SCOPED_TRACE(Mixed);
      Draw(Mixed, "mixed", 30, "", Key, "Arial");
      EXPECT_EQ(Text("T")->Placement.Origin.X, Origin.X);
      // The last glyph comes from another face.
      auto* Glyphs = dynamic_cast<TCachedVectorText*>(Text("T")->VectorStore.VectorText.Get());
      ASSERT_NE(Glyphs, nullptr);
      const TGlyphLine* Line = Glyphs->GetLine(0);
      ASSERT_TRUE(Line && Line->Count() == 5);
      EXPECT_EQ(ToUtf8(Line->GetGlyph(0)->Key), "Liberation Sans:");
      EXPECT_NE(Line->GetGlyph(4)->Key, Line->GetGlyph(0)->Key);
      int32_t Differ = 0, Largest = 0;
      for (int32_t Y = Top; Y <= Bottom; ++Y)
        for (int32_t X = Columns.front().first - 1; X <= Columns.back().second + 1; ++X) {
          const int32_t D = std::abs(Ink(X, Y) - static_cast<int32_t>((Plain.At(X, Y) >> 8) & 255));
          Largest = std::max(Largest, D);
          Differ += D > 8;
        }
      EXPECT_EQ(Differ, 0) << "the largest difference " << Largest;
    }
  }
}

// Whatever the fonts of its runs, the anchor and the position, a text's image is drawn pixel
// for pixel: its corner lands on a whole pixel and the frame shows the image's own pixels.
TEST_F(TextLinesDraw, ATextIsDrawnPixelForPixel) {
  for (const char* Value : {"Hxg", "Hxg \xE4\xBD\xA0"})
    for (const char* Anchor : {"0,0", "-50,30"})
      for (const char* Position : {"0,0", "0.13,0.21"}) {
        SCOPED_TRACE(std::string(Value) + " anchor " + Anchor + " at " + Position);
        Draw(Value, "pixels", 30, "", std::string("CenterPos=") + Anchor + "\nPosition=" + Position + "\n", "Arial");
        TVykText* T = Text("T");
        ASSERT_NE(T->Image, nullptr);
        EXPECT_NEAR(T->EffScaleY, 1, 1e-5);
        // Where the image's pixel (0, 0) lands: the object's position less the image pixel
        // drawn there.
        const double DX = T->Placement.Origin.X - (T->TextBounds.Left + 1 + T->TextOffset.X - T->ContentOrigin.X);
        const double DY = T->Placement.Origin.Y - (T->TextBounds.Top + 1 + T->TextOffset.Y - T->ContentOrigin.Y);
        ASSERT_NEAR(DX, std::round(DX), 1e-3);
        ASSERT_NEAR(DY, std::round(DY), 1e-3);
        TBitmap* B = T->Image->GetBitmap();
        std::vector<TFColorA> Row(static_cast<size_t>(B->Width()));
        int32_t Largest = 0;
        for (int32_t Y = 0; Y < B->Height(); ++Y) {
          B->GetPixels32(Row, 0, 0, Y, B->Width());
          for (int32_t X = 0; X < B->Width(); ++X)
            Largest = std::max(Largest, std::abs(Ink(X + static_cast<int32_t>(std::lround(DX)),
                                                     Y + static_cast<int32_t>(std::lround(DY))) -
                                                 Row[static_cast<size_t>(X)].A));
        }
        EXPECT_LE(Largest, 2);
      }
}

// A tab moves the next glyph to the next tab stop and draws nothing: "A<tab>B" is an "A" and
// a "B" (no box between them), further apart than in "A B".
TEST_F(TextLinesDraw, ATabIsSpaceToTheNextStop) {
  Draw("A B", "space", 20, "", "CenterPos=-100,0\n");
  const std::vector<TSpan> Spaced = InkSpans(false);
  ASSERT_EQ(Spaced.size(), 2u);
  Draw("A\tB", "tab", 20, "", "CenterPos=-100,0\n");
  const std::vector<TSpan> Tabbed = InkSpans(false);
  ASSERT_EQ(Tabbed.size(), 2u);
  // The same "A" where the line starts.
  EXPECT_EQ(Tabbed[0], Spaced[0]);
  const int32_t SpaceGap = Spaced[1].first - Spaced[0].second, TabGap = Tabbed[1].first - Tabbed[0].second;
  EXPECT_GT(TabGap, SpaceGap);
  // The "B" starts four ems from the line's start: the line is 20 % of the slide high and an
  // em of DejaVu Sans 0.86 of a line.
  const double Em = 0.2 * H * 2048 / (1901 + 483);
  EXPECT_NEAR(Tabbed[1].first - Tabbed[0].first, 4 * Em, 2) << TabGap;
  // The "B" is the same glyph (at another fraction of a pixel).
  EXPECT_NEAR(Tabbed[1].second - Tabbed[1].first, Spaced[1].second - Spaced[1].first, 1);
}

}  // namespace textlinesdraw_test
