// showdump FILE [--entry NAME | --timeline | --music]
// showdump --folder PROJECT.vyk [--entry NAME | --timeline | --music]
// Opens FILE the way the player opens a packed show or a self-running executable, or with
// --folder the project file of a folder show. Without options it prints, for a packed show,
// one line per entry, in directory order: the section name as the directory holds it
// (escaped), TAB, the recorded "_sz", TAB, "_pm" (0 when absent); "$protection$" and sections
// without "_ps" or "_sz" are not entries. A folder show has no directory: nothing is printed.
// With --entry it writes the bytes of NAME as the show's accessor reads them (redirections of
// "FileMap" followed; in a folder show path expansion, the "|" suffix and the store chain),
// and nothing else. With --timeline it prints one line per slide i from 0:
// i TAB start TAB end TAB incoming TAB outgoing, in milliseconds with at most 3 decimals.
// With --music it builds the show's music model and prints it, fields separated by TAB, times
// with at most 3 decimals, switches as 0 or 1:
//   music enabled sync repeat limitcomments
//   playlist count duration repeat, then per entry (index from 0)
//     entry index start filestart length, and the lines of its description
//   per slide k from 1: slide k start end next commentlength, and the lines of its comment's
//     description when it has one.
// The lines of a description: "composite" duration; per item (n from 0) "item" n timeline
// begintime duration filename, followed by its envelopes (j from 0) "fade" n j t:v,t:v,...;
// then the track's envelopes "mainfade" j t:v,...; t in ms, v in thousandths.
// On failure it exits 1 with the system's own text on standard error (the container's error
// text, "Can`t Load Show" when it gives none, "Executable SlideShow Open Error" for a packed
// show without a project, "Can`t Load .vyk File" for a project that does not open, the
// message of an error raised while reading, or "Entry not found: NAME"); a usage error exits 2.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/Exceptions.h"
#include "foundation/FileStream.h"
#include "foundation/IniFile.h"
#include "foundation/NumberText.h"
#include "foundation/TextConv.h"
#include "imaging/Imaging.h"
#include "media/CompositeParams.h"
#include "media/VykMusicSource.h"
#include "show/MappedFileSource.h"
#include "show/Show.h"
#include "show/ShowLocator.h"
#include "show/VykUnpack.h"

