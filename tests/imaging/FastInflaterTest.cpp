// The fast inflater against zlib on sound, odd, damaged and cut streams, fed in pieces of
// every size; and the PNG decoder with it against the decoder reading through zlib alone, on
// files whose image data is damaged, cut or spread over chunks: the same pixels, the same
// errors.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "ImageFixtures.h"
#include "foundation/TextConv.h"
#include "imaging/loaders/FastInflater.h"
#include "imaging/loaders/SysPng.h"
#include "imaging/loaders/SysPngLoader.h"
#include "imaging/SysBitmap.h"

namespace fast_inflater_test {  // own scope: other files of the unity batch use the same helper names

// Bits of deflate data, least significant first; Huffman codes most significant bit first.
struct TBits {
  std::string Out;
  uint32_t Acc = 0;
  int32_t Count = 0;
  void Put(uint32_t V, int32_t Bits) {
    for (int32_t I = 0; I < Bits; ++I) {
      Acc |= ((V >> I) & 1u) << Count;
      if (++Count == 8) Align();
    }
  }
  void PutCode(uint32_t Code, int32_t Len) {
    for (int32_t I = Len - 1; I >= 0; --I) Put((Code >> I) & 1u, 1);
  }
  void Align() {
    if (Count == 0) return;
    Out += static_cast<char>(Acc);
    Acc = 0;
    Count = 0;
  }
};

// Canonical Huffman codes of the given lengths (0: no code).
std::vector<uint32_t> CanonicalCodes(const std::vector<int32_t>& Lengths) {
  std::vector<uint32_t> Codes(Lengths.size());
  uint32_t Code = 0;
  for (int32_t Len = 1; Len <= 15; ++Len) {
    for (std::size_t S = 0; S < Lengths.size(); ++S)
      if (Lengths[S] == Len) Codes[S] = Code++;
    Code <<= 1;
  }
  return Codes;
}

// A symbol of the fixed code.
void FixedSymbol(TBits& B, int32_t Sym) {
  if (Sym < 144) B.PutCode(0x30 + Sym, 8);
  else if (Sym < 256) B.PutCode(0x190 + Sym - 144, 9);
  else if (Sym < 280) B.PutCode(Sym - 256, 7);
  else B.PutCode(0xC0 + Sym - 280, 8);
}

// One entry of a dynamic block's code lengths: a length 0..15, or a repeat code (16, 17,
// 18) with its extra bits.
struct TClItem {
  int32_t Sym, Extra = 0;
};
// The code-length code: symbols 0..14 of 4 bits, 16 and 17 of 5 (a complete code).
std::vector<int32_t> PlainClCode() {
  std::vector<int32_t> L(19, 0);
  for (int32_t S = 0; S <= 14; ++S) L[static_cast<std::size_t>(S)] = 4;
  L[16] = L[17] = 5;
  return L;
}
std::vector<TClItem> Items(const std::vector<int32_t>& Lengths) {
  std::vector<TClItem> I;
  for (int32_t L : Lengths) I.push_back({L});
  return I;
}
// A dynamic block's header: HLit and HDist codes, lengths given by the items.
void DynamicHeader(TBits& B, bool Final, int32_t HLit, int32_t HDist, const std::vector<TClItem>& Lengths,
                   const std::vector<int32_t>& ClCode = PlainClCode()) {
  static constexpr int32_t Order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  B.Put(Final ? 1 : 0, 1);
  B.Put(2, 2);
  B.Put(static_cast<uint32_t>(HLit - 257), 5);
  B.Put(static_cast<uint32_t>(HDist - 1), 5);
  B.Put(15, 4);  // all 19 code-length lengths
  for (int32_t S : Order) B.Put(static_cast<uint32_t>(ClCode[static_cast<std::size_t>(S)]), 3);
  const std::vector<uint32_t> Codes = CanonicalCodes(ClCode);
  for (const TClItem& I : Lengths) {
    B.PutCode(Codes[static_cast<std::size_t>(I.Sym)], ClCode[static_cast<std::size_t>(I.Sym)]);
    if (I.Sym == 16) B.Put(static_cast<uint32_t>(I.Extra), 2);
    if (I.Sym == 17) B.Put(static_cast<uint32_t>(I.Extra), 3);
    if (I.Sym == 18) B.Put(static_cast<uint32_t>(I.Extra), 7);
  }
}

// Literal/length lengths: literals of 9 bits, end of block and length 3 (symbol 257) of 2.
std::vector<int32_t> PlainLitLengths() {
  std::vector<int32_t> L(258, 9);
  L[256] = L[257] = 2;
  return L;
}

// A dynamic block whose lengths are LitLen then Dist, writing "ab", a match of 3 at
// distance DistCode + 1 (through code DistCode) and the end of the block. A symbol without a
// code is written as the Huffman code Missing (of Missing.second bits).
std::string DynamicStream(std::vector<int32_t> LitLen, std::vector<int32_t> Dist, int32_t DistCode = 1,
                          const std::vector<int32_t>& ClCode = PlainClCode(),
                          std::pair<uint32_t, int32_t> Missing = {0, 5}) {
  TBits B;
  std::vector<int32_t> All = LitLen;
  All.insert(All.end(), Dist.begin(), Dist.end());
  DynamicHeader(B, true, static_cast<int32_t>(LitLen.size()), static_cast<int32_t>(Dist.size()), Items(All), ClCode);
  LitLen.resize(std::max<std::size_t>(LitLen.size(), 258));
  const std::vector<uint32_t> Lit = CanonicalCodes(LitLen), D = CanonicalCodes(Dist);
  const auto Sym = [&](int32_t S) {
    const int32_t Len = LitLen[static_cast<std::size_t>(S)];
    if (Len > 0) B.PutCode(Lit[static_cast<std::size_t>(S)], Len);
    else B.PutCode(Missing.first, Missing.second);
  };
  Sym('a');
  Sym('b');
  Sym(257);
  const int32_t DLen = DistCode < static_cast<int32_t>(Dist.size()) ? Dist[static_cast<std::size_t>(DistCode)] : 0;
  if (DLen > 0) B.PutCode(D[static_cast<std::size_t>(DistCode)], DLen);
  else B.PutCode(Missing.first, Missing.second);
  Sym(256);
  B.Align();
  return B.Out;
}

// A fixed block of the given symbols (pairs of length symbol 257 and distance code).
std::string FixedStream(const std::vector<std::pair<int32_t, int32_t>>& Symbols) {
  TBits B;
  B.Put(1, 1);
  B.Put(1, 2);
  for (const auto& [Sym, Dist] : Symbols) {
    FixedSymbol(B, Sym);
    if (Sym > 256) B.PutCode(static_cast<uint32_t>(Dist), 5);
  }
  FixedSymbol(B, 256);
  B.Align();
  return B.Out;
}

// A zlib stream of raw deflate data: header, data, and a check value (not checked).
std::string Wrapped(const std::string& Raw) { return std::string("\x78\x9c", 2) + Raw + std::string("\x12\x34\x56\x78", 4); }

std::string PhotoLikeBytes(int32_t N, uint32_t Seed) {
  std::mt19937 Random(Seed);
  std::string S(static_cast<std::size_t>(N), '\0');
  for (int32_t I = 0; I < N; ++I) S[static_cast<std::size_t>(I)] = static_cast<char>((I / 3 % 97) + Random() % 7);
  return S;
}

enum class TFlush {
  Finish,       // one run to the end
  FlushInside,  // a full flush halfway, a sync flush (an empty stored block) before the end
  OpenEnded,    // all data then a sync flush: no final block, no check value
};

std::string Compressed(const std::string& Data, int32_t Level, int32_t Strategy, TFlush Flush = TFlush::Finish) {
  z_stream Z{};
  deflateInit2(&Z, Level, Z_DEFLATED, 15, 8, Strategy);
  std::string Out(deflateBound(&Z, Data.size()) + 64, '\0');
  Z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Data.data()));
  Z.next_out = reinterpret_cast<Bytef*>(Out.data());
  Z.avail_out = static_cast<uInt>(Out.size());
  if (Flush == TFlush::FlushInside) {
    Z.avail_in = static_cast<uInt>(Data.size() / 2);
    deflate(&Z, Z_FULL_FLUSH);
    Z.avail_in = static_cast<uInt>(Data.size() - Data.size() / 2);
    deflate(&Z, Z_SYNC_FLUSH);
  } else {
    Z.avail_in = static_cast<uInt>(Data.size());
  }
  deflate(&Z, Flush == TFlush::OpenEnded ? Z_SYNC_FLUSH : Z_FINISH);
  Out.resize(Z.total_out);
  deflateEnd(&Z);
  return Out;
}

