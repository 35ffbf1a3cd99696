// showdump FILE [--entry NAME]
// Opens FILE the way the player opens a packed show or a self-running executable. Without
// options it prints one line per entry, in directory order: the section name as the
// directory holds it (escaped), TAB, the recorded "_sz", TAB, "_pm" (0 when absent).
// "$protection$" and sections without "_ps" or "_sz" are not entries. With --entry it writes
// the bytes of entry NAME, inflated or deciphered as the player reads them, and nothing else.
// On failure it exits 1 with the system's own text on standard error (the container's error
// text, "Can`t Load Show" when it gives none, the message of an error raised while reading,
// or "Entry not found: NAME"); a usage error exits 2.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/Exceptions.h"
#include "foundation/FileStream.h"
#include "foundation/IniFile.h"
#include "foundation/TextConv.h"
#include "show/VykUnpack.h"

namespace {

constexpr const char* Usage = "usage: showdump FILE [--entry NAME]";

int Fail(const std::u16string& Text) {
  std::fprintf(stderr, "%s\n", ToUtf8(Text).c_str());
  return 1;
}

bool WriteOut(const void* Data, size_t Len) { return std::fwrite(Data, 1, Len, stdout) == Len; }

int List(TVykUnpack& Unpack) {
  TSectionList* Sections = Unpack.Structure()->Ini()->Sections();
  std::string Out;
  for (int32_t I = 0; Sections && I < Sections->GetCount(); ++I) {
    const TIniSection* Section = Sections->GetSection(I);
    if (!Section) continue;
    const std::u16string Name = TIniItem::GetKey(Section);
    if (Name == u"$protection$") continue;
    const TIniItem* Ps = TIniList::FindItem(Section, u"_ps");
    const TIniItem* Sz = TIniList::FindItem(Section, u"_sz");
    if (TIniItem::GetInt64(Ps, -1) == -1 || TIniItem::GetInt64(Sz, -1) == -1) continue;
    Out += ToUtf8(Name) + "\t" + std::to_string(TIniItem::GetInt64(Sz, -1)) + "\t" +
           std::to_string(TIniItem::GetInt(TIniList::FindItem(Section, u"_pm"), 0)) + "\n";
  }
  return WriteOut(Out.data(), Out.size()) && std::fflush(stdout) == 0 ? 0 : 1;
}

int DumpEntry(TVykUnpack& Unpack, const std::string& Name) {
  int64_t Position = 0, Size = 0;
  int32_t Method = 0;
  if (!Unpack.FindEntry(FromUtf8(Name), Position, Size, Method)) return Fail(u"Entry not found: " + FromUtf8(Name));
  TRef<TFileStream> Handle = Unpack.OpenFileHandle();
  if (!Handle) return Fail(u"Entry not found: " + FromUtf8(Name));
  TRef<TStream> Stream = CreateEntryStream(Handle.Detach(), Position, Size, Method, true, Unpack.Key());
  std::vector<char> Buffer(1 << 16);
  for (;;) {
    const int32_t Got = Stream->Read(Buffer.data(), static_cast<int32_t>(Buffer.size()) - 1, 0,
                                     static_cast<int32_t>(Buffer.size()));
    if (Got <= 0) break;
    if (!WriteOut(Buffer.data(), static_cast<size_t>(Got))) return 1;
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}

int Run(int argc, char** argv) {
  std::string File, Entry;
  bool HasEntry = false;
  for (int I = 1; I < argc; ++I) {
    if (std::strcmp(argv[I], "--entry") == 0 && I + 1 < argc && !HasEntry) {
      Entry = argv[++I];
      HasEntry = true;
    } else if (File.empty() && argv[I][0] != '\0' && std::strncmp(argv[I], "--", 2) != 0) {
      File = argv[I];
    } else {
      std::fprintf(stderr, "%s\n", Usage);
      return 2;
    }
  }
  if (File.empty()) {
    std::fprintf(stderr, "%s\n", Usage);
    return 2;
  }
  InitializeFileStreams();
  TRef<TVykUnpack> Unpack = MakeRef<TVykUnpack>(FromUtf8(File));
  if (!Unpack->IsOpen()) return Fail(Unpack->ErrorText().empty() ? u"Can`t Load Show" : Unpack->ErrorText());
  return HasEntry ? DumpEntry(*Unpack, Entry) : List(*Unpack);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const Exception& E) {
    return Fail(E.Message());
  } catch (const std::exception& E) {
    return Fail(FromUtf8(E.what()));
  }
}
