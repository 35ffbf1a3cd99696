// The program's own containers on arbitrary bytes: the bytes as a ".xqgfx" image (header,
// payload, decoded level or its placeholder) and as a ".xqres" resource container (its index,
// every resource of the icon types listed and read). They must never crash, hang or leak,
// never make an image larger than the payload could justify, and fail only with the stream's
// read error.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/StringStream.h"
#include "fuzz/imaging/Expect.h"
#include "imaging/Imaging.h"
#include "imaging/loaders/SysGfxLoader.h"
#include "imaging/loaders/XqResSource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Ready = (InitializeImaging(), true);
  (void)Ready;
  if (Size > (1 << 16)) return 0;
  const std::string Bytes(reinterpret_cast<const char*>(Data), Size);

  Expect<EStreamReadError>([&] {
    TRef<TStream> S(new TStringStream(Bytes));
    TRef<TBitmapStore> Store = LoadGfx(S.Get(), u"fuzz.xqgfx", false, nullptr);
    if (!Store) return;
    const TPoint Declared = Store->Params().Size;
    // 1032 bytes out per byte in; a 4-bit run-length grid needs 1/256 of its bytes.
    if (int64_t{Declared.X} * Declared.Y / 512 > (int64_t(Size) + 1) * 1032) __builtin_trap();
    if (int64_t{Declared.X} * Declared.Y <= (1 << 22)) (void)Store->GetLevelBitmap(0, nullptr, nullptr);
  });

  TRef<TXqResSource> Source = MakeRef<TXqResSource>();
  Expect<EStreamReadError>([&] {
    if (!Source->Open(MakeRef<TStringStream>(Bytes).Detach(), true)) return;
    for (const TResType* Type : {&ResTypeIconGroup, &ResTypeIcon}) {
      TRef<TResList> List = Source->ListResources(*Type, 64);
      for (const std::u16string& Name : List->Names()) {
        if (Name.empty()) continue;  // an empty name is the caller's fault (an assertion)
        Expect<EStreamReadError>([&] {
          std::vector<uint8_t> Resource;
          Source->LoadResourceData(Resource, *Type, Name);
          TRef<TStream> R = Source->LoadResourceStream(*Type, Name);
          if (R) (void)R->GetSize();
        });
      }
    }
  });
  Source->Close();
  return 0;
}