enum class TEnd { Ended, Failed, Cut };

struct TResult {
  TEnd End;
  std::string Out;
};

// Zlib's reading of the whole stream, the check value not checked (as the PNG decoder reads).
TResult ZlibInflate(const std::string& In) {
  z_stream Z{};
  inflateInit(&Z);
  inflateValidate(&Z, 0);
  std::string Out;
  Z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(In.data()));
  Z.avail_in = static_cast<uInt>(In.size());
  int R = Z_BUF_ERROR;
  for (Z.avail_out = 0; Z.avail_in > 0 || Z.avail_out == 0;) {
    char Room[16384];
    Z.next_out = reinterpret_cast<Bytef*>(Room);
    Z.avail_out = sizeof Room;
    R = inflate(&Z, Z_NO_FLUSH);
    Out.append(Room, sizeof Room - Z.avail_out);
    if (R != Z_OK) break;
  }
  inflateEnd(&Z);
  return {R == Z_STREAM_END ? TEnd::Ended : R == Z_OK || R == Z_BUF_ERROR ? TEnd::Cut : TEnd::Failed, Out};
}

// The fast inflater's reading, fed InPiece bytes at a time into OutPiece bytes at a time.
TResult FastInflate(const std::string& In, std::size_t InPiece, std::size_t OutPiece) {
  TFastInflater F;
  std::string Out;
  std::string Room(OutPiece, '\0');
  std::size_t Fed = 0;
  for (;;) {
    uint32_t Produced = 0;
    const TFastInflater::TStatus S =
        F.Inflate(reinterpret_cast<uint8_t*>(Room.data()), static_cast<uint32_t>(Room.size()), Produced);
    Out.append(Room.data(), Produced);
    if (S == TFastInflater::TStatus::Done) return {TEnd::Ended, Out};
    if (S == TFastInflater::TStatus::Damaged) return {TEnd::Failed, Out};
    if (S == TFastInflater::TStatus::NeedsInput) {
      EXPECT_EQ(F.InputLeft(), 0u);
      if (Fed == In.size()) return {TEnd::Cut, Out};
      const std::size_t N = std::min(InPiece, In.size() - Fed);
      F.SetInput(reinterpret_cast<const uint8_t*>(In.data()) + Fed, static_cast<uint32_t>(N));
      Fed += N;
    }
  }
}

