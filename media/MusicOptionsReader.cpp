/*
 * Reads the slide timing and the slides' sound links out of the project once, in the constructor.
 * Conversion later takes them from SyncPos and GuidSlides, both indexed by slides counted from 0.
 */
#include "media/MusicOptionsReader.h"

#include <algorithm>

#include "foundation/ByteString.h"
#include "foundation/IniFile.h"
#include "foundation/Log.h"
#include "foundation/NumberText.h"

int32_t ParseGuidList(TIntHashList& Map, int32_t SlideIndex, std::u16string_view Text) {
  size_t P = 0;
  while (P < Text.size() && Text[P] == u'{') {
    size_t Close = Text.find(u'}', P);
    size_t End = Close == std::u16string_view::npos ? Text.size() : Close + 1;
    Map.SetValue(TByteString::FromUnicode(Text.substr(P, End - P)), SlideIndex);
    P = End;
  }
  // "{A}{B}x" stores two groups and gives 7, the place of the x. A group without its closing brace
  // runs to the end of the text, is stored as it stands and gives 0.
  return P < Text.size() ? static_cast<int32_t>(P + 1) : 0;
}

TMusicOptionsReader::TMusicOptionsReader(TIniFile* Project) : FProject(Project) {
  if (!FProject) return;
  FProject->ForceSection(u"Times");
  int32_t Count = FProject->ReadInteger(u"Times", u"opt_slidescount", 0);
  if (Count > MaxSlideCount) {
    GetLog()->Log(u"Music: \"opt_slidescount\" " + IntToStr(Count) + u" is above " + IntToStr(MaxSlideCount) +
                  u"; only that many slides are read");
    Count = MaxSlideCount;
  }
  SlideCount = Count;
  // At least one element, so that slide 1 has its start at 0 even when the count is zero or
  // negative.
  SyncPos.assign(static_cast<size_t>(std::max(Count, 1)), 0);
  for (int32_t I = 1; I < Count; ++I) {
    std::u16string Key = u"opt_synchpos" + IntToStr(I);
    // Stored positions 5000 and then 3000 give 0, 5000, 5000.
    SyncPos[static_cast<size_t>(I)] =
        std::max(SyncPos[static_cast<size_t>(I) - 1], FProject->ReadInteger(u"Times", Key, 0));
  }
  for (int32_t I = 0; I < Count; ++I) {
    std::u16string Section = u"Slide" + IntToStr(I + 1);
    ParseGuidList(GuidSlides, I, FProject->ReadString(Section, u"LinkedAudio", u""));
  }
}
