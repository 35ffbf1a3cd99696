// Any bytes as a packed show file: the trailer, the directory and every entry the directory
// names, read through its own handle as the player reads it. Besides crashes, leaks and
// undefined behaviour it checks that a refused show is closed and that no entry yields more
// than its window (or, inflated, more than the container's limit).
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/Exceptions.h"
#include "foundation/FileStream.h"
#include "foundation/TextConv.h"
#include "show/VykUnpack.h"

namespace {

void Check(bool Ok) {
  if (!Ok) std::abort();
}

// One in-memory file, rewritten for every input.
int ShowFd() {
  static const int Fd = memfd_create("show", 0);
  return Fd;
}

void ReadEntries(TVykUnpack& Unpack) {
  TSectionList* Sections = Unpack.Structure()->Ini()->Sections();
  for (int32_t I = 0; Sections && I < Sections->GetCount() && I < 64; ++I) {
    const TIniSection* Section = Sections->GetSection(I);
    if (!Section) continue;
    // The section name is already escaped; entries are looked up by their plain name, which
    // for names without "<", ">" and "#" is the same text.
    const std::u16string Name = TIniItem::GetKey(Section);
    int64_t Position = 0, Size = 0;
    int32_t Method = 0;
    if (!Unpack.FindEntry(Name, Position, Size, Method)) continue;
    try {
      TRef<TStream> S = CreateEntryStream(Unpack.OpenFileHandle().Detach(), Position, Size, Method, true, Unpack.Key());
      if (!S) continue;
      char Buf[4096];
      int64_t Total = 0;
      for (int32_t N; (N = S->Read(Buf, sizeof Buf - 1, 0, sizeof Buf)) > 0;) Total += N;
      Check(Total <= (Method == pmDeflate ? MaxInflatedEntrySize : Size));
    } catch (const Exception&) {
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Ready = [] {
    InitializeFileStreams();
    return true;
  }();
  (void)Ready;
  const int Fd = ShowFd();
  if (Fd < 0 || ftruncate(Fd, 0) != 0 || pwrite(Fd, Data, Size, 0) != static_cast<ssize_t>(Size)) return 0;
  const std::u16string Path = FromUtf8("/proc/self/fd/" + std::to_string(Fd));
  try {
    TRef<TVykUnpack> Unpack = MakeRef<TVykUnpack>(Path);
    if (!Unpack->IsOpen()) {
      int64_t P, S;
      int32_t M;
      Check(!Unpack->FindEntry(u"x", P, S, M) && !Unpack->OpenFileHandle());
      return 0;
    }
    ReadEntries(*Unpack);
  } catch (const Exception&) {
  }
  return 0;
}
