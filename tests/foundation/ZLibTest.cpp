#include "foundation/ZLib.h"

#include <gtest/gtest.h>

#include <functional>

#include "ZLibFixtures.h"
#include "support/Raises.h"

namespace zlib_test {  // own scope: other files of the unity batch use the same helper names

namespace {

constexpr int64_t GiB = int64_t{1} << 30;

}  // namespace

TEST(ZLib, ZCheckRaisesZlibsTextsForErrorsOnly) {
  const std::pair<int32_t, const char16_t*> Errors[] = {
      {-1, u"file error"},         {-2, u"stream error"}, {-3, u"data error"},
      {-4, u"insufficient memory"}, {-5, u"buffer error"}, {-6, u"incompatible version"},
  };
  for (const auto& [Code, Text] : Errors) EXPECT_EQ(MessageOf<EZDecompressionError>([Code = Code] { ZCheck(Code); }), Text) << Code;
  for (int32_t Code : {0, 1, 2}) EXPECT_EQ(ZCheck(Code), Code);
  EXPECT_STREQ(GetZLibVersion(), "1.2.11");
}

TEST(ZDecompressionStream, InflatesZlibData) {
  const std::string Data = Payload(300000);
  auto Source = MemoryStreamOf("junk" + Compressed(Data, "zlib") + "trailer");
  Source->SetPosition(4);
  auto Z = MakeRef<TZDecompressionStream>(Source.Get());
  int Progress = 0;
  Z->OnProgress = [&](TCustomZStream&) { ++Progress; };
  EXPECT_EQ(ReadAll(*Z, 777), Data);
  EXPECT_EQ(Z->GetPosition(), static_cast<int64_t>(Data.size()));
  EXPECT_EQ(Z->GetSize(), -1);
  EXPECT_GE(Progress, 2);  // the compressed data is more than one input buffer
}

TEST(ZDecompressionStream, SeeksOnlyForwardOrBackToTheStart) {
  const std::string Data = Payload(50000);
  auto Source = MemoryStreamOf(Compressed(Data, "zlib"));
  auto Z = MakeRef<TZDecompressionStream>(Source.Get());
  EXPECT_EQ(ReadUpTo(*Z, 100), Data.substr(0, 100));

  const std::function<void()> Refused[] = {
      [&] { Z->Seek(50, soBeginning); },   [&] { Z->Seek(100, soBeginning); },
      [&] { Z->Seek(-1, soCurrent); },     [&] { Z->Seek(10, soEnd); },
      [&] { Z->Seek(0, TSeekOrigin(3)); }, [&] { Z->SetPosition(99); },
      [&] { Z->WriteBuf("x", 0, 1); },
  };
  for (size_t I = 0; I < std::size(Refused); ++I)
    EXPECT_EQ(MessageOf<EZDecompressionError>(Refused[I]), u"Invalid ZStream operation!") << I;

  EXPECT_EQ(Z->Seek(10, soCurrent), 110);
  EXPECT_EQ(Z->Seek(200, soBeginning), 200);
  EXPECT_EQ(ReadUpTo(*Z, 10), Data.substr(200, 10));
  // Back to the start, even after someone else moved the source.
  Source->SetPosition(17);
  EXPECT_EQ(Z->Seek(0, soBeginning), 0);
  EXPECT_EQ(ReadUpTo(*Z, 100), Data.substr(0, 100));
  EXPECT_EQ(Z->Seek(0, soEnd), static_cast<int64_t>(Data.size()));
  Z->Seek(0, soBeginning);
  EXPECT_THROW(Z->Seek(static_cast<int64_t>(Data.size()) + 1, soCurrent), EStreamReadError);
}

TEST(ZDecompressionStream, BadData) {
  const std::string Data = Payload(20000);
  std::string BadHeader = Compressed(Data, "zlib");
  BadHeader[1] ^= 1;  // the header check fails
  std::string BadCheck = Compressed(Data, "zlib");
  BadCheck[BadCheck.size() - 2] ^= 0x40;  // the checksum after the data
  struct TCase {
    std::string Compressed;
    const char16_t* Error;
  };
  const TCase Cases[] = {
      {BadHeader, u"data error"},
      {BadCheck, u"data error"},
      // Data that wants a preset dictionary cannot be read: an error, never an endless loop.
      {Compressed(Data, "zdict"), u"need dictionary"},
  };
  for (const auto& K : Cases) {
    auto Source = MemoryStreamOf(K.Compressed);
    auto Z = MakeRef<TZDecompressionStream>(Source.Get());
    EXPECT_EQ(MessageOf<EZDecompressionError>([&] { ReadAll(*Z); }), K.Error);
  }
  // A source that ends early gives what could be made of it.
  const std::string Whole = Compressed(Data, "zlib");
  auto Source = MemoryStreamOf(Whole.substr(0, Whole.size() / 2));
  auto Z = MakeRef<TZDecompressionStream>(Source.Get());
  const std::string Got = ReadAll(*Z);
  EXPECT_GT(Got.size(), 0u);
  EXPECT_LT(Got.size(), Data.size());
  EXPECT_EQ(Got, Data.substr(0, Got.size()));
}

// High = MaxInt32: the room in the caller's buffer is reckoned without overflow.
TEST(ZDecompressionStream, ABufferWhoseLastIndexIsMaxInt32) {
  const std::string Data = Payload(100);
  auto Source = MemoryStreamOf(Compressed(Data, "zlib"));
  auto Z = MakeRef<TZDecompressionStream>(Source.Get());
  char Buf[8] = {};
  EXPECT_EQ(Z->Read(Buf, INT32_MAX, 0, 8), 8);
  EXPECT_EQ(std::string(Buf, 8), Data.substr(0, 8));
}

TEST(InflateStream, ReadsRawDeflateAndKeepsTheSetPosition) {
  const std::string Data = Payload(200000);
  auto Source = MemoryStreamOf(Compressed(Data, "raw"));
  auto In = MakeRef<TInflateStream>(Source.Get(), -1);
  auto Copy = MakeRef<TMemoryStream>();
  // Copies to the end; its closing SetPosition(0) must not restart the inflater.
  Copy->LoadFromStream(In.Get());
  EXPECT_EQ(MemoryContents(*Copy), Data);
  EXPECT_EQ(In->GetPosition(), 0);
  EXPECT_EQ(In->GetSize(), -1);
  EXPECT_EQ(ReadUpTo(*In, 10), "");

  auto Sized = MakeRef<TInflateStream>(Source.Get(), 1234);
  Source->SetPosition(0);
  auto Fresh = MakeRef<TInflateStream>(Source.Get(), static_cast<int64_t>(Data.size()));
  EXPECT_EQ(Sized->GetSize(), 1234);
  EXPECT_EQ(ReadUpTo(*Fresh, 50), Data.substr(0, 50));
  EXPECT_EQ(Fresh->GetPosition(), 0);
  Fresh->SetPosition(0);  // the position last set: nothing happens, reading goes on
  EXPECT_EQ(ReadUpTo(*Fresh, 50), Data.substr(50, 50));
  Fresh->SetPosition(500);
  EXPECT_EQ(Fresh->GetPosition(), 500);
  EXPECT_EQ(ReadUpTo(*Fresh, 20), Data.substr(500, 20));
  EXPECT_EQ(MessageOf<EZDecompressionError>([&] { Fresh->SetSize(10); }), u"Invalid ZStream operation!");
}

TEST(InflateStream, PositionsAreNotCutTo32Bits) {
  // Compressed data that starts beyond 4 GiB in its source: the restart finds it again.
  const std::string Data = Payload(100000);
  auto Far = MakeRef<TFarStream>(5 * GiB, Compressed(Data, "raw"));
  auto In = MakeRef<TInflateStream>(Far.Get(), -1);
  EXPECT_EQ(ReadUpTo(*In, 1000), Data.substr(0, 1000));
  In->Seek(0, soBeginning);
  EXPECT_EQ(ReadUpTo(*In, 1000), Data.substr(0, 1000));

  // More than 2 GiB of output.
  const int64_t Size = 2050 * (int64_t{1} << 20);
  auto Zeros = MemoryStreamOf(CompressedZeros(2050));
  auto Z = MakeRef<TInflateStream>(Zeros.Get(), Size);
  Z->SetPosition(Size - 10);
  EXPECT_EQ(Z->GetPosition(), Size - 10);
  EXPECT_EQ(Z->TZDecompressionStream::GetPosition(), Size - 10);
  EXPECT_EQ(ReadUpTo(*Z, 100), std::string(10, '\0'));
}

namespace {

// Fails every read.
class TFailingStream : public TMemoryStream {
 public:
  int32_t Read(void*, int32_t, int32_t, int32_t) override { throw EStreamReadError(u"device gone"); }
};

}  // namespace

TEST(Inflator, InflatesAWholeStreamOrRaises) {
  const std::string Data = Payload(150000);
  const std::string Raw = Compressed(Data, "raw");
  auto Source = MemoryStreamOf(Raw);
  auto Dest = MakeRef<TMemoryStream>();
  auto I = MakeRef<TInflator>();
  int Calls = 0;
  I->OnProgress = [&](TInflator&) { ++Calls; };
  I->Inflate(Source.Get(), Dest.Get());
  EXPECT_EQ(MemoryContents(*Dest), Data);
  EXPECT_GT(Calls, 2);

  std::string Corrupt = Raw;
  Corrupt[0] = static_cast<char>(0xFF);  // a block of the reserved type
  struct TCase {
    std::string Input;
    int32_t Room;
    const char16_t* Error;
  };
  const TCase Cases[] = {
      {Raw.substr(0, Raw.size() / 2), MaxInt32, u"buffer error"},
      {Corrupt, MaxInt32, u"data error"},
      {Raw, 1000, u"buffer error"},  // the destination takes no more
  };
  for (const auto& K : Cases) {
    auto S = MemoryStreamOf(K.Input);
    auto D = MakeRef<TFullStream>(K.Room);
    EXPECT_EQ(MessageOf<EZDecompressionError>([&] { MakeRef<TInflator>()->Inflate(S.Get(), D.Get()); }), K.Error);
  }
  // A failing source's own error comes through.
  auto Failing = MakeRef<TFailingStream>();
  try {
    I->Inflate(Failing.Get(), Dest.Get());
    ADD_FAILURE() << "nothing raised";
  } catch (const EStreamReadError& E) {
    EXPECT_EQ(E.Message(), u"device gone");
  }
}
}  // namespace zlib_test

