/*
 * Looks up packing and unpacking streams by method name and checks how the streams behave on top
 * of another stream. A lookup yields a factory that takes the underlying stream and a size. The
 * stream it makes notes where the underlying stream stands at that moment and counts its own
 * positions from there, so the tests set that position before construction and move it afterwards
 * to show that it no longer matters.
 */
#include "foundation/PackMethods.h"

#include <gtest/gtest.h>

#include <functional>

#include "foundation/InflateUnpack.h"
#include "foundation/TextConv.h"
#include "foundation/ZLib.h"
#include "ZLibFixtures.h"
#include "support/Raises.h"

// InitializePackMethods has to run before a lookup. The dynamic_cast checks prove that the factory
// found makes the expected class, which a non-null result alone would not show.
TEST(PackMethods, AreFoundByNameInAnyCase) {
  InitializePackMethods();
  InitializePackMethods();  // a second call registers nothing twice
  auto Dest = MakeRef<TMemoryStream>();
  for (const char16_t* Name : {u"Store", u"store", u"STORE"}) {
    TPackStreamClass Class = FindPackMethod(Name);
    ASSERT_NE(Class, nullptr) << ToUtf8(Name);
    EXPECT_NE(dynamic_cast<TStoreStream*>(Class(Dest.Get(), 0).Get()), nullptr);
  }
  struct TCase {
    const char16_t* Name;
    std::function<bool(TUnpackStream*)> IsRight;
  };
  const TCase Cases[] = {
      {u"ReStore", [](TUnpackStream* S) { return dynamic_cast<TRestoreStream*>(S) != nullptr; }},
      {u"restore", [](TUnpackStream* S) { return dynamic_cast<TRestoreStream*>(S) != nullptr; }},
      {u"inflate", [](TUnpackStream* S) { return dynamic_cast<TInflateUnpackStream*>(S) != nullptr; }},
  };
  for (const auto& K : Cases) {
    TUnpackStreamClass Class = FindUnpackMethod(K.Name);
    ASSERT_NE(Class, nullptr) << ToUtf8(K.Name);
    auto S = Class(Dest.Get(), 77);
    EXPECT_TRUE(K.IsRight(S.Get())) << ToUtf8(K.Name);
    EXPECT_EQ(S->GetSize(), 77);
  }
  // A later registration under the same name in another case does not hide the first.
  RegisterUnpackMethod(u"INFLATE", NewUnpackStream<TRestoreStream>);
  // INFLATE was just registered with the restore stream, yet the lookup still makes an inflating
  // one: the first registration wins.
  EXPECT_NE(dynamic_cast<TInflateUnpackStream*>(FindUnpackMethod(u"Inflate")(Dest.Get(), 1).Get()), nullptr);
  // Packing and unpacking names are kept apart, so Store is unknown as an unpacker and Inflate as
  // a packer.
  EXPECT_EQ(FindUnpackMethod(u"Store"), nullptr);
  EXPECT_EQ(FindPackMethod(u"Inflate"), nullptr);
  EXPECT_EQ(FindUnpackMethod(u"Deflate"), nullptr);
}

TEST(StoreStream, WritesAtItsOwnPositionsInTheDestination) {
  auto Dest = MemoryStreamOf(std::string(120, '.'));
  Dest->SetPosition(100);
  auto S = MakeRef<TStoreStream>(Dest.Get(), 0);
  // The middle argument is the last index of the buffer, one less than its length: 9 for ten
  // bytes. The count to write comes last.
  EXPECT_EQ(S->WriteBuf("0123456789", 9, 10), 10);
  EXPECT_EQ(S->GetPosition(), 10);
  EXPECT_EQ(S->GetSize(), 10);
  // Position 4 of this stream is byte 104 of the destination. The two bytes written there replace
  // "45", so the size stays 10.
  S->SetPosition(4);
  Dest->SetPosition(0);  // someone else moved the destination
  EXPECT_EQ(S->WriteBuf("ab", 1, 2), 2);
  EXPECT_EQ(S->GetSize(), 10);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(Dest->Memory()) + 100, 12), "0123ab6789..");
  char Buf[4];
  EXPECT_EQ(MessageOf<EPackError>([&] { S->Read(Buf, 3, 0, 4); }), u"Invalid Operation");
}

