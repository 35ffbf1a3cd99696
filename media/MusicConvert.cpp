// Conversion of a music tree into composite descriptions: tracks become parallel groups that
// each start at 0, items follow one another inside a group with their cross-fades, pauses,
// fades and slide links resolved; a sound comment and the extras become one description.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "foundation/CaseFolding.h"
#include "foundation/IniFile.h"
#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "foundation/Random.h"
#include "media/CompositeParams.h"
#include "media/MusicOptionsReader.h"

namespace music_convert_impl {

int32_t MusicInt(const TIniList* Node, std::u16string_view Key, int32_t Default) {
  return TIniItem::GetInt(TIniList::FindItem(Node, Key), Default);
}

bool MusicBool(const TIniList* Node, std::u16string_view Key) { return TIniList::ReadItemBool(Node, Key, false); }

// Times are summed in 64 bits and pinned to the int32 range here, so a damaged value cannot wrap
// around.
int32_t MusicClamp(int64_t V) {
  return static_cast<int32_t>(std::clamp<int64_t>(V, INT32_MIN, INT32_MAX));
}

// Volume in thousandths from the percent key "Volume" (100 = unchanged).
int32_t MusicVolume(const TIniList* Node) {
  const double V = TIniItem::GetFloat(TIniList::FindItem(Node, u"Volume"), 100) * 10;
  // The value is bounded before rounding because llround has no defined result for a number that
  // does not fit. A "Volume" of 55.5 gives 555.
  return MusicClamp(static_cast<int64_t>(std::llround(std::clamp(V, -2e9, 2e9))));
}

// Fades in, fades out and a constant volume other than 1000.
void MusicAddVolumeEnvelope(TCompositeItem* Item, int32_t FadeIn, int32_t FadeOut, int32_t V) {
  if (FadeIn <= 0 && FadeOut <= 0 && V == 1000) return;
  TVolumeParams* Env = Item->Fades->AddParams();
  if (FadeIn > 0) {
    Env->AddItem(0, 0);
    Env->AddItem(FadeIn, V);
  }
  if (FadeOut > 0) {
    // The fade ends exactly with the item: a Duration of 10000, a FadeOut of 2000 and V = 800 give
    // the points 8000 at 800 and 10000 at 0.
    Env->AddItem(MusicClamp(static_cast<int64_t>(Item->Duration) - FadeOut), V);
    Env->AddItem(Item->Duration, 0);
  }
  // Without fades, two equal points hold the volume over the whole item.
  if (Env->Count() == 0 && V != 1000) {
    Env->AddItem(0, V);
    Env->AddItem(Item->Duration, V);
  }
}

}  // namespace music_convert_impl

// Keys are drawn on first use and kept, with 0 marking one not drawn yet, hence the 1 + below.
// Convert restarts the counter, so converting the same tree again with the same keys gives the
// same shuffle. After 256 draws the keys repeat.
int32_t TMusicOptionsReader::NextRandomKey() {
  int32_t& Key = RandomKeys[RandomCounter % 256];
  if (Key == 0) Key = 1 + RandomInt(16776960);
  ++RandomCounter;
  return Key;
}

// Finds the slide an item is tied to by its GUID and returns the time at which the item starts, or
// -1 when it is not linked. With a slide at 5000, a Cross of 800 in mode 0 gives 4200 and a Pause
// of 500 in mode 1 gives 5500. The floor of 0 keeps a long cross-fade from producing a negative
// start, which would read as not linked.
int32_t TMusicOptionsReader::LinkedStartOf(TIniObject* Item) const {
  using namespace music_convert_impl;
  const std::u16string Guid = TIniList::ReadItemString(Item, u"GUID", u"");
  if (Guid.empty()) return -1;
  const int32_t S = GuidSlides.GetValue(TByteString::FromUnicode(Guid), -1);
  if (S < 0 || static_cast<size_t>(S) >= SyncPos.size()) return -1;
  int64_t Start = SyncPos[static_cast<size_t>(S)];
  const int32_t Mode = MusicInt(Item, u"CrossMode", 0);
  if (Mode == 0) Start = std::max<int64_t>(Start - std::max(MusicInt(Item, u"Cross", 0), 0), 0);
  if (Mode == 1) Start += std::max(MusicInt(Item, u"Pause", 0), 0);
  return MusicClamp(Start);
}

