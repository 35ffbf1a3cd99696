// Any bytes as a show project read by the music code: the options reader's slide positions,
// slide count (damaged ones included) and the GUID runs that link music to slides; the first
// "Music" object of "Main" converted twice (random order on, then off), as the show's music
// and as a slide comment with a limit; then the whole music model over a show source of the
// project, with the sound of every slide's videos. Nothing may crash, hang or allocate beyond
// the reader's slide ceiling; positions never go back and no length is negative.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "foundation/Assert.h"
#include "foundation/FileStream.h"
#include "foundation/IniFile.h"
#include "foundation/MemoryStream.h"
#include "foundation/TextConv.h"
#include "media/MusicOptionsReader.h"
#include "media/VykMusicSource.h"
#include "show/FileAccessor.h"
#include "show/MappedFileSource.h"
#include "show/SlideRandom.h"

namespace {

void MusicFuzzCheck(bool Ok) {
  if (!Ok) std::abort();
}

void ExerciseReader(TIniFile* Project) {
  auto Reader = MakeRef<TMusicOptionsReader>(Project);
  MusicFuzzCheck(!Reader->SyncPos.empty() && Reader->SyncPos.size() <= TMusicOptionsReader::MaxSlideCount);
  for (size_t I = 1; I < Reader->SyncPos.size(); ++I) MusicFuzzCheck(Reader->SyncPos[I] >= Reader->SyncPos[I - 1]);
  TIniObject* Music = FindNestedObjectOfType(Project->FindSection(u"Main"), u"Music");
  TExtraMusicItemArray Extras(1);
  Extras[0] = {u"video.mp4", 100, 0, 3000, 0.25f};
  Reader->Convert(Music, Extras, 0, false);
  Reader->Convert(Music, Extras, 0, true);
  MusicFuzzCheck(Reader->TrackLength >= 0 && Reader->CommentLength >= 0);
  auto SlideReader = MakeRef<TMusicOptionsReader>(nullptr);
  SlideReader->CommentLimit = 5000;
  SlideReader->Convert(Music, Extras, 0, true);
  MusicFuzzCheck(SlideReader->CommentLength >= 0 && SlideReader->CommentLength <= 5000);
}

void ExerciseModel(TIniFile* Project) {
  auto Files = MakeRef<TMappedFileSource>();
  auto Accessor = MakeRef<TFileAccessor>(Files.Get());
  try {
    auto Show = MakeRef<TVykSource>(Accessor.Get(), Project, false);
    auto Model = MakeRef<TVykMusicSource>(Show.Get());
    MusicFuzzCheck(Model->SlideCount() == (Model->Enabled ? Show->SlideCount() : 0));
    MusicFuzzCheck(Model->MainPlayList->Count <= 1 && Model->MainPlayList->Duration >= 0);
    for (int32_t I = 0; I < Model->SlideCount(); ++I) MusicFuzzCheck(Model->SlideInfo(I)->CommentLength >= 0);
  } catch (const EAssertionFailed& E) {
    // Damaged times and missing slide sections are read soundly: no assertion is expected.
    std::fprintf(stderr, "%s\n", ToUtf8(E.Message()).c_str());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Ready = [] {
    InitializeFileStreams();
    return true;
  }();
  (void)Ready;
  if (Size > (1 << 16)) return 0;
  auto Stream = MakeRef<TMemoryStream>(std::vector<uint8_t>(Data, Data + Size));
  auto Project = MakeRef<TIniFile>();
  if (!Project->LoadFromStream(Stream.Get())) return 0;
  ExerciseReader(Project.Get());
  ExerciseModel(Project.Get());
  FinalizeSlideRandom();
  return 0;
}
