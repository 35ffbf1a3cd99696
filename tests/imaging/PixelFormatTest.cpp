#include "imaging/PixelFormat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "foundation/Assert.h"
#include "foundation/TextConv.h"
#include "imaging/SysPixelFormat.h"
#include "support/HexBytes.h"

namespace {

TPixelFormat* Format(const char* Name) { return FindPixelFormat(U16(Name)); }

// The channels of a format from bit 0 upward, as "<letter><bits>" joined by blanks.
std::string Channels(const char* Name) {
  const auto* F = static_cast<TCommonPixelFormat*>(Format(Name));
  std::string S;
  for (int32_t I = 0; I < F->Format().Count(); ++I) {
    const TPixelPart& P = F->Format().Parts[I];
    if (!S.empty()) S += ' ';
    S += static_cast<char>(P.Letter) + std::to_string(P.Bits);
  }
  return S;
}

// Converts Src (pixels of format SrcName) and returns the destination bytes.
std::string Convert(const char* DstName, const char* SrcName, const std::string& Src) {
  TPixelFormat* Dst = Format(DstName);
  TPixelFormat* S = Format(SrcName);
  const int32_t Count = static_cast<int32_t>(Src.size()) / S->BytesPerPixel;
  std::vector<uint8_t> Out(static_cast<std::size_t>(Count * Dst->BytesPerPixel), 0xEE);
  std::span<const uint8_t> In(reinterpret_cast<const uint8_t*>(Src.data()), Src.size());
  GetPixelConverter(Dst, S)->ConvertRow8(Out, In, 0, 0, Count);
  return BytesToHex(Out.data(), Out.size());
}

}  // namespace

TEST(PixelFormat, OneObjectPerName) {
  TPixelFormat* F = Format("A8R8G8B8");
  EXPECT_EQ(F, Format("A8R8G8B8"));
  EXPECT_EQ(F, PixelFormatA8R8G8B8);
  EXPECT_EQ(F->Name.View(), "A8R8G8B8");
  TPixelFormat* P = Format("A8r8g8b8");
  EXPECT_NE(P, F);
  EXPECT_TRUE(P->Premultiplied);
  EXPECT_FALSE(F->Premultiplied);
  // Names are case-sensitive and kept as written: a trailing letter is dropped from the
  // channels but still makes another format.
  EXPECT_NE(Format("A8R8G8B8X"), F);
  EXPECT_EQ(Channels("A8R8G8B8X"), Channels("A8R8G8B8"));
  EXPECT_EQ(CommonPixelFormat(F), F);
  EXPECT_EQ(CommonPixelFormat(nullptr), nullptr);
}

TEST(PixelFormat, MalformedNamesAreAssertionFailures) {
  const char* const Names[] = {
      "",          "8",          "A0",        "a8R8G8B8",  // only b, g, r and y may be lower case
      "A8Q8",      "x8",         "A",         "R8 G8",     "A99999999999", "X2000000000X2000000000",
  };
  for (const char* Name : Names) {
    try {
      Format(Name);
      ADD_FAILURE() << '"' << Name << "\" was accepted";
    } catch (const EAssertionFailed& E) {
      EXPECT_EQ(E.AssertText(), u"Invalid pixel format name \"" + U16(Name) + u"\"");
    }
  }
}

TEST(PixelFormat, ChannelsFromBitZeroUpward) {
  struct {
    const char* Name;
    const char* Channels;
  } const Cases[] = {
      {"A8R8G8B8", "B8 G8 R8 A8"},
      {"X8B8G8R8", "R8 G8 B8 X8"},
      {"A8r8g8b8", "b8 g8 r8 A8"},
      {"R5G6B5", "B5 G6 R5"},
      {"B5G6R5", "B5 G6 R5"},  // the two 16-bit names keep blue at bit 0 as written
      {"B5G5R5X1", "B5 G5 R5 X1"},
      {"A8RG8B8", "B8 G8 A8"},  // a letter followed by a letter is replaced
      {"Y16", "Y16"},
  };
  for (const auto& C : Cases) EXPECT_EQ(Channels(C.Name), C.Channels) << C.Name;
}

