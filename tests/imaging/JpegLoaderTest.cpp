#include "imaging/loaders/SysJpegLoader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <set>
#include <vector>

#include "foundation/MemoryStream.h"
#include "foundation/NumberText.h"
#include "foundation/StringStream.h"
#include "foundation/TextConv.h"
#include "imaging/ImageLoaders.h"
#include "support/AssertText.h"
#include "support/LinesLog.h"
#include "support/PlainJpeg.h"
#include "support/TempDir.h"
#include "support/ToolScript.h"

#include <jerror.h>

namespace jpeg_loader_test {  // own scope: other files of the unity batch use the same helper names

namespace {

// A size as a comparable pair.
std::pair<int32_t, int32_t> XY(TPoint P) { return {P.X, P.Y}; }

// The JPEG files of make_jpegs.py in the fixture cache.
class JpegLoaderTest : public testing::Test {
 protected:
  void Make(const std::vector<std::string>& Names) { Folder = ToolScriptOutput("make_jpegs.py", Names); }
  std::string File(const std::string& Name) const { return TTempDir::Read(Folder + "/" + Name); }
  std::string Jpeg(const std::string& Name) const { return File(Name + ".jpg"); }

  // The store the loader registry makes of Bytes.
  static TRef<TBitmapStore> Load(const std::string& Bytes, const std::u16string& Name = u"photo.jpg") {
    TRef<TStream> Stream(new TStringStream(Bytes));
    return LoadBitmapStore(Stream.Get(), Name, false, nullptr);
  }

