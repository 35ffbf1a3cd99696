// The sound of a slide's videos, gathered as extras for the slide's comment: each video plays
// from its place on the slide for its length, cut where the slide (with its next transition)
// ends. A clip shared through section "Tracks" sounds on the first slide that shows it only,
// once per slide.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/CaseFolding.h"
#include "foundation/IniFile.h"
#include "foundation/NumberText.h"
#include "media/MusicOptionsReader.h"
#include "show/FileExtList.h"
#include "show/ShowPaths.h"
#include "show/VykEffManager.h"
#include "show/VykUtils.h"

namespace music_video_sounds_impl {

bool VideoSoundIsType(const TIniObject* Obj, std::u16string_view Type) {
  return SameTextFolded(TIniItem::GetString(Obj), Type);
}

double VideoSoundFloat(const TIniList* Node, std::u16string_view Key, double Default) {
  return TIniItem::GetFloat(TIniList::FindItem(Node, Key), Default);
}

// Nearest integer, kept inside 32 bits (NaN gives 0).
int32_t VideoSoundRound(double V) {
  if (std::isnan(V)) return 0;
  return static_cast<int32_t>(std::nearbyint(std::clamp(V, -2147483648.0, 2147483647.0)));
}

// The number n of a section named "Slide" + n; 0 for any other name.
int32_t VideoSoundSlideNumber(std::u16string_view Name) {
  if (Name.size() <= 5 || !SameTextFolded(Name.substr(0, 5), u"Slide")) return 0;
  int64_t N = 0;
  for (char16_t C : Name.substr(5)) {
    if (C < u'0' || C > u'9' || N > INT32_MAX / 10) return 0;
    N = N * 10 + (C - u'0');
  }
  return N <= INT32_MAX ? static_cast<int32_t>(N) : 0;
}

struct TVideoSoundWalk {
  TIniFile* Project;
  const TIniSection* Tracks;
  double Start;  // where the slide starts on the show's timeline
  double Span;   // how long it lasts with its next transition
  std::vector<const TIniObject*> TakenClips;
  TExtraMusicItemArray Sounds;

  void Add(std::u16string FileName, bool LoadFromDisk, int32_t TimeLine, int32_t BeginTime, int32_t Duration,
           const TIniObject* Clip) {
    if (ShowFileExists(FileName)) FileName = ExpandShowPathLocked(FileName);
    if (LoadFromDisk) FileName = u"LoadFromDisk:" + FileName;
    if (FindFileExtInList(FileName, u"gif") >= 0) return;
    TExtraMusicItem Item;
    Item.FileName = std::move(FileName);
    Item.TimeLine = TimeLine;
    Item.BeginTime = BeginTime;
    Item.Duration = Duration;
    Item.Volume = 1.0f;
    Sounds.push_back(std::move(Item));
    if (Clip) TakenClips.push_back(Clip);
  }

  void Video(const TIniObject* Obj) {
    const std::u16string Guid = TIniList::ReadItemString(Obj, u"ClipGUID", u"");
    const TIniObject* Clip = Guid.empty() ? nullptr : FindVideoClipNode(Tracks, Guid);
    const TIniObject* Keys = Clip ? Clip : Obj;
    bool Muted = TIniList::ReadItemBool(Keys, u"Mute", false) || VideoSoundFloat(Keys, u"FPSMultiplier", 1) != 1;
    const int32_t TimeLine = VideoSoundRound(VideoSoundFloat(Keys, u"StartVYKTime", 0));
    const int32_t BeginTime = VideoSoundRound(VideoSoundFloat(Keys, u"StartVideoTime", 0));
    double Duration = VideoSoundFloat(Keys, u"Duration", 0);
    if (Clip) {
      Muted = Muted || Start > FindVideoClipStartTime(Project, Guid) ||
              std::find(TakenClips.begin(), TakenClips.end(), Clip) != TakenClips.end();
    } else {
      Duration = std::min(Duration, Span - VideoSoundFloat(Obj, u"StartVYKTime", 0));
    }
    if (Muted) return;
    Add(TIniList::ReadItemString(Keys, u"FileName", u""), TIniList::ReadItemBool(Keys, u"LoadFromDisk", false),
        TimeLine, BeginTime, VideoSoundRound(Duration), Clip);
  }

  void Walk(const TIniList* Node) {
    for (TIniObject* O = TIniList::FirstObject(Node); O; O = Node->NextObject(O)) {
      if (VideoSoundIsType(O, u"KeyPoint")) continue;
      if (VideoSoundIsType(O, u"Video")) Video(O);
      Walk(O);
    }
  }
};

}  // namespace music_video_sounds_impl

TExtraMusicItemArray TMusicOptionsReader::GetSlideVideoSounds(TIniFile* Project, TVYKEffectManager* EffectManager,
                                                              TIniSection* SlideSection) const {
  using namespace music_video_sounds_impl;
  if (!Project || !SlideSection) return {};
  const int32_t N = VideoSoundSlideNumber(TIniItem::GetKey(SlideSection));
  const double C = N == 1 ? 0 : Project->ReadFloat(u"Times", u"opt_synchpos" + IntToStr(N - 1), 0);
  double T = 0;
  if (EffectManager) {
    // A show without "opt_repeat" repeats, as the show source reads it.
    const bool Repeats = SameTextFolded(Project->ReadString(u"Main", u"opt_repeat", u"repeat"), u"repeat");
    if (N < EffectManager->GetSlideCount())
      T = EffectManager->GetSlideEffectTime(N);
    else if (Repeats)
      T = EffectManager->GetSlideEffectTime(0);
  }
  // The end defaults to the largest 32-bit time; with the transition added it can pass it, so
  // the span is worked out in doubles.
  const double End = Project->ReadFloat(u"Times", u"opt_synchpos" + IntToStr(N), 2147483647.0);
  TVideoSoundWalk W{Project, Project->FindSection(u"Tracks"), C, T + End - C, {}, {}};
  W.Walk(SlideSection);
  return std::move(W.Sounds);
}