TEST(PixelFormat, NamedFormats) {
  constexpr unsigned Color = 1, Grey = 2, Alpha = 4, Premul = 8, Packed = 16;
  struct {
    TPixelFormat* const* Global;
    const char* Name;
    int32_t Bits, Bytes;
    unsigned Flags;
  } const Cases[] = {
      {&PixelFormatY8, "Y8", 8, 1, Grey},
      {&PixelFormatA8, "A8", 8, 1, Alpha},
      {&PixelFormatR8G8B8, "R8G8B8", 24, 3, Color},
      {&PixelFormatA8R8G8B8, "A8R8G8B8", 32, 4, Color | Alpha},
      {&PixelFormatA16R16G16B16, "A16R16G16B16", 64, 8, Color | Alpha},
      {&PixelFormatB8G8R8, "B8G8R8", 24, 3, Color},
      {&PixelFormatA8B8G8R8, "A8B8G8R8", 32, 4, Color | Alpha},
      {&PixelFormatB5G6R5, "B5G6R5", 16, 2, Color | Packed},
      {&PixelFormatB5G5R5X1, "B5G5R5X1", 16, 2, Color | Packed},
      {&PixelFormatX8B8G8R8, "X8B8G8R8", 32, 4, Color},
      {&PixelFormatA8r8g8b8, "A8r8g8b8", 32, 4, Color | Alpha | Premul},
      {&PixelFormatA8b8g8r8, "A8b8g8r8", 32, 4, Color | Alpha | Premul},
  };
  for (const auto& C : Cases) {
    const TPixelFormat* F = *C.Global;
    ASSERT_NE(F, nullptr) << C.Name;
    EXPECT_EQ(F->Name.View(), C.Name);
    EXPECT_EQ(F->BitsPerPixel, C.Bits) << C.Name;
    EXPECT_EQ(F->BytesPerPixel, C.Bytes) << C.Name;
    const unsigned Flags = (F->HasColor ? Color : 0) | (F->HasGrey ? Grey : 0) | (F->HasAlpha ? Alpha : 0) |
                           (F->Premultiplied ? Premul : 0) | (F->BitPacked ? Packed : 0);
    EXPECT_EQ(Flags, C.Flags) << C.Name;
  }
  EXPECT_EQ(Format("R4G4B4")->BytesPerPixel, 2);  // (bits - 1) div 8 + 1
}

TEST(PixelConverter, PixelInPixelOut) {
  struct {
    const char* Src;
    const char* Dst;
    const char* In;
    const char* Out;
  } const Cases[] = {
      {"R8G8B8", "A8R8G8B8", "0A 14 1E", "0A 14 1E FF"},
      {"R8G8B8", "A8r8g8b8", "0A 14 1E", "0A 14 1E FF"},
      {"A8R8G8B8", "R8G8B8", "0A 14 1E 28", "0A 14 1E"},
      {"A8R8G8B8", "A8R8G8B8", "01 02 03 04", "01 02 03 04"},
      // Premultiplying: (c * A) shr 8; alpha 0 clears the pixel, 255 keeps it.
      {"A8R8G8B8", "A8r8g8b8", "C8 64 32 80", "64 32 19 80"},
      {"A8R8G8B8", "A8r8g8b8", "C8 64 32 00", "00 00 00 00"},
      {"A8R8G8B8", "A8r8g8b8", "C8 64 32 FF", "C8 64 32 FF"},
      {"A8B8G8R8", "A8b8g8r8", "C8 64 32 80", "64 32 19 80"},
      // Un-premultiplying: (c * (65280 div A)) shr 8; alpha 0 keeps the pixel.
      {"A8r8g8b8", "A8R8G8B8", "64 32 19 80", "C7 63 31 80"},
      {"A8r8g8b8", "A8R8G8B8", "05 06 07 00", "05 06 07 00"},
      {"A8r8g8b8", "A8R8G8B8", "C8 00 00 64", "FF 00 00 64"},  // colour above alpha saturates
      // Grey and alpha are one kind.
      {"Y8", "A8R8G8B8", "4D", "00 00 00 4D"},
      {"A8", "R8G8B8", "4D", "4D 4D 4D"},
      {"Y8", "B8G8R8", "4D", "4D 4D 4D"},
      {"A8R8G8B8", "A8", "01 02 03 C8", "C8"},
      {"R8G8B8", "Y8", "01 02 03", "FF"},
      // Unused bytes are dropped and written as 0; a missing alpha is 255.
      {"X8B8G8R8", "A8R8G8B8", "01 02 03 63", "03 02 01 FF"},
      {"A8R8G8B8", "X8B8G8R8", "03 02 01 32", "01 02 03 00"},
      {"A8R8G8B8", "A8B8G8R8", "01 02 03 04", "03 02 01 04"},
      // Wide channels: read through their top byte, written as the byte repeated.
      {"A8R8G8B8", "A16R16G16B16", "01 02 03 04", "01 01 02 02 03 03 04 04"},
      {"A16R16G16B16", "A8R8G8B8", "11 22 33 44 55 66 77 88", "22 44 66 88"},
      // Bit fields through tables: widening fills the low bits for every value but 0.
      {"B5G6R5", "R8G8B8", "FF FF", "FF FF FF"},
      {"B5G6R5", "R8G8B8", "01 00", "0F 00 00"},
      {"B5G6R5", "A8R8G8B8", "00 00", "00 00 00 FF"},
      {"B5G5R5X1", "R8G8B8", "FF 7F", "FF FF FF"},
      {"B5G5R5X1", "R8G8B8", "00 80", "00 00 00"},
      {"A8R8G8B8", "B5G6R5", "FF 80 08 00", "1F 0C"},  // narrowing keeps the top bits
      {"R8G8B8", "B5G5R5X1", "FF 00 00", "1F 00"},
      {"R4G4B4", "R8G8B8", "21 03", "1F 2F 3F"},  // 12 bits: pixels of two whole bytes
      // The fixed 16-bit expansions shift only.
      {"R5G6B5", "R8G8B8", "FF FF", "F8 FC F8"},
      {"X1R5G5B5", "R8G8B8", "FF 7F", "F8 F8 F8"},
      // Grey or alpha into 16 bits fills the three colour fields.
      {"A8", "B5G6R5", "FF", "FF FF"},
      {"A8", "B5G6R5", "80", "10 84"},
      {"Y8", "B5G5R5X1", "80", "10 42"},
  };
  for (const auto& C : Cases) {
    EXPECT_EQ(Convert(C.Dst, C.Src, HexBytes(C.In)), C.Out) << C.Src << " -> " << C.Dst << ": " << C.In;
    // A run of nine gives nine times the same pixel (the fast paths work four at a time).
    std::string Run, Expected;
    for (int I = 0; I < 9; ++I) {
      Run += HexBytes(C.In);
      Expected += (I ? " " : "") + std::string(C.Out);
    }
    EXPECT_EQ(Convert(C.Dst, C.Src, Run), Expected) << C.Src << " -> " << C.Dst << " run";
  }
}

