#pragma once
// Pack and unpack methods: streams that write packed data into a destination (pack) or read
// unpacked data from a source (unpack), kept in two registries by method name (compared
// without regard to case), so that a name is enough to make the stream. Registered by
// InitializePackMethods: "Store" (pack), "ReStore" and "Inflate" (unpack).
#include <cstdint>
#include <functional>
#include <string>

#include "foundation/Exceptions.h"
#include "foundation/Ref.h"
#include "foundation/Stream.h"

class EPackError : public TCommonException {
 public:
  using TCommonException::TCommonException;
};
class EUnpackError : public TCommonException {
 public:
  using TCommonException::TCommonException;
};

// A stream that writes packed data. Reading raises EPackError "Invalid Operation".
class TPackStream : public TStream {
 public:
  using TProgressEvent = std::function<void(TPackStream& Stream)>;
  TProgressEvent OnProgress;
  virtual void Progress();
  int32_t Read(void* Buffer, int32_t High, int32_t Offset, int32_t Count) override;
};

// Writes the bytes unchanged into Dest from Dest's position at creation. Dest is not owned.
class TStoreStream : public TPackStream {
 public:
  // Param is not used.
  TStoreStream(TStream* Dest, int32_t Param);

  int64_t GetPosition() override { return FPos; }
  // Not checked; Dest moves there at the next write.
  void SetPosition(int64_t P) override { FPos = P; }
  // The largest position written.
  int64_t GetSize() override { return FSize; }
  void SetSize(int64_t N) override { FSize = N; }
  int32_t Write(const void* Buffer, int32_t High, int32_t Offset, int32_t Count) override;

 private:
  TStream* FDest;
  int64_t FPos = 0;
  int64_t FStart;
  int64_t FSize = 0;
};

// A stream that reads unpacked data; its size is the one given at creation. Writing raises
// EUnpackError "Cannot write to read-only stream".
class TUnpackStream : public TStream {
 public:
  using TProgressEvent = std::function<void(TUnpackStream& Stream)>;
  TProgressEvent OnProgress;
  virtual void Progress();

  explicit TUnpackStream(int64_t Size) : FSize(Size) {}
  int64_t GetSize() override { return FSize; }
  void SetSize(int64_t) override {}
  int32_t Write(const void* Buffer, int32_t High, int32_t Offset, int32_t Count) override;

 protected:
  int64_t FSize;
};

// Reads stored bytes from Source, from Source's position at creation on (not limited to the
// size). Source is not owned.
class TRestoreStream : public TUnpackStream {
 public:
  TRestoreStream(TStream* Source, int64_t Size);

  int64_t GetPosition() override { return FPos; }
  void SetPosition(int64_t P) override { FPos = P; }
  int32_t Read(void* Buffer, int32_t High, int32_t Offset, int32_t Count) override;

 private:
  TStream* FSource;
  int64_t FPos = 0;
  int64_t FStart;
};

// The "classes" the registries hold: functions that make a method's stream.
using TPackStreamClass = TRef<TPackStream> (*)(TStream* Dest, int32_t Param);
using TUnpackStreamClass = TRef<TUnpackStream> (*)(TStream* Source, int64_t Size);

template <class T>
TRef<TPackStream> NewPackStream(TStream* Dest, int32_t Param) {
  return MakeRef<T>(Dest, Param);
}
template <class T>
TRef<TUnpackStream> NewUnpackStream(TStream* Source, int64_t Size) {
  return MakeRef<T>(Source, Size);
}

void RegisterPackMethod(const std::u16string& Name, TPackStreamClass Class);
void RegisterUnpackMethod(const std::u16string& Name, TUnpackStreamClass Class);
// The class registered first under Name; nil when there is none.
TPackStreamClass FindPackMethod(const std::u16string& Name);
TUnpackStreamClass FindUnpackMethod(const std::u16string& Name);

// Registers the built-in methods once; later calls do nothing. Call at start-up.
void InitializePackMethods();
