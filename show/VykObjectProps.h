#pragma once
// The animated properties of the objects of a slide: TVykObjectProps mirrors one object of the
// project tree (its kind, its children, its key frames and the current values of the
// seventeen animated fields), loads and reloads them from the tree, and evaluates the key
// frames at a slide time (KeyFrameEval.cpp). Key-frame times are milliseconds from the slide
// start, relative to the slide timing given to Load and SetTiming.
#include <cstdint>
#include <utility>
#include <vector>

#include "foundation/ByteString.h"
#include "foundation/CommaList.h"
#include "foundation/IniFile.h"
#include "foundation/Ref.h"
#include "foundation/RefObject.h"
#include "show/AnimatedFields.h"
#include "show/ModList.h"
#include "show/ObjectFilter.h"
#include "show/ObjectMod.h"
#include "show/RowRange.h"

class TVykObjectProps;
class TVykKeyFrame;

// Slide length, transition into the slide and transition out of it, in milliseconds.
struct TSlideTiming {
  int32_t SlideLength = 0;
  int32_t PrevEffect = 0;
  int32_t NextEffect = 0;
};

// Where a key frame's "Time" counts from.
enum : uint8_t { koSlideBegin = 0, koPrevEffectEnd = 1, koNextEffectBegin = 2, koSlideEnd = 3 };

// The pair of key frames that animate one group around the current time.
struct TGroupSpan {
  int32_t First = 0;
  // -1 when no key frame animates the group.
  int32_t Last = -1;
  int32_t Previous = 0;
  int32_t Next = 0;
  // 1 / the interval's length in milliseconds, or 0.
  double Rate = 0.0;
  // (time - Previous's time) x Rate.
  double Fraction = 0.0;
};

// The child objects' properties with an index by GUID text. Entries hold one reference each;
// an entry taken out of a set-aside pool is null.
struct TVykObjectPropsList {
  // Length is the capacity (8, then doubling).
  std::vector<TRef<TVykObjectProps>> Items;
  int32_t Count = 0;
  // Entries 0 .. capacity-1 chain items, capacity .. 2 x capacity-1 are bucket heads; each
  // holds an item index + 1, 0 ending a chain. Empty while not built.
  std::vector<int32_t> GuidIndex;

  // Appends Item and answers its index.
  int32_t Add(TRef<TVykObjectProps> Item);
  // The entry from Start on whose GUID equals Guid byte for byte, or null.
  TVykObjectProps* FindByGuid(const TByteString& Guid, int32_t Start);
  // Indexes the entries from Start on.
  void BuildIndex(int32_t Start);
  // Releases the children (their Parent cleared), empties the list and drops the index.
  void Clear();
  TVykObjectProps* Get(int32_t I) const {
    return I >= 0 && I < Count ? Items[static_cast<size_t>(I)].Get() : nullptr;
  }
};

// The key frames of one object, sorted by time. Each entry is the key frame's one reference
// held by the list: releasing a key frame that is still in a list (Free) takes it out.
struct TVykKeyFrameList {
  // Length is the capacity (8, then doubling).
  std::vector<TVykKeyFrame*> Items;
  int32_t Count = 0;
  int32_t ChangeCounter = 0;
  int32_t SyncCounter = 0;

  // Reserves the next index (the entry is null until the caller stores the key frame).
  int32_t Add();
  // Takes entry Index out (without releasing it), renumbers the later ones, marks a change.
  TVykKeyFrame* Remove(int32_t Index);
  // Releases every key frame from position N on, with their modifiers and filters.
  void Truncate(int32_t N);
  // Null outside 0 .. Count-1.
  TVykKeyFrame* GetItem(int32_t Index) const {
    return Index >= 0 && Index < Count ? Items[static_cast<size_t>(Index)] : nullptr;
  }
  // True counts one more change; false marks the list synchronised.
  void MarkChanged(bool Changed) {
    if (Changed) ++ChangeCounter;
    else SyncCounter = ChangeCounter;
  }
  bool IsChanged() const { return ChangeCounter != SyncCounter; }
};

// One "KeyPoint" of an object: its time, the groups it animates, its modifiers and filters.
class TVykKeyFrame : public TRefObject {
 public:
  // Still in its owner's list: taken out (the spans reset when fewer than two remain).
  void Dispose() override;
  // Reads the key frame from its node, reusing the modifiers and filters that still match.
  void Load(TIniObject* KeyNode);
  // Value of Row at KeyFrame (may be null): true when the key frame animates the row's
  // group; otherwise Value is the row's default.
  static bool GetFieldValue(const TVykKeyFrame* KeyFrame, int32_t Row, float& Value);
  // Writes one field into the node ("grps" gains its group) and marks the owner's list
  // changed; nothing for the kinds whose key frames animate nothing.
  void SetFieldValue(int32_t Row, double Value);
  // Binds Modifier to Block for Target; false when it does not bind. A "smooth" group
  // modifier sets Smooth.
  bool ConfigureModifier(TVykObjectMod& Modifier, const TFieldTarget& Target, TIniObject* Block);

