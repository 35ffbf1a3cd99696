#pragma once
// TCryptStream: applies a repeating byte key to everything read from or written to another
// stream. Byte X of the source (counted from its start) is combined with key byte X modulo
// the key's length, wherever a transfer starts, so the same operation enciphers and deciphers.
#include <cstdint>
#include <string>

#include "foundation/Ref.h"
#include "foundation/Stream.h"

class TCryptStream : public TStream {
 public:
  // Source must not be nil and Key not empty (assertion failures). With OwnsSource the
  // stream takes over the caller's reference to Source; otherwise it keeps one of its own.
  TCryptStream(TStream* Source, bool OwnsSource, std::string Key);

  TStream* Source() const { return FSource.Get(); }

  int64_t GetPosition() override { return FSource->GetPosition(); }
  void SetPosition(int64_t P) override { FSource->SetPosition(P); }
  int64_t GetSize() override { return FSource->GetSize(); }
  void SetSize(int64_t N) override { FSource->SetSize(N); }
  // Offset must lie in 0 .. High (assertion failure).
  int32_t Read(void* Buffer, int32_t High, int32_t Offset, int32_t Count) override;
  // Offset must lie in 0 .. High; Count is cut to the room in the buffer, which stays unchanged.
  int32_t Write(const void* Buffer, int32_t High, int32_t Offset, int32_t Count) override;
  void Dispose() override;

 private:
  // XORs N bytes at Data with the key, starting at key byte K.
  void Apply(uint8_t* Data, int32_t N, size_t K) const;
  size_t KeyIndexAt(int64_t SourcePos) const;

  TRef<TStream> FSource;
  std::string FKey;
};
