/*
 * Checks the stream base class through small in-memory streams: growth and bounds, typed and text
 * transfers, copying, loading and the file hooks. Most tests write or prepare known bytes, run one
 * operation and compare the count returned, the position and the content. Raw Read and Write
 * report a short transfer by their count, while the typed and text writers, the typed readers and
 * the copies turn one into an exception. TUnsizedStream and TLiar supply sources whose size is
 * unknown or wrong. FileHooks changes global function pointers, so it saves them first and
 * restores them on exit.
 */
#include "foundation/Stream.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstring>
#include <vector>

#include "foundation/Assert.h"
#include "foundation/MemoryStream.h"
#include "foundation/StringStream.h"
#include "TestStreams.h"

namespace {

// The stream stands at its first byte, so a typed reader can be called on the result directly.
TRef<TMemoryStream> StreamOf(const std::vector<uint8_t>& Bytes) {
  return MemoryStreamOf(std::string(Bytes.begin(), Bytes.end()));
}

// A readable stream that does not know its size, over a byte string.
class TUnsizedStream : public TStream {
 public:
  explicit TUnsizedStream(std::string Data) : FData(std::move(Data)) {}
  int64_t GetPosition() override { return FPos; }
  void SetPosition(int64_t P) override { FPos = P; }
  // A size of -1 means unknown, which makes a copy read on until the source returns 0 instead of
  // planning from a size.
  int64_t GetSize() override { return -1; }
  void SetSize(int64_t) override {}
  int32_t Read(void* Buffer, int32_t High, int32_t Offset, int32_t Count) override {
    // The smallest of the request, the room in the buffer and the bytes left wins. A position past
    // the data makes the last one negative, which the next line turns into an end of stream.
    const int64_t N = std::min<int64_t>({Count, High - Offset + 1, static_cast<int64_t>(FData.size()) - FPos});
    if (N <= 0) return 0;
    std::memcpy(static_cast<char*>(Buffer) + Offset, FData.data() + FPos, N);
    FPos += N;
    return static_cast<int32_t>(N);
  }
  int32_t Write(const void*, int32_t, int32_t, int32_t) override { return 0; }

 private:
  std::string FData;
  int64_t FPos = 0;
};

}  // namespace

TEST(MemoryStream, GrowsInSteps) {
  auto S = MakeRef<TMemoryStream>();
  std::vector<int64_t> Capacities;
  for (int I = 0; I < 1100; ++I) {
    S->WriteByte(static_cast<uint8_t>(I));
    // Records a capacity only when it differs from the last, so the list holds one entry for each
    // growth.
    if (Capacities.empty() || Capacities.back() != S->Capacity()) Capacities.push_back(S->Capacity());
  }
  // Capacity climbs by 16 up to 48, by 64 up to 304, then doubles to 608 and 1216, the first value
  // that holds 1100 bytes.
  EXPECT_EQ(Capacities, (std::vector<int64_t>{16, 32, 48, 112, 176, 240, 304, 608, 1216}));
  EXPECT_EQ(S->GetSize(), 1100);

  auto T = MakeRef<TMemoryStream>();
  std::vector<uint8_t> K(1000, 7);
  // One write of 1000 bytes lands on the same ladder: 608 is too small, so the capacity becomes
  // 1216.
  EXPECT_EQ(T->WriteBuf(K.data(), 999, 1000), 1000);
  EXPECT_EQ(T->Capacity(), 1216);

  auto U = MakeRef<TMemoryStream>();
  // SetSize allocates exactly what is asked, without rounding up to a growth step.
  U->SetSize(100);
  EXPECT_EQ(U->Capacity(), 100);
  U->SetPosition(80);
  U->SetSize(50);  // shrinking keeps the storage and pulls the position back
  EXPECT_EQ(U->Capacity(), 100);
  EXPECT_EQ(U->GetPosition(), 50);
  // Size 0 is the exception to keeping the storage on a shrink: it is given up.
  U->SetSize(0);
  EXPECT_EQ(U->Capacity(), 0);
  EXPECT_EQ(U->GetPosition(), 0);
}

