/*
 * Opens show files as streams and manages the image callbacks registered with a source. A stream
 * is opened under the source's lock, then wrapped so that reading it reports to the load throttle.
 * Callback handles sit in a list of bare pointers under a second lock; handle and source each cut
 * the link on disposal, so either can go first. The disk source turns failures into nil or an
 * early end of data.
 */
#include "show/FileSource.h"

#include <algorithm>
#include <atomic>

#include "foundation/Assert.h"
#include "foundation/PartialStream.h"
#include "imaging/FrameworkServices.h"
#include "show/ShowDiskPath.h"
#include "show/ShowPaths.h"

namespace {
namespace filesource_impl {
// Holds the next free id: the first source takes 0 and leaves 1.
std::atomic<int32_t> SourceIds{0};
}  // namespace filesource_impl
}  // namespace

// Only looks at the counter and reserves nothing, so a source created on another thread may take
// this id first.
int32_t NextFileSourceId() { return filesource_impl::SourceIds.load(); }

void TCallbackHandle::Dispose() {
  if (FSource) FSource->RemoveCallback(this);
  TRefObject::Dispose();
}

TFileSource::TFileSource() : FLock(MakeRef<TSafeCriticalSection>()), FId(filesource_impl::SourceIds.fetch_add(1)) {}

void TFileSource::Dispose() {
  {
    std::lock_guard<std::mutex> Hold(FCallbackLock);
    for (TCallbackHandle* Handle : FCallbacks) {
      VYK_ASSERT(Handle->FSource == this, "TFileSource.Dispose: a callback handle names another source");
      Handle->FSource = nullptr;
    }
    FCallbacks.clear();
  }
  FLock = nullptr;
  TRefObject::Dispose();
}

TRef<TStream> TFileSource::OpenLockedStream(const std::u16string& Name) {
  TRef<TStream> Stream;
  {
    TEnterGuard<TSafeCriticalSection> Hold(*FLock);
    Stream = OpenStream(Name);
  }
  if (!Stream) return nullptr;
  // A source that already reports its chunks (a packed show's entries) is not wrapped twice.
  if (auto* Window = dynamic_cast<TPartialStream*>(Stream.Get()); Window && Window->ChunkHandler()) return Stream;
  const int64_t Size = Stream->GetSize();
  // Without a known size no window can be laid over the stream, so it is returned unwrapped and
  // does not report chunks.
  if (Size < 0) return Stream;
  TRef<TPartialStream> Window = MakeRef<TPartialStream>(Stream.Detach(), 0, Size, true);
  Window->SetChunkHandler([](TPartialStream& W) { return LoadCallBack(&W); }, SourceChunkSize);
  return Window;
}

TRef<TCallbackHandle> TFileSource::AddImageCallback(TImageCallbackMethod Method) {
  TRef<TCallbackHandle> Handle = MakeRef<TCallbackHandle>(this, Method);
  std::lock_guard<std::mutex> Hold(FCallbackLock);
  // The list adds no reference, so the registration lasts only as long as someone holds the
  // returned handle.
  FCallbacks.push_back(Handle.Get());
  return Handle;
}

void TFileSource::RemoveCallback(TCallbackHandle* Handle) {
  std::lock_guard<std::mutex> Hold(FCallbackLock);
  FCallbacks.erase(std::remove(FCallbacks.begin(), FCallbacks.end(), Handle), FCallbacks.end());
  Handle->FSource = nullptr;
}

TRef<TImage> TFileSource::FindCallbackImage(const std::u16string& Name) {
  // The methods are copied so that they run without the lock. A callback that adds or releases a
  // handle would otherwise block on the mutex its own thread holds.
  std::vector<TImageCallbackMethod> Methods;
  {
    std::lock_guard<std::mutex> Hold(FCallbackLock);
    for (TCallbackHandle* Handle : FCallbacks) Methods.push_back(Handle->Method());
  }
  for (const TImageCallbackMethod& Method : Methods)
    if (TRef<TImage> Image = Method(this, Name)) return Image;
  return nullptr;
}

int32_t TFileStreamEx::Read(void* Buffer, int32_t High, int32_t Offset, int32_t Count) {
  try {
    return TFileStream::Read(Buffer, High, Offset, Count);
  } catch (...) {
    // Zero bytes read means end of data to the caller, so a failing disk looks like a shorter
    // file.
    return 0;
  }
}

TRef<TStream> TRealFileSource::OpenStream(const std::u16string& Name) {
  const size_t Pipe = Name.find(u'|');
  // The part before the first bar contains no bar, so this recursion goes one level deep:
  // a.dat|b|c opens a.dat.
  if (Pipe != std::u16string::npos) return OpenStream(Name.substr(0, Pipe));
  return OpenShowFileForReading(ShowRegularFilePath(ExpandShowPathLocked(Name)));
}

TRef<TStream> OpenShowFileForReading(const std::u16string& Path) {
  if (Path.empty()) return nullptr;
  try {
    return MakeRef<TFileStreamEx>(Path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
  } catch (...) {
    return nullptr;
  }
}