TEST(PixelConverter, ClassesForEachPair) {
  struct {
    const char* Src;
    const char* Dst;
    std::u16string Class;
  } const Cases[] = {
      {"R8G8B8", "A8R8G8B8", u"TRGBToRGBA"},        {"A8R8G8B8", "R8G8B8", u"TRGBAToRGB"},
      {"A8", "R8G8B8", u"TAYtoRGBConvertor"},       {"A8R8G8B8", "A8r8g8b8", u"TBGRAToPremulBGRA"},
      {"A8r8g8b8", "A8R8G8B8", u"TPremulBGRAToBGRA"}, {"R5G6B5", "R8G8B8", u"TR5G6B5ToBGR8"},
      {"X1R5G5B5", "R8G8B8", u"TX1R5G5B5ToBGR8"},   {"Y8", "B5G6R5", u"TBitConvertor"},
      {"B8G8R8", "B8G8R8", u"TDirectConvertor"},    {"B5G6R5", "A8R8G8B8", u"TBitConvertor"},
      {"A8R8G8B8", "B8G8R8", u"TByteConvertor"},
  };
  for (const auto& C : Cases) {
    TPixelConverter* Conv = GetPixelConverter(Format(C.Dst), Format(C.Src));
    ASSERT_NE(Conv, nullptr);
    EXPECT_EQ(Conv->ClassName(), C.Class) << C.Src << " -> " << C.Dst;
    EXPECT_EQ(GetPixelConverter(Format(C.Dst), Format(C.Src)), Conv);  // cached
  }
  EXPECT_EQ(GetPixelConverter(nullptr, PixelFormatA8), nullptr);
  EXPECT_EQ(GetPixelConverter(PixelFormatA8, nullptr), nullptr);
}

TEST(PixelConverter, TablesAreSharedBetweenChannelsOfEqualWidths) {
  const auto* Conv = static_cast<TBitConvertor*>(GetPixelConverter(PixelFormatA8R8G8B8, PixelFormatB5G5R5X1));
  const TBitConvert& M = Conv->Map();
  EXPECT_EQ(M.TableOffset[TPixelPart::Red], M.TableOffset[TPixelPart::Green]);
  EXPECT_EQ(M.TableOffset[TPixelPart::Red], M.TableOffset[TPixelPart::Blue]);
  EXPECT_EQ(M.TableOffset[TPixelPart::AlphaOrGrey], -1);
  EXPECT_EQ(M.Constant[TPixelPart::AlphaOrGrey], 255u);
  EXPECT_EQ(M.Table.size(), 256u);
  EXPECT_EQ(M.Table[31], 255u);
  EXPECT_EQ(M.Table[1], 15u);
}

