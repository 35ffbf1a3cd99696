#include "imaging/JpegSegments.h"

#include <sstream>
#include <tuple>
#include <vector>

#include "JpegMetaFixture.h"
#include "foundation/StringStream.h"
#include "support/AssertText.h"
#include "support/Raises.h"

namespace {

using TSegmentRow = std::tuple<int, int64_t, int64_t>;  // marker, offset, total size

std::vector<TSegmentRow> Walk(TStream* Stream, const TJPEGMarkers& Markers) {
  std::vector<TSegmentRow> Rows;
  TRef<TJPEGHeaderParser> Parser = JPEGHeader(Stream, Markers, false);
  while (Parser->MoveNext()) {
    const TFoundJPEGSegment* S = Parser->GetCurrent();
    Rows.emplace_back(S->GetMarkerNum(), S->GetOffset(), S->GetTotalSize());
    EXPECT_EQ(S->GetOffsetOfData(), S->GetOffset() + 4);
  }
  EXPECT_EQ(Parser->GetCurrent(), nullptr);
  EXPECT_FALSE(Parser->MoveNext());
  return Rows;
}

TJPEGMarkers MarkerSet(std::initializer_list<uint8_t> Markers) {
  TJPEGMarkers Set;
  for (uint8_t M : Markers) Set.set(M);
  return Set;
}

}  // namespace

TEST_F(JpegMetaTest, SegmentWalkYieldsTheAskedMarkersInFileOrder) {
  std::vector<TSegmentRow> Expected;
  std::istringstream Table(Bytes("walk.txt"));
  for (int M; Table >> M;) {
    int64_t Offset, Size;
    Table >> Offset >> Size;
    Expected.emplace_back(M, Offset, Size);
  }
  ASSERT_EQ(Expected.size(), 7u);
  const auto Only = [&Expected](std::initializer_list<int> Markers) {
    std::vector<TSegmentRow> Rows;
    for (const TSegmentRow& R : Expected)
      if (std::find(Markers.begin(), Markers.end(), std::get<0>(R)) != Markers.end()) Rows.push_back(R);
    return Rows;
  };

  // Every marker, in memory (EOI searched in place) and in another stream (searched in pieces).
  TJPEGMarkers All;
  All.set();
  EXPECT_EQ(Walk(Open("walk.jpg").Get(), All), Expected);
  TRef<TStream> Text(new TStringStream(Bytes("walk.jpg")));
  EXPECT_EQ(Walk(Text.Get(), All), Expected);
  // APP13 after APP0, APP1, APP2, a comment and two fill bytes.
  EXPECT_EQ(Walk(Open("walk.jpg").Get(), MarkerSet({jmAPP13})), Only({jmAPP13}));
  // Without EOI the walk ends at the image data.
  EXPECT_EQ(Walk(Open("walk.jpg").Get(), MarkerSet({jmAPP0, jmSOS})), Only({jmAPP0, jmSOS}));
  EXPECT_EQ(Walk(Open("walk.jpg").Get(), MarkerSet({jmEOI})), Only({jmEOI}));

  // The same JPEG after other data: offsets stay those of the stream.
  TRef<TStream> Later(new TStringStream("12345" + Bytes("walk.jpg")));
  Later->SetPosition(5);
  const std::vector<TSegmentRow> Rows = Walk(Later.Get(), MarkerSet({jmAPP13}));
  ASSERT_EQ(Rows.size(), 1u);
  EXPECT_EQ(std::get<1>(Rows[0]), std::get<1>(Only({jmAPP13})[0]) + 5);
}

TEST_F(JpegMetaTest, SegmentWalkReleasesAnOwnedStreamAtItsEnd) {
  TRef<TMemoryStream> S = Open("walk.jpg");
  RefAddRef(S.Get());  // the reference the parser takes over
  TRef<TJPEGHeaderParser> Parser = JPEGHeader(S.Get(), MarkerSet({jmAPP0}), true);
  EXPECT_TRUE(Parser->MoveNext());
  EXPECT_EQ(S->RefCount(), 2);
  EXPECT_FALSE(Parser->MoveNext());
  EXPECT_EQ(S->RefCount(), 1);
  EXPECT_FALSE(Parser->MoveNext());

  TRef<TStream> NotJpeg(new TStringStream("GIF89a"));
  EXPECT_EQ(MessageOf<EInvalidJPEGHeader>([&] { JPEGHeader(NotJpeg.Get(), MarkerSet({jmAPP0}), false); }),
            u"JPEG header is not valid");
}

