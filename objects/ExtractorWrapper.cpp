// TExtractorWrapper: creation, teardown and the file it plays.
#include "objects/ExtractorWrapper.h"

#include <atomic>
#include <mutex>

#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "show/FileAccessor.h"

namespace extractorwrapper_impl {

// Wrappers made in this process, for the log line of each.
std::atomic<int64_t> WrappersMade{0};

}  // namespace extractorwrapper_impl

TExtractorWrapper::TExtractorWrapper(TVykSlideHost* AHost, const std::u16string& AName) : Host(AHost) {
  Name = AName;
  const size_t Colon = AName.find(u':');
  if (Colon != std::u16string::npos) Guid = AName.substr(Colon + 1);
  Clips = MakeRef<TList>();
  GetLog()->Log(u"TExtractorWrapper.Create " + IntToStr(++extractorwrapper_impl::WrappersMade));
}

void TExtractorWrapper::Dispose() {
  DropExtractor();
  // Going, the wrapper holds no reference any more: an entry of the host's list is the list's
  // reference just released, so it is only taken out.
  if (Host) {
    std::lock_guard<std::mutex> G(Host->ExtractorsLock);
    if (Host->Extractors) Host->Extractors->Remove(this);
  }
  Clips = nullptr;
  TAbstractExtractorWrapper::Dispose();
}

void TExtractorWrapper::SetFileName(const std::u16string& AName) {
  if (AName == FileName) return;
  FileName = AName;
  TFileAccessor* Accessor = Host ? Host->FileAccessor : nullptr;
  TRef<TStream> Stream;
  if (Accessor && !AName.empty()) Stream = LoadFromDisk ? TRef<TStream>(Accessor->OpenDiskFile(AName)) : Accessor->OpenStream(AName);
  const bool Opened = Stream != nullptr;
  // The previous file's decoding ends before the new source exists.
  DropExtractor();
  Source = nullptr;
  if (Stream)
    Source = CreateFrameSource(Stream.Detach(), true, AName, Host->HardwareDecoding, Host->ThreadedDecoding);
  if (Source) {
    Error = 0;
    Extractor = TVykVideoExtractor::Create(Source.Get(), false);
    Prepared = false;
    Seeked = false;
  } else {
    Error = Opened ? 1 : 2;
    if (!AName.empty())
      GetLog()->Log(u"Video \"" + AName + (Opened ? u"\": no playable video in the file" : u"\": file not found"));
  }
}