TEST(PixelConverter, RowOperationsWriteAtTheElementAndCheckBothRows) {
  TPixelConverter* Conv = GetPixelConverter(PixelFormatA8R8G8B8, PixelFormatR8G8B8);
  const std::string Src = HexBytes("AA 01 02 03 04 05 06");
  std::span<const uint8_t> In(reinterpret_cast<const uint8_t*>(Src.data()), Src.size());
  std::vector<TFColorA> Row(3, TFColorA{9, 9, 9, 9});
  Conv->ConvertRow32(Row, In, 1, 1, 2);
  EXPECT_EQ(Row[0], (TFColorA{9, 9, 9, 9}));
  EXPECT_EQ(Row[1], (TFColorA{1, 2, 3, 255}));
  EXPECT_EQ(Row[2], (TFColorA{4, 5, 6, 255}));
  Conv->ConvertRow32(Row, In, 5, 0, 0);  // nothing to convert, nothing checked

  const struct {
    int32_t DstX, SrcOffset, Count;
  } Outside[] = {{2, 1, 2}, {-1, 1, 1}, {0, 2, 2}, {0, -1, 1}};
  for (const auto& C : Outside) {
    try {
      Conv->ConvertRow32(Row, In, C.DstX, C.SrcOffset, C.Count);
      ADD_FAILURE() << C.DstX << " " << C.SrcOffset << " " << C.Count;
    } catch (const EAssertionFailed& E) {
      EXPECT_EQ(E.AssertText(), u"TRGBToRGBA.ConvertRow32 - Out of Row Bounds");
    }
  }
}

namespace {

// A converter that writes a fixed byte, to see which one the registry hands out.
class TMarkConvertor : public TConvertOperator {
 public:
  TMarkConvertor() : TConvertOperator(1, 1) {}
  void Convert(void* Dst, const void*, int32_t Count) const override {
    if (Count > 0) std::memset(Dst, 0xAB, static_cast<std::size_t>(Count));
  }
};

}  // namespace

TEST(PixelConverter, RegisteredConvertersComeFirst) {
  TPixelFormat* Src = Format("Y7X1");
  TPixelFormat* Dst = Format("X1Y7");
  TRef<TConvertOperator> Mark = MakeRef<TMarkConvertor>();
  TConvertOperator* Raw = Mark.Get();
  RegisterPixelConverter(Dst, Src, std::move(Mark));
  EXPECT_EQ(GetPixelConverter(Dst, Src), Raw);
  EXPECT_EQ(Raw->DstFormat, Dst);
  EXPECT_THROW(RegisterPixelConverter(Dst, Src, ShareRef(Raw)), EAssertionFailed);  // already registered
  EXPECT_EQ(Raw->RefCount(), 1);
  EXPECT_THROW(RegisterPixelConverter(Dst, Src, nullptr), EAssertionFailed);
  EXPECT_THROW(RegisterPixelConverter(nullptr, Src, MakeRef<TMarkConvertor>()), EAssertionFailed);
}

TEST(PixelFormat, ThreadsInterningTheSameNewNamesGetOneObjectEach) {
  constexpr int Threads = 8, Names = 64;
  std::vector<std::vector<TPixelFormat*>> Seen(Threads, std::vector<TPixelFormat*>(Names));
  std::vector<std::vector<TPixelConverter*>> Converters(Threads, std::vector<TPixelConverter*>(Names));
  std::latch Start(Threads);
  std::vector<std::thread> Workers;
  for (int T = 0; T < Threads; ++T) {
    Workers.emplace_back([&, T] {
      Start.arrive_and_wait();
      for (int I = 0; I < Names; ++I) {
        // Each thread walks the names in its own order so that they meet on every bucket.
        const int N = (I * 7 + T * 13) % Names;
        Seen[T][N] = FindPixelFormat(u"X" + U16(std::to_string(N + 1)) + u"Y8");
        Converters[T][N] = GetPixelConverter(PixelFormatA8R8G8B8, Seen[T][N]);
      }
    });
  }
  for (auto& W : Workers) W.join();
  for (int N = 0; N < Names; ++N) {
    for (int T = 1; T < Threads; ++T) {
      EXPECT_EQ(Seen[T][N], Seen[0][N]) << N;
      EXPECT_EQ(Converters[T][N], Converters[0][N]) << N;
    }
    EXPECT_EQ(Seen[0][N]->BitsPerPixel, N + 9);
  }
}