  std::string Folder;
};

std::u16string JpegErrorText(int Code) { return u"JPEG error #" + IntToStr(Code); }

// Rows of Bitmap that differ from the reference decode; -1 for another size or format.
int DifferentRows(TBitmap* Bitmap, const TPlainJpeg& Reference) {
  auto* B = dynamic_cast<TSysBitmap*>(Bitmap);
  if (!B || B->PixelFormat() != PixelFormatR8G8B8 || B->Width() != Reference.Width ||
      B->Height() != Reference.Height)
    return -1;
  const std::size_t RowBytes = static_cast<std::size_t>(B->Width()) * 3;
  int Different = 0;
  for (int32_t Y = 0; Y < B->Height(); ++Y)
    if (std::memcmp(B->ScanLine(Y), Reference.Pixels.get() + Y * RowBytes, RowBytes) != 0) ++Different;
  return Different;
}

}  // namespace

TEST_F(JpegLoaderTest, LevelsAreLibjpegsOwnScaledDecodes) {
  Make({"colour", "progressive", "grey"});
  for (const char* Name : {"colour", "progressive", "grey"}) {
    const std::string Bytes = Jpeg(Name);
    TRef<TBitmapStore> Store = Load(Bytes);
    ASSERT_NE(Store, nullptr) << Name;
    EXPECT_EQ(XY(Store->Params().Size), XY({203, 131})) << Name;
    EXPECT_EQ(Store->Params().PixelFormat, PixelFormatR8G8B8) << Name;
    for (int32_t Level = 0; Level <= 3; ++Level) {
      SCOPED_TRACE(testing::Message() << Name << " level " << Level);
      TBitmap* Bitmap = Store->GetLevelBitmap(Level, nullptr, nullptr);
      EXPECT_NE(dynamic_cast<TDibBitmap*>(Bitmap), nullptr);
      EXPECT_EQ(DifferentRows(Bitmap, PlainJpegDecode(Bytes, 1 << Level)), 0);
    }
  }
}

TEST_F(JpegLoaderTest, GreyscaleComesOutAsEqualChannelsOfAtMost236Levels) {
  Make({"grey"});
  TRef<TBitmapStore> Store = Load(Jpeg("grey"));
  ASSERT_NE(Store, nullptr);
  std::vector<float> Progress;
  Store->SetOnProgress([&Progress](float F) {
    Progress.push_back(F);
    return true;
  });
  auto* B = dynamic_cast<TSysBitmap*>(Store->GetLevelBitmap(0, nullptr, nullptr));
  ASSERT_NE(B, nullptr);
  EXPECT_EQ(B->PixelFormat(), PixelFormatR8G8B8);
  std::set<int> Levels;
  for (int32_t Y = 0; Y < B->Height(); ++Y)
    for (int32_t X = 0; X < B->Width(); ++X) {
      const TFColor P = B->Line24(Y)[X];
      ASSERT_TRUE(P.B == P.G && P.G == P.R) << X << ", " << Y;
      Levels.insert(P.B);
    }
  EXPECT_LE(Levels.size(), 236u);
  EXPECT_GT(Levels.size(), 100u);

  // The decode climbs to 1.0, the expansion to 24 bits goes from 0.5 to 1.0 again.
  ASSERT_GE(Progress.size(), 4u);
  EXPECT_EQ(Progress.front(), 0.0f);
  const auto Done = std::find(Progress.begin(), Progress.end(), 1.0f);
  ASSERT_NE(Done, Progress.end());
  ASSERT_NE(Done + 1, Progress.end());
  EXPECT_EQ(*(Done + 1), 0.5f);
  EXPECT_TRUE(std::is_sorted(Done + 1, Progress.end()));
  EXPECT_EQ(Progress.back(), 1.0f);
}

TEST_F(JpegLoaderTest, LevelSizesOfA4000By3000Photograph) {
  Make({"big"});
  TRef<TBitmapStore> Store = Load(Jpeg("big"));
  ASSERT_NE(Store, nullptr);
  EXPECT_EQ(XY(Store->Params().Size), XY({4000, 3000}));
  struct TCase {
    int32_t Level;
    TPoint Size;
    bool Decoded;  // straight from the JPEG data, not halved
  };
  for (const TCase& C : {TCase{2, {1000, 750}, true}, TCase{4, {250, 188}, false}, TCase{3, {500, 375}, true}}) {
    TBitmap* B = Store->GetLevelBitmap(C.Level, nullptr, nullptr);
    EXPECT_EQ(XY(B->Size()), XY(C.Size)) << C.Level;
    EXPECT_EQ(dynamic_cast<TDibBitmap*>(B) != nullptr, C.Decoded) << C.Level;
  }
}

TEST_F(JpegLoaderTest, StreamsItCannotReadGiveNilAtTheirPosition) {
  Make({"colour", "cmyk"});
  std::string ZeroWidth = Jpeg("colour");
  const std::size_t Sof = ZeroWidth.find("\xFF\xC0");
  ASSERT_NE(Sof, std::string::npos);
  ZeroWidth[Sof + 7] = ZeroWidth[Sof + 8] = 0;
  // A JFIF segment and then the data ends inside a marker.
  static constexpr char BrokenHeader[] = "\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00\xFF\xDB";
  struct TCase {
    const char* Name;
    std::string Bytes;
  };
  const TCase Cases[] = {
      {"empty", ""},
      {"one byte", "\xFF"},
      {"not a JPEG", "GIF89a\x01\x00\x01\x00"},
      {"start marker only", std::string("\xFF\xD8", 2)},
      {"broken header", std::string(BrokenHeader, sizeof BrokenHeader - 1)},
      {"zero width", ZeroWidth},
      {"CMYK", File("cmyk.jpg")},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto Stream = MakeRef<TStringStream>("abc" + C.Bytes);
    Stream->SetPosition(3);
    const int32_t Refs = Stream->RefCount();
    EXPECT_EQ(LoadJpeg(Stream.Get(), u"photo.jpg", true, nullptr), nullptr);
    EXPECT_EQ(Stream->GetPosition(), 3);
    EXPECT_EQ(Stream->RefCount(), Refs);
  }

  // A JPEG it reads, after other data: the stream is released and the position restored.
  auto Stream = MakeRef<TStringStream>("abc" + Jpeg("colour"));
  Stream->SetPosition(3);
  RefAddRef(Stream.Get());  // the reference the loader takes over
  TRef<TBitmapStore> Store = LoadJpeg(Stream.Get(), u"photo.jpg", true, nullptr);
  ASSERT_NE(Store, nullptr);
  EXPECT_EQ(Stream->RefCount(), 1);
  EXPECT_EQ(XY(Store->GetLevelBitmap(0, nullptr, nullptr)->Size()), XY({203, 131}));
}

// A small real JPEG whose frame header claims another size: libjpeg would decode it (the
// missing data as grey) into as much memory as the size asks for.
TEST_F(JpegLoaderTest, FrameSizesBeyondTheDecodeLimitAreDeclinedBeforeAnyPixelMemory) {
  Make({"colour"});
  const std::string Colour = Jpeg("colour");
  const std::size_t Sof = Colour.find("\xFF\xC0");
  ASSERT_NE(Sof, std::string::npos);
  auto Sized = [&](int Width, int Height) {
    std::string Bytes = Colour;
    Bytes[Sof + 5] = static_cast<char>(Height >> 8);
    Bytes[Sof + 6] = static_cast<char>(Height);
    Bytes[Sof + 7] = static_cast<char>(Width >> 8);
    Bytes[Sof + 8] = static_cast<char>(Width);
    return Bytes;
  };
  TLinesLog* Log = InstallLinesLog();
  struct TCase {
    int Width, Height;
  };
  for (const TCase C : {TCase{65500, 65500}, TCase{20000, 16000}, TCase{16385, 16384}}) {
    const std::string Size = std::to_string(C.Width) + " x " + std::to_string(C.Height);
    SCOPED_TRACE(Size);
    const std::string Bytes = Sized(C.Width, C.Height);
    // The store would offer the full size as its first level: no level of it is made.
    EXPECT_EQ(Load(Bytes), nullptr);
    EXPECT_TRUE(Log->Has(u"JPEG photo.jpg: the image is " + FromUtf8(Size) + u" pixels, more than an image may have"));
    // The loader itself judges the size each level decodes to, before libjpeg starts.
    auto Loader = MakeRef<TJpegLoader>();
    TRef<TStream> Stream(new TStringStream(Bytes));
    Loader->LoadFromStream(Stream.Get(), MaxInt32);
    EXPECT_EQ(AssertTextOf([&] { Loader->Decode(0); }), JpegErrorText(JERR_IMAGE_TOO_BIG));
  }
  // 65500 / 2 is still too large a level; 20000 x 16000 halved is not.
  auto Loader = MakeRef<TJpegLoader>();
  TRef<TStream> Stream(new TStringStream(Sized(65500, 65500)));
  Loader->LoadFromStream(Stream.Get(), MaxInt32);
  EXPECT_EQ(AssertTextOf([&] { Loader->Decode(1); }), JpegErrorText(JERR_IMAGE_TOO_BIG));

  // The largest frame the limit allows is made, and its levels decode.
  TRef<TBitmapStore> Largest = Load(Sized(16384, 16384));
  ASSERT_NE(Largest, nullptr);
  EXPECT_EQ(XY(Largest->Params().Size), XY({16384, 16384}));
  EXPECT_EQ(XY(Largest->GetLevelBitmap(3, nullptr, nullptr)->Size()), XY({2048, 2048}));
}

TEST_F(JpegLoaderTest, FatalErrorsRaiseTheJpegErrorFromTheLevelRequest) {
  Make({"badscan", "cmyk"});
  // The header is fine: the store is made, and the scans fail each time a level is asked for.
  TRef<TBitmapStore> Store = Load(Jpeg("badscan"));
  ASSERT_NE(Store, nullptr);
  for (int32_t Level : {0, 1, 0, 5})
    EXPECT_EQ(AssertTextOf([&] { Store->GetLevelBitmap(Level, nullptr, nullptr); }), JpegErrorText(JERR_BAD_PROGRESSION))
        << Level;

  // Four components do not fit the bitmaps.
  auto Loader = MakeRef<TJpegLoader>();
  TRef<TStream> Cmyk(new TStringStream(File("cmyk.jpg")));
  Loader->LoadFromStream(Cmyk.Get(), MaxInt32);
  EXPECT_EQ(Loader->Data()->Components, 4);
  EXPECT_EQ(AssertTextOf([&] { Loader->Decode(0); }), JpegErrorText(JERR_CONVERSION_NOTIMPL));
  EXPECT_EQ(Loader->Scale, 0);

  TRef<TStream> NotJpeg(new TStringStream("AB\xFF\xD8"));
  EXPECT_EQ(AssertTextOf([&] { Loader->LoadFromStream(NotJpeg.Get(), MaxInt32); }), JpegErrorText(JERR_NO_SOI));
}

TEST_F(JpegLoaderTest, DamagedDataDecodesAsFarAsLibjpegGets) {
  Make({"colour", "truncated", "corrupt"});
  const TPlainJpeg Whole = PlainJpegDecode(Jpeg("colour"), 1);
  for (const char* Name : {"truncated", "corrupt"}) {
    SCOPED_TRACE(Name);
    const std::string Damaged = Jpeg(Name);
    TRef<TBitmapStore> Store = Load(Damaged);
    ASSERT_NE(Store, nullptr);
    TBitmap* Decoded = Store->GetLevelBitmap(0, nullptr, nullptr);
    EXPECT_EQ(DifferentRows(Decoded, PlainJpegDecode(Damaged, 1)), 0);
    // What came before the damage is the picture: its top rows are those of the whole file.
    auto* B = static_cast<TSysBitmap*>(Decoded);
    for (int32_t Y = 0; Y < 8; ++Y)
      EXPECT_EQ(std::memcmp(B->ScanLine(Y), Whole.Pixels.get() + Y * 203 * 3, 203 * 3), 0) << Y;
    EXPECT_NE(DifferentRows(Decoded, Whole), 0);
  }
}

TEST_F(JpegLoaderTest, AStreamHandedOverIsReadInPlaceAndOutlivesTheCaller) {
  Make({"colour", "progressive", "grey", "truncated"});
  for (const char* Name : {"colour", "progressive", "grey", "truncated"}) {
    SCOPED_TRACE(Name);
    const std::string Bytes = Jpeg(Name);
    // The file after other bytes, in a memory stream and in a string stream; the decodes
    // run after the caller has let the stream go.
    for (bool InString : {false, true}) {
      SCOPED_TRACE(InString ? "string stream" : "memory stream");
      const std::string Prefix = "leading bytes";
      const std::string All = Prefix + Bytes;
      TRef<TStream> Stream(InString ? static_cast<TStream*>(new TStringStream(All))
                                    : new TMemoryStream(std::vector<uint8_t>(All.begin(), All.end())));
      Stream->SetPosition(static_cast<int64_t>(Prefix.size()));
      RefAddRef(Stream.Get());  // the reference the loader takes over
      TRef<TBitmapStore> Loaded = LoadJpeg(Stream.Get(), u"photo.jpg", true, nullptr);
      auto* Store = dynamic_cast<TJpegBitmapStore*>(Loaded.Get());
      ASSERT_NE(Store, nullptr);
      // The bytes were taken over, not copied: the stream is empty and released.
      EXPECT_EQ(Stream->GetSize(), 0);
      EXPECT_EQ(Stream->RefCount(), 1);
      Stream = nullptr;
      // Each level, then the first again: every decode after the first reads the header anew.
      for (int32_t Level : {0, 3, 1, 2, 0}) {
        SCOPED_TRACE(testing::Message() << "level " << Level);
        TMipLevel Result;
        Store->GetSourceLevel(Result, Level);
        EXPECT_EQ(DifferentRows(Result.Bitmap.Get(), PlainJpegDecode(Bytes, 1 << Level)), 0);
      }
    }
  }
}

TEST_F(JpegLoaderTest, ProfileJoinsTheIccSegmentsInSequenceOrder) {
  Make({"iccsplit", "iccgap", "colour"});
  const std::string Icc = File("iccsplit.icc");
  TRef<TBitmapStore> Store = Load(Jpeg("iccsplit"));
  ASSERT_NE(Store, nullptr);
  ASSERT_NE(Store->ColorProfile(), nullptr);
  EXPECT_EQ(Store->ColorProfile()->Data().size(), Icc.size());
  EXPECT_TRUE(std::equal(Icc.begin(), Icc.end(), Store->ColorProfile()->Data().begin(),
                         [](char A, uint8_t B) { return static_cast<uint8_t>(A) == B; }));

  EXPECT_EQ(Load(Jpeg("iccgap"))->ColorProfile(), nullptr);  // numbering with a gap
  EXPECT_EQ(Load(Jpeg("colour"))->ColorProfile(), nullptr);

  // The profile reader starts where the image does.
  auto Stream = MakeRef<TStringStream>("junk" + Jpeg("iccsplit"));
  Stream->SetPosition(4);
  EXPECT_EQ(ReadJpegICCBytes(Stream.Get()).size(), Icc.size());
}

TEST(JpegProfileReader, MarkerScan) {
  TLinesLog* Log = InstallLinesLog();
  const std::string Icc = std::string("ICC_PROFILE\0\x01\x01", 14) + "abc";
  const std::string App2 = std::string("\xFF\xE2\x00", 3) + static_cast<char>(Icc.size() + 2) + Icc;
  const std::string Sos = std::string("\xFF\xDA\x00\x02", 4);
  struct TCase {
    const char* Name;
    std::string Bytes;
    std::string Profile;
    std::vector<std::u16string> Lines;
  };
  const TCase Cases[] = {
      {"fill bytes before a marker", std::string("\xFF\xD8\xFF\xFF", 4) + App2 + Sos, "abc",
       {u"Error: duplicate $FF encountered at 3", u"Error: duplicate $FF encountered at 4"}},
      {"no marker after the start", std::string("\xFF\xD8\x00", 3) + App2, "", {u"Error: marker expected at 2"}},
      {"the end before a marker", std::string("\xFF\xD8", 2) + App2, "abc", {u"Jpeg Marker expected"}},
      {"no start marker", App2 + Sos, "", {}},
      {"a scan before the profile", std::string("\xFF\xD8", 2) + Sos + App2, "", {}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::size_t Before = Log->Lines().size();
    TRef<TStream> S(new TStringStream(C.Bytes));
    const TByteDynArray Got = ReadJpegICCBytes(S.Get());
    EXPECT_EQ(std::string(Got.begin(), Got.end()), C.Profile);
    const std::vector<std::u16string> Lines = Log->Lines();
    EXPECT_EQ(std::vector<std::u16string>(Lines.begin() + static_cast<std::ptrdiff_t>(Before), Lines.end()), C.Lines);
  }

  // A stream of more than 100 MiB is not searched.
  class TBigStream : public TStringStream {
   public:
    using TStringStream::TStringStream;
    int64_t GetSize() override { return 104857601; }
  };
  TRef<TStream> Big(new TBigStream(std::string("\xFF\xD8", 2) + App2 + Sos));
  EXPECT_TRUE(ReadJpegICCBytes(Big.Get()).empty());
}
}  // namespace jpeg_loader_test