// Adds item J of the group at Cur and moves Cur to its end. It relies on LinkedStart and
// NextLinked being filled for the group and on PrevItemLength from the call before, so items must
// be converted in order.
void TMusicOptionsReader::ConvertItem(TCompositeParams* Params, const std::vector<TIniObject*>& Group, size_t J,
                                      int64_t& Cur) {
  using namespace music_convert_impl;
  TIniObject* Node = Group[J];
  int32_t Mode = MusicInt(Node, u"CrossMode", 0);
  int32_t Cross = MusicInt(Node, u"Cross", 0);
  int32_t Pause = MusicInt(Node, u"Pause", 0);
  // LinkedStart already includes the item's cross-fade or pause; clearing them keeps them from
  // being applied twice.
  if (LinkedStart[J] >= 0) {
    Cur = LinkedStart[J];
    Mode = 0;
    Cross = 0;
    Pause = 0;
  }
  // A cross-fade overlaps the item before: it reaches back no further than that item's start.
  if (Mode == 0 && Cross > 0) {
    // With Cur = 3000 and a previous item of 2000, a Cross of 2500 becomes 2000. The first item of
    // a group has a limit of 0 and so gets no cross-fade.
    const int64_t Limit = std::min(Cur, PrevItemLength);
    if (Cross > Limit) {
      GetLog()->Log(u"Music: the cross-fade of " + IntToStr(Cross) + u" ms into " +
                    TIniList::ReadItemString(Node, u"FileName", u"") + u" is longer than the item before; " +
                    IntToStr(Limit) + u" ms used");
      Cross = static_cast<int32_t>(std::max<int64_t>(Limit, 0));
    }
  }
  const int32_t V = MusicVolume(Node);
  const int32_t StartTime = MusicInt(Node, u"StartTime", 0);
  int64_t Duration = MusicInt(Node, u"Duration", 0);
  // F is where the item will really start, worked out before Cur itself is moved, so that the cut
  // below measures from the right place.
  const int64_t F = Mode == 0 ? Cur - std::max(Cross, 0) : Mode == 1 ? Cur + std::max(Pause, 0) : Cur;
  // An item stops where the next linked one begins: F = 4000, a Duration of 10000 and a linked
  // start at 9000 leave 5000.
  if (NextLinked[J] < F + Duration) Duration = std::max<int64_t>(NextLinked[J] - F, 0);
  if (Mode == 1 && Pause > 0) Cur += Pause;
  TCompositeItem* Item = Params->AddItem(TIniList::ReadItemString(Node, u"FileName", u""), MusicClamp(Cur));
  Item->BeginTime = StartTime;
  Item->Duration = MusicClamp(Duration);
  MusicAddVolumeEnvelope(Item, MusicInt(Node, u"FadeIn", 0), MusicInt(Node, u"FadeOut", 0), V);
  TVolumeParams* CrossEnv = nullptr;
  // The item rises from silence while it overlaps its predecessor: with Cur = 10000 and Cross =
  // 2000 it moves back to 8000 and reaches full volume at 10000.
  if (Mode == 0 && Cross >= 1) {
    CrossEnv = Item->Fades->AddParams();
    CrossEnv->AddItem(0, 0);
    CrossEnv->AddItem(Cross, 1000);
    if (Cur != 0) {
      Cur -= Cross;
      Item->TimeLine = std::max(Item->TimeLine - Cross, 0);
    }
  }
  // A linked successor drops its cross-fade, so this item needs no matching fade-out for it.
  if (J + 1 < Group.size() && LinkedStart[J + 1] < 0) {
    TIniObject* Next = Group[J + 1];
    // As the next item clamps it: to this item's length.
    const int32_t NextCross = static_cast<int32_t>(std::min<int64_t>(MusicInt(Next, u"Cross", 0), Item->Duration));
    if (MusicInt(Next, u"CrossMode", 0) == 0 && NextCross > 0) {
      if (!CrossEnv) CrossEnv = Item->Fades->AddParams();
      // Mirrors the successor's rise: a Duration of 10000 and a NextCross of 2000 hold 1000 until
      // 8000, then fall to 0 at 10000.
      CrossEnv->AddItem(MusicClamp(static_cast<int64_t>(Item->Duration) - NextCross), 1000);
      CrossEnv->AddItem(Item->Duration, 0);
    }
  }
  Item->SetVolumeText(TIniList::ReadItemString(Node, u"VolumeParams", u""), StartTime);
  Cur += Item->Duration;
  PrevItemLength = Item->Duration;
  // A silent item is removed only after Cur and PrevItemLength have counted it, so the items
  // behind it keep their places.
  if (V == 0) Params->RemoveItem(Item);
}

