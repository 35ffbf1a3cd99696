// The PNG decoder, its conversion into a bitmap and the profile reader on arbitrary bytes:
// they must never crash, hang or leak, and must never allocate more than the limits allow,
// whatever the file declares. Failures are the decoder's own exceptions.
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/StringStream.h"
#include "imaging/Imaging.h"
#include "imaging/loaders/SysPngLoader.h"
#include "imaging/loaders/SysPngUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Ready = (InitializeImaging(), true);
  (void)Ready;
  if (Size > (1 << 20)) return 0;
  const std::string Bytes(reinterpret_cast<const char*>(Data), Size);
  TRef<TStream> Stream = MakeRef<TStringStream>(Bytes);
  if (TRef<TBitmapStore> Store = LoadPng(Stream.Get(), u"f.png", false, nullptr)) {
    TBitmap* Level0 = Store->GetLevelBitmap(0, nullptr, nullptr);
    if (Level0->Size().X != Store->Params().Size.X || Level0->Size().Y != Store->Params().Size.Y) __builtin_trap();
  }
  Stream->SetPosition(0);
  (void)ReadPngICCBytes(Stream.Get());
  return 0;
}
