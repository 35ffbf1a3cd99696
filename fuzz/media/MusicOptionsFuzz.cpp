// Any bytes as a show project read by the music options reader: slide positions, the slide
// count (damaged ones included) and the GUID runs that link music to slides. Nothing may crash,
// hang or allocate beyond the reader's slide ceiling, and positions never go back. The first
// "Music" object of "Main" is then converted twice (random order on, then off), as the show's
// music and as a slide comment with a limit.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "foundation/IniFile.h"
#include "foundation/MemoryStream.h"
#include "media/MusicOptionsReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > (1 << 16)) return 0;
  auto Stream = MakeRef<TMemoryStream>(std::vector<uint8_t>(Data, Data + Size));
  auto Project = MakeRef<TIniFile>();
  if (!Project->LoadFromStream(Stream.Get())) return 0;
  auto Reader = MakeRef<TMusicOptionsReader>(Project.Get());
  if (Reader->SyncPos.empty() || Reader->SyncPos.size() > TMusicOptionsReader::MaxSlideCount) std::abort();
  for (size_t I = 1; I < Reader->SyncPos.size(); ++I)
    if (Reader->SyncPos[I] < Reader->SyncPos[I - 1]) std::abort();
  TIniObject* Music = TIniList::FindObjectOfType(Project->FindSection(u"Main"), u"Music", u"Music");
  TExtraMusicItemArray Extras(1);
  Extras[0] = {u"video.mp4", 100, 0, 3000, 0.25f};
  Reader->Convert(Music, Extras, 0, false);
  Reader->Convert(Music, Extras, 0, true);
  auto SlideReader = MakeRef<TMusicOptionsReader>(nullptr);
  SlideReader->CommentLimit = 5000;
  SlideReader->Convert(Music, Extras, 0, true);
  if (SlideReader->CommentLength < 0 || Reader->TrackLength < 0) std::abort();
  return 0;
}
