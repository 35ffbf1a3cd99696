/*
 * Passes stored bytes through to another stream and maps method names to functions that make such
 * streams. The pass-through streams keep their own position relative to where the other stream
 * stood at creation, and move that stream only when it is elsewhere. Registration and lookup go
 * through two registries, one per direction, each under its own lock.
 */
#include "foundation/PackMethods.h"

#include <mutex>
#include <utility>
#include <vector>

#include "foundation/CaseMapping.h"
#include "foundation/InflateUnpack.h"

void TPackStream::Progress() {
  if (OnProgress) OnProgress(*this);
}

int32_t TPackStream::Read(void*, int32_t, int32_t, int32_t) { throw EPackError(u"Invalid Operation"); }

TStoreStream::TStoreStream(TStream* Dest, int32_t) : FDest(Dest), FStart(Dest->GetPosition()) {}

int32_t TStoreStream::Write(const void* Buffer, int32_t High, int32_t Offset, int32_t Count) {
  // Other code may have moved Dest since the last write. With FStart 100 and FPos 20, writing
  // resumes at 120.
  if (FDest->GetPosition() != FStart + FPos) FDest->SetPosition(FStart + FPos);
  const int32_t N = FDest->Write(Buffer, High, Offset, Count);
  if (N > 0) {
    // Advances by what was really written, so after a short write the caller can continue from
    // GetPosition.
    FPos += N;
    if (FPos > FSize) FSize = FPos;
  }
  return N;
}

void TUnpackStream::Progress() {
  if (OnProgress) OnProgress(*this);
}

int32_t TUnpackStream::Write(const void*, int32_t, int32_t, int32_t) {
  throw EUnpackError(u"Cannot write to read-only stream");
}

TRestoreStream::TRestoreStream(TStream* Source, int64_t Size)
    : TUnpackStream(Size), FSource(Source), FStart(Source->GetPosition()) {}

int32_t TRestoreStream::Read(void* Buffer, int32_t High, int32_t Offset, int32_t Count) {
  if (FSource->GetPosition() != FStart + FPos) FSource->SetPosition(FStart + FPos);
  const int32_t N = FSource->Read(Buffer, High, Offset, Count);
  if (N > 0) FPos += N;
  // Reported after every read, including one that returned nothing, with the position already
  // advanced.
  Progress();
  return N;
}

namespace {

// Registries by name, compared without regard to case. They live as long as the process.
template <class TClass>
class TMethodRegistry {
 public:
  void Add(const std::u16string& Name, TClass Class) {
    std::lock_guard<std::mutex> Lock(FLock);
    // Appended without a check for duplicates; as Find stops at the first match, a later
    // registration cannot replace an earlier one.
    FMethods.emplace_back(Name, Class);
  }
  // The first one registered under Name.
  TClass Find(const std::u16string& Name) {
    std::lock_guard<std::mutex> Lock(FLock);
    for (const auto& [MethodName, Class] : FMethods)
      if (CompareStrings(MethodName, Name, true) == 0) return Class;
    return nullptr;
  }

 private:
  std::mutex FLock;
  std::vector<std::pair<std::u16string, TClass>> FMethods;
};

TMethodRegistry<TPackStreamClass>& PackMethods() {
  // Made at first use, so registering works during static initialisation, and never deleted, so
  // lookups still work during exit.
  static auto* R = new TMethodRegistry<TPackStreamClass>;
  return *R;
}
TMethodRegistry<TUnpackStreamClass>& UnpackMethods() {
  static auto* R = new TMethodRegistry<TUnpackStreamClass>;
  return *R;
}

}  // namespace

void RegisterPackMethod(const std::u16string& Name, TPackStreamClass Class) { PackMethods().Add(Name, Class); }
void RegisterUnpackMethod(const std::u16string& Name, TUnpackStreamClass Class) { UnpackMethods().Add(Name, Class); }
TPackStreamClass FindPackMethod(const std::u16string& Name) { return PackMethods().Find(Name); }
TUnpackStreamClass FindUnpackMethod(const std::u16string& Name) { return UnpackMethods().Find(Name); }

void InitializePackMethods() {
  static std::once_flag Once;
  // Without this, a second call would append the same names again; a concurrent caller waits until
  // the registration is complete.
  std::call_once(Once, [] {
    RegisterPackMethod(u"Store", NewPackStream<TStoreStream>);
    RegisterUnpackMethod(u"ReStore", NewUnpackStream<TRestoreStream>);
    RegisterUnpackMethod(u"Inflate", NewUnpackStream<TInflateUnpackStream>);
  });
}
