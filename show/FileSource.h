#pragma once
// TFileSource: where the files of a show come from (a packed show, the folders of a project,
// plain disk paths). A source opens one stream at a time under its lock; the streams it hands
// out are then read without the lock, each reporting every 32768-byte chunk to the load
// throttle. TRealFileSource reads plain disk paths.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/FileStream.h"
#include "foundation/Locks.h"
#include "foundation/Method.h"
#include "foundation/Ref.h"
#include "imaging/Image.h"

class TFileSource;

// An image a source's owner supplies for a name in place of the file (nil: none).
using TImageCallbackMethod = TMethod<TRef<TImage>(TFileSource* Source, const std::u16string& Name)>;

// One registered image callback; releasing the handle unregisters it.
class TCallbackHandle : public TRefObject {
 public:
  TCallbackHandle(TFileSource* Source, TImageCallbackMethod Method) : FSource(Source), FMethod(Method) {}
  void Dispose() override;
  TFileSource* Source() const { return FSource; }
  const TImageCallbackMethod& Method() const { return FMethod; }

 private:
  friend class TFileSource;
  TFileSource* FSource;  // nil once the source went
  TImageCallbackMethod FMethod;
};

class TFileSource : public TRefObject {
 public:
  // Takes the next source id.
  TFileSource();
  // Detaches every callback handle still registered (each must name this source).
  void Dispose() override;

  // The file Name, or nil. Called only through OpenLockedStream.
  virtual TRef<TStream> OpenStream(const std::u16string& Name) = 0;
  // The disk file a name that resolves nowhere else is last looked for (a folder show's
  // project folder); empty when there is none. Sources of other kinds have none.
  virtual std::u16string LastResortDiskPath(const std::u16string& Name) const {
    (void)Name;
    return {};
  }

  // OpenStream under the source's lock; the stream is wrapped in a window over its whole
  // size whose chunk handler asks the load-throttle callback after every 32768 bytes (false:
  // the read stops with what it has), unless it is such a window already.
  TRef<TStream> OpenLockedStream(const std::u16string& Name);
  TRef<TCallbackHandle> AddImageCallback(TImageCallbackMethod Method);
  // The first image a callback answers, in registration order; nil when none does.
  TRef<TImage> FindCallbackImage(const std::u16string& Name);

  int32_t Id() const { return FId; }
  // Handed to every image load of this source (nil: none).
  const TLevelHookFactory& ImageLoadHook() const { return FImageLoadHook; }
  void SetImageLoadHook(TLevelHookFactory Hook) { FImageLoadHook = std::move(Hook); }

 private:
  friend class TCallbackHandle;
  void RemoveCallback(TCallbackHandle* Handle);

  TRef<TSafeCriticalSection> FLock;
  int32_t FId;
  std::mutex FCallbackLock;
  std::vector<TCallbackHandle*> FCallbacks;  // no references: a handle unregisters itself
  TLevelHookFactory FImageLoadHook;
};

// A file stream whose read errors read as the end of the data.
class TFileStreamEx : public TFileStream {
 public:
  using TFileStream::TFileStream;
  int32_t Read(void* Buffer, int32_t High, int32_t Offset, int32_t Count) override;
};

// The regular disk file Path (empty: none) opened for reading as a TFileStreamEx, shared for
// reading and writing; nil when it cannot be opened (never raises).
TRef<TStream> OpenShowFileForReading(const std::u16string& Path);

// Files on disk: a name with "|" opens the part before the first "|"; any other name is
// expanded (show/ShowPaths.h) and opened when it is a regular file.
class TRealFileSource : public TFileSource {
 public:
  TRef<TStream> OpenStream(const std::u16string& Name) override;
};

// The size of the chunks between two load-throttle calls.
inline constexpr int32_t SourceChunkSize = 32768;
// The id the next source takes.
int32_t NextFileSourceId();
