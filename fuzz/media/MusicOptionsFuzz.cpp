// Any bytes as a show project read by the music options reader: slide positions, the slide
// count (damaged ones included) and the GUID runs that link music to slides. Nothing may crash,
// hang or allocate beyond the reader's slide ceiling, and positions never go back.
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
  return 0;
}
