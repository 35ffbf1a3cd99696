#pragma once
// TMusicOptionsReader: turns the music tree of a show project (tracks, items, options, sound
// comments, slide links) into composite descriptions. This part holds the reader's state: the
// slide start positions and the map from linked GUIDs to slides read from the project.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/IntHashList.h"
#include "foundation/RefObject.h"

class TIniFile;

// Converts music trees; one reader serves one project (or, without one, the slides' comments).
class TMusicOptionsReader : public TRefObject {
 public:
  // Highest slide count taken from a project: a damaged count must not make the reader
  // allocate gigabytes or walk billions of slide sections.
  static constexpr int32_t MaxSlideCount = 100000;

  // With a project: slide positions and slide links are read from it (its "Times" section is
  // created when missing). Without one: no positions, no links.
  explicit TMusicOptionsReader(TIniFile* Project);

  // The start time (ms) of each slide, index 0 = slide 1 at 0; positions never go back.
  std::vector<int32_t> SyncPos;
  int32_t SlideCount = 0;
  // "{GUID}" text (UTF-8) -> index of the slide that links it.
  TIntHashList GuidSlides;
  // Set by the caller before a slide's comment is converted (0 = no limit).
  int32_t CommentLimit = 0;

 private:
  TIniFile* FProject;
};

// Stores each "{...}" group at the start of Text in Map with SlideIndex (a later call replaces
// an earlier value). Gives the 1-based position of the first character that does not open a
// group, 0 when the whole text was read.
int32_t ParseGuidList(TIntHashList& Map, int32_t SlideIndex, std::u16string_view Text);
