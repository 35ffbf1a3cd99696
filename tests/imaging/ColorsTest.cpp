#include "imaging/Colors.h"

#include <gtest/gtest.h>

#include <bit>

#include "foundation/Assert.h"
#include "imaging/Path.h"

namespace {

std::string Hex(uint32_t V) {
  char S[16];
  std::snprintf(S, sizeof S, "%08X", V);
  return S;
}

}  // namespace

TEST(Colors, MakeARGBTakesEachComponentModulo256) {
  EXPECT_EQ(MakeARGB(0x12, 0x34, 0x56, 0x78), 0x78123456u);
  EXPECT_EQ(MakeARGB(257, -1, 2, 300), 0x2C01FF02u);
  EXPECT_EQ(FColorToARGB(TFColor{0x56, 0x34, 0x12}, 0x80), 0x80123456u);
  // The record's bytes are the ARGB value read little-endian.
  EXPECT_EQ(std::bit_cast<uint32_t>(TFColorA{0x56, 0x34, 0x12, 0x78}), 0x78123456u);
}

TEST(Colors, BlendARGBOnto) {
  struct {
    TFColorA Pixel;
    uint32_t Color;
    TFColorA Result;
  } const Cases[] = {
      {{10, 20, 30, 40}, 0x00FFFFFF, {10, 20, 30, 40}},           // source alpha 0: untouched
      {{10, 20, 30, 40}, 0xFF112233, {0x33, 0x22, 0x11, 255}},    // opaque source replaces
      {{10, 20, 30, 0}, 0x80112233, {0x33, 0x22, 0x11, 0x80}},    // onto transparent: exact copy
      {{100, 200, 0, 255}, 0x80FF00C8, {150, 100, 127, 255}},     // opaque destination
      {{1, 1, 1, 255}, 0x01000000, {0, 0, 0, 255}},               // the shift floors negative steps
      {{200, 100, 50, 128}, 0x80646464, {133, 99, 83, 192}},      // both translucent
      {{0, 0, 0, 100}, 0x64FFFFFF, {158, 158, 158, 161}},
      {{255, 255, 255, 200}, 0x32000000, {194, 194, 194, 211}},
      {{10, 20, 30, 254}, 0xFE1E140A, {10, 20, 30, 255}},         // result alpha 256 becomes 255
  };
  for (const auto& C : Cases) {
    TFColorA P = C.Pixel;
    BlendARGBOnto(P, C.Color);
    EXPECT_EQ(std::bit_cast<uint32_t>(P), std::bit_cast<uint32_t>(C.Result))
        << Hex(std::bit_cast<uint32_t>(C.Pixel)) << " + " << Hex(C.Color);
  }
}

TEST(Colors, ARGBLerpTruncatesTowardZero) {
  struct {
    uint32_t A, B;
    int32_t W;
    uint32_t Result;
  } const Cases[] = {
      {0x10203040, 0xF0E0D0C0, 0, 0x10203040},
      {0x10203040, 0xF0E0D0C0, 256, 0xF0E0D0C0},
      {0x00000000, 0xFF804020, 128, 0x7F402010},
      {0xFFFFFFFF, 0x00000000, 1, 0xFFFFFFFF},  // -255/256 truncates to 0, not -1
      {0xFF000000, 0x00FF0000, 64, 0xC03F0000},
  };
  for (const auto& C : Cases) {
    EXPECT_EQ(Hex(ARGBLerp(C.A, C.B, C.W)), Hex(C.Result)) << C.W;
    // The same weight in 1/65536 gives the same colour.
    EXPECT_EQ(Hex(ARGBLerp65536(C.A, C.B, C.W * 256)), Hex(C.Result)) << C.W << " x 256";
  }
  // Weights finer than 1/256.
  EXPECT_EQ(Hex(ARGBLerp65536(0xFFFFFFFF, 0x00000000, 65535)), Hex(0x01010101));  // 255 - 254.996 truncated
  EXPECT_EQ(Hex(ARGBLerp65536(0x00000000, 0xFFFFFFFF, 65535)), Hex(0xFEFEFEFE));
  EXPECT_EQ(Hex(ARGBLerp65536(0xFFFFFFFF, 0x00000000, 255)), Hex(0xFFFFFFFF));
}

TEST(Colors, ByteStrToARGBDef) {
  constexpr uint32_t Default = 0x12345678;
  struct {
    const char* Text;
    uint32_t Result;
  } const Cases[] = {
      {"", Default},
      {"#FF0000", 0xFFFF0000},
      {"#FF0000,128", 0x80FF0000},
      {"#FF0000,#80", 0x80FF0000},
      {"#FF0000,300", 0xFFFF0000},  // alpha above 255 is clamped
      {"#FF0000,-1", 0xFFFF0000},   // other values keep their low byte
      {"#FF0000,x", 0xFFFF0000},    // an alpha that does not parse is 255
      {"255", 0xFFFF0000},          // decimal is the GDI value 0x00BBGGRR
      {"16711680", 0xFF0000FF},
      {"255,0,0", 0xFFFF0000},
      {"255,0,0,0", 0x00FF0000},
      {"300,0,0", 0xFF2C0000},      // components keep their low byte
      {"1,x,3", 0xFF010003},        // a component that does not parse is 0
      {"1,2,3,", 0xFF010203},       // an empty alpha is 255
      {"#80FF0000", 0xFFFF0000},    // the top byte of a hexadecimal colour is ignored
      {"#FFF", 0xFF000FFF},
      {"#GG0000", 0xFF000000},
      {"#", 0xFF000000},
      {",", 0xFF000000},
      {" 255", 0xFFFF0000},
      {"255 ", 0xFF000000},
      {"1,2,3,4,5", Default},
  };
  for (const auto& C : Cases) EXPECT_EQ(Hex(ByteStrToARGBDef(TByteString::FromString(C.Text), Default)), Hex(C.Result))
      << '"' << C.Text << '"';
}

// Without a default: transparent black for what names no colour, the colour otherwise.
TEST(Colors, ByteStrToARGB) {
  struct {
    const char* Text;
    uint32_t Result;
  } const Cases[] = {
      {"", 0x00000000},
      {"1,2,3,4,5", 0x00000000},
      {"#112233", 0xFF112233},
      {"1122867", 0xFF332211},
      {"1,2,3,4", 0x04010203},
  };
  for (const auto& C : Cases) EXPECT_EQ(Hex(ByteStrToARGB(TByteString::FromString(C.Text))), Hex(C.Result))
      << '"' << C.Text << '"';
}

TEST(Path, NewItemsGrowTheCapacityBy16ThenByDoubling) {
  TPath Path;
  EXPECT_EQ(PathNewItem(Path), 0);
  EXPECT_EQ(Path.Items.size(), 16u);
  for (int32_t I = 1; I < 16; ++I) EXPECT_EQ(PathNewItem(Path), I);
  EXPECT_EQ(Path.Items.size(), 16u);
  EXPECT_EQ(PathNewItem(Path), 16);
  EXPECT_EQ(Path.Items.size(), 32u);
  EXPECT_EQ(Path.Count, 17);
  EXPECT_EQ(Path.Items[16].Kind, 0);

  // A count beyond the doubled capacity never writes past the items.
  TPath Broken;
  Broken.Items.resize(16);
  Broken.Count = 40;
  EXPECT_THROW(PathNewItem(Broken), EAssertionFailed);
  EXPECT_EQ(Broken.Count, 40);
}
