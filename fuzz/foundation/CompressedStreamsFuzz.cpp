// The readers of compressed and ciphered data on arbitrary bytes: the zlib stream, the raw
// inflate stream, the unpack methods ("ReStore", "Inflate") and the cipher stream, each read
// to its end (at most 1 MiB) in pieces of changing sizes, with a seek back to the start. They
// must never crash, hang, leak or write outside the caller's buffer, and fail only with the
// errors they document. The raw inflate stream is also copied whole into a memory stream, as
// the packed-show loader does, and must give the bytes it gives when read in pieces.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/CryptStream.h"
#include "foundation/MemoryStream.h"
#include "foundation/PackMethods.h"
#include "foundation/StringStream.h"
#include "foundation/ZLib.h"
#include "fuzz/imaging/Expect.h"

namespace {

constexpr int64_t CompressedFuzzMaxOutput = 1 << 20;

// Reads S to its end or the output limit; each read's High is the buffer's true last index.
void CompressedFuzzDrain(TStream& S, uint8_t Seed) {
  std::vector<uint8_t> Buffer(4096);
  int64_t Total = 0;
  int32_t Piece = 1 + Seed % 61;
  while (Total < CompressedFuzzMaxOutput) {
    const int32_t Offset = Piece % 7;
    const int32_t N = S.Read(Buffer.data(), static_cast<int32_t>(Buffer.size()) - 1, Offset, Piece);
    if (N <= 0) break;
    if (N > Piece || Offset + N > static_cast<int32_t>(Buffer.size())) __builtin_trap();
    Total += N;
    Piece = Piece * 5 % 4000 + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Ready = (InitializePackMethods(), true);
  (void)Ready;
  if (Size < 1 || Size > (1 << 16)) return 0;
  const uint8_t Seed = Data[0];
  const std::string Bytes(reinterpret_cast<const char*>(Data) + 1, Size - 1);
  auto Errors = [&](auto&& Run) { Expect<EZLibError, EStreamError, EUnpackError>(Run); };

  Errors([&] {
    auto Source = MakeRef<TStringStream>(Bytes);
    auto Z = MakeRef<TZDecompressionStream>(Source.Get());
    CompressedFuzzDrain(*Z, Seed);
    Z->SetPosition(0);
    CompressedFuzzDrain(*Z, Seed + 1);
  });
  Errors([&] {
    auto Source = MakeRef<TStringStream>(Bytes);
    auto In = MakeRef<TInflateStream>(Source.Get(), Seed & 1 ? -1 : int64_t{Seed} * 37);
    CompressedFuzzDrain(*In, Seed);
  });
  Errors([&] {
    auto Source = MakeRef<TStringStream>(Bytes);
    auto In = MakeRef<TInflateStream>(Source.Get(), -1);
    auto Copy = MakeRef<TMemoryStream>();
    const int64_t Copied = Copy->CopyFrom(In.Get(), CompressedFuzzMaxOutput - Seed);
    if (Copied != Copy->GetSize() || Copied > CompressedFuzzMaxOutput - Seed) __builtin_trap();
    auto Again = MakeRef<TStringStream>(Bytes);
    auto Pieces = MakeRef<TInflateStream>(Again.Get(), -1);
    std::vector<uint8_t> Buffer(4096);
    // Read in pieces, the same stream gives every byte the copy got, sound or cut short.
    int64_t Done = 0;
    while (Done < Copied) {
      const auto Want = static_cast<int32_t>(std::min<int64_t>(Copied - Done, 1 + (Done + Seed) % 4096));
      const int32_t N = Pieces->Read(Buffer.data(), 4095, 0, Want);
      if (N <= 0) break;
      if (N > Want || std::memcmp(Buffer.data(), Copy->Memory() + Done, static_cast<size_t>(N)) != 0) __builtin_trap();
      Done += N;
    }
    if (Done != Copied) __builtin_trap();
  });
  for (const char16_t* Method : {u"ReStore", u"Inflate"}) {
    Errors([&] {
      auto Source = MakeRef<TStringStream>(Bytes);
      TRef<TUnpackStream> U = FindUnpackMethod(Method)(Source.Get(), Seed & 2 ? -1 : int64_t{Seed} * 101);
      CompressedFuzzDrain(*U, Seed);
    });
  }
  Errors([&] {
    // The key is the first bytes; the rest is the ciphered data.
    const size_t KeyLength = 1 + Seed % 16;
    if (Bytes.size() < KeyLength) return;
    auto Source = MakeRef<TStringStream>(Bytes.substr(KeyLength));
    auto C = MakeRef<TCryptStream>(Source.Get(), false, Bytes.substr(0, KeyLength));
    C->SetPosition(Seed % 5);
    CompressedFuzzDrain(*C, Seed);
  });
  return 0;
}
