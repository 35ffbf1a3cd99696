#pragma once
// TMusicOptionsReader: turns the music tree of a show project (tracks, items, options, sound
// comments, slide links) and the sound of a slide's videos into composite descriptions. The
// reader keeps the slide start positions and the map from linked GUIDs to slides read from
// the project.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/IntHashList.h"
#include "foundation/RefObject.h"

class TCompositeItem;
class TCompositeParams;
class TIniFile;
class TIniObject;
class TIniSection;
class TVYKEffectManager;

// A sound added to a slide's comment from outside the music tree (the sound of a video).
struct TExtraMusicItem {
  std::u16string FileName;
  int32_t TimeLine = 0;
  int32_t BeginTime = 0;
  int32_t Duration = 0;
  float Volume = 1.0f;  // 1.0 = unchanged
};
using TExtraMusicItemArray = std::vector<TExtraMusicItem>;

// Converts music trees; one reader serves one project (or, without one, the slides' comments).
class TMusicOptionsReader : public TRefObject {
 public:
  // Highest slide count taken from a project: a damaged count must not make the reader
  // allocate gigabytes or walk billions of slide sections.
  static constexpr int32_t MaxSlideCount = 100000;

  // With a project: slide positions and slide links are read from it (its "Times" section is
  // created when missing). Without one: no positions, no links.
  explicit TMusicOptionsReader(TIniFile* Project);

  // Converts MusicObject (may be null) and the extras 0 .. ExtrasHigh into TrackText,
  // TrackLength, Repeat, CommentText and CommentLength. NoRandom keeps the file's order in
  // tracks that ask for random order.
  void Convert(TIniObject* MusicObject, const TExtraMusicItemArray& Extras, int32_t ExtrasHigh, bool NoRandom);
  // Where a linked item starts (ms), -1 when it is not linked to a slide of this project.
  int32_t LinkedStartOf(TIniObject* Item) const;
  // The sounds of the videos of SlideSection ("Slide" + n of Project) as extras for its
  // comment: each unmuted video that is no GIF, from the slide's start, cut to the slide's
  // span; a clip of section "Tracks" sounds only on the first slide that shows it, once.
  // EffectManager gives the next transition (none when null).
  TExtraMusicItemArray GetSlideVideoSounds(TIniFile* Project, TVYKEffectManager* EffectManager,
                                           TIniSection* SlideSection) const;

  std::u16string TrackText;
  int32_t TrackLength = 0;
  uint8_t Repeat = 0;
  std::u16string CommentText;
  int32_t CommentLength = 0;
  // Per item of the group being laid out: its linked start and the next linked start after it.
  std::vector<int32_t> LinkedStart;
  std::vector<int32_t> NextLinked;
  // The length of the item laid out last in the group (0 before the first).
  int64_t PrevItemLength = 0;
  int32_t RandomCounter = 0;
  int32_t RandomKeys[256] = {};

  // The start time (ms) of each slide, index 0 = slide 1 at 0; positions never go back.
  std::vector<int32_t> SyncPos;
  int32_t SlideCount = 0;
  // "{GUID}" text (UTF-8) -> index of the slide that links it.
  TIntHashList GuidSlides;
  // Set by the caller before a slide's comment is converted (0 = no limit).
  int32_t CommentLimit = 0;

 private:
  // The next random sort key; drawn once per slot and kept for the reader's life.
  int32_t NextRandomKey();
  // Adds Item at Cur of Params; Cur moves on past it.
  void ConvertItem(TCompositeParams* Params, const std::vector<TIniObject*>& Group, size_t J, int64_t& Cur);
  void ConvertComment(TIniObject* Comment, const TExtraMusicItemArray& Extras, int32_t ExtrasHigh);

  TIniFile* FProject;
};

// Stores each "{...}" group at the start of Text in Map with SlideIndex (a later call replaces
// an earlier value). Gives the 1-based position of the first character that does not open a
// group, 0 when the whole text was read.
int32_t ParseGuidList(TIntHashList& Map, int32_t SlideIndex, std::u16string_view Text);
