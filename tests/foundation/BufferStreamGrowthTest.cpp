// In-memory streams growing past 2 MiB, where the storage is taken fresh and marked for huge
// pages, and unsized copies, which read all but their first step into a staging mapping:
// the bytes, sizes and zero-filled growth stay as before, through writes, SetSize, unsized
// copies and the inflate-into-memory path of the packed-show loader.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>

#include "foundation/MemoryStream.h"
#include "foundation/PartialStream.h"
#include "foundation/StringStream.h"
#include "foundation/ZLib.h"
#include "TestStreams.h"

namespace bufferstream_growth_test {

constexpr int64_t MiB = int64_t{1} << 20;

// Bytes that differ from their neighbours and from zero-filled memory at every position.
std::string GrowthPattern(int64_t N) {
  std::string S(static_cast<size_t>(N), '\0');
  uint32_t X = 7;
  for (auto& C : S) {
    X = X * 1664525u + 1013904223u;
    C = static_cast<char>((X >> 24) | 1);
  }
  return S;
}

// A readable stream without a size, handing out at most Piece bytes a read; from FailAt on,
// reads raise a read error.
TRef<TPieceStream> GrowthSource(const std::string& Data, int32_t Piece, int64_t FailAt = -1) {
  return MakeRef<TPieceStream>(Data, Piece, FailAt, false);
}

// Raw deflate data of A then B, flushed to a byte boundary between them; Between is where
// B's first block header starts.
std::string DeflateInTwo(const std::string& A, const std::string& B, size_t& Between) {
  z_stream Z{};
  if (deflateInit2(&Z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  std::string Out(deflateBound(&Z, A.size() + B.size()) + 64, '\0');
  Z.next_out = reinterpret_cast<Bytef*>(Out.data());
  Z.avail_out = static_cast<uInt>(Out.size());
  Z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(A.data()));
  Z.avail_in = static_cast<uInt>(A.size());
  deflate(&Z, Z_FULL_FLUSH);
  Between = Z.total_out;
  Z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(B.data()));
  Z.avail_in = static_cast<uInt>(B.size());
  deflate(&Z, Z_FINISH);
  Out.resize(Z.total_out);
  deflateEnd(&Z);
  return Out;
}

template <class TStreamClass>
std::string ValidBytes(TStreamClass& S) {
  return std::string(reinterpret_cast<const char*>(S.Memory()), static_cast<size_t>(S.GetSize()));
}

// The bytes between Size and the capacity, shown by growing the size into them.
template <class TStreamClass>
bool SpareCapacityIsZero(TStreamClass& S) {
  const int64_t Size = S.GetSize();
  S.SetSize(S.Capacity());
  const auto* P = S.Memory();
  bool Zero = true;
  for (int64_t I = Size; I < S.Capacity() && Zero; ++I) Zero = P[I] == 0;
  S.SetSize(Size);
  return Zero;
}

template <class TStreamClass>
void CheckUnsizedCopies() {
  // Sizes around the first step (77,824 bytes), below and above 2 MiB.
  for (const int64_t Size : {int64_t{77825}, int64_t{300000}, int64_t{2490368}, int64_t{4980736} + 100}) {
    for (const int32_t Piece : {65536, 1 << 22}) {
      SCOPED_TRACE(std::to_string(Size) + " bytes in pieces of " + std::to_string(Piece));
      const std::string Data = GrowthPattern(Size);
      auto Source = GrowthSource(Data, Piece);
      auto S = MakeRef<TStreamClass>();
      EXPECT_EQ(S->CopyFrom(Source.Get(), MaxInt64), Size);
      EXPECT_EQ(S->GetPosition(), Size);
      ASSERT_EQ(S->GetSize(), Size);
      // Past the first 64 KiB step the rest is read whole and the storage grows once, to the end.
      EXPECT_EQ(S->Capacity(), Size);
      EXPECT_TRUE(ValidBytes(*S) == Data);
      EXPECT_TRUE(SpareCapacityIsZero(*S));
    }
  }
}

template <class TStreamClass>
void CheckSetSizeAndWrites() {
  auto S = MakeRef<TStreamClass>();
  S->WriteBuf("abc", 2, 3);
  S->SetSize(3 * MiB);  // grows to exactly the size asked
  EXPECT_EQ(S->Capacity(), 3 * MiB);
  EXPECT_EQ(ValidBytes(*S), "abc" + std::string(3 * MiB - 3, '\0'));

  // Shrinking keeps the storage: growing back within it shows the old bytes, as before.
  const std::string Tail = GrowthPattern(1000);
  S->SetPosition(3 * MiB - 1000);
  EXPECT_EQ(S->WriteBuf(Tail.data(), 999, 1000), 1000);
  S->SetSize(10);
  S->SetSize(3 * MiB);
  EXPECT_EQ(ValidBytes(*S).substr(3 * MiB - 1000), Tail);

  // Growing past it keeps every old byte and zero-fills the rest.
  const std::string Before = ValidBytes(*S);
  S->SetSize(5 * MiB + 3);
  EXPECT_EQ(S->Capacity(), 5 * MiB + 3);
  EXPECT_TRUE(ValidBytes(*S) == Before + std::string(2 * MiB + 3, '\0'));

  // A write past the end grows in the doubling steps and lands at the position.
  S->SetPosition(S->GetSize());
  const std::string More = GrowthPattern(MiB);
  EXPECT_EQ(S->WriteBuf(More.data(), static_cast<int32_t>(MiB) - 1, static_cast<int32_t>(MiB)), MiB);
  EXPECT_EQ(S->Capacity(), 2 * (5 * MiB + 3));
  EXPECT_TRUE(ValidBytes(*S) == Before + std::string(2 * MiB + 3, '\0') + More);
  EXPECT_TRUE(SpareCapacityIsZero(*S));
}

// Unsized copies that start inside the stream's bytes, stop at Count, or meet a source that
// fails after giving some bytes: the bytes before the position stay, the copy lands at the
// position, and a failure raises with a prefix of what the source gave in place.
TEST(BufferStreamGrowth, UnsizedCopiesAtThePositionCutOrFailing) {
  const std::string Data = GrowthPattern(3 * MiB);
  const std::string Old(100000, 'a');
  struct {
    const char* Name;
    int64_t Position, Count, FailAt;
    int32_t Piece;
    int64_t Copied;  // -1: the copy raises
  } const Cases[] = {
      {"inside the old bytes, whole", 50000, MaxInt64, -1, 65536, 3 * MiB},
      {"inside the old bytes, in large pieces", 50000, MaxInt64, -1, 1 << 22, 3 * MiB},
      {"cut at Count past the first step", 100000, 2 * MiB + 5, -1, 65536, 2 * MiB + 5},
      {"cut at Count inside the first step", 0, 70000, -1, 65536, 70000},
      {"failing after 1 MiB", 50000, MaxInt64, MiB, 65536, -1},
      {"failing inside the first step", 50000, MaxInt64, 1000, 65536, -1},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto Source = GrowthSource(Data, C.Piece, C.FailAt);
    auto S = MakeRef<TMemoryStream>();
    S->WriteBuf(Old.data(), static_cast<int32_t>(Old.size()) - 1, static_cast<int32_t>(Old.size()));
    S->SetPosition(C.Position);
    if (C.Copied >= 0) {
      EXPECT_EQ(S->CopyFrom(Source.Get(), C.Count), C.Copied);
      EXPECT_EQ(S->GetPosition(), C.Position + C.Copied);
      const std::string Want = Old.substr(0, static_cast<size_t>(C.Position)) + Data.substr(0, static_cast<size_t>(C.Copied));
      const std::string Kept = C.Position + C.Copied < int64_t{100000} ? Old.substr(Want.size()) : "";
      EXPECT_TRUE(ValidBytes(*S) == Want + Kept);
      continue;
    }
    EXPECT_THROW(S->CopyFrom(Source.Get(), MaxInt64), EStreamReadError);
    const std::string Got = ValidBytes(*S);
    ASSERT_GE(Got.size(), Old.size());
    EXPECT_EQ(Got.substr(0, static_cast<size_t>(C.Position)), Old.substr(0, static_cast<size_t>(C.Position)));
    const std::string Given = Got.substr(static_cast<size_t>(C.Position));
    EXPECT_LE(Given.size(), static_cast<size_t>(std::max<int64_t>(C.FailAt, Old.size() - C.Position)));
    EXPECT_TRUE(Given.substr(0, std::min<size_t>(Given.size(), static_cast<size_t>(C.FailAt))) ==
                Data.substr(0, std::min<size_t>(Given.size(), static_cast<size_t>(C.FailAt))));
  }
}

// A source without end: an unsized copy fills the stream to its size limit and then raises,
// as growing past the limit does; a copy whose Count ends at the limit does not.
TEST(BufferStreamGrowth, UnsizedCopyToTheSizeLimit) {
  // Claims every read without writing, so that only the stream's own storage is touched.
  class TEndlessSource : public TStream {
   public:
    int64_t GetPosition() override { return 0; }
    void SetPosition(int64_t) override {}
    int64_t GetSize() override { return -1; }
    void SetSize(int64_t) override {}
    int32_t Read(void*, int32_t High, int32_t Offset, int32_t Count) override { return std::min(Count, High - Offset + 1); }
    int32_t Write(const void*, int32_t, int32_t, int32_t) override { return 0; }
  };
  auto Source = MakeRef<TEndlessSource>();
  {
    auto S = MakeRef<TMemoryStream>();
    EXPECT_THROW(S->CopyFrom(Source.Get(), MaxInt64), EStreamWriteError);
    EXPECT_EQ(S->GetSize(), MemoryStreamLimit);
  }
  auto S = MakeRef<TMemoryStream>();
  EXPECT_EQ(S->CopyFrom(Source.Get(), MemoryStreamLimit), MemoryStreamLimit);
  EXPECT_EQ(S->GetSize(), MemoryStreamLimit);
}

TEST(BufferStreamGrowth, UnsizedCopiesIntoMemoryStreams) { CheckUnsizedCopies<TMemoryStream>(); }
TEST(BufferStreamGrowth, UnsizedCopiesIntoStringStreams) { CheckUnsizedCopies<TStringStream>(); }
TEST(BufferStreamGrowth, SetSizeAndWritesOfMemoryStreams) { CheckSetSizeAndWrites<TMemoryStream>(); }
TEST(BufferStreamGrowth, SetSizeAndWritesOfStringStreams) { CheckSetSizeAndWrites<TStringStream>(); }

// The packed-show loader's path: raw deflate in a window of a larger file, inflated whole
// into a memory stream, with the stream's declared size right, wrong or unknown, and with
// data cut short or damaged.
TEST(BufferStreamGrowth, InflatingIntoMemory) {
  const std::string First = GrowthPattern(3 * MiB) + std::string(3 * MiB, 'z');
  const std::string Plain = First + GrowthPattern(MiB / 2);
  size_t Between = 0;
  const std::string Raw = DeflateInTwo(First, Plain.substr(First.size()), Between);
  ASSERT_GT(Between, size_t{0});
  const int64_t N = static_cast<int64_t>(Plain.size());
  // The block after the flush gets the reserved block type: an error after 6 MiB of output.
  std::string Damaged = Raw;
  Damaged[Between] = static_cast<char>(Damaged[Between] | 0x06);
  enum TOutcome { Whole, Prefix, CutShort, ReadError, DataError };
  struct {
    const char* Name;
    const std::string& Data;
    int64_t DataSize;  // bytes of Data the window holds
    int64_t Declared;
    TOutcome Outcome;
    int64_t Bytes;  // Prefix: the bytes expected
  } const Cases[] = {
      {"unknown size", Raw, static_cast<int64_t>(Raw.size()), -1, Whole, N},
      {"declared exactly", Raw, static_cast<int64_t>(Raw.size()), N, Whole, N},
      {"declared too small", Raw, static_cast<int64_t>(Raw.size()), 5 * MiB + 1, Prefix, 5 * MiB + 1},
      {"declared too large", Raw, static_cast<int64_t>(Raw.size()), N + 4096, ReadError, 0},
      {"declared zero", Raw, static_cast<int64_t>(Raw.size()), 0, Prefix, 0},
      {"cut short, unknown size", Raw, static_cast<int64_t>(Raw.size()) * 3 / 4, -1, CutShort, 0},
      {"cut short, declared", Raw, static_cast<int64_t>(Raw.size()) * 3 / 4, N, ReadError, 0},
      {"damaged", Damaged, static_cast<int64_t>(Damaged.size()), -1, DataError, 0},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto File = MemoryStreamOf("header" + C.Data + "trailer");
    auto Window = MakeRef<TPartialStream>(File.Get(), 6, C.DataSize, false);
    auto In = MakeRef<TInflateStream>(Window.Get(), C.Declared);
    auto Entry = MakeRef<TMemoryStream>();
    switch (C.Outcome) {
      case Whole:
      case Prefix:
        Entry->LoadFromStream(In.Get());
        EXPECT_EQ(Entry->GetPosition(), 0);
        ASSERT_EQ(Entry->GetSize(), C.Bytes);
        EXPECT_TRUE(MemoryContents(*Entry) == Plain.substr(0, static_cast<size_t>(C.Bytes)));
        break;
      case CutShort: {
        Entry->LoadFromStream(In.Get());
        const std::string Got = MemoryContents(*Entry);
        EXPECT_GT(Got.size(), size_t{2} << 20);
        EXPECT_LT(Got.size(), Plain.size());
        EXPECT_TRUE(Got == Plain.substr(0, Got.size()));
        break;
      }
      case ReadError: EXPECT_THROW(Entry->LoadFromStream(In.Get()), EStreamReadError); break;
      case DataError: {
        EXPECT_THROW(Entry->LoadFromStream(In.Get()), EZDecompressionError);
        // What the stream took before the error is a prefix of the data.
        const std::string Got = MemoryContents(*Entry);
        EXPECT_LE(Got.size(), First.size());
        EXPECT_TRUE(Got == Plain.substr(0, Got.size()));
        break;
      }
    }
  }
}

}  // namespace bufferstream_growth_test
