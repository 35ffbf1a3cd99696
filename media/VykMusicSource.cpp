#include "media/VykMusicSource.h"

#include "foundation/Locks.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "foundation/Assert.h"
#include "foundation/CaseFolding.h"
#include "foundation/IniFile.h"
#include "foundation/Locks.h"
#include "media/MusicOptionsReader.h"
#include "show/SlideRandom.h"

TIniObject* FindNestedObjectOfType(const TIniList* List, std::u16string_view Type) {
  for (TIniObject* O = TIniList::FirstObject(List); O; O = List->NextObject(O))
    if (SameTextFolded(TIniItem::GetString(O), Type)) return O;
  return nullptr;
}

namespace vyk_music_source_impl {

// The slide's "Music" object holds a comment with a file.
bool MusicSourceHasComment(TIniFile* Project, int32_t Slide) {
  TIniObject* Music = FindNestedObjectOfType(FindSlideSection(Project, Slide), u"Music");
  TIniObject* Comment = FindNestedObjectOfType(Music, u"TSoundComment");
  return Comment && !TIniList::ReadItemString(Comment, u"FileName", u"").empty();
}

}  // namespace vyk_music_source_impl

TVykMusicSource::TVykMusicSource(TVykSource* Source) : Source(Source), Project(nullptr) {
  VYK_ASSERT(Source, "TVykMusicSource: no show source");
  // The model is built on the music thread while the slide loader and the GUI thread read the
  // same project tree, and reading a tree document changes it: hold the show's project lock.
  TEnterGuard<TCriticalSection> HoldProject(Source->ProjectLock());
  Project = Source->Project();
  MainPlayList = MakeRef<TPlayList>(false);
  TIniObject* Music = FindNestedObjectOfType(Project->FindSection(u"Main"), u"Music");
  if (Music && TIniList::ReadItemBool(Music, u"music_disable", false)) {
    Enabled = 0;
    return;
  }
  Enabled = 1;
  NoRandom = 1;
  auto Reader = MakeRef<TMusicOptionsReader>(Project);
  Reader->Convert(Music, {}, -1, NoRandom != 0);
  if (Reader->TrackLength > 0) MainPlayList->Add(Reader->TrackText, Reader->TrackLength);
  Repeat = Reader->Repeat;
  MainPlayList->Repeat = Repeat;
  SyncMode = Project->ReadBool(u"main", u"opt_syncmode", false) ? 1 : 0;
  LimitComments = Project->ReadBool(u"main", u"opt_fullyplaysound", false) ? 0 : 1;
  BuildSlideInfos();
  if (SyncMode && Repeat && Source->ShowDuration() < MainPlayList->Duration + 200) Repeat = 0;
}

void TVykMusicSource::Dispose() {
  SlideInfos.clear();
  MainPlayList = nullptr;
  TRefObject::Dispose();
}

std::vector<std::u16string> TVykMusicSource::SoundNames() const {
  std::vector<std::u16string> Names;
  std::unordered_set<std::u16string> Listed;
  auto Add = [&](const std::u16string& Name) {
    if (!Name.empty() && Listed.insert(Name).second) Names.push_back(Name);
  };
  if (MainPlayList)
    for (int32_t I = 0; I < MainPlayList->Count; ++I) Add(MainPlayList->Items[static_cast<size_t>(I)].FileName);
  for (const TRef<TSlideMusicInfo>& Info : SlideInfos) Add(Info->Comment);
  return Names;
}

TSlideMusicInfo* TVykMusicSource::SlideInfo(int32_t I) const {
  VYK_ASSERT(I >= 0 && I < SlideCount(), "TVykMusicSource.SlideInfo: index out of range");
  return SlideInfos[static_cast<size_t>(I)].Get();
}

void TVykMusicSource::BuildSlideInfos() {
  using namespace vyk_music_source_impl;
  const int32_t Count = Source->SlideCount();
  const TSlideInfoList& Slides = Source->Slides();
  auto Reader = MakeRef<TMusicOptionsReader>(nullptr);
  SlideInfos.reserve(static_cast<size_t>(std::max(Count, 0)));
  // The slide after which the next comment starts, searched once per run of slides: every
  // slide before a slide with a comment shares it.
  int32_t NextComment = -1;
  for (int32_t I = 0; I < Count; ++I) {
    auto Info = MakeRef<TSlideMusicInfo>();
    const TSlideInfo& Own = Slides[static_cast<size_t>(I)];
    Info->Timing.Start = Own.Start;
    Info->Timing.End = Own.End;
    Info->Timing.Incoming = Own.Incoming;
    Info->Timing.Outgoing = Own.Outgoing;
    Info->NextSlide = I + 1 < Count ? I + 1 : 0;
    // A slide without a section (a damaged show, which openers refuse) has no sound.
    TIniSection* Section = FindSlideSection(Project, I);
    if (!Section) {
      SlideInfos.push_back(std::move(Info));
      continue;
    }
    TIniObject* Music = FindNestedObjectOfType(Section, u"Music");
    const TExtraMusicItemArray Sounds = Reader->GetSlideVideoSounds(Project, Source->EffectManager(), Section);
    if (Music || !Sounds.empty()) {
      const TSlideInfo* Reference = &Own;
      if (!LimitComments) {
        if (NextComment <= I) {
          NextComment = I + 1;
          while (NextComment < Count && !MusicSourceHasComment(Project, NextComment)) ++NextComment;
        }
        // The slide just before the next one with a comment (the last slide when none).
        Reference = &Slides[static_cast<size_t>(NextComment - 1)];
      }
      const double Limit = std::nearbyint(Reference->End - Own.Start);
      Reader->CommentLimit = static_cast<int32_t>(std::clamp(Limit, -2147483648.0, 2147483647.0));
      Reader->Convert(Music, Sounds, static_cast<int32_t>(Sounds.size()) - 1, NoRandom != 0);
      VYK_ASSERT(Reader->CommentLength >= 0, "TVykMusicSource: negative comment length");
      if (Reader->CommentLength > 0) {
        Info->Comment = Reader->CommentText;
        Info->CommentLength = Reader->CommentLength;
      }
    }
    SlideInfos.push_back(std::move(Info));
  }
}
