// The icon readers on arbitrary bytes: the bytes as an icon container (every icon group listed,
// loaded and asked for its best image at a few sizes) and as an ICO file. They must never crash,
// hang or leak, whatever the index, the records and the directories declare. The stream's read
// error is the one exception they may raise.
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/StringStream.h"
#include "fuzz/imaging/Expect.h"
#include "imaging/Imaging.h"
#include "imaging/loaders/IcoFile.h"
#include "imaging/loaders/ResIconGroup.h"
#include "imaging/loaders/XqResSource.h"

namespace {

constexpr int32_t Sizes[] = {16, 32, 256};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Ready = (InitializeImaging(), true);
  (void)Ready;
  if (Size > (1 << 20)) return 0;
  const std::string Bytes(reinterpret_cast<const char*>(Data), Size);

  TRef<TXqResSource> Source = MakeRef<TXqResSource>();
  Expect<EStreamReadError>([&] {
    if (!Source->Open(MakeRef<TStringStream>(Bytes).Detach(), true)) return;
    TRef<TResList> Groups = Source->ListResources(ResTypeIconGroup, 0);
    for (const std::u16string& Name : Groups->Names()) {
      if (Name.empty()) continue;
      TRef<TResIconGroup> Group = MakeRef<TResIconGroup>(Source.Get(), false);
      Expect<EStreamReadError>([&] {
        if (Group->Load(Name))
          for (int32_t S : Sizes) Expect<EStreamReadError>([&] { (void)Group->BestEntry(S, S); });
      });
    }
  });
  Source->Close();

  Expect<EStreamReadError>([&] {
    TRef<TIcoFile> Ico = MakeRef<TIcoFile>(MakeRef<TStringStream>(Bytes).Detach(), true);
    for (int32_t S : Sizes) Expect<EStreamReadError>([&] { (void)Ico->GetImage(S, S, true); });
  });
  return 0;
}