// Ways of feeding: input piece, output piece.
using TFeeds = std::vector<std::pair<std::size_t, std::size_t>>;
const TFeeds AllFeeds = {{1u << 30, 1u << 22}, {1u << 30, 1}, {1u << 30, 300}, {1, 1u << 22}, {1, 1},
                         {1, 300}, {7, 1u << 22}, {7, 1}, {7, 300}, {4096, 1u << 22}, {4096, 1}, {4096, 300}};
const TFeeds SomeFeeds = {{1u << 30, 1u << 22}, {1, 300}, {7, 1}};

// What the PNG decoder relies on: the fast inflater ends exactly where zlib does, with the
// same bytes, and never ends a stream that zlib fails on or finds cut (those the decoder
// reads again with zlib). With Prefix, short of the end what it wrote is a part of what zlib
// writes (not so for a code with lengths missing, which zlib refuses and it takes: see below).
void ExpectAgreesWithZlib(const std::string& In, bool Prefix = true, const TFeeds& Feeds = AllFeeds) {
  const TResult Z = ZlibInflate(In);
  for (const auto& [InPiece, OutPiece] : Feeds) {
    if (In.size() > 20000 && (InPiece == 1 || OutPiece == 1)) continue;
    SCOPED_TRACE(testing::Message() << "input in pieces of " << InPiece << ", output of " << OutPiece);
    const TResult F = FastInflate(In, InPiece, OutPiece);
    EXPECT_EQ(F.End == TEnd::Ended, Z.End == TEnd::Ended);
    if (F.End == TEnd::Ended) {
      EXPECT_TRUE(F.Out == Z.Out);
    } else if (Prefix) {
      EXPECT_LE(F.Out.size(), Z.Out.size());
      EXPECT_TRUE(Z.Out.compare(0, F.Out.size(), F.Out) == 0);
    }
  }
}