  TVykObjectProps* Owner = nullptr;
  int32_t Index = 0;
  TIniObject* Node = nullptr;
  double Time = 0.0;
  uint8_t Origin = koSlideBegin;
  // The split values of "Position" and "CenterPos".
  TCommaList Pairs[2];
  uint32_t Groups = 0;
  // Every modifier of the key frame in listing order (the slots own them).
  std::vector<TVykObjectMod*> Modifiers;
  // Chains by group (whole-group and time modifiers) and by field row.
  TModList GroupModifiers;
  TModList FieldModifiers;
  // The colour filters, last listed first.
  TRef<TObjectFilter> Filters;
  // Tangent weight of smooth position paths.
  float Smooth = 0.0f;

  // Releases the slots and filters.
  void ReleaseModifiers();

 private:
  void RebuildModifiers();
};

// Raw "TextParams" and "TextBaseTime".
struct TTextAnimationParams {
  TByteString Params;
  double BaseTime = 0.0;
};

// The animated properties of one object of a slide and of its children.
class TVykObjectProps : public TRefObject {
 public:
  TVykObjectProps();
  // Releases Object, then Clear.
  void Dispose() override;

  // Loads (or reloads, keeping children matched by GUID and key frames by position) from Node,
  // then evaluates at time 0.
  void Load(TIniObject* ObjectNode, const TSlideTiming& Timing);
  TVykObjectType ReadKind() const;
  TVykKeyFrame* AddKeyFrame();
  // By time; equal times keep their order.
  void SortKeyFrames();
  void ApplyAspect(double Width, double Height);
  TIniItem* FindItem(std::u16string_view Key) const;
  TIniItem* ForceItem(std::u16string_view Key);
  std::u16string ReadString(std::u16string_view Key, std::u16string_view Default) const;
  static bool HasTextTransform(const TVykObjectProps* Props);
  TTextAnimationParams GetTextParams() const;
  // (first, length): from the first key frame's time (0 without key frames) to the last
  // one's (the slide length with fewer than two).
  std::pair<double, double> GetKeyFrameSpan() const;
  // Delta time I (0 or 1) times the time scale; 0 for any other I.
  double GetDeltaTime(int32_t I) const;
  // Overwrites the current value of Row until the next evaluation recomputes it.
  void SetFloatParamAt(int32_t Row, float Value);
  // Forgets the node, releases children and key frames, marks the list synchronised.
  void Clear();
  // Stores the slide object built for these properties; the slot must be empty.
  void SetObject(TRef<TRefObject> SlideObject);

  // Evaluation (KeyFrameEval.cpp).
  void EvaluateAt(double X, bool WithChildren);
  // Replaces the timing and scales every key-frame time (a scale below 0.0001 counts as 1),
  // recursively.
  void SetTiming(const TSlideTiming& Timing, double Scale, bool Flag);
  void ResetSpans();
  void UpdateModifierRanges();
  float InterpolateField(int32_t Row, const TGroupSpan& Span) const;

  TVykObjectPropsList Children;
  TIniObject* Node = nullptr;
  TByteString Guid;
  TByteString Name;
  TVykObjectType Kind = pot_Unknown;
  TVykObjectProps* Parent = nullptr;
  int32_t ChildIndex = 0;
  TVykKeyFrameList KeyFrames;
  int32_t SeenChange = 0;
  TGroupSpan Spans[FieldGroupCount];
  float Values[AnimatedFieldCount] = {};
  double CurrentTime = -1.0;
  TSlideTiming Timing;
  TRowRange GroupModRange;
  TRowRange FieldModRange;
  float AspectX = 0.01f;
  float AspectY = 0.01f;
  double TimeScale = 1.0;
  double DeltaTimes[2] = {0.0, 0.0};
  // The slide object of these properties; owned.
  TRef<TRefObject> Object;
};

// Key-frame index and group span search (KeyFrameEval.cpp).
void FindGroupSpan(const TVykKeyFrameList& KeyFrames, int32_t Group, TGroupSpan& Span);
void UpdateGroupSpan(const TVykKeyFrameList& KeyFrames, int32_t Group, TGroupSpan& Span, double X, int32_t SlideLength);