TEST(MemoryStream, SizeLimit) {
  auto S = MakeRef<TMemoryStream>();
  // Grow reports a refusal by returning false, SetSize by raising.
  EXPECT_FALSE(S->Grow(MemoryStreamLimit + 1));
  EXPECT_THROW(S->SetSize(MemoryStreamLimit + 1), EStreamWriteError);
  EXPECT_THROW(MakeRef<TStringStream>()->SetSize(MemoryStreamLimit + 1), EStreamWriteError);
  // A caller buffer as large as the request, never touched: the write fails before copying.
  const size_t Big = static_cast<size_t>(MemoryStreamLimit) + 1;
  // An anonymous mapping with MAP_NORESERVE takes address space without setting memory aside, so a
  // buffer beyond the limit costs next to nothing.
  void* Buf = mmap(nullptr, Big, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(Buf, MAP_FAILED);
  // A raw Write answers 0 instead of raising, and the stream stays empty.
  EXPECT_EQ(S->Write(Buf, static_cast<int32_t>(Big - 1), 0, static_cast<int32_t>(Big)), 0);
  munmap(Buf, Big);
  EXPECT_EQ(S->GetSize(), 0);
  // A typed writer turns a refused write into an exception.
  auto Full = MakeRef<TFullStream>(3);
  // Four bytes do not fit into a stream that takes three.
  EXPECT_THROW(Full->WriteInt32(1), EStreamWriteError);
}

TEST(MemoryStream, PositionAndReadBounds) {
  auto S = StreamOf({1, 2, 3, 4, 5});
  // Positions outside the data are cut to its ends: -5 becomes 0 and 15 becomes 5.
  S->SetPosition(-5);
  EXPECT_EQ(S->GetPosition(), 0);
  S->SetPosition(15);
  EXPECT_EQ(S->GetPosition(), 5);
  S->SetPosition(1);
  uint8_t Buf[4] = {};
  EXPECT_EQ(S->Read(Buf, 3, 4, 2), 0);  // Offset = High + 1
  EXPECT_EQ(S->GetPosition(), 1);
  // Reads the values 2 and 3 into the first two slots and moves the position from 1 to 3.
  EXPECT_EQ(S->Read(Buf, 3, -2, 2), 2);  // a negative Offset counts as 0
  EXPECT_EQ(Buf[0], 2);
  // Offset 2 with last index 3 leaves room for two of the ten bytes asked for, the values 4 and 5.
  EXPECT_EQ(S->Read(Buf, 3, 2, 10), 2);  // cut to the room in the buffer
  EXPECT_EQ(Buf[2], 4);
  EXPECT_EQ(Buf[3], 5);
  EXPECT_EQ(S->Read(Buf, 3, 0, 4), 0);  // at the end
}

TEST(MemoryStream, WriteNeverReadsPastTheCallersBuffer) {
  auto S = MakeRef<TMemoryStream>();
  const uint8_t Small[3] = {9, 8, 7};
  // From offset 1 to last index 2 there are two bytes, 8 and 7, so the count of 100 is cut to 2.
  EXPECT_EQ(S->Write(Small, 2, 1, 100), 2);
  EXPECT_EQ(S->GetSize(), 2);
  EXPECT_EQ(S->Memory()[0], 8);
  EXPECT_EQ(S->Write(Small, 2, 3, 1), 0);
  // Writing inside the data overwrites without growing.
  S->SetPosition(0);
  EXPECT_EQ(S->Write(Small, 2, 0, 1), 1);
  EXPECT_EQ(S->GetSize(), 2);
  EXPECT_EQ(S->Memory()[0], 9);
}

// High = MaxInt32 stands for a buffer as large as buffers get: the room in it is reckoned
// without overflow (High - Offset + 1 overflowed before).
TEST(MemoryStream, ABufferWhoseLastIndexIsMaxInt32) {
  const uint8_t In[4] = {1, 2, 3, 4};
  for (TRef<TStream> S : {TRef<TStream>(new TMemoryStream), TRef<TStream>(new TStringStream(std::string()))}) {
    // High claims far more than the four real bytes; the count of 4 is what keeps the access
    // inside the array. The room, 2147483648, is one more than an int32_t can hold.
    EXPECT_EQ(S->Write(In, INT32_MAX, 0, 4), 4);
    S->SetPosition(0);
    uint8_t Out[4] = {};
    EXPECT_EQ(S->Read(Out, INT32_MAX, 0, 4), 4);
    EXPECT_EQ(Out[3], 4);
  }
}

TEST(Stream, TypedReaders) {
  EXPECT_EQ(StreamOf({0x12, 0x34})->ReadWordBE(), 0x1234);
  EXPECT_EQ(StreamOf({0x12, 0x34})->ReadWord(), 0x3412);
  // 0xFFFE read as a signed 16-bit value is -2.
  EXPECT_EQ(StreamOf({0xFF, 0xFE})->ReadSmallIntBE(), -2);
  EXPECT_EQ(StreamOf({1, 0, 0, 0})->ReadUInt32(), 1u);
  EXPECT_EQ(StreamOf({0x12, 0x34, 0x56, 0x78})->ReadUInt32BE(), 0x12345678u);
  EXPECT_EQ(StreamOf({0xFE, 0xFF, 0xFF, 0xFF})->ReadInt32(), -2);
  // The last byte is the most significant; its 0x80 sets the sign bit, so the result is negative.
  EXPECT_EQ(StreamOf({1, 2, 3, 4, 5, 6, 7, 0x80})->ReadInt64(), static_cast<int64_t>(0x8007060504030201ull));
  // The bytes form 0x3FC00000, the IEEE 754 single for 1.5.
  EXPECT_EQ(StreamOf({0, 0, 0xC0, 0x3F})->ReadSingle(), 1.5f);
  EXPECT_EQ(StreamOf({0xAB})->ReadByte(), 0xAB);

  // Each reader raises on a short read.
  EXPECT_THROW(StreamOf({})->ReadByte(), EStreamReadError);
  // The inputs here and below are one byte short of the width read: 1 of 2, 3 of 4 and 7 of 8.
  EXPECT_THROW(StreamOf({1})->ReadWord(), EStreamReadError);
  EXPECT_THROW(StreamOf({1})->ReadWordBE(), EStreamReadError);
  EXPECT_THROW(StreamOf({1})->ReadSmallIntBE(), EStreamReadError);
  EXPECT_THROW(StreamOf({1, 2, 3})->ReadUInt32(), EStreamReadError);
  EXPECT_THROW(StreamOf({1, 2, 3})->ReadUInt32BE(), EStreamReadError);
  EXPECT_THROW(StreamOf({1, 2, 3})->ReadInt32(), EStreamReadError);
  EXPECT_THROW(StreamOf({1, 2, 3, 4, 5, 6, 7})->ReadInt64(), EStreamReadError);
  EXPECT_THROW(StreamOf({1, 2, 3})->ReadSingle(), EStreamReadError);
}

TEST(Stream, TypedWritersAreLittleEndian) {
  auto S = MakeRef<TMemoryStream>();
  S->WriteByte(1);
  S->WriteWord(0x0203);
  S->WriteUInt32(0x04050607);
  S->WriteInt32(-1);
  S->WriteSingle(1.5f);
  // In order: one byte, a word, two 32-bit integers and a single, 15 bytes with no padding between
  // them.
  const std::vector<uint8_t> Want{1, 3, 2, 7, 6, 5, 4, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0xC0, 0x3F};
  ASSERT_EQ(S->GetSize(), static_cast<int64_t>(Want.size()));
  EXPECT_EQ(std::vector<uint8_t>(S->Memory(), S->Memory() + Want.size()), Want);
}

TEST(Stream, TextTransfers) {
  auto S = MakeRef<TMemoryStream>();
  // Index counts from 1, so 7 starts at the w and writes "world".
  S->WriteAnsiStr("hello world", 7);
  S->WriteAnsiStr("abc", 0, 2);  // Index below 1 counts as 1
  // Each UTF-16 unit goes out low byte first: AC 20 for the euro sign, then 78 00. Four bytes
  // after the first seven make 11.
  S->WriteUnicodeStr(u"\u20ACx");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(S->Memory()), 7), "worldab");
  EXPECT_EQ(S->Memory()[7], 0xAC);
  EXPECT_EQ(S->Memory()[8], 0x20);
  EXPECT_EQ(S->GetSize(), 11);

  S->SetPosition(0);
  std::string A(4, '.');
  // Reading starts at the string's second character, so only three of the ten requested fit; the
  // string is not lengthened.
  EXPECT_EQ(S->ReadAnsiStr(A, 2, 10), 3);  // never beyond the string's length
  EXPECT_EQ(A, ".wor");

  auto Five = StreamOf({'a', 0, 'b', 0, 'c'});
  std::u16string W = u"xyzw";
  // Three units need six bytes but five exist. Two whole units are stored and the rest of W keeps
  // its old text.
  EXPECT_EQ(Five->ReadUnicodeStr(W, 1, 3), 2);  // the odd last byte is dropped
  EXPECT_EQ(W, u"abzw");

  auto Full = MakeRef<TFullStream>(5);
  EXPECT_THROW(Full->WriteUnicodeStr(u"abcdef"), EStreamWriteError);
  auto Full2 = MakeRef<TFullStream>(5);
  EXPECT_THROW(Full2->WriteAnsiStr(std::string(3000, 'x')), EStreamWriteError);
}