TEST_F(JpegMetaTest, AdobeBlocksOfAnApp13Segment) {
  using TBlockRow = std::tuple<uint16_t, std::string, int64_t, bool>;  // type, name, data size, IPTC
  const auto Blocks = [](const std::string& File) {
    std::vector<TBlockRow> Rows;
    TRef<TMemoryStream> S = Open(File);
    TRef<TJPEGHeaderParser> Parser = JPEGHeader(S.Get(), MarkerSet({jmAPP13}), false);
    EXPECT_TRUE(Parser->MoveNext());
    TRef<TAdobeApp13Enumerator> E = Parser->GetCurrent()->GetAdobeApp13Enumerator();
    while (E->MoveNext()) {
      TAdobeBlock* B = E->GetCurrent();
      EXPECT_EQ(B->GetSignature().View(), "8BIM");
      Rows.emplace_back(B->GetTypeID(), std::string(B->GetName().View()), B->GetData()->GetSize(), B->IsIPTCBlock());
      EXPECT_EQ(B->GetData()->GetPosition(), 0);
    }
    EXPECT_EQ(E->GetCurrent(), nullptr);
    return Rows;
  };
  // Empty, one- and two-byte names; odd and even data sizes; a 0x0404 block whose data does
  // not start with 0x1C; a data size claiming far more than the segment holds.
  const std::vector<TBlockRow> Expected = {
      {0x03ED, "", 6, false}, {0x0404, "A", 6, false}, {0x0425, "AB", 3, false},
      {0x0404, "", 9, true},  {0x0426, "", 10, false},
  };
  EXPECT_EQ(Blocks("blocks.jpg"), Expected);
  EXPECT_TRUE(Blocks("notadobe.jpg").empty());

  TRef<TMemoryStream> NotAdobe = Open("notadobe.jpg");
  TRef<TJPEGHeaderParser> Parser = JPEGHeader(NotAdobe.Get(), MarkerSet({jmAPP13}), false);
  ASSERT_TRUE(Parser->MoveNext());
  EXPECT_FALSE(Parser->GetCurrent()->IsAdobeApp13());
  auto Block = MakeRef<TAdobeBlock>();
  Block->SetSignature(TByteString::FromString("8BIMX"));
  EXPECT_EQ(Block->GetSignature().View(), "8BIM");
  EXPECT_EQ(AssertTextOf([&] { TRef<TUserJPEGSegment> S(new TUserJPEGSegment(jmAPP13, Block.Get())); }),
            u"Writing Adobe blocks is not supported");
}

TEST(JpegSegments, TheEndOfTheStreamInsideASegment) {
  using namespace std::string_literals;
  // Data running past the end keeps the bytes that are there; the walk ends after it.
  TRef<TStream> Short(new TStringStream("\xFF\xD8\xFF\xE1\x00\x10"s + "ab"));
  TRef<TJPEGHeaderParser> Parser = JPEGHeader(Short.Get(), MarkerSet({jmAPP1}), false);
  ASSERT_TRUE(Parser->MoveNext());
  EXPECT_EQ(Parser->GetCurrent()->GetData()->GetSize(), 2);
  EXPECT_FALSE(Parser->MoveNext());
  // The end after a fill byte or inside a length raises the stream's read error.
  for (const std::string& Bytes : {"\xFF\xD8\xFF"s, "\xFF\xD8\xFF\xFF"s, "\xFF\xD8\xFF\xE1\x00"s}) {
    TRef<TStream> Cut(new TStringStream(Bytes));
    TRef<TJPEGHeaderParser> P = JPEGHeader(Cut.Get(), MarkerSet({jmAPP1}), false);
    EXPECT_THROW(P->MoveNext(), EStreamReadError) << Bytes.size() << " bytes";
  }
}
