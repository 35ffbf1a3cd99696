// treedump FILE [--get SECTION:KEY]
// Reads FILE as a tree document and writes it to standard output exactly as SaveToFile
// would (UTF-8 with a byte-order mark, CR LF line ends). With --get it prints the value at
// SECTION:KEY instead (an empty SECTION names the lines before the first section; KEY may
// go on through nested objects, "Sec:Obj:key"). Exit 1 with the error on failure.
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/Exceptions.h"
#include "foundation/FileError.h"
#include "foundation/FileStream.h"
#include "foundation/IniFile.h"
#include "foundation/MemoryStream.h"
#include "foundation/TextConv.h"

namespace {

int Fail(const std::string& Text) {
  std::fprintf(stderr, "treedump: %s\n", Text.c_str());
  return 1;
}

bool WriteOut(const void* Data, size_t Len) {
  return std::fwrite(Data, 1, Len, stdout) == Len && std::fflush(stdout) == 0;
}

int Run(int argc, char** argv) {
  std::string File, Get;
  bool HasGet = false;
  for (int I = 1; I < argc; ++I) {
    if (std::strcmp(argv[I], "--get") == 0 && I + 1 < argc) {
      Get = argv[++I];
      HasGet = true;
    } else if (File.empty() && argv[I][0] != '\0' && std::strncmp(argv[I], "--", 2) != 0) {
      File = argv[I];
    } else {
      return Fail("usage: treedump FILE [--get SECTION:KEY]");
    }
  }
  if (File.empty()) return Fail("usage: treedump FILE [--get SECTION:KEY]");

  InitializeFileStreams();
  auto Ini = MakeRef<TIniFile>();
  SetLastFileError(ERROR_SUCCESS);
  if (!Ini->LoadFromFile(FromUtf8(File))) {
    std::string Text = "cannot read " + File + " as a tree document";
    if (GetLastFileError() != ERROR_SUCCESS) Text += ": " + ToUtf8(LastFileErrorText());
    return Fail(Text);
  }

  if (HasGet) {
    const std::u16string Path = FromUtf8(Get);
    const size_t Colon = Path.find(u':');
    const std::u16string Section = Colon == std::u16string::npos ? std::u16string() : Path.substr(0, Colon);
    const std::u16string Rest = Colon == std::u16string::npos ? Path : Path.substr(Colon + 1);
    const TIniItem* Item = Rest.empty() ? nullptr : TIniList::ItemByPath(Ini->FindSection(Section), Rest, u':', false);
    if (!Item) return Fail("no value at " + Get);
    const std::string Value = ToUtf8(TIniItem::GetString(Item)) + "\n";
    return WriteOut(Value.data(), Value.size()) ? 0 : Fail("cannot write the output");
  }

  auto Out = MakeRef<TMemoryStream>();
  Ini->SaveToStream(Out.Get());
  return WriteOut(Out->Memory(), static_cast<size_t>(Out->GetSize())) ? 0 : Fail("cannot write the output");
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& E) {
    return Fail(E.what());
  }
}