TEST(Stream, CopyAndLoad) {
  std::string Text(100000, '\0');
  for (size_t I = 0; I < Text.size(); ++I) Text[I] = static_cast<char>(I * 7);
  TUnsizedStream Source(Text);
  RefAddRef(&Source);  // lives on the stack: keep it from being torn down
  // Loading must take the whole source, not just what follows position 123, and then put that
  // position back.
  Source.SetPosition(123);
  auto M = MakeRef<TMemoryStream>();
  M->LoadFromStream(&Source);
  EXPECT_EQ(Source.GetPosition(), 123);
  EXPECT_EQ(M->GetPosition(), 0);
  ASSERT_EQ(M->GetSize(), 100000);
  EXPECT_EQ(std::memcmp(M->Memory(), Text.data(), Text.size()), 0);

  // Copy of a sized source straight into the memory, then into a string stream.
  M->SetPosition(10);
  auto Str = MakeRef<TStringStream>();
  // Copying starts at the source's current position, so 100000 - 10 bytes are moved.
  EXPECT_EQ(Str->CopyFrom(M.Get(), MaxInt64), 99990);
  EXPECT_EQ(Str->DataString(), Text.substr(10));
  auto Again = MakeRef<TStringStream>();
  // Str stands at its end after the copy, yet loading still yields all of its text because it
  // starts from the beginning.
  Again->LoadFromStream(Str.Get());
  EXPECT_EQ(Again->DataString(), Text.substr(10));

  // A short write during a copy raises.
  auto Full = MakeRef<TFullStream>(50000);
  M->SetPosition(0);
  // The qualified name runs the base class's own copy instead of an override. The target takes
  // 50000 of the 100000 bytes, so a write falls short.
  EXPECT_THROW(Full->TStream::CopyFrom(M.Get(), MaxInt64), EStreamWriteError);
}

