#pragma once
// The music model of a show: what the music player plays. One main play list (the show's
// background music as one composite description) and, per slide, the slide's times and its
// sound comment (the slide's comment with the sound of its videos), with the show-wide music
// switches of the project. Built once from an opened show's source; read-only after that.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Ref.h"
#include "foundation/RefObject.h"
#include "media/MusicPlayList.h"
#include "show/VykSource.h"

class TIniFile;

// The times and the sound comment of one slide.
class TSlideMusicInfo : public TRefObject {
 public:
  TSlideInfo Timing;        // start, end, incoming and outgoing transition (no id)
  int32_t NextSlide = 0;    // index of the following slide, 0 after the last one
  std::u16string Comment;   // a file name or a composite description; empty when none
  double CommentStart = 0;  // where the comment starts inside its sound
  double CommentLength = 0;
};

// The show's music: switches, the main play list and one slide info per slide.
class TVykMusicSource : public TRefObject {
 public:
  // Source is required (assertion); it must outlive the model. A slide whose section the
  // project lacks (a damaged show, which the openers refuse) gets no sound and no comment.
  explicit TVykMusicSource(TVykSource* Source);
  void Dispose() override;

  int32_t SlideCount() const { return static_cast<int32_t>(SlideInfos.size()); }
  // Every sound the show may play (the main play list's entries and the slides' comments:
  // file names or composite descriptions), each once, in order.
  std::vector<std::u16string> SoundNames() const;
  // Slide info I (0-based); I must be inside 0 .. SlideCount - 1 (assertion).
  TSlideMusicInfo* SlideInfo(int32_t I) const;
  double ShowDuration() const { return Source->ShowDuration(); }

  TVykSource* Source;
  TIniFile* Project;
  uint8_t Enabled = 0;        // false when the show's "Music" object says "music_disable"
  uint8_t SyncMode = 0;       // the music follows the show's position
  uint8_t Repeat = 0;         // the music repeats; cleared in sync mode when the show is shorter
  uint8_t LimitComments = 0;  // comments end with their slide
  uint8_t NoRandom = 0;       // the main music keeps the file's track order
  std::vector<TRef<TSlideMusicInfo>> SlideInfos;
  TRef<TPlayList> MainPlayList;

 private:
  void BuildSlideInfos();
};

// The first object of type Type (any name, case-insensitive) directly inside List; nil when
// none or List is nil.
TIniObject* FindNestedObjectOfType(const TIniList* List, std::u16string_view Type);
