#pragma once
// A slide host for the slide-object tests: the view size, sections and transition resources
// its producer would answer are plain fields here, and the host reads the files of a show
// through the accessor it is given (a new one over the real files when none is).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "foundation/IniFile.h"
#include "foundation/Ref.h"
#include "imaging/Image.h"
#include "objects/VykSlideHost.h"
#include "show/FileAccessor.h"
#include "show/FileSource.h"

namespace objects_fixtures {

struct THostFixture {
  // Answered by the host's GetViewSize.
  TPoint ViewSize{1280, 720};
  // Answered by FindSection for their names.
  std::map<std::u16string, TIniSection*> Sections;
  // Answered by GetEffectResource for every index; the indexes asked are kept.
  TRef<TImage> EffectResource;
  std::vector<int32_t> EffectIndexes;
  TRef<TFileAccessor> Accessor;
  TRef<TVykSlideHost> Host;

  // A new host over Accessor (nil: a new accessor over the real files) with ButtonsPath;
  // without WithEffectResource the host has no resource callback.
  TVykSlideHost* Make(TFileAccessor* Over = nullptr, const std::u16string& ButtonsPath = u"",
                      bool WithEffectResource = true) {
    Host = nullptr;
    Accessor = Over ? ShareRef(Over) : MakeRef<TFileAccessor>(MakeRef<TRealFileSource>().Get());
    Host = MakeRef<TVykSlideHost>(
        Accessor.Get(), false, ButtonsPath, MakeMethod<&THostFixture::AnswerViewSize>(this),
        MakeMethod<&THostFixture::AnswerSection>(this),
        WithEffectResource ? MakeMethod<&THostFixture::AnswerEffectResource>(this) : TGetEffectResourceMethod());
    return Host.Get();
  }
  // The host, made on first use.
  TVykSlideHost* Get() { return Host ? Host.Get() : Make(); }

  ~THostFixture() { Host = nullptr; }

  TPoint AnswerViewSize() { return ViewSize; }
  TIniSection* AnswerSection(const std::u16string& Name) {
    auto It = Sections.find(Name);
    return It == Sections.end() ? nullptr : It->second;
  }
  TRef<TImage> AnswerEffectResource(uint8_t Index) {
    EffectIndexes.push_back(Index);
    return EffectResource;
  }
};

}  // namespace objects_fixtures