TEST(Stream, UnsizedCopyWritesAtThePositionAndStopsAtCount) {
  std::string Text(200000, '\0');
  for (size_t I = 0; I < Text.size(); ++I) Text[I] = static_cast<char>(I * 13 + 1);
  // Position is where the old ten bytes start to be overwritten. In the second case "0123" stays
  // and 150000 bytes follow, 150004 in all; in the first, two bytes are replaced and the tail
  // survives, as a copy does not truncate.
  struct {
    const char* Name;
    std::string Source;
    int64_t Position, Count, Copied;
    std::string Want;
  } const Cases[] = {
      {"inside the old bytes", "xy", 1, MaxInt64, 2, "0xy3456789"},
      {"past the end, cut at Count", Text, 4, 150000, 150000, "0123" + Text.substr(0, 150000)},
      {"the whole source from the end", Text, 10, MaxInt64, 200000, "0123456789" + Text},
      {"nothing to copy", "", 3, MaxInt64, 0, "0123456789"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TUnsizedStream Source(C.Source);
    RefAddRef(&Source);  // lives on the stack: keep it from being torn down
    auto M = MakeRef<TStringStream>("0123456789");
    M->SetPosition(C.Position);
    EXPECT_EQ(M->CopyFrom(&Source, C.Count), C.Copied);
    EXPECT_EQ(M->GetPosition(), C.Position + C.Copied);
    EXPECT_EQ(M->DataString(), C.Want);
  }
}

TEST(Stream, MemoryCopyFromShortSourceRaises) {
  // Reports 10 bytes but delivers 4.
  class TLiar : public TMemoryStream {
   public:
    // The copy trusts this size, so running dry after four bytes counts as a read error rather
    // than a normal end.
    int64_t GetSize() override { return 10; }
  };
  auto Liar = MakeRef<TLiar>();
  Liar->WriteAnsiStr("abcd");
  Liar->SetPosition(0);
  auto M = MakeRef<TMemoryStream>();
  EXPECT_THROW(M->CopyFrom(Liar.Get(), MaxInt64), EStreamReadError);
  // A failed load raises and still puts both positions back.
  Liar->SetPosition(2);
  // Moves M away from 0, so that the position check after the failed load proves something.
  M->WriteAnsiStr("old");
  EXPECT_THROW(M->LoadFromStream(Liar.Get()), EStreamReadError);
  EXPECT_EQ(Liar->GetPosition(), 2);
  EXPECT_EQ(M->GetPosition(), 0);
}

// The hooks as the stream unit sets them, before any test installs the file layer.
const TReadFileFunc InitialReadFileHook = ReadFileHook;
// Both copies are taken during static initialization, ahead of the test bodies, so FileHooks can
// start from them whatever an earlier test installed.
const TWriteFileFunc InitialWriteFileHook = WriteFileHook;

TEST(Stream, FileHooks) {
  // The installed hooks come back however the test ends.
  struct TRestoreHooks {
    // The members save the hooks when Restore is created. Its destructor also runs when FAIL
    // returns early or an exception leaves the test.
    TReadFileFunc Read = ReadFileHook;
    TWriteFileFunc Write = WriteFileHook;
    ~TRestoreHooks() {
      ReadFileHook = Read;
      WriteFileHook = Write;
    }
  } Restore;
  ReadFileHook = InitialReadFileHook;
  WriteFileHook = InitialWriteFileHook;
  // A catch block is used because the assertion's text is compared as well as its type; FAIL
  // covers the case where nothing is thrown.
  try {
    ReadFile(u"x");
    FAIL();
  } catch (const EAssertionFailed& E) {
    EXPECT_EQ(E.AssertText(), u"xqStream.ReadFile not Assigned add jzFileStream to uses");
  }
  try {
    WriteFile(u"x", true);
    FAIL();
  } catch (const EAssertionFailed& E) {
    EXPECT_EQ(E.AssertText(), u"xqStream.WriteFile not Assigned add jzFileStream to uses");
  }
  std::vector<uint8_t> Bytes{1};
  // ReadFile asserts with this same hook, but ReadFileBytes reports the failure as false.
  EXPECT_FALSE(ReadFileBytes(u"missing", Bytes));

  // A hook signals a file it cannot supply by returning null, which ReadFileBytes turns into
  // false.
  ReadFileHook = [](const std::u16string& Name) -> TRef<TStream> {
    if (Name != u"present") return nullptr;
    auto S = MakeRef<TStringStream>("content");
    return S;
  };
  EXPECT_FALSE(ReadFileBytes(u"missing", Bytes));
  EXPECT_TRUE(ReadFileBytes(u"present", Bytes));
  // Bytes began with a single 1; the file's content replaces what was there instead of being
  // appended.
  EXPECT_EQ(std::string(Bytes.begin(), Bytes.end()), "content");
}
