#pragma once
// A show made afresh from its project text for a benchmark: a source over the real files and a
// producer making slides for a view, so that nothing comes out of an earlier iteration's cache.
#include <stdexcept>
#include <string>

#include "foundation/IniFile.h"
#include "foundation/MemoryStream.h"
#include "objects/SlideProducer.h"
#include "show/FileAccessor.h"
#include "show/FileSource.h"
#include "show/VykSource.h"

namespace bench_fresh_show {

struct TFreshShow {
  TRef<TFileAccessor> Accessor;
  TRef<TVykSource> Source;
  TRef<TSlideProducer> Producer;
  TFreshShow(const std::string& Text, TPoint View) {
    auto Stream = MakeRef<TMemoryStream>();
    Stream->WriteBuf(Text.data(), static_cast<int32_t>(Text.size()) - 1, static_cast<int32_t>(Text.size()));
    Stream->SetPosition(0);
    auto Ini = MakeRef<TIniFile>();
    if (!Ini->LoadFromStream(Stream.Get())) throw std::runtime_error("project not read");
    Accessor = MakeRef<TFileAccessor>(MakeRef<TRealFileSource>().Get());
    Source = MakeRef<TVykSource>(Accessor.Get(), Ini.Detach(), true);
    Producer = MakeRef<TSlideProducer>(Source.Get(), false, TGetEffectResourceMethod());
    Producer->SetViewParams(View, 100, 100, false);
    Producer->CurrentTiming = MakeRef<TTiming>();
  }
};

}  // namespace bench_fresh_show
