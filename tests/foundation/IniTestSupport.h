#pragma once
// Helpers of the tree-document tests: a document from text, a list's saved text (no
// byte-order mark), and a stream that reports any size and counts its reads. The memory
// streams of text come from TestStreams.h.
#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/IniFile.h"
#include "foundation/MemoryStream.h"
#include "foundation/TextSaver.h"
#include "TestStreams.h"

// A document loaded from Text (bytes as a file holds them); fails the test when not loaded.
inline TRef<TIniFile> IniOf(const std::string& Text) {
  auto Ini = MakeRef<TIniFile>();
  const bool Loaded = Ini->LoadFromStream(MemoryStreamOf(Text).Get());
  if (!Loaded) ADD_FAILURE() << "not loaded: " << Text;
  return Ini;
}

// What Writer writes, as bytes.
inline std::string SavedText(TTextWriter* Writer) {
  auto Saver = MakeRef<TBytesTextSaver>();
  Saver->Write(Writer);
  Saver->Finish();
  return std::string(Saver->Buffer().begin(), Saver->Buffer().end());
}

// Reports Size whatever it holds (-1: unknown) and serves Data; counts the Read calls.
class TSizedStream : public TStream {
 public:
  TSizedStream(int64_t Size, std::string Data) : FSize(Size), FData(std::move(Data)) {}
  int64_t GetPosition() override { return FPos; }
  void SetPosition(int64_t P) override { FPos = P; }
  int64_t GetSize() override { return FSize; }
  void SetSize(int64_t) override {}
  int32_t Read(void* Buffer, int32_t High, int32_t Offset, int32_t Count) override {
    ++Reads;
    const int64_t N = std::min<int64_t>({Count, High - Offset + 1, static_cast<int64_t>(FData.size()) - FPos});
    if (N <= 0) return 0;
    std::memcpy(static_cast<char*>(Buffer) + Offset, FData.data() + FPos, static_cast<size_t>(N));
    FPos += N;
    return static_cast<int32_t>(N);
  }
  int32_t Write(const void*, int32_t, int32_t, int32_t) override { return 0; }

  int Reads = 0;

 private:
  int64_t FSize;
  std::string FData;
  int64_t FPos = 0;
};