// Builds CommentText and CommentLength from the sound comment and the extras; a null Comment
// leaves just the extras.
void TMusicOptionsReader::ConvertComment(TIniObject* Comment, const TExtraMusicItemArray& Extras, int32_t ExtrasHigh) {
  using namespace music_convert_impl;
  auto Params = MakeRef<TCompositeParams>();
  int64_t Length = 0;
  if (Comment) {
    std::u16string Name = TIniList::ReadItemString(Comment, u"FileName", u"");
    if (SameTextFolded(Name, u"error")) Name.clear();
    const int32_t P = std::max(MusicInt(Comment, u"Pause", 0), 0);
    const int32_t StartTime = MusicInt(Comment, u"StartTime", 0);
    int64_t D = static_cast<int64_t>(MusicInt(Comment, u"Duration", 0)) + P;
    // The limit covers pause and sound together: 500 + 4000 = 4500 is cut to 3000 by a
    // CommentLimit of 3000. A limit of 0 or less cuts nothing.
    if (CommentLimit > 0 && CommentLimit < D) D = CommentLimit;
    TCompositeItem* Item = Params->AddItem(Name, P);
    Item->BeginTime = StartTime;
    Item->Duration = MusicClamp(D);
    MusicAddVolumeEnvelope(Item, MusicInt(Comment, u"FadeIn", 0), MusicInt(Comment, u"FadeOut", 0),
                           MusicVolume(Comment));
    Item->SetVolumeText(TIniList::ReadItemString(Comment, u"VolumeParams", u""), StartTime);
    Length = D;
  }
  // ExtrasHigh is the last index to use, not a count, so -1 means no extras.
  const int32_t High = std::min(ExtrasHigh, static_cast<int32_t>(Extras.size()) - 1);
  for (int32_t I = 0; I <= High; ++I) {
    const TExtraMusicItem& X = Extras[static_cast<size_t>(I)];
    TCompositeItem* Item = Params->AddItem(X.FileName, X.TimeLine);
    Item->BeginTime = X.BeginTime;
    Item->Duration = X.Duration;
    if (X.Volume != 1.0f) {
      const int32_t V = MusicClamp(std::llround(std::clamp(static_cast<double>(X.Volume) * 1000, -2e9, 2e9)));
      TVolumeParams* Env = Item->Fades->AddParams();
      Env->AddItem(0, V);
      Env->AddItem(X.Duration, V);
    }
    // The length reaches to the latest end: an extra at 3000 lasting 4000 makes it at least 7000.
    Length = std::max<int64_t>(Length, static_cast<int64_t>(X.TimeLine) + X.Duration);
  }
  // A damaged "Duration" can make the parts end before 0: the comment then has no length.
  Params->Duration = MusicClamp(std::max<int64_t>(Length, 0));
  Params->SaveToText(CommentText);
  CommentLength = Params->Duration;
}