// The stored data begins after the 6 bytes of "header" and is 7 bytes long. The second read asks
// for 10 bytes but stops after "LOAD", at position 7, and each of the two reads reports progress
// once.
TEST(RestoreStream, ReadsStoredBytesFromItsStart) {
  auto Source = MemoryStreamOf("headerPAYLOAD");
  Source->SetPosition(6);
  auto S = MakeRef<TRestoreStream>(Source.Get(), 7);
  int Progress = 0;
  S->OnProgress = [&](TUnpackStream&) { ++Progress; };
  EXPECT_EQ(ReadUpTo(*S, 3), "PAY");
  Source->SetPosition(0);
  EXPECT_EQ(ReadUpTo(*S, 10), "LOAD");
  EXPECT_EQ(S->GetPosition(), 7);
  EXPECT_EQ(Progress, 2);
  EXPECT_EQ(MessageOf<EUnpackError>([&] { S->WriteBuf("x", 0, 1); }), u"Cannot write to read-only stream");
}

TEST(InflateUnpackStream, GoesBackByRestartingAndStopsAtTheEnd) {
  const std::string Data = Payload(300000);
  auto Source = MemoryStreamOf("xx" + Compressed(Data, "raw"));
  Source->SetPosition(2);
  auto S = MakeRef<TInflateUnpackStream>(Source.Get(), static_cast<int64_t>(Data.size()));
  EXPECT_EQ(ReadUpTo(*S, 150000), Data.substr(0, 150000));
  // Compressed data cannot be read backwards, so a step back costs decoding again from the start
  // up to the new position; even 149999, one byte back, does.
  const int64_t FetchedBefore = S->Fetched();
  // Any earlier position restarts from the first byte of the data.
  for (int64_t P : {int64_t{149999}, int64_t{1000}, int64_t{0}}) {
    Source->SetPosition(0);  // someone else moved the source
    S->SetPosition(P);
    EXPECT_EQ(S->GetPosition(), P);
    EXPECT_EQ(ReadUpTo(*S, 500), Data.substr(P, 500)) << P;
  }
  // The last pass went back to 0 and decoded 500 bytes, so a count that began again with it cannot
  // exceed what the first 150000 bytes took. A running total would be larger.
  EXPECT_LE(S->Fetched(), FetchedBefore);
  // A position past the end is cut to the data's size, 300000, and reading there gives nothing
  // instead of raising an error.
  S->SetPosition(10000000);
  EXPECT_EQ(S->GetPosition(), static_cast<int64_t>(Data.size()));
  EXPECT_EQ(ReadUpTo(*S, 10), "");

  const std::string Raw = Compressed(Data, "raw");
  std::string Corrupt = Raw;
  // In raw deflate data the lowest bit of the first byte marks the last block and the next two
  // bits give the block type; 0xFF sets both type bits, giving 3.
  Corrupt[0] = static_cast<char>(0xFF);  // a block of the reserved type
  const std::pair<std::string, const char16_t*> Bad[] = {
      {Raw.substr(0, Raw.size() - 100), u"buffer error"},  // the source ends before the data
      {Corrupt, u"data error"},
  };
  for (const auto& [Input, Error] : Bad) {
    auto In = MemoryStreamOf(Input);
    auto T = MakeRef<TInflateUnpackStream>(In.Get(), -1);
    EXPECT_EQ(MessageOf<EZDecompressionError>([&] { ReadAll(*T, 65536); }), Error);
  }
}

TEST(InflateUnpackStream, PositionsAreNotCutTo32Bits) {
  // 2050 MiB is 2149580800, just above the largest signed 32-bit value, 2147483647. A position
  // held in 32 bits would turn negative here.
  const int64_t Size = 2050 * (int64_t{1} << 20);
  auto Zeros = MemoryStreamOf(CompressedZeros(2050));
  auto S = MakeRef<TInflateUnpackStream>(Zeros.Get(), Size);
  S->SetPosition(Size + 10);
  EXPECT_EQ(S->GetPosition(), Size);
}
