// Composite descriptions on arbitrary text: loading, saving and reloading, the volume text of
// an item, and mixing the loaded description over items made in memory. Nothing may crash,
// hang or leak, and no text may make the reader allocate beyond what its own size allows.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/TextConv.h"
#include "media/AudioSource.h"
#include "media/CompositeAudioSource.h"
#include "media/CompositeParams.h"

namespace {
namespace compositetext_fuzz {

// A short item of a constant value, whatever file it is asked for; names ending in "x" fail.
class TToneSource : public TAudioSource {
 public:
  TToneSource(double StartMs) : TAudioSource(StdAudioFormat(44100), 300, StartMs) {}
  int32_t ReadData(void* Buffer, int32_t, int32_t Count) override {
    const int64_t Left = Size() - Position();
    const int32_t N = static_cast<int32_t>(Left < Count ? (Left > 0 ? Left : 0) : Count);
    auto* S = static_cast<int16_t*>(Buffer);
    for (int32_t I = 0; I < N / 2; ++I) S[I] = 12345;
    return N;
  }
};

}  // namespace compositetext_fuzz
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace compositetext_fuzz;
  if (Size > (1 << 16)) return 0;
  const std::u16string Text = FromUtf8(std::string(reinterpret_cast<const char*>(Data), Size));

  auto Params = MakeRef<TCompositeParams>();
  if (Params->LoadFromText(Text)) {
    std::u16string Saved;
    Params->SaveToText(Saved);
    auto Again = MakeRef<TCompositeParams>();
    // What was loaded saves to a text that loads to the same track.
    if (!Again->LoadFromText(Saved) || Again->Count() != Params->Count() || Again->Duration != Params->Duration)
      __builtin_trap();
  }

  auto Item = MakeRef<TCompositeItem>();
  Item->Duration = 1000;
  Item->SetVolumeText(Text, 0);

  int Depth = 0;
  TOpenSourceMethod Open = [&](const std::u16string& Name, double StartMs) -> TRef<TAudioSource> {
    if (IsCompositeText(Name)) {
      if (++Depth > 4) return nullptr;
      TRef<TAudioSource> S = CreateCompositeSource(Name, StartMs, 44100, Open);
      --Depth;
      return S;
    }
    if (!Name.empty() && Name.back() == u'x') return nullptr;
    return MakeRef<TToneSource>(StartMs);
  };
  TRef<TAudioSource> Source = CreateCompositeSource(Text, Size % 7 * 100.0, 44100, Open);
  if (Source) {
    std::vector<uint8_t> Buf(65536);
    for (int I = 0; I < 4 && Source->Position() < Source->Size(); ++I)
      if (Source->Read(Buf.data(), static_cast<int32_t>(Buf.size()) - 1, static_cast<int32_t>(Buf.size())) <= 0) break;
  }
  return 0;
}
