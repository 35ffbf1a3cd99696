/*
 * Exercises four wrappers that sit on another stream: a bounded window, an XOR cipher, a block
 * cache and an adapter to std::streambuf. The tests wrap an in-memory source, move or transfer
 * through the wrapper, then compare the bytes, the positions and often the source itself. Counting
 * makes a byte's value equal its index mod 256, so data taken from a wrong offset shows up as
 * wrong content. TTrickleStream plays a source that gives short reads or ends early. Reference
 * counts on the source show whether a wrapper took over, shared or released it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/Assert.h"
#include "foundation/CachedReadStream.h"
#include "foundation/CryptStream.h"
#include "foundation/MemoryStream.h"
#include "foundation/PartialStream.h"
#include "foundation/StdStreamAdapter.h"
#include "TestStreams.h"
#include "support/Raises.h"

namespace {

// Bytes 0, 1, 2 ... (mod 256).
std::string Counting(size_t N) {
  std::string S(N, '\0');
  for (size_t I = 0; I < N; ++I) S[I] = static_cast<char>(I);
  return S;
}

// A memory stream that hands out at most Trickle bytes per read (a slow device), may stop
// delivering after Deliver bytes whatever its size says, and counts its reads.
class TTrickleStream : public TMemoryStream {
 public:
  TTrickleStream(const std::string& Bytes, int32_t Trickle, int64_t Deliver = MaxInt64)
      : FTrickle(Trickle), FDeliver(Deliver) {
    // The second argument is the last valid index of the buffer, hence size minus one. Writing
    // leaves the position at the end, so it must go back to 0 before the first read.
    WriteBuf(Bytes.data(), static_cast<int32_t>(Bytes.size()) - 1, static_cast<int32_t>(Bytes.size()));
    SetPosition(0);
  }
  int32_t Read(void* Buffer, int32_t High, int32_t Offset, int32_t Count) override {
    ++Reads;
    // Left turns negative once the position is past FDeliver: with 150 deliverable and position
    // 160 it is -10, which the clamp turns into a read of 0 bytes. GetSize is left alone and still
    // reports the full length.
    const int64_t Left = FDeliver - GetPosition();
    return TMemoryStream::Read(Buffer, High, Offset, static_cast<int32_t>(std::min<int64_t>({Count, FTrickle, std::max<int64_t>(Left, 0)})));
  }
  int Reads = 0;

 private:
  int32_t FTrickle;
  int64_t FDeliver;
};

}  // namespace

TEST(PartialStream, BoundsAndPositionErrors) {
  auto Source = MemoryStreamOf(Counting(150));
  // 100 + 51 = 151 is one byte more than the source holds; the next window, 100 + 50, ends exactly
  // at its end and is accepted.
  EXPECT_EQ(MessageOf<EStreamError>([&] { MakeRef<TPartialStream>(Source.Get(), 100, 51, false); }), u"Insufficient Source Size");
  auto W = MakeRef<TPartialStream>(Source.Get(), 100, 50, false);
  EXPECT_EQ(Source->GetPosition(), 100);
  EXPECT_EQ(W->GetSize(), 50);
  // A position equal to the size is legal and means the end; 51 and -1 below are the nearest
  // values outside the range.
  W->SetPosition(50);
  EXPECT_EQ(W->GetRemaining(), 0);
  for (int64_t P : {int64_t{51}, int64_t{-1}})
    EXPECT_EQ(MessageOf<EStreamError>([&] { W->SetPosition(P); }), u"Incorrect Position") << P;
  EXPECT_EQ(MessageOf<EStreamError>([&] { W->SetSize(10); }), u"Stream Cannot be resized");
  // The window's position is Source's: another user moving Source moves the window.
  Source->SetPosition(120);
  // The window starts at 100, so source position 120 reads as 20.
  EXPECT_EQ(W->GetPosition(), 20);
}

TEST(PartialStream, ReadsAreCutAtTheWindowsEndAndReportedPerChunk) {
  auto Source = MemoryStreamOf(Counting(2000));
  auto W = MakeRef<TPartialStream>(Source.Get(), 100, 50, false);
  std::vector<int64_t> Seen;
  W->SetChunkHandler([&](TPartialStream& S) { Seen.push_back(S.GetPosition()); }, 32768);
  // From 30 only 20 of the window's 50 bytes are left, so a request for 80 yields source bytes 130
  // to 149. They fit in one chunk, and the handler runs after the move, when the position is
  // already 50.
  W->SetPosition(30);
  EXPECT_EQ(ReadUpTo(*W, 80), Counting(150).substr(130));
  EXPECT_EQ(Seen, std::vector<int64_t>{50});
  EXPECT_EQ(ReadUpTo(*W, 10), "");

  // Chunks of the handler's size, clamped to 256 .. 1048576.
  auto Big = MakeRef<TPartialStream>(Source.Get(), 0, 1000, false);
  Seen.clear();
  // The 8 is raised to 256, so 1000 bytes travel as 256 + 256 + 256 + 232 and the handler sees the
  // position after each piece.
  Big->SetChunkHandler([&](TPartialStream& S) { Seen.push_back(S.GetPosition()); }, 8);
  EXPECT_EQ(Big->ChunkSize(), 256);
  EXPECT_EQ(ReadUpTo(*Big, 2000), Counting(1000));
  EXPECT_EQ(Seen, (std::vector<int64_t>{256, 512, 768, 1000}));
  Big->SetChunkHandler([](TPartialStream&) {}, 5000000);
  EXPECT_EQ(Big->ChunkSize(), 1048576);
  // Without a handler the requested size is not used: 100 gives the default 32768, not the lower
  // bound 256.
  Big->SetChunkHandler(nullptr, 100);
  EXPECT_EQ(Big->ChunkSize(), 32768);
}

TEST(PartialStream, AHandlerAnsweringStopEndsTheTransferWithWhatItMoved) {
  auto Source = MemoryStreamOf(Counting(2000));
  auto W = MakeRef<TPartialStream>(Source.Get(), 0, 1000, false);
  int Chunks = 0;
  // A handler may return nothing, as in the test above, or a bool where false means stop. Here the
  // first call gives true and the second false, so two chunks of 256 bytes are delivered.
  W->SetChunkHandler([&](TPartialStream&) { return ++Chunks < 2; }, 256);
  EXPECT_EQ(ReadUpTo(*W, 1000), Counting(512));
  EXPECT_EQ(Chunks, 2);
  // The next read goes on from there (the handler decides again for each chunk).
  Chunks = 0;
  // From 512 the chunks are 256 and then the 232 bytes left in the window. That makes 488 bytes,
  // which is also where substr cuts its 512.
  EXPECT_EQ(ReadUpTo(*W, 1000), Counting(1000).substr(512, 512));
  // Copying into the window stops the same way.
  Chunks = 0;
  W->SetPosition(0);
  auto From = MemoryStreamOf(std::string(1000, 'x'));
  // A copy calls the handler before and after each chunk's write, so the second call, the one that
  // says stop, comes after a single chunk: 256 bytes, not 512.
  EXPECT_EQ(W->CopyFrom(From.Get(), 1000), 256);
}

TEST(PartialStream, WritesAndCopiesStayInsideTheWindow) {
  auto Source = MemoryStreamOf(std::string(30, '.'));
  auto W = MakeRef<TPartialStream>(Source.Get(), 10, 10, false);
  int Chunks = 0;
  W->SetChunkHandler([&](TPartialStream&) { ++Chunks; }, 256);
  const std::string Text = "ABCDEFGHIJKLMNOP";
  // Window position 5 is source position 15, with five bytes left before the window ends at 20.
  // Only ABCDE of the 16 letters goes in.
  W->SetPosition(5);
  EXPECT_EQ(W->WriteBuf(Text.data(), 15, 16), 5);
  EXPECT_EQ(MemoryContents(*Source), std::string(15, '.') + "ABCDE" + std::string(10, '.'));

  // A copy larger than the window's rest fills the window and leaves the bytes after it alone.
  auto From = MemoryStreamOf(Text);
  W->SetPosition(2);
  Chunks = 0;
  EXPECT_EQ(W->CopyFrom(From.Get(), MaxInt64), 8);
  EXPECT_EQ(MemoryContents(*Source), std::string(12, '.') + "ABCDEFGH" + std::string(10, '.'));
  EXPECT_EQ(Chunks, 2);  // before and after the one chunk's write

  // Another user left Source before the window: nothing is moved there.
  const std::string Before = MemoryContents(*Source);
  // Source position 4 lies six bytes before the window's start at 10. Transfers then return 0 and
  // do not pull the position back into the window.
  Source->SetPosition(4);
  From->SetPosition(0);
  EXPECT_EQ(W->CopyFrom(From.Get(), MaxInt64), 0);
  EXPECT_EQ(W->WriteBuf(Text.data(), 15, 16), 0);
  EXPECT_EQ(ReadUpTo(*W, 4), "");
  EXPECT_EQ(MemoryContents(*Source), Before);
  EXPECT_EQ(Source->GetPosition(), 4);
}

TEST(PartialStream, OwnsItsSourceOnlyWhenTold) {
  auto Kept = MemoryStreamOf(Counting(10));
  // The temporary window dies at the end of this statement; a count of 1 afterwards shows that it
  // dropped no reference it had not taken.
  MakeRef<TPartialStream>(Kept.Get(), 0, 10, false);
  EXPECT_EQ(Kept->RefCount(), 1);

  auto Given = MemoryStreamOf(Counting(10));
  RefAddRef(Given.Get());  // the reference the window takes over
  auto W = MakeRef<TPartialStream>(Given.Get(), 0, 10, true);
  EXPECT_EQ(Given->RefCount(), 2);
  W = nullptr;
  EXPECT_EQ(Given->RefCount(), 1);
  // Also when the window cannot be made.
  RefAddRef(Given.Get());
  // 5 + 10 exceeds the ten bytes, so construction throws. The reference handed over is released
  // all the same, and the caller must not release it again.
  EXPECT_THROW(MakeRef<TPartialStream>(Given.Get(), 5, 10, true), EStreamError);
  EXPECT_EQ(Given->RefCount(), 1);
}

TEST(CryptStream, XorsWithTheKeyByteOfTheSourcePosition) {
  const std::string Plain = Counting(40);
  const std::string Key = "\x11\x22\x33";
  auto Source = MemoryStreamOf(Plain);
  auto C = MakeRef<TCryptStream>(Source.Get(), false, Key);
  // Starts 0, 4, 5 and 39 fall on key bytes 0, 1, 2 and 0 of the three-byte key. A cipher that
  // restarted its key at each read would fail at 4 and 5.
  for (int64_t Start : {0, 4, 5, 39}) {
    C->SetPosition(Start);
    const std::string Got = ReadUpTo(*C, 40);
    ASSERT_EQ(Got.size(), Plain.size() - Start);
    for (size_t I = 0; I < Got.size(); ++I)
      EXPECT_EQ(Got[I], static_cast<char>(Plain[Start + I] ^ Key[(Start + I) % 3])) << Start << " + " << I;
  }
}

TEST(CryptStream, ASecondCipherRestoresTheBytes) {
  // Longer than the write's internal piece, with a key length that does not divide it.
  const std::string Plain = Counting(20000);
  const std::string Key = "seven!!";
  auto Source = MemoryStreamOf(Plain);
  auto Reader = MakeRef<TCryptStream>(Source.Get(), false, Key);
  // The three filler bytes let the writer stand at position 3, since a memory stream cuts a
  // position beyond its size.
  auto Target = MemoryStreamOf(std::string(3, 'x'));
  auto Writer = MakeRef<TCryptStream>(Target.Get(), false, Key);
  Reader->SetPosition(3);
  Writer->SetPosition(3);
  std::string Middle(Plain.size() - 3, '\0');
  ASSERT_EQ(Reader->Read(Middle.data(), static_cast<int32_t>(Middle.size()) - 1, 0, static_cast<int32_t>(Middle.size())),
            static_cast<int32_t>(Middle.size()));
  const std::string Before = Middle;
  EXPECT_EQ(Writer->WriteBuf(Middle.data(), static_cast<int32_t>(Middle.size()) - 1, static_cast<int32_t>(Middle.size())),
            static_cast<int32_t>(Middle.size()));
  EXPECT_EQ(Middle, Before);  // the caller's buffer stays as it was
  EXPECT_EQ(MemoryContents(*Target).substr(3), Plain.substr(3));
}

TEST(CryptStream, MisuseIsAnAssertion) {
  auto Source = MemoryStreamOf("abc");
  EXPECT_THROW(MakeRef<TCryptStream>(nullptr, false, "k"), EAssertionFailed);
  EXPECT_THROW(MakeRef<TCryptStream>(Source.Get(), false, ""), EAssertionFailed);
  auto C = MakeRef<TCryptStream>(Source.Get(), false, "k");
  char Buf[4];
  // Offset 4 is one past the last index 3. A plain memory stream answers 0 for this, but the
  // cipher asserts.
  EXPECT_THROW(C->Read(Buf, 3, 4, 1), EAssertionFailed);
  EXPECT_THROW(C->Write(Buf, 3, -1, 1), EAssertionFailed);
  // One reference is the test's and one is held by C; the failed constructions left none behind.
  EXPECT_EQ(Source->RefCount(), 2);
}

TEST(CachedReadStream, LoadsOnlyTheBlocksReadsNeed) {
  auto Source = MakeRef<TTrickleStream>(Counting(1000), 1 << 20);
  // A block size of 10 is raised to 64.
  auto C = MakeRef<TCachedReadStream>(Source.Get(), false, 10);
  EXPECT_EQ(C->BlockSize(), 64);
  EXPECT_EQ(C->CacheCapacity(), 0);
  // Position 100 falls in block 1, which covers 64 to 127. The cache makes room for blocks 0 and
  // 1, 128 bytes, but fills only block 1, with a single source read.
  C->SetPosition(100);
  EXPECT_EQ(ReadUpTo(*C, 1), Counting(101).substr(100));
  EXPECT_EQ(C->CacheCapacity(), 128);
  EXPECT_EQ(C->BlockFill(0), 0);
  EXPECT_EQ(C->BlockFill(1), 64);
  EXPECT_EQ(Source->Reads, 1);
  // Bytes in the cache come from it.
  C->SetPosition(64);
  EXPECT_EQ(ReadUpTo(*C, 64), Counting(128).substr(64));
  EXPECT_EQ(Source->Reads, 1);
  // A position past the end is cut to the size, where the partial window raises an error.
  C->SetPosition(5000);
  EXPECT_EQ(C->GetPosition(), 1000);
  EXPECT_EQ(C->GetSize(), 1000);
}

TEST(CachedReadStream, NeverHandsOutBytesTheSourceDidNotDeliver) {
  const std::string Data = Counting(300);
  struct TCase {
    int32_t Trickle;
    int64_t Deliver;
    int64_t Start;
    int32_t Count;
    std::string Expected;
  };
  const TCase Cases[] = {
      {7, MaxInt64, 0, 300, Data},               // a slow source is asked again
      {7, MaxInt64, 70, 100, Data.substr(70, 100)},
      {1000, 150, 100, 200, Data.substr(100, 50)},  // a source shorter than it says
      {13, 150, 140, 100, Data.substr(140, 10)},
      {1000, 150, 160, 10, ""},
  };
  for (const auto& K : Cases) {
    auto Source = MakeRef<TTrickleStream>(Data, K.Trickle, K.Deliver);
    auto C = MakeRef<TCachedReadStream>(Source.Get(), false, 64);
    // The source reports 300 bytes whatever it delivers, so even 160 is a valid position when
    // delivery ends at 150.
    C->SetPosition(K.Start);
    EXPECT_EQ(ReadUpTo(*C, K.Count), K.Expected) << K.Trickle << " " << K.Start;
    // The position moves by the bytes obtained, not by those asked for: start 100 with 50
    // delivered ends at 150.
    EXPECT_EQ(C->GetPosition(), K.Start + static_cast<int64_t>(K.Expected.size()));
  }
}

TEST(CachedReadStream, ClearEmptiesTheCacheAndReadsLoadAgain) {
  auto Source = MemoryStreamOf(Counting(500));
  auto C = MakeRef<TCachedReadStream>(Source.Get(), false, 64);
  EXPECT_EQ(ReadUpTo(*C, 300), Counting(300));
  C->Clear();
  EXPECT_EQ(C->CacheCapacity(), 0);
  C->SetPosition(200);
  EXPECT_EQ(ReadUpTo(*C, 300), Counting(500).substr(200));
}

TEST(CachedReadStream, MisuseIsAnAssertion) {
  auto Source = MemoryStreamOf("abc");
  EXPECT_THROW(MakeRef<TCachedReadStream>(nullptr, false, 64), EAssertionFailed);
  EXPECT_THROW(MakeRef<TCachedReadStream>(Source.Get(), false, 0), EAssertionFailed);
  // The rejected construction must leave the source with the test's reference alone.
  EXPECT_EQ(Source->RefCount(), 1);
}

TEST(StdStreamAdapter, ShortTransfersOfTheStream) {
  // A slow source is asked again until the read is whole or the source ends.
  auto Slow = MakeRef<TTrickleStream>(Counting(100), 7);
  TStdStreamAdapter In(Slow);
  std::string Buf(60, '\0');
  // At seven bytes a read, 60 bytes take eight full reads and one of four.
  EXPECT_EQ(In.sgetn(Buf.data(), 60), 60);
  EXPECT_EQ(Buf, Counting(60));
  EXPECT_EQ(In.in_avail(), 40);
  EXPECT_EQ(In.sgetn(Buf.data(), 60), 40);
  EXPECT_EQ(In.in_avail(), -1) << "at the end";

  // A destination that takes no more ends the write with the count it took.
  TStdStreamAdapter Out(MakeRef<TFullStream>(5));
  // The destination has room for five bytes, so eight offered give 5, and the single character
  // after that gives eof.
  EXPECT_EQ(Out.sputn("abcdefgh", 8), 5);
  EXPECT_EQ(Out.sputc('x'), std::streambuf::traits_type::eof());
  EXPECT_EQ(MemoryContents(static_cast<TMemoryStream&>(*Out.Source())), "abcde");
  EXPECT_EQ(Out.pubseekoff(0, std::ios::cur), 5);
}

TEST(StdStreamAdapter, ServesStandardStreams) {
  auto Source = MemoryStreamOf("0123456789");
  // The adapter below releases one reference when it goes out of scope; this extra one is for it
  // to consume, so that Source stays valid after the block.
  RefAddRef(Source.Get());
  {
    TStdStreamAdapter A(Source.Get());
    std::istream In(&A);
    char Buf[4] = {};
    In.read(Buf, 3);
    EXPECT_EQ(std::string(Buf, 3), "012");
    EXPECT_EQ(In.get(), '3');
    EXPECT_EQ(In.tellg(), 4);
    EXPECT_EQ(In.peek(), '4');
    EXPECT_EQ(A.Position(), 4);  // a character held for peeking is not counted as read
    In.seekg(-2, std::ios::end);
    EXPECT_EQ(In.get(), '8');
    // In and Out work on the same adapter and share its one position, so this seek on In decides
    // that Out overwrites bytes 1 and 2.
    In.seekg(1, std::ios::beg);
    std::ostream Out(&A);
    Out.write("xy", 2);
    EXPECT_EQ(MemoryContents(*Source), "0xy3456789");
    EXPECT_EQ(A.Size(), 10);
    A.SetSize(4);
    EXPECT_EQ(A.pubseekoff(0, std::ios::end), 4);
    std::string Rest(10, '\0');
    In.clear();
    In.seekg(0);
    In.read(Rest.data(), 10);
    EXPECT_EQ(In.gcount(), 4);
  }
  // The adapter gave back the reference it owned.
  EXPECT_EQ(Source->RefCount(), 1);
}
