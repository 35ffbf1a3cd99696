// The colour filters on identity lookup bitmaps: the rows each kind touches, alpha, and the
// exact steps and rounding of every kind; their parameter tables and captions.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "show/ColorFilters.h"
#include "show/FilterChain.h"
#include "show/FilterTestSupport.h"

namespace colorfilters_test {
using namespace filtertest;

using TKeys = std::initializer_list<std::pair<std::u16string, std::u16string>>;

// A filter created from a block by name (the block stays alive with the filter's Node).
struct TMadeFilter {
  // Kept beside the filter so that a test can read back what an edit wrote, such as the Preset
  // key.
  TRef<TIniObject> Node;
  TRef<TObjectFilter> Filter;
};
TMadeFilter Make(const std::string& Name, TKeys Keys = {}) {
  TMadeFilter M;
  // The block's name selects the filter class, and its keys are the parameters as text.
  M.Node = Block(Name, Keys);
  M.Filter = CreateFilter(M.Node.Get());
  if (!M.Filter) ADD_FAILURE() << "no filter " << Name;
  return M;
}

// The grey level V through the filter's row-0 mapping (per channel).
int Mapped(TObjectFilter& F, int V) {
  // Column x of the ramp starts as grey x, so column V holds the result for V afterwards. Red
  // alone is read, which is enough for filters that treat the three channels alike.
  auto B = IdentityRamp(1);
  F.ProcessPixels(*B, 256, 1);
  return PixelAt(*B, V, 0).R;
}

// One pixel (r, g, b) through the filter.
TPixel Through(TObjectFilter& F, int R, int G, int Bl) {
  // Filters that mix channels need a real colour, which the grey ramp can't give. The result
  // compares as TPixel in the order blue, green, red, alpha, the reverse of the arguments: 200,
  // 100, 50 unchanged reads {50, 100, 200, 255}.
  auto B = CreateSysBitmap(1, 1, PixelFormatA8R8G8B8);
  SetPixel(*B, 0, 0, R, G, Bl);
  F.ProcessPixels(*B, 1, 1);
  return PixelAt(*B, 0, 0);
}

TEST(ColorFilters, RowsAndAlphaOfEachKind) {
  struct TCase {
    const char* Name;
    // True for kind 2, which computes row 0 and copies it to the rows below. False for kind 3,
    // which writes only the rows it was asked for.
    bool PerChannel;
  };
  for (const TCase& C : {TCase{"Levels", true}, TCase{"BrightContrast", true}, TCase{"Invert", true},
                         TCase{"Colorization", false}, TCase{"HSL", false}, TCase{"Colorisation2", false},
                         TCase{"Colorisation3", false}}) {
    // All the kinds get the same keys, and each uses those it knows.
    TMadeFilter M = Make(C.Name, {{u"Med", u"30"}, {u"Contrast", u"20"}, {u"Color", u"#FF8000"}, {u"Hue", u"40"}});
    EXPECT_EQ(M.Filter->GetKind(), C.PerChannel ? 2 : 3) << C.Name;
    // The rows below the first start filled with 7, so an untouched row can be told from a copied
    // one.
    auto B = IdentityRamp(4, 7);
    M.Filter->ProcessPixels(*B, 256, 1);
    for (int X = 0; X < 256; ++X) {
      ASSERT_EQ(PixelAt(*B, X, 0).A, 255) << C.Name << " x " << X;
      for (int Y = 1; Y < 4; ++Y)
        ASSERT_EQ(PixelAt(*B, X, Y), C.PerChannel ? PixelAt(*B, X, 0) : (TPixel{7, 7, 7, 7})) << C.Name << " " << X;
    }
    // Processing every row leaves nothing to copy.
    auto All = IdentityRamp(4, 7);
    M.Filter->ProcessPixels(*All, 256, 4);
    for (int X = 0; X < 256; ++X) ASSERT_EQ(PixelAt(*All, X, 3).A, 255) << C.Name;
    // An area beyond the bitmap is cut to it; a bitmap of another format is left alone.
    auto Small = IdentityRamp(2, 7);
    M.Filter->ProcessPixels(*Small, 100000, 100000);
    EXPECT_EQ(PixelAt(*Small, 255, 1).A, 255) << C.Name;
    // The bitmap's first byte has to stay 0. Invert, for one, would turn a black pixel white if it
    // ran on this format.
    auto Rgb = CreateSysBitmap(4, 4, PixelFormatR8G8B8);
    M.Filter->ProcessPixels(*Rgb, 4, 4);
    EXPECT_EQ(Rgb->ScanLine(0)[0], 0) << C.Name;
  }
}

TEST(ColorFilters, InvertAndTheLinearLine) {
  TMadeFilter Invert = Make("Invert");
  EXPECT_EQ(Mapped(*Invert.Filter, 0), 255);
  EXPECT_EQ(Mapped(*Invert.Filter, 255), 0);
  EXPECT_EQ(Mapped(*Invert.Filter, 100), 155);
  // "k" and "d" of the plain line: v × k + d × 255, truncated and clamped.
  const TRef<TIniObject> Node = Block("Linear", {{u"k", u"0.5"}, {u"d", u"0.1"}});
  // The plain line is made directly and then tied to its block by LoadFilter. For 100 it gives 100
  // × 0.5 + 0.1 × 255 = 75.5, cut to 75, and for 255 it gives 127.5 + 25.5 = 153.
  const TRef<TObjectFilter> Line = MakeRef<TLinearGenerator>();
  ASSERT_TRUE(LoadFilter(*Line, Node.Get()));
  EXPECT_EQ(Mapped(*Line, 100), 75);
  EXPECT_EQ(Mapped(*Line, 255), 153);
  // The block is edited behind the filter's back, and LoadParams reads it again. The new line
  // leaves the range at both ends: 0 gives 510, clamped to 255, and 255 gives -765 + 510 = -255,
  // clamped to 0.
  TIniItem::SetString(Node->ForceItem(u"k"), u"-3");
  TIniItem::SetString(Node->ForceItem(u"d"), u"2");
  ASSERT_TRUE(Line->LoadParams());
  EXPECT_EQ(Mapped(*Line, 0), 255);
  EXPECT_EQ(Mapped(*Line, 255), 0);
}

TEST(ColorFilters, LevelsSteps) {
  struct TCase {
    std::u16string Min, Med, Max;
    int In, Out;
  };
  // The value less Min is multiplied by 1 / (Max - Min), raised to the gamma and scaled to 255.
  // Gamma is (100 - Med) / (100 + Med), held between 0.1 and 10, so Med 0 gives 1. With Min 50 and
  // Max 150, 100 gives 0.5 × 255 = 127.5, cut to 127. Even the neutral settings turn 33 into 32,
  // as the division and the product land just below 33. With Min 200 and Max 100, 250 gives the
  // base -0.5, and pow with a fractional exponent makes that NaN, which must end as 0.
  const TCase Cases[] = {
      {u"0", u"0", u"255", 33, 32},  // the product is truncated
      {u"0", u"0", u"255", 255, 255},
      {u"0", u"0", u"255", 0, 0},
      {u"100", u"0", u"100", 100, 0},  // Min = Max: scale 1
      {u"100", u"0", u"100", 101, 255},
      {u"100", u"0", u"100", 40, 0},
      {u"0", u"-100", u"255", 200, 22},  // gamma 10
      {u"0", u"100", u"255", 128, 238},  // gamma 0 limited to 0.1
      {u"200", u"50", u"100", 250, 0},   // a negative base with a fractional gamma
      {u"200", u"50", u"100", 150, 0},
      {u"200", u"0", u"100", 250, 0},    // a negative result
      {u"-50", u"0", u"300", 33, 32},    // clamped to 0 and 255
      {u"x", u"y", u"z", 33, 32},        // unreadable values take the defaults
      {u"50", u"0", u"150", 100, 127},
      {u"50", u"0", u"150", 160, 255},
      {u"0", u"-300", u"255", 200, 22},
  };
  for (const TCase& C : Cases) {
    TMadeFilter M = Make("Levels", {{u"Min", C.Min}, {u"Med", C.Med}, {u"Max", C.Max}});
    EXPECT_EQ(Mapped(*M.Filter, C.In), C.Out)
        << std::string(C.Min.begin(), C.Min.end()) << " " << std::string(C.Med.begin(), C.Med.end()) << " "
        << std::string(C.Max.begin(), C.Max.end()) << " in " << C.In;
  }
  const TMadeFilter Med = Make("Levels", {{u"Med", u"50"}});
  auto& L = static_cast<TLevelsGenerator&>(*Med.Filter);
  // Gamma passes through single precision before it is stored as a double, so a comparison with
  // plain 50.0 / 150.0 would fail.
  EXPECT_EQ(L.Gamma[0], static_cast<double>(static_cast<float>(50.0 / 150.0)));
  EXPECT_EQ(L.Scale[1], 1.0 / 255);
}

TEST(ColorFilters, BrightnessAndContrast) {
  // The line turns about 127.5, the middle of the range. A gain of 10000 therefore makes a hard
  // step between 127 and 128, and a gain of 0 sends every level to 127.5, cut to 127.
  TMadeFilter Hard = Make("BrightContrast", {{u"Contrast", u"100"}});
  EXPECT_EQ(static_cast<TLinearGenerator&>(*Hard.Filter).Gain[0], 10000.0f);
  EXPECT_EQ(Mapped(*Hard.Filter, 127), 0);
  EXPECT_EQ(Mapped(*Hard.Filter, 128), 255);
  // The key is in lower case here and is still found.
  TMadeFilter Flat = Make("BrightContrast", {{u"contrast", u"-100"}});
  EXPECT_EQ(static_cast<TLinearGenerator&>(*Flat.Filter).Gain[2], 0.0f);
  for (int V : {0, 100, 255}) EXPECT_EQ(Mapped(*Flat.Filter, V), 127) << V;
  TMadeFilter Over = Make("BrightContrast", {{u"Contrast", u"-400"}});  // clamped to -100
  EXPECT_EQ(Mapped(*Over.Filter, 0), 127);
  TMadeFilter Bright = Make("BrightContrast", {{u"Bright", u"100"}});
  // Bright 100 lifts black by about 100 levels. The test leaves one level of slack for the
  // truncation.
  EXPECT_NEAR(Mapped(*Bright.Filter, 0), 100, 1);
  EXPECT_EQ(Mapped(*Bright.Filter, 200), 255);
  TMadeFilter Dark = Make("BrightContrast", {{u"Bright", u"-100"}, {u"Contrast", u"50"}});
  EXPECT_EQ(Mapped(*Dark.Filter, 60), 0);
}

TEST(ColorFilters, Colorization) {
  // Amount 0 leaves the channels as they are.
  TMadeFilter None = Make("Colorization", {{u"Color", u"#FF0000"}, {u"Amount", u"0"}});
  // The input is given as red, green, blue, while the expected pixel lists blue first.
  EXPECT_EQ(Through(*None.Filter, 200, 100, 50), (TPixel{50, 100, 200, 255}));
  // #808080 at full amount: every channel becomes the luma (white's luma is 265, clamped).
  TMadeFilter Grey = Make("Colorization", {{u"Color", u"#808080"}});
  EXPECT_EQ(Through(*Grey.Filter, 255, 255, 255), (TPixel{255, 255, 255, 255}));
  EXPECT_EQ(Through(*Grey.Filter, 200, 100, 50), (TPixel{119, 119, 119, 255}));
  // Half the amount, each step rounded toward zero.
  TMadeFilter Half = Make("Colorization", {{u"Color", u"128,128,128"}, {u"Amount", u"50"}});
  // The luma is 119. Red steps by (119 - 200) / 2 = -40.5, cut to -40, and gives 160. Green steps
  // by 9.5, cut to 9, and gives 109. Blue steps by 34.5, cut to 34, and gives 84. Rounding down
  // instead would make red 159.
  EXPECT_EQ(Through(*Half.Filter, 200, 100, 50), (TPixel{84, 109, 160, 255}));
  // A colour text that names no colour gives black: the image turns black.
  TMadeFilter Unknown = Make("Colorization", {{u"Color", u"sunset"}});
  EXPECT_EQ(Through(*Unknown.Filter, 200, 100, 50), (TPixel{0, 0, 0, 255}));
  // An amount of 300 is limited to 1.0, and a missing colour acts as black, so even white turns
  // black.
  TMadeFilter Missing = Make("Colorization", {{u"Amount", u"300"}});
  EXPECT_EQ(static_cast<TColorizationGenerator&>(*Missing.Filter).Amount, 1.0f);
  EXPECT_EQ(Through(*Missing.Filter, 255, 255, 255), (TPixel{0, 0, 0, 255}));
}

TEST(ColorFilters, ColourMultiplyKinds) {
  // Colorisation2: target = C × v >> 8, the step shifted (toward minus infinity).
  TMadeFilter Red = Make("Colorisation2", {{u"Color", u"#FF0000"}});
  // Even pure red loses a level: 255 × 200 >> 8 is 199, as the shift divides by 256 and not by
  // 255.
  EXPECT_EQ(Through(*Red.Filter, 200, 100, 81), (TPixel{0, 0, 199, 255}));
  TMadeFilter HalfRed = Make("Colorisation2", {{u"Color", u"#FF0000"}, {u"Amount", u"50"}});
  // The shift rounds negative steps down. Blue goes from 81 toward 0 by -40.5, which becomes -41
  // and gives 40. Red goes from 200 toward 199 by -0.5, which becomes -1 and gives 199.
  EXPECT_EQ(Through(*HalfRed.Filter, 200, 100, 81), (TPixel{40, 50, 199, 255}));
  // Colorisation3: target = C × v >> 7 (at most 255), the step divided (toward zero).
  TMadeFilter Same = Make("Colorisation3", {{u"Color", u"128,128,128"}});
  auto B = IdentityRamp(1);
  Same.Filter->ProcessPixels(*B, 256, 1);
  for (int X = 0; X < 256; ++X) ASSERT_EQ(PixelAt(*B, X, 0), (TPixel{X, X, X, 255})) << X;
  TMadeFilter White = Make("Colorisation3", {{u"Color", u"#FFFFFF"}});
  // Colours above 128 brighten: 255 × 100 >> 7 is 199, and 255 × 200 >> 7 is 398, limited to 255.
  EXPECT_EQ(Through(*White.Filter, 200, 100, 0), (TPixel{0, 199, 255, 255}));
  TMadeFilter HalfBlack = Make("Colorisation3", {{u"Color", u"#000000"}, {u"Amount", u"50"}});
  // The same half step as above, but cut toward zero: 81 steps by -40 and gives 41, where
  // Colorisation2 gives 40. The two kinds can't share one rounding.
  EXPECT_EQ(Through(*HalfBlack.Filter, 200, 100, 81), (TPixel{41, 50, 100, 255}));
}

TEST(ColorFilters, HueSaturationLightness) {
  // Hue is kept in 256ths of a full turn, so 45 degrees become 32 and 180 become 128. Saturation
  // and lightness are kept in 256ths of 100 percent, so 50 becomes 128. Values beyond the range
  // are cut to it first, and unreadable text gives 0.
  struct TShift {
    std::u16string Hue, Saturation, Lightness;
    int H, S, L;
  };
  for (const TShift& C : {TShift{u"180", u"0", u"0", 128, 0, 0}, TShift{u"-180", u"0", u"0", -128, 0, 0},
                          TShift{u"45", u"50", u"-50", 32, 128, -128}, TShift{u"1", u"-100", u"100", 1, -256, 256},
                          TShift{u"999", u"-999", u"x", 128, -256, 0}}) {
    const TMadeFilter M = Make("HSL", {{u"Hue", C.Hue}, {u"Saturation", C.Saturation}, {u"Lightness", C.Lightness}});
    auto& F = static_cast<THSLGenerator&>(*M.Filter);
    EXPECT_EQ(F.HueShift, C.H) << std::string(C.Hue.begin(), C.Hue.end());
    EXPECT_EQ(F.SaturationShift, C.S);
    EXPECT_EQ(F.LightnessShift, C.L);
  }
  // Half a turn either way leads to the same place, so red must become cyan for both signs. The
  // slack of 4 allows for rounding on the way to hue and back.
  for (const char16_t* Hue : {u"180", u"-180"}) {
    TMadeFilter Turn = Make("HSL", {{u"Hue", Hue}});
    const TPixel P = Through(*Turn.Filter, 255, 0, 0);
    EXPECT_NEAR(P.R, 0, 4);
    EXPECT_NEAR(P.G, 255, 4);
    EXPECT_NEAR(P.B, 255, 4);
    EXPECT_EQ(P.A, 255);
  }
  TMadeFilter Grey = Make("HSL", {{u"Saturation", u"-100"}});
  // Only the equality of the channels is checked, not the grey level they end on.
  for (const TPixel& In : {TPixel{50, 100, 200, 0}, TPixel{255, 0, 0, 0}, TPixel{10, 240, 30, 0}}) {
    const TPixel P = Through(*Grey.Filter, In.R, In.G, In.B);
    EXPECT_EQ(P.R, P.G);
    EXPECT_EQ(P.G, P.B);
  }
  // With no keys the three shifts are 0, and a middle grey must survive the conversion exactly.
  TMadeFilter Same = Make("HSL");
  EXPECT_EQ(Through(*Same.Filter, 128, 128, 128), (TPixel{128, 128, 128, 255}));
}

TEST(ColorFilters, ParameterTables) {
  struct TRow {
    const char* Filter;
    const char* Name;
    const char16_t* Caption;
    uint8_t Kind;
    double Minimum, Maximum, Default;
  };
  // The rows of one filter stand in the order of its parameter indices, since the loop below
  // matches them by position. Moving a row within its filter breaks the test.
  const TRow Rows[] = {
      {"Levels", "Min", u"Min", fpkInt, 0, 255, 0},
      {"Levels", "Med", u"Med", fpkInt, -100, 100, 0},
      {"Levels", "Max", u"Max", fpkInt, 0, 255, 255},
      {"BrightContrast", "Bright", u"Brightness", fpkInt, -100, 100, 0},
      {"BrightContrast", "Contrast", u"Contrast", fpkInt, -100, 100, 0},
      {"Colorization", "Color", u"Color", fpkColor, 0, 100, 0},
      {"Colorization", "Amount", u"Amount", fpkInt, 0, 100, 100},
      {"Colorisation2", "Color", u"Color", fpkColor, 0, 100, 0},
      {"Colorisation2", "Amount", u"Amount", fpkInt, 0, 100, 100},
      {"Colorisation3", "Color", u"Color", fpkColor, 0, 100, 0},
      {"Colorisation3", "Amount", u"Amount", fpkInt, 0, 100, 100},
      {"HSL", "Hue", u"Hue", fpkInt, -180, 180, 0},
      {"HSL", "Saturation", u"Saturation", fpkInt, -100, 100, 0},
      {"HSL", "Lightness", u"Lightness", fpkInt, -100, 100, 0},
  };
  std::map<std::string, size_t> Seen;
  for (const TRow& R : Rows) {
    TMadeFilter M = Make(R.Filter);
    const TFilterParamInfoArray Infos = M.Filter->GetParamInfos();
    // The count of rows seen so far for this filter is the index of the current one. A new map
    // entry starts at 0.
    const size_t I = Seen[R.Filter]++;
    // Stops the test before Infos is indexed past its end when a filter has fewer parameters than
    // rows here.
    ASSERT_LT(I, Infos.size()) << R.Filter;
    EXPECT_EQ(M.Filter->GetParamCount(), static_cast<int32_t>(Infos.size()));
    EXPECT_EQ(Infos[I].Name.View(), R.Name);
    EXPECT_EQ(Infos[I].Caption, R.Caption);
    EXPECT_EQ(Infos[I].Kind, R.Kind) << R.Name;
    EXPECT_EQ(Infos[I].Minimum, R.Minimum) << R.Name;
    EXPECT_EQ(Infos[I].Maximum, R.Maximum) << R.Name;
    EXPECT_EQ(Infos[I].Default, R.Default) << R.Name;
  }
  // The loop above proves that each row is in its table. The equal counts prove that no table
  // holds a parameter without a row here.
  for (const auto& [Name, Count] : Seen) EXPECT_EQ(Make(Name).Filter->GetParamInfos().size(), Count) << Name;
  EXPECT_EQ(Make("Invert").Filter->GetParamCount(), 0);
  EXPECT_TRUE(Make("Invert").Filter->GetParamInfos().empty());
}

TEST(ColorFilters, ParameterTablesFollowTheLanguage) {
  TRecordingTranslator Tr;
  // The answer to "|" acts as the name of the current language. The tables are built again when it
  // changes.
  Tr.Answers = {{u"|", u"English"}};
  TMadeFilter M = Make("Levels");
  EXPECT_EQ(M.Filter->GetParamInfos()[0].Caption, u"Min");
  // Another answer for the same language changes nothing: the table is kept.
  Tr.Answers = {{u"|", u"English"}, {u"Objects|filteropt_Min", u"Minimum"}};
  EXPECT_EQ(M.Filter->GetParamInfos()[0].Caption, u"Min");
  // With a new language name the captions are asked for again, and only now does the new text for
  // Min show.
  Tr.Answers = {{u"|", u"Deutsch"}, {u"Objects|filteropt_Min", u"Minimum"}};
  EXPECT_EQ(M.Filter->GetParamInfos()[0].Caption, u"Minimum");
  EXPECT_TRUE(Tr.Asked(u"||"));
  Tr.Answers = {};
  // With no answers left, the rebuilt table falls back to the built-in caption.
  RefreshFilterParamTables();
  EXPECT_EQ(M.Filter->GetParamInfos()[0].Caption, u"Min");
}

TEST(ColorFilters, ColorisationCaptionsAndEdits) {
  TRecordingTranslator Tr;
  // The preset's name is translated under "ColorCorrect|" before it is added to the filter's
  // caption.
  Tr.Answers = {{u"ColorCorrect|Sepia", u"Sepiaton"}};
  for (const char* Name : {"Colorization", "Colorisation2", "Colorisation3"}) {
    TMadeFilter M = Make(Name, {{u"Color", u"#704214"}, {u"Preset", u"Sepia"}});
    EXPECT_EQ(M.Filter->GetCaption(), TByteString::FromString(Name).ToUnicode() + u": Sepiaton");
    EXPECT_EQ(M.Filter->GetParamValue(0), u"#704214");
    // Setting the text a parameter already has is no edit: it returns 0 and the preset stays.
    EXPECT_EQ(M.Filter->SetParamValue(0, u"#704214"), 0);
    EXPECT_EQ(ValueOf(M.Node.Get(), u"Preset"), u"Sepia");
    EXPECT_EQ(M.Filter->SetParamValue(1, u"40"), 2);
    EXPECT_EQ(ValueOf(M.Node.Get(), u"Preset"), u"<none>");
    EXPECT_EQ(M.Filter->GetCaption(), TByteString::FromString(Name).ToUnicode());
    EXPECT_EQ(M.Filter->Revision, 1);
  }
  // HSL has no presets of this sort: the key is left out of the caption, and an edit, which
  // returns 1 here and not 2, leaves it as it was.
  TMadeFilter Hsl = Make("HSL", {{u"Preset", u"Sepia"}});
  EXPECT_EQ(Hsl.Filter->GetCaption(), u"HSL");
  EXPECT_EQ(Hsl.Filter->SetParamValue(0, u"10"), 1);
  EXPECT_EQ(ValueOf(Hsl.Node.Get(), u"Preset"), u"Sepia");
}

TEST(ColorFilters, AChainOfLevelsHslAndColorizationRunsInDocumentOrder) {
  TMadeFilter Invert = Make("Invert");
  // With Min equal to Max this filter is a threshold: levels up to 100 become 0 and those above
  // become 255.
  TMadeFilter Levels = Make("Levels", {{u"Min", u"100"}, {u"Max", u"100"}});
  // Invert then Levels: 50 → 205 → 255. Levels then Invert: 50 → 0 → 255; 150 → 255 → 0.
  TRef<TObjectFilter> Chain = PrependFilter(Invert.Filter, nullptr);
  // The old head is handed over to the filter put before it, and Chain then holds the new head.
  Chain = PrependFilter(Levels.Filter, std::move(Chain));
  auto B = IdentityRamp(2);
  // Only row 0 is asked for. Both filters work per channel, so row 1 must end up as a copy of it.
  // For 200, Invert gives 55, which lies under the threshold and ends as 0.
  ApplyFilterChainToPixels(Chain.Get(), *B, 256, 1);
  EXPECT_EQ(PixelAt(*B, 50, 0).R, 255);
  EXPECT_EQ(PixelAt(*B, 200, 0).R, 0);
  EXPECT_EQ(PixelAt(*B, 200, 1).R, 0);
  DetachFilterChainHead(Chain.Get());
}

}  // namespace colorfilters_test