namespace {

constexpr const char* Usage =
    "usage: showdump FILE [--entry NAME | --timeline | --music]\n"
    "       showdump --folder PROJECT.vyk [--entry NAME | --timeline | --music]";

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

int DumpEntry(TFileAccessor& Accessor, const std::string& Name) {
  TRef<TStream> Stream = Accessor.OpenStream(FromUtf8(Name));
  if (!Stream) return Fail(u"Entry not found: " + FromUtf8(Name));
  std::vector<char> Buffer(1 << 16);
  for (;;) {
    const int32_t Got = Stream->Read(Buffer.data(), static_cast<int32_t>(Buffer.size()) - 1, 0,
                                     static_cast<int32_t>(Buffer.size()));
    if (Got <= 0) break;
    if (!WriteOut(Buffer.data(), static_cast<size_t>(Got))) return 1;
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}

int Timeline(TVykShowLocator& Locator) {
  TVykSource* Source = Locator.GetSource();
  std::string Out;
  for (int32_t I = 0; I < Source->SlideCount(); ++I) {
    TSlideInfo Info;
    Source->GetSlideTiming(I, Info);
    Out += std::to_string(I);
    for (const double V : {Info.Start, Info.End, Info.Incoming, Info.Outgoing}) Out += "\t" + ToUtf8(FloatToStrTrim(V, 3));
    Out += "\n";
  }
  return WriteOut(Out.data(), Out.size()) && std::fflush(stdout) == 0 ? 0 : 1;
}

std::string Time(double V) { return ToUtf8(FloatToStrTrim(V, 3)); }

std::string Points(const TVolumeParams* Env) {
  std::string Out;
  for (int32_t I = 0; I < Env->Count(); ++I) {
    if (I > 0) Out += ",";
    Out += std::to_string(Env->GetItem(I)->Time) + ":" + std::to_string(Env->GetItem(I)->Volume);
  }
  return Out;
}

// The lines of a composite description; nothing for a plain file name.
std::string Description(const std::u16string& Text) {
  auto Params = MakeRef<TCompositeParams>();
  if (!IsCompositeText(Text) || !Params->LoadFromText(Text)) return {};
  std::string Out = "composite\t" + std::to_string(Params->Duration) + "\n";
  for (int32_t N = 0; N < Params->Count(); ++N) {
    const TCompositeItem* Item = Params->GetItem(N);
    Out += "item\t" + std::to_string(N) + "\t" + std::to_string(Item->TimeLine) + "\t" +
           std::to_string(Item->BeginTime) + "\t" + std::to_string(Item->Duration) + "\t" + ToUtf8(Item->FileName) +
           "\n";
    for (int32_t J = 0; Item->Fades && J < Item->Fades->Count(); ++J)
      Out += "fade\t" + std::to_string(N) + "\t" + std::to_string(J) + "\t" + Points(Item->Fades->GetParams(J)) + "\n";
  }
  for (int32_t J = 0; Params->MainVolume() && J < Params->MainVolume()->Count(); ++J)
    Out += "mainfade\t" + std::to_string(J) + "\t" + Points(Params->MainVolume()->GetParams(J)) + "\n";
  return Out;
}

int Music(TVykShowLocator& Locator) {
  auto Model = MakeRef<TVykMusicSource>(Locator.GetSource());
  std::string Out = "music\t" + std::to_string(Model->Enabled) + "\t" + std::to_string(Model->SyncMode) + "\t" +
                    std::to_string(Model->Repeat) + "\t" + std::to_string(Model->LimitComments) + "\n";
  const TPlayList* List = Model->MainPlayList.Get();
  Out += "playlist\t" + std::to_string(List->Count) + "\t" + Time(List->Duration) + "\t" +
         std::to_string(List->Repeat) + "\n";
  for (int32_t I = 0; I < List->Count; ++I) {
    const TMusicItemInfo Entry = List->GetItem(I);
    Out += "entry\t" + std::to_string(I) + "\t" + Time(Entry.Start) + "\t" + Time(Entry.FileStart) + "\t" +
           Time(Entry.Length) + "\n" + Description(Entry.FileName);
  }
  for (int32_t K = 0; K < Model->SlideCount(); ++K) {
    const TSlideMusicInfo* Info = Model->SlideInfo(K);
    Out += "slide\t" + std::to_string(K + 1) + "\t" + Time(Info->Timing.Start) + "\t" + Time(Info->Timing.End) +
           "\t" + std::to_string(Info->NextSlide) + "\t" + Time(Info->CommentLength) + "\n";
    if (!Info->Comment.empty()) Out += Description(Info->Comment);
  }
  return WriteOut(Out.data(), Out.size()) && std::fflush(stdout) == 0 ? 0 : 1;
}

int Run(int argc, char** argv) {
  std::string File, Entry;
  bool HasEntry = false, Folder = false, WithTimeline = false, WithMusic = false;
  for (int I = 1; I < argc; ++I) {
    if (std::strcmp(argv[I], "--entry") == 0 && I + 1 < argc && !HasEntry) {
      Entry = argv[++I];
      HasEntry = true;
    } else if (std::strcmp(argv[I], "--folder") == 0 && !Folder) {
      Folder = true;
    } else if (std::strcmp(argv[I], "--timeline") == 0 && !WithTimeline) {
      WithTimeline = true;
    } else if (std::strcmp(argv[I], "--music") == 0 && !WithMusic) {
      WithMusic = true;
    } else if (File.empty() && argv[I][0] != '\0' && std::strncmp(argv[I], "--", 2) != 0) {
      File = argv[I];
    } else {
      std::fprintf(stderr, "%s\n", Usage);
      return 2;
    }
  }
  if (File.empty() || HasEntry + WithTimeline + WithMusic > 1) {
    std::fprintf(stderr, "%s\n", Usage);
    return 2;
  }
  InitializeFileStreams();
  InitializeImaging();
  InitializeShow();
  TRef<TVykShowLocator> Locator;
  if (Folder) {
    Locator = OpenProject(FromUtf8(File));
    if (!Locator) return Fail(std::u16string(ProjectLoadErrorText));
  } else {
    std::u16string Error;
    Locator = OpenShow(FromUtf8(File), Error);
    if (!Locator) return Fail(Error.empty() ? u"Can`t Load Show" : Error);
  }
  if (HasEntry) return DumpEntry(*Locator->Accessor(), Entry);
  if (WithTimeline) return Timeline(*Locator);
  if (WithMusic) return Music(*Locator);
  if (auto* Packed = dynamic_cast<TPackedFileSource*>(Locator->Accessor()->Source())) return List(*Packed->Unpack());
  return 0;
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