TEST(FastInflater, SoundStreamsOfEveryBlockKindInflateAsWithZlib) {
  const std::string Small = PhotoLikeBytes(5000, 1), Large = PhotoLikeBytes(400000, 2);
  std::string WrongCheck = Compressed(Small, 6, Z_DEFAULT_STRATEGY);
  WrongCheck.back() = static_cast<char>(WrongCheck.back() ^ 0x55);
  const struct {
    const char* Name;
    std::string Stream;
  } Cases[] = {
      {"stored", Compressed(Small, 0, Z_DEFAULT_STRATEGY)},
      {"fixed", Compressed(Small, 6, Z_FIXED)},
      {"dynamic", Compressed(Small, 6, Z_DEFAULT_STRATEGY)},
      {"dynamic, level 9, large", Compressed(Large, 9, Z_DEFAULT_STRATEGY)},
      {"stored, large", Compressed(Large, 0, Z_DEFAULT_STRATEGY)},
      {"flushed inside, ending in an empty stored block", Compressed(Large, 6, Z_DEFAULT_STRATEGY, TFlush::FlushInside)},
      {"nothing", Compressed("", 6, Z_DEFAULT_STRATEGY)},
      {"huffman only", Compressed(Small, 6, Z_HUFFMAN_ONLY)},
      {"runs", Compressed(std::string(100000, 'x'), 6, Z_RLE)},
      {"hand-made dynamic", Wrapped(DynamicStream(PlainLitLengths(), {1, 1}))},
      {"one distance code", Wrapped(DynamicStream(PlainLitLengths(), {1}, 0))},
      {"fixed, match at distance 2", Wrapped(FixedStream({{'a', 0}, {'b', 0}, {257, 1}}))},
      {"header with a small window", "\x08\x1d" + Compressed(Small, 6, Z_DEFAULT_STRATEGY).substr(2)},
      {"wrong check value", WrongCheck},
      {"data after the stream", Compressed(Small, 6, Z_DEFAULT_STRATEGY) + "trailing bytes"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    ASSERT_EQ(ZlibInflate(C.Stream).End, TEnd::Ended);
    ExpectAgreesWithZlib(C.Stream);
  }
}

TEST(FastInflater, DamagedStreamsNeverEndWhereZlibFails) {
  const std::string Sound = Compressed(PhotoLikeBytes(3000, 3), 6, Z_DEFAULT_STRATEGY);
  std::vector<int32_t> Oversubscribed = PlainLitLengths(), Incomplete = PlainLitLengths(), NoEnd = PlainLitLengths();
  Oversubscribed[256] = 1;
  Incomplete[257] = 0;
  NoEnd[256] = 0;
  NoEnd[257] = 1;
  std::vector<int32_t> Lit287 = PlainLitLengths(), Lit288 = PlainLitLengths();
  Lit287.resize(287, 0);
  Lit288.resize(288, 0);
  std::vector<int32_t> ClIncomplete = PlainClCode(), ClOversubscribed = PlainClCode();
  ClIncomplete[14] = 0;
  ClOversubscribed[18] = 5;
  TBits Type3;
  Type3.Put(1, 1);
  Type3.Put(3, 2);
  Type3.Align();
  TBits Stored;  // LEN 5 with an NLEN that does not match
  Stored.Put(1, 1);
  Stored.Put(0, 2);
  Stored.Align();
  Stored.Out += std::string("\x05\x00\xfb\xfe", 4) + "hello";
  TBits RepeatFirst, RepeatPast;
  {
    std::vector<TClItem> L = {{16, 0}};
    for (int32_t I = 0; I < 259; ++I) L.push_back({9});
    DynamicHeader(RepeatFirst, true, 258, 2, L);
    RepeatFirst.Put(0, 16);
    RepeatFirst.Align();
    std::vector<TClItem> M = Items(PlainLitLengths());
    M.push_back({1});
    M.push_back({17, 7});  // ten zeros past the one distance length left
    DynamicHeader(RepeatPast, true, 258, 2, M);
    RepeatPast.Put(0, 16);
    RepeatPast.Align();
  }
  const struct {
    const char* Name;
    std::string Stream;
  } Cases[] = {
      {"header check bits wrong", "\x78\x9d" + Sound.substr(2)},
      {"method 7", "\x77\xda" + Sound.substr(2)},
      {"window of 64 KiB", "\x88\x98" + Sound.substr(2)},
      {"preset dictionary", std::string("\x78\xbb\x00\x00\x00\x01", 6) + Sound.substr(2)},
      {"block type 3", Wrapped(Type3.Out)},
      {"stored lengths not matching", Wrapped(Stored.Out)},
      {"literal/length code 286", Wrapped(FixedStream({{'a', 0}, {286, 0}}))},
      {"literal/length code 287", Wrapped(FixedStream({{'a', 0}, {287, 0}}))},
      {"distance code 30", Wrapped(FixedStream({{'a', 0}, {'b', 0}, {257, 30}}))},
      {"distance code 31", Wrapped(FixedStream({{'a', 0}, {'b', 0}, {257, 31}}))},
      {"distance too far back at the start", Wrapped(FixedStream({{257, 0}}))},
      {"distance too far back", Wrapped(FixedStream({{'a', 0}, {'b', 0}, {257, 2}}))},
      {"lengths oversubscribed", Wrapped(DynamicStream(Oversubscribed, {1, 1}))},
      {"no end-of-block code", Wrapped(DynamicStream(NoEnd, {1, 1}))},
      {"287 literal/length codes", Wrapped(DynamicStream(Lit287, {1, 1}))},
      {"288 literal/length codes", Wrapped(DynamicStream(Lit288, {1, 1}))},
      {"31 distance codes", Wrapped(DynamicStream(PlainLitLengths(), std::vector<int32_t>(31, 5)))},
      {"32 distance codes", Wrapped(DynamicStream(PlainLitLengths(), std::vector<int32_t>(32, 5)))},
      {"distances oversubscribed", Wrapped(DynamicStream(PlainLitLengths(), {1, 1, 1}))},
      {"a distance without codes", Wrapped(DynamicStream(PlainLitLengths(), {0, 0}))},
      {"the missing one of one distance code", Wrapped(DynamicStream(PlainLitLengths(), {1}, 1, PlainClCode(), {1, 1}))},
      {"code-length code oversubscribed", Wrapped(DynamicStream(PlainLitLengths(), {1, 1}, 1, ClOversubscribed))},
      {"repeat with no length before", Wrapped(RepeatFirst.Out)},
      {"repeat past the lengths", Wrapped(RepeatPast.Out)},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_NE(ZlibInflate(C.Stream).End, TEnd::Ended);
    ExpectAgreesWithZlib(C.Stream);
  }
}

// The one known difference: a Huffman code with lengths missing (incomplete; zlib takes only
// a single distance code of one bit) zlib refuses when it reads the block's header. The fast
// inflater takes it, and fails only where the data uses a missing code: data that never does
// it reads to the end (the PNG decoder then shows an image where zlib reported an error).
TEST(FastInflater, CodesWithLengthsMissingAreReadUntilAMissingOneIsUsed) {
  std::vector<int32_t> NoLength3 = PlainLitLengths();
  NoLength3[257] = 0;
  std::vector<int32_t> ClNo14 = PlainClCode();
  ClNo14[14] = 0;
  const struct {
    const char* Name;
    std::string Stream;
    bool UsesMissing;
  } Cases[] = {
      {"literal/length code, a missing code used",
       Wrapped(DynamicStream(NoLength3, {1, 1}, 1, PlainClCode(), {0x180, 9})), true},
      {"distance code, a missing code used", Wrapped(DynamicStream(PlainLitLengths(), {2, 2, 0, 2}, 2, PlainClCode(), {3, 2})),
       true},
      {"distance code, missing codes not used", Wrapped(DynamicStream(PlainLitLengths(), {1, 2})), false},
      {"code-length code, missing code not used", Wrapped(DynamicStream(PlainLitLengths(), {1, 1}, 1, ClNo14)), false},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(ZlibInflate(C.Stream).End, TEnd::Failed);
    for (const auto& [InPiece, OutPiece] : SomeFeeds) {
      const TResult F = FastInflate(C.Stream, InPiece, OutPiece);
      EXPECT_EQ(F.End, C.UsesMissing ? TEnd::Failed : TEnd::Ended);
      if (!C.UsesMissing) {
        EXPECT_EQ(F.Out, "ababa");
      }
    }
  }
}

TEST(FastInflater, CutOrChangedAnywhereAgreesWithZlib) {
  const std::string Data = PhotoLikeBytes(1200, 4);
  for (const std::string& Sound : {Compressed(Data, 6, Z_DEFAULT_STRATEGY), Compressed(Data, 6, Z_FIXED),
                                   Compressed(Data.substr(0, 300), 0, Z_DEFAULT_STRATEGY)}) {
    // Cut after every byte near the start and the end (the check value included), and after
    // every ninth one between.
    for (std::size_t N = 0; N < Sound.size(); N += N < 40 || N + 40 > Sound.size() ? 1 : 9) {
      SCOPED_TRACE(testing::Message() << "cut after " << N << " of " << Sound.size() << " bytes");
      ExpectAgreesWithZlib(Sound.substr(0, N), true, SomeFeeds);
      if (testing::Test::HasFailure()) return;
    }
    // One byte changed, at random places to random values (a change may make a code with
    // lengths missing).
    std::mt19937 Random(static_cast<uint32_t>(Sound.size()));
    for (int32_t Trial = 0; Trial < 100; ++Trial) {
      std::string S = Sound;
      const std::size_t At = Random() % S.size();
      S[At] = static_cast<char>(S[At] ^ (1 + Random() % 255));
      SCOPED_TRACE(testing::Message() << "byte " << At << " changed");
      ExpectAgreesWithZlib(S, false, SomeFeeds);
      if (testing::Test::HasFailure()) return;
    }
  }
}

// ---- The PNG decoder with the fast inflater and without it.

struct TDecoded {
  std::string Error;   // class and message raised, if any
  int32_t Chunks = 0;  // chunks read
  std::vector<uint8_t> Pixels, Alpha;
  std::vector<uint8_t> Loaded;  // level 0 of the loader's store, or empty when it refused
};

TDecoded DecodeWith(const std::string& Bytes, bool Fast) {
  SetPngFastInflate(Fast);
  TDecoded D;
  TPNGObject Png;
  try {
    Png.LoadFromStream(StreamOf(Bytes).Get());
  } catch (const Exception& E) {
    D.Error = ToUtf8(E.ClassName()) + ": " + E.what();
  }
  D.Chunks = Png.ChunkCount();
  if (Png.HasHeader()) {
    D.Pixels.assign(Png.Header()->ImageData.begin(), Png.Header()->ImageData.end());
    D.Alpha.assign(Png.Header()->ImageAlpha.begin(), Png.Header()->ImageAlpha.end());
  }
  if (TRef<TBitmapStore> Store = LoadPng(StreamOf(Bytes).Get(), u"fast.png", false, nullptr)) {
    if (auto* B = dynamic_cast<TSysBitmap*>(Store->GetLevelBitmap(0, nullptr, nullptr))) {
      for (int32_t Y = 0; Y < B->Height(); ++Y)
        D.Loaded.insert(D.Loaded.end(), B->ScanLine(Y), B->ScanLine(Y) + B->Width() * B->GetBytesPerPixel());
      D.Loaded.push_back(1);  // loaded, even when empty
    }
  }
  SetPngFastInflate(true);
  return D;
}

void ExpectSameDecoding(const std::string& Bytes) {
  const TDecoded Fast = DecodeWith(Bytes, true), Slow = DecodeWith(Bytes, false);
  EXPECT_EQ(Fast.Error, Slow.Error);
  EXPECT_EQ(Fast.Chunks, Slow.Chunks);
  EXPECT_TRUE(Fast.Pixels == Slow.Pixels);
  EXPECT_TRUE(Fast.Alpha == Slow.Alpha);
  EXPECT_TRUE(Fast.Loaded == Slow.Loaded);
}

// Splits Data into IDAT chunks of Piece bytes.
std::string DataChunks(const std::string& Data, std::size_t Piece) {
  std::string Out;
  for (std::size_t At = 0; At < Data.size(); At += Piece) Out += PngChunk("IDAT", Data.substr(At, Piece));
  return Out;
}

TEST(FastInflater, PngDecodingEqualsZlibsOnDamagedCutAndOddData) {
  uint32_t Seed = 100;
  for (const int32_t ColorType : {2, 6, 0, 3}) {
    for (const int32_t Interlace : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "colour type " << ColorType << (Interlace ? ", interlaced" : ""));
      const int32_t W = 61, H = 300;  // several batches of rows
      const TPngImage Image = RandomPngImage(W, H, 8, ColorType, Interlace, ++Seed, 200);
      std::string Palette;
      for (int32_t I = 0; I < 600; ++I) Palette += static_cast<char>(I * 13 + 5);
      const std::string Head =
          PngFile({IhdrChunk(W, H, 8, ColorType, Interlace), ColorType == 3 ? PngChunk("PLTE", Palette) : ""});
      const std::string End = PngChunk("IEND", "");
      const std::string Rows = PngFilteredRows(Image);
      const std::string Data = Deflate(Rows);
      std::vector<std::pair<std::string, std::string>> Files = {
          {"sound", Head + PngChunk("IDAT", Data) + End},
          {"in one-byte chunks", Head + DataChunks(Data.substr(0, 3000), 1) + DataChunks(Data.substr(3000), 5000) + End},
          {"check value in a chunk of its own", Head + PngChunk("IDAT", Data.substr(0, Data.size() - 4)) +
                                                   PngChunk("IDAT", Data.substr(Data.size() - 4)) + End},
          {"check value missing", Head + PngChunk("IDAT", Data.substr(0, Data.size() - 4)) + End},
          {"check value cut", Head + PngChunk("IDAT", Data.substr(0, Data.size() - 2)) + End},
          {"data for fewer rows", Head + PngChunk("IDAT", Deflate(Rows.substr(0, Rows.size() / 3))) + End},
          {"data for more rows", Head + PngChunk("IDAT", Deflate(Rows + Rows.substr(0, 5000))) + End},
          // Every row, then a final block of type 3.
          {"damaged block after the rows",
           Head + PngChunk("IDAT", Compressed(Rows, 6, Z_DEFAULT_STRATEGY, TFlush::OpenEnded) + "\x07") + End},
          {"bad header", Head + PngChunk("IDAT", "\x78\x9d" + Data.substr(2)) + End},
          {"preset dictionary", Head + PngChunk("IDAT", std::string("\x78\xbb\x00\x00\x00\x01", 6) + Data.substr(2)) + End},
          {"stream ends in the data", (Head + PngChunk("IDAT", Data)).substr(0, Head.size() + 8 + Data.size() / 2)},
          {"data followed by another chunk", Head + PngChunk("IDAT", Data.substr(0, Data.size() / 2)) +
                                                 PngChunk("tEXt", std::string("a\0b", 3)) + End},
      };
      std::mt19937 Random(Seed);
      for (int32_t Trial = 0; Trial < 12; ++Trial) {
        std::string D = Data;
        const std::size_t At = 2 + Random() % (D.size() - 2);
        D[At] = static_cast<char>(D[At] ^ (1 + Random() % 255));
        Files.emplace_back("byte " + std::to_string(At) + " changed", Head + PngChunk("IDAT", D) + End);
        const std::size_t Cut = Random() % D.size();
        Files.emplace_back("cut after " + std::to_string(Cut), Head + PngChunk("IDAT", Data.substr(0, Cut)) + End);
      }
      for (const auto& [Name, File] : Files) {
        SCOPED_TRACE(Name);
        ExpectSameDecoding(File);
        if (testing::Test::HasFailure()) return;
      }
    }
  }
}

}  // namespace fast_inflater_test