// Works in three passes: the tree is flattened into Slots, Slots into Order with null entries
// separating groups, and each group is then laid out from 0 into one shared description. Because
// the groups play in parallel, the total is the longest group, not the sum.
void TMusicOptionsReader::Convert(TIniObject* MusicObject, const TExtraMusicItemArray& Extras, int32_t ExtrasHigh,
                                  bool NoRandom) {
  using namespace music_convert_impl;
  RandomCounter = 0;
  CommentText.clear();
  CommentLength = 0;
  auto Params = MakeRef<TCompositeParams>();
  // Items in file order; a track is a marker before its own items.
  struct TSlot {
    TIniObject* Node;
    bool Track;
  };
  std::vector<TSlot> Slots;
  bool CommentSeen = false;
  // The lambda receives itself as Self because it cannot name itself to recurse into tracks.
  auto Walk = [&](auto& Self, TIniList* List) -> void {
    for (int32_t I = 0; I < List->Count(); ++I) {
      TIniItem* Child = List->Item(I);
      if (!Child || !Child->IsClass(TIniItem::icObject)) continue;
      auto* Obj = static_cast<TIniObject*>(Child);
      const std::u16string Type = Obj->Value().ToUnicode();
      if (SameTextFolded(Type, u"TMusicItem")) {
        Slots.push_back({Obj, false});
      } else if (SameTextFolded(Type, u"TMusicOptions")) {
        Repeat = MusicBool(Obj, u"IsRepeat") ? 1 : 0;
        // The mute volume is part of the options but changes nothing in the conversion.
        (void)(MusicBool(Obj, u"IsMute") ? MusicInt(Obj, u"MuteVolume", 100) : 100);
      } else if (SameTextFolded(Type, u"TSoundComment")) {
        ConvertComment(Obj, Extras, ExtrasHigh);
        CommentSeen = true;
      } else if (SameTextFolded(Type, u"TMusicTrack")) {
        // Skipping a muted track here also drops the items inside it, since they are reached only
        // through the recursion below.
        if (MusicBool(Obj, u"IsMute")) continue;
        Slots.push_back({Obj, true});
        Self(Self, Obj);
      }
    }
  };
  if (MusicObject) Walk(Walk, MusicObject);
  // The extras still need their description when the tree has no sound comment.
  if (!CommentSeen) ConvertComment(nullptr, Extras, ExtrasHigh);

  // Track markers become empty slots; random tracks put their items in key order.
  std::vector<TIniObject*> Order;
  for (size_t I = 0; I < Slots.size(); ++I) {
    if (!Slots[I].Track) {
      Order.push_back(Slots[I].Node);
      continue;
    }
    Order.push_back(nullptr);
    size_t End = I + 1;
    while (End < Slots.size() && !Slots[End].Track) ++End;
    // Only the run up to the next track marker is shuffled, so items never change tracks. The
    // stable sort keeps file order for equal keys.
    if (MusicBool(Slots[I].Node, u"IsRandom") && !NoRandom) {
      std::vector<std::pair<int32_t, TIniObject*>> Keyed;
      for (size_t K = I + 1; K < End; ++K) Keyed.push_back({NextRandomKey(), Slots[K].Node});
      std::stable_sort(Keyed.begin(), Keyed.end(),
                       [](const auto& A, const auto& B) { return A.first < B.first; });
      for (auto& K : Keyed) Order.push_back(K.second);
      // The items are already in Order; the loop's increment then lands on End, the next marker.
      I = End - 1;
    }
  }
  // Groups: the runs between empty slots, each laid out from 0.
  int64_t Longest = 0;
  size_t Pos = 0;
  while (Pos < Order.size()) {
    if (!Order[Pos]) {
      ++Pos;
      continue;
    }
    std::vector<TIniObject*> Group;
    while (Pos < Order.size() && Order[Pos]) Group.push_back(Order[Pos++]);
    LinkedStart.assign(Group.size(), -1);
    NextLinked.assign(Group.size(), INT32_MAX);
    for (size_t J = 0; J < Group.size(); ++J) LinkedStart[J] = LinkedStartOf(Group[J]);
    int32_t Smallest = INT32_MAX;
    // Going backwards, each item gets the earliest linked start among those behind it, before its
    // own is counted. Starts of -1, 5000, -1, 9000 give 5000, 9000, 9000 and INT32_MAX, the last
    // meaning that no linked item follows.
    for (size_t J = Group.size(); J-- > 0;) {
      NextLinked[J] = Smallest;
      if (LinkedStart[J] >= 0) Smallest = std::min(Smallest, LinkedStart[J]);
    }
    int64_t Cur = 0;
    PrevItemLength = 0;
    // The group lasts to the end of its longest item: a cross-fade may end an item before the
    // one it overlaps.
    for (size_t J = 0; J < Group.size(); ++J) {
      ConvertItem(Params.Get(), Group, J, Cur);
      Longest = std::max(Longest, Cur);
    }
  }
  Params->Duration = MusicClamp(Longest);
  TrackText.clear();
  Params->SaveToText(TrackText);
  TrackLength = Params->Duration;
}