// A raw stream read in pieces of any size gives the same bytes as one large read, sound or
// cut short: the inflater may have taken the last input bytes while the caller's buffer was
// full, and must still be asked for what it holds once the source is used up.
TEST(InflateStream, ReadsInPiecesOfAnySizeGiveWhatOneReadGives) {
  const std::string Data = Payload(3000) + std::string(5000, 'a') + Payload(700);
  const std::string Packed = Compressed(Data, "raw");
  auto ReadAll = [](const std::string& Bytes, int32_t Piece, std::string& Got) {
    auto Source = MemoryStreamOf(Bytes);
    auto In = MakeRef<TInflateStream>(Source.Get(), -1);
    std::string Buf(static_cast<size_t>(Piece), '\0');
    try {
      for (int32_t N; (N = In->Read(Buf.data(), Piece - 1, 0, Piece)) > 0;) Got.append(Buf.data(), static_cast<size_t>(N));
    } catch (const EZDecompressionError&) {
      return false;
    }
    return true;
  };
  for (const size_t Cut : {Packed.size(), Packed.size() - 1, Packed.size() * 3 / 4, Packed.size() / 2, size_t{40}}) {
    const std::string Bytes = Packed.substr(0, Cut);
    std::string Whole;
    const bool WholeOk = ReadAll(Bytes, 1 << 20, Whole);
    if (Cut == Packed.size()) {
      ASSERT_EQ(Whole, Data);
    }
    for (int32_t Piece = 1; Piece <= 300; Piece += (Piece < 20 ? 1 : 7)) {
      std::string Got;
      EXPECT_EQ(ReadAll(Bytes, Piece, Got), WholeOk) << "cut at " << Cut << ", pieces of " << Piece;
      ASSERT_EQ(Got.size(), Whole.size()) << "cut at " << Cut << ", pieces of " << Piece;
      ASSERT_EQ(Got, Whole) << "cut at " << Cut << ", pieces of " << Piece;
    }
  }
}
