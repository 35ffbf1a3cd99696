// Any bytes as the "ExeGUID" stream of a show: read as the show identifier by the reader
// alone and by a slide host made over a show holding it, which hands it to the glyph cache.
// The identifier never holds more units than the stream's bytes after the length allow.
// Catches crashes, allocations sized by the length field, leaks and undefined behaviour.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/FileStream.h"
#include "foundation/MemoryStream.h"
#include "imaging/Imaging.h"
#include "objects/Objects.h"
#include "objects/VykSlideHost.h"
#include "show/FileAccessor.h"
#include "show/FileSource.h"
#include "show/Show.h"
#include "text/GlyphCache.h"

namespace {
namespace exeguidfuzz {

// A show of one file, "ExeGUID", holding the input.
class TGuidSource : public TFileSource {
 public:
  explicit TGuidSource(std::string Bytes) : FBytes(std::move(Bytes)) {}
  TRef<TStream> OpenStream(const std::u16string& Name) override {
    if (Name != u"ExeGUID") return nullptr;
    TRef<TMemoryStream> S = MakeRef<TMemoryStream>();
    if (!FBytes.empty()) S->WriteBuf(FBytes.data(), static_cast<int32_t>(FBytes.size()) - 1, static_cast<int32_t>(FBytes.size()));
    S->SetPosition(0);
    return S;
  }

 private:
  std::string FBytes;
};

TPoint ViewSize(void*) { return {64, 36}; }
TIniSection* NoSection(void*, const std::u16string&) { return nullptr; }

}  // namespace exeguidfuzz
}  // namespace

using namespace exeguidfuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Initialized = [] {
    InitializeFileStreams();
    InitializeImaging();
    InitializeShow();
    InitializeObjects();
    if (!GlyphFontCache) MakeGlyphFontCache();
    return true;
  }();
  (void)Initialized;
  if (Size > 65536) return 0;
  const std::string Bytes(reinterpret_cast<const char*>(Data), Size);
  TRef<TGuidSource> Source = MakeRef<TGuidSource>(Bytes);
  const std::u16string Id = ReadExeGuid(Source->OpenStream(u"ExeGUID").Get());
  if (Size < 4 ? !Id.empty() : Id.size() > (Size - 4) / 2) std::abort();

  TRef<TFileAccessor> Accessor = MakeRef<TFileAccessor>(Source.Get());
  TRef<TVykSlideHost> Host = MakeRef<TVykSlideHost>(Accessor.Get(), false, u"", TGetViewSizeMethod(&ViewSize, nullptr),
                                                    TFindSectionMethod(&NoSection, nullptr), TGetEffectResourceMethod());
  if (GlyphFontCache->Owner != Id) std::abort();
  return 0;
}
