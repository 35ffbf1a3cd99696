/*
 * Builds and refreshes the in-memory mirror of a slide object's project node: its kind, child
 * objects, key frames and starting field values. A load walks the nested nodes once, refilling key
 * frames by position and matching children by GUID, then recurses into each child, so a reload
 * keeps the existing objects where it can. Key frames parse their time and groups and rebuild
 * their modifier and filter chains the same way. Lists, key frames and owners point at one
 * another, so releasing one follows a strict order: the back pointer is cleared first, then the
 * reference goes. Edits are written both to the node and to the parsed copy, and the list's change
 * counter records them.
 */
#include "show/VykObjectProps.h"

#include <algorithm>
#include <utility>

#include "foundation/Assert.h"
#include "foundation/ByteStringBuilder.h"
#include "foundation/Guid.h"
#include "foundation/Log.h"
#include "show/FilterChain.h"
#include "show/KeyFrameNames.h"

namespace {
namespace objectprops_impl {

// The order must match the ko constants, because the index found here is stored as Origin.
constexpr std::u16string_view OriginNames[] = {u"SlideBegin", u"PrevEffectEnd", u"NextEffectBegin", u"SlideEnd"};
// Indexed by pair number, in step with TVykKeyFrame::Pairs: 0 is "Position", 1 is "CenterPos".
constexpr std::u16string_view PairKeys[2] = {u"Position", u"CenterPos"};
// A modifier's calculation stack is sized at load so that evaluating allocates nothing.
constexpr size_t ModifierStackDepth = 32;

// Key frames of these kinds load with Groups = 0, so GetFieldValue answers the default for each of
// their rows.
bool AnimatesNothing(TVykObjectType Kind) {
  return Kind == pot_Splitter || Kind == pot_MaskStencil || Kind == pot_MaskContent;
}

// Key points and child objects share one nested list; the node's value tells them apart.
bool IsKeyPoint(const TIniObject* Obj) { return Obj->Value().CompareText(u"KeyPoint") == 0; }

// The default of Row when the node's text is not a number.
float FloatOf(const TIniItem* Item, float Default) {
  return static_cast<float>(TIniItem::GetFloat(Item, Default));
}

}  // namespace objectprops_impl
}  // namespace

// ---- TVykObjectPropsList

int32_t TVykObjectPropsList::Add(TRef<TVykObjectProps> Item) {
  // The capacity stays a power of two (8, 16, 32 and so on), which the bucket mask Cap - 1 relies
  // on.
  const size_t Capacity = Items.size();
  if (Capacity == 0) {
    Items.resize(8);
  } else if (static_cast<size_t>(Count) >= Capacity) {
    Items.resize(Capacity * 2);
    // Bucket heads start at the capacity, so growing moves them and the old index becomes useless.
    // The next long lookup builds it again.
    GuidIndex.clear();
  }
  const int32_t I = Count++;
  Items[static_cast<size_t>(I)] = std::move(Item);
  // A built index is kept up to date by putting the new entry at the head of its bucket. With
  // capacity 8, item 3 and bucket 5, slot 3 takes the old head from slot 13, and slot 13 becomes
  // 4, which is the item index + 1.
  if (!GuidIndex.empty()) {
    const uint32_t Cap = static_cast<uint32_t>(Items.size());
    TVykObjectProps* P = Items[static_cast<size_t>(I)].Get();
    const uint32_t Bucket = (P ? P->Guid.Hash() : 0) & (Cap - 1);
    GuidIndex[static_cast<size_t>(I)] = GuidIndex[Cap + Bucket];
    GuidIndex[Cap + Bucket] = I + 1;
  }
  return I;
}

// Zeroes both halves and then links the entries in rising order, each at the head of its bucket,
// so a chain runs from the highest index down. Null entries are left out.
void TVykObjectPropsList::BuildIndex(int32_t Start) {
  const size_t Cap = Items.size();
  GuidIndex.assign(Cap * 2, 0);
  for (int32_t I = std::max(Start, 0); I < Count; ++I) {
    const TVykObjectProps* P = Items[static_cast<size_t>(I)].Get();
    if (!P) continue;
    const uint32_t Bucket = P->Guid.Hash() & static_cast<uint32_t>(Cap - 1);
    GuidIndex[static_cast<size_t>(I)] = GuidIndex[Cap + Bucket];
    GuidIndex[Cap + Bucket] = I + 1;
  }
}

// Scans three or fewer candidates directly, and otherwise hashes the GUID to a bucket and follows
// its chain, building the index on first use. An empty GUID matches nothing.
TVykObjectProps* TVykObjectPropsList::FindByGuid(const TByteString& Guid, int32_t Start) {
  if (Guid.IsEmpty() || Count == 0) return nullptr;
  if (Start < 0) Start = 0;
  const auto Matches = [&Guid](const TVykObjectProps* P) { return P && P->Guid.View() == Guid.View(); };
  if (Count - Start <= 3) {
    for (int32_t I = Start; I < Count; ++I)
      if (Matches(Items[static_cast<size_t>(I)].Get())) return Items[static_cast<size_t>(I)].Get();
    return nullptr;
  }
  if (GuidIndex.empty()) BuildIndex(Start);
  const size_t Cap = Items.size();
  for (int32_t J = GuidIndex[Cap + (Guid.Hash() & static_cast<uint32_t>(Cap - 1))]; J != 0;
       J = GuidIndex[static_cast<size_t>(J - 1)]) {
    // The chain may hold entries outside the range asked for; they are passed over, not treated as
    // its end.
    if (J - 1 < Start || J - 1 >= Count) continue;
    if (Matches(Items[static_cast<size_t>(J - 1)].Get())) return Items[static_cast<size_t>(J - 1)].Get();
  }
  return nullptr;
}

void TVykObjectPropsList::Clear() {
  // A child that someone else still holds no longer has this parent.
  for (int32_t I = 0; I < Count; ++I)
    if (TVykObjectProps* P = Items[static_cast<size_t>(I)].Get()) P->Parent = nullptr;
  // The references move to a local first, so the list is already empty and consistent while the
  // children are being released.
  std::vector<TRef<TVykObjectProps>> Old = std::move(Items);
  Items.clear();
  Count = 0;
  GuidIndex.clear();
  Old.clear();
}

// ---- TVykKeyFrameList

int32_t TVykKeyFrameList::Add() {
  if (Items.empty()) Items.resize(8, nullptr);
  else if (static_cast<size_t>(Count) >= Items.size()) Items.resize(Items.size() * 2, nullptr);
  const int32_t I = Count++;
  Items[static_cast<size_t>(I)] = nullptr;
  return I;
}

// Closes the gap by shifting the later entries down one, keeping each key frame's Index equal to
// its position. The list's reference passes to the caller; an index out of range gives null and
// changes nothing.
TVykKeyFrame* TVykKeyFrameList::Remove(int32_t Index) {
  if (Index < 0 || Index >= Count) return nullptr;
  TVykKeyFrame* Taken = Items[static_cast<size_t>(Index)];
  for (int32_t I = Index; I + 1 < Count; ++I) {
    Items[static_cast<size_t>(I)] = Items[static_cast<size_t>(I + 1)];
    if (Items[static_cast<size_t>(I)]) Items[static_cast<size_t>(I)]->Index = I;
  }
  --Count;
  Items[static_cast<size_t>(Count)] = nullptr;
  MarkChanged(true);
  return Taken;
}

// Works from the end, so no entry has to shift. No change is counted here: Clear and Load set the
// counters themselves afterwards.
void TVykKeyFrameList::Truncate(int32_t N) {
  if (N < 0) N = 0;
  while (Count > N) {
    TVykKeyFrame* K = Items[static_cast<size_t>(Count - 1)];
    Items[static_cast<size_t>(Count - 1)] = nullptr;
    --Count;
    if (!K) continue;
    K->ReleaseModifiers();
    // Without an owner, the key frame's Dispose does not reach back into this list, from which it
    // has already been taken.
    K->Owner = nullptr;
    K->Free();
  }
}

// ---- TVykKeyFrame

void TVykKeyFrame::ReleaseModifiers() {
  // The raw pointers go first, since the slots cleared next own the modifiers they point to.
  Modifiers.clear();
  ModListClear(GroupModifiers);
  ModListClear(FieldModifiers);
  Filters.Reset();
}

// Takes the key frame out of its owner's list, then drops its modifiers and filters. Truncate
// clears Owner beforehand and so skips the list part.
void TVykKeyFrame::Dispose() {
  bool Mismatch = false;
  if (TVykObjectProps* O = std::exchange(Owner, nullptr)) {
    TVykKeyFrameList& List = O->KeyFrames;
    List.MarkChanged(true);
    if (List.GetItem(Index) == this) {
      List.Remove(Index);
    } else {
      // A wrong Index: the entry it names is someone else's. The key frame is taken out
      // where it really is, so the list never keeps a freed entry, and the check fails.
      Mismatch = true;
      for (int32_t I = 0; I < List.Count; ++I)
        if (List.Items[static_cast<size_t>(I)] == this) {
          List.Remove(I);
          break;
        }
    }
    // With fewer than two key frames there is no interval left to animate, so the stored spans are
    // dropped.
    if (List.Count < 2) O->ResetSpans();
  }
  ReleaseModifiers();
  TRefObject::Dispose();
  // Reported only now, so that the list is repaired and the references are released before the
  // check fails.
  if (Mismatch) {
    GetLog()->Log(ClassName() + u" Index mismatch");
    VYK_FAIL(ClassName() + u" Index mismatch");
  }
}

bool TVykKeyFrame::GetFieldValue(const TVykKeyFrame* KeyFrame, int32_t Row, float& Value) {
  VYK_ASSERT(Row >= 0 && Row < AnimatedFieldCount, "Invalid animated field row");
  const TAnimatedFieldDesk& Desk = AnimatedFields[Row];
  // Set before any test, so Value is defined even when the answer is false.
  Value = Desk.Default;
  if (!KeyFrame || !(KeyFrame->Groups & (1u << Desk.Group))) return false;
  // A negative first row marks a field with an item of its own, read from the node. Other rows are
  // one component of a comma list parsed at load.
  const int32_t First = FieldPairFirstRow[Row];
  if (First < 0) {
    Value = objectprops_impl::FloatOf(TIniList::FindItem(KeyFrame->Node, Desk.FileKey), Desk.Default);
    return true;
  }
  const TCommaList& List = KeyFrame->Pairs[FieldPairNumber[Row]];
  // With "Position" holding 10,20, component 0 reads 10 and component 1 reads 20. A list too short
  // for the component leaves the default, yet the answer is still true because the group is
  // animated.
  const int32_t C = Row - First;
  if (List.Count() > C) Value = static_cast<float>(List.GetFloat(C, 0.0));
  return true;
}

// Does nothing without an owner or a node. A pair is rewritten as a whole, because its two rows
// share one item.
void TVykKeyFrame::SetFieldValue(int32_t Row, double Value) {
  VYK_ASSERT(Row >= 0 && Row < AnimatedFieldCount, "Invalid animated field row");
  if (!Owner || objectprops_impl::AnimatesNothing(Owner->Kind) || !Node) return;
  const TAnimatedFieldDesk& Desk = AnimatedFields[Row];
  const int32_t First = FieldPairFirstRow[Row];
  if (First < 0) {
    TIniItem* Item = Node->ForceItem(Desk.FileKey);
    TIniItem::SetString(Item, TByteString::FromFloat(Value, 6).ToUnicode());
  } else {
    const int32_t Pair = FieldPairNumber[Row];
    const int32_t C = Row - First;
    TCommaList& List = Pairs[Pair];
    // Covers every existing component as well as the one being written. If the pair holds only 10
    // and C is 1, Last is max(0, 1) = 1, so the 10 is kept and the new value follows it after a
    // comma.
    const int32_t Last = std::max(List.Count() - 1, C);
    TByteStringBuilder B;
    for (int32_t I = 0; I <= Last; ++I) {
      if (I > 0) B.AppendByte(',');
      if (I == C) B.InsertFloat(B.Length(), Value, 16);
      else B.InsertBytes(B.Length(), List.GetItem(I));
    }
    const TByteString Text = B.Finish();
    // GetFieldValue reads pairs from this parsed copy and not from the node, so both must receive
    // the new text.
    List.Init(Text, ',');
    TIniItem* Item = Node->ForceItem(objectprops_impl::PairKeys[Pair]);
    TIniItem::SetString(Item, Text.ToUnicode());
  }
  // Without the group's bit, GetFieldValue would go on answering the default for the row just
  // written.
  Groups |= 1u << Desk.Group;
  TIniItem::SetInt64(Node->ForceItem(u"grps"), static_cast<int64_t>(Groups));
  Owner->KeyFrames.MarkChanged(true);
}

// Sets the target flags before binding, so they are in place when LoadFilter runs. After a failure
// the modifier keeps the new flags, and RebuildModifiers therefore discards it.
bool TVykKeyFrame::ConfigureModifier(TVykObjectMod& Modifier, const TFieldTarget& Target, TIniObject* Block) {
  Modifier.IsTimeModifier = Target.Time;
  Modifier.ForGroup = Target.Row == -1;
  // False only for a whole-group modifier that does not act on time.
  Modifier.ForValue = !Modifier.ForGroup || Modifier.IsTimeModifier;
  if (!LoadFilter(Modifier, Block)) return false;
  if (!Modifier.Disabled && Modifier.ForGroup) {
    const TIniItem* Fn = TIniList::FindItem(Block, u"fn");
    // "Smooth" is a whole percentage: 50 gives a weight of 0.5, and a missing item gives 0. If
    // several blocks qualify, the last one listed decides.
    if (Fn && Fn->Value().View() == "smooth")
      Smooth = static_cast<float>(TIniItem::GetInt(TIniList::FindItem(Block, u"Smooth"), 0) / 100.0);
  }
  return true;
}

// The owner's Kind and Timing must already be set, because the group mask and the time base come
// from them.
void TVykKeyFrame::Load(TIniObject* KeyNode) {
  using namespace objectprops_impl;
  // Only a "smooth" modifier sets this, so a reload must first forget the earlier weight.
  Smooth = 0.0f;
  Node = KeyNode;
  const TVykObjectType Kind = Owner ? Owner->Kind : pot_Unknown;
  if (AnimatesNothing(Kind)) {
    Groups = 0;
  } else {
    // A missing "grps" counts as 255, that is bits 0 to 7 set; the kind then removes the groups it
    // does not animate.
    Groups = static_cast<uint32_t>(TIniItem::GetInt(TIniList::FindItem(Node, u"grps"), 255));
    switch (Kind) {
      case pot_Frame:
      case pot_Box:
      case pot_AniImage:
      case pot_Text:
      case pot_Button:
      case pot_MaskRoot:
        Groups &= ~(1u << fgFrame);
        break;
      case pot_Unknown:
        Groups &= ~((1u << fgFrame) | (1u << fgColor));
        break;
      default:
        break;
    }
  }
  Origin = static_cast<uint8_t>(
      TIniItem::GetIndexIn(TIniList::FindItem(Node, u"Origin"), OriginNames, 3, true, koSlideBegin));
  const TByteString TimeText = TIniItem::GetBytes(TIniList::FindItem(Node, u"Time"));
  const size_t Dot = TimeText.View().find('.');
  // Only the whole milliseconds before the dot count: "1500.75" has its dot at 4 and reads as
  // 1500. With no digits before the dot the time is 0.
  const int32_t Digits = Dot == std::string_view::npos ? TimeText.Length() : static_cast<int32_t>(Dot);
  double Base = 0.0;
  if (Owner) {
    const TSlideTiming& T = Owner->Timing;
    switch (Origin) {
      case koPrevEffectEnd: Base = T.PrevEffect; break;
      // With a slide of 7000 ms and an outgoing transition of 2000 ms the base is 5000, so a
      // "Time" of 250 lands at 5250.
      case koNextEffectBegin: Base = static_cast<double>(T.SlideLength) - T.NextEffect; break;
      case koSlideEnd: Base = T.SlideLength; break;
      default: break;
    }
  }
  Time = (Digits > 0 ? TimeText.ToIntDef(0, 0, Digits) : 0) + Base;
  for (int32_t P = 0; P < 2; ++P) {
    TIniItem* Item = Node ? Node->ForceItem(PairKeys[P]) : nullptr;
    TIniItem::GetList(Item, Pairs[P], ',');
  }
  RebuildModifiers();
}

// Goes through the node's blocks in order and offers each one the head of the matching old chain.
// A head that binds is reused, keeping the object; the first that does not bind ends reuse for
// that chain, and new objects are made from there on.
void TVykKeyFrame::RebuildModifiers() {
  using namespace objectprops_impl;
  Modifiers.clear();
  // The old chains, in listing order, waiting to be matched.
  TRef<TObjectFilter> PendingGroups[FieldGroupCount];
  TRef<TObjectFilter> PendingFields[AnimatedFieldCount];
  for (int32_t G = 0; G < FieldGroupCount; ++G)
    if (TVykObjectMod* Chain = ModListGet(GroupModifiers, G))
      PendingGroups[G] = ReverseFilterChain(ShareRef<TObjectFilter>(Chain));
  for (int32_t R = 0; R < AnimatedFieldCount; ++R)
    if (TVykObjectMod* Chain = ModListGet(FieldModifiers, R))
      PendingFields[R] = ReverseFilterChain(ShareRef<TObjectFilter>(Chain));
  // The slots drop their references; the pending ones hold the chains now.
  ModListClear(GroupModifiers);
  ModListClear(FieldModifiers);
  // Filters is kept with the last listed first, so reversing it brings the first listed to the
  // head, where it meets the first "Filter" block.
  TRef<TObjectFilter> PendingFilters = ReverseFilterChain(std::move(Filters));

  TObjectList* Nested = Node ? Node->Objects() : nullptr;
  const int32_t N = Nested ? Nested->GetCount() : 0;
  for (int32_t I = 0; I < N; ++I) {
    TIniObject* Block = Nested->GetObject(I);
    if (!Block) continue;
    if (Block->Value().CompareText(u"Mod") == 0) {
      const TByteString Dst = TIniItem::GetBytes(TIniList::FindItem(Block, u"dst"));
      if (Dst.IsEmpty()) continue;
      const TFieldTarget Target = ParseFieldTarget(Dst);
      if (Target.Group < 0) continue;
      // Each group and each field row has its own pending chain, so a mismatch in one does not
      // stop reuse in the others.
      TRef<TObjectFilter>& Pending = Target.Row < 0 ? PendingGroups[Target.Group] : PendingFields[Target.Row];
      TRef<TVykObjectMod> Mod;
      if (Pending) {
        auto* Candidate = static_cast<TVykObjectMod*>(Pending.Get());
        if (ConfigureModifier(*Candidate, Target, Block)) {
          // The rest of the chain is cut off before the head's reference moves to Mod; otherwise
          // the reused modifier would take its old followers along into the new chain.
          TRef<TObjectFilter> Rest = DetachFilterChainHead(Candidate);
          Mod.Reset(static_cast<TVykObjectMod*>(Pending.Detach()));
          Pending = std::move(Rest);
        } else {
          // Drops this slot's remaining old modifiers. The current block is not lost, as it gets a
          // new modifier below.
          Pending.Reset();
        }
      }
      if (!Mod) {
        Mod = MakeRef<TVykObjectMod>();
        Mod->HostResolver = {&ResolveKeyFrameName, Owner};
        // A block that even a new modifier cannot bind to is skipped, and the key frame loads
        // without it.
        if (!ConfigureModifier(*Mod, Target, Block)) continue;
        Mod->DestIndex = Target.Group;
      }
      if (Mod->Stack.Values.size() < ModifierStackDepth) Mod->Stack.Values.resize(ModifierStackDepth);
      // Taken before the move, since the slot owns the modifier afterwards and Modifiers holds
      // plain pointers.
      TVykObjectMod* Raw = Mod.Get();
      ModListAdd(Target.Row < 0 ? GroupModifiers : FieldModifiers, Target.Row < 0 ? Target.Group : Target.Row,
                 std::move(Mod));
      Modifiers.push_back(Raw);
    } else if (Block->Value().CompareText(u"Filter") == 0) {
      TRef<TObjectFilter> Filter;
      if (PendingFilters && LoadFilter(*PendingFilters, Block)) {
        TRef<TObjectFilter> Rest = DetachFilterChainHead(PendingFilters.Get());
        Filter = std::move(PendingFilters);
        PendingFilters = std::move(Rest);
      } else {
        // As with modifiers, the first mismatch releases the remaining old filters.
        PendingFilters.Reset();
        Filter = CreateFilter(Block);
      }
      Filters = PrependFilter(std::move(Filter), std::move(Filters));
    }
  }
  // Whatever was not reused goes with the pending chains here.
}

// ---- TVykObjectProps

TVykObjectProps::TVykObjectProps() {
  for (int32_t R = 0; R < AnimatedFieldCount; ++R) Values[R] = AnimatedFields[R].Default;
}

void TVykObjectProps::Dispose() {
  Object.Reset();
  Clear();
  TRefObject::Dispose();
}

void TVykObjectProps::SetObject(TRef<TRefObject> SlideObject) {
  VYK_ASSERT(!Object, "TVykObjectProps: the object slot is already taken");
  Object = std::move(SlideObject);
}

// Kind, Guid, Name, Values and Object stay as they are.
void TVykObjectProps::Clear() {
  Node = nullptr;
  Children.Clear();
  KeyFrames.Truncate(0);
  KeyFrames.MarkChanged(false);
}

TVykObjectType TVykObjectProps::ReadKind() const {
  if (!Node) return pot_Unknown;
  TVykObjectType K = ParseObjectType(Node->Value());
  // A static image with "AnimEnable" set becomes an animated one, whose key frames lose the frame
  // group.
  if (K == pot_StaticImage && TIniItem::GetBool(FindItem(u"AnimEnable"), false)) K = pot_AniImage;
  return K;
}

// The list stores a plain pointer, so the reference from new becomes the list's own and is given
// up in Truncate or by Free.
TVykKeyFrame* TVykObjectProps::AddKeyFrame() {
  const int32_t I = KeyFrames.Add();
  auto* K = new TVykKeyFrame;
  K->Owner = this;
  K->Index = I;
  KeyFrames.Items[static_cast<size_t>(I)] = K;
  return K;
}

// Key points are refilled by position and children matched by GUID in one pass; leftovers of both
// are released, and only then are the spans and values set up.
void TVykObjectProps::Load(TIniObject* ObjectNode, const TSlideTiming& NewTiming) {
  Node = ObjectNode;
  Timing = NewTiming;
  Name = Node ? Node->Key() : TByteString();
  // Must come before the key points load, because their group mask depends on it.
  Kind = ReadKind();
  // DeltaTimes holds the values as read and GetDeltaTime applies the scale, so both start afresh
  // together.
  TimeScale = 1.0;
  DeltaTimes[0] = TIniItem::GetFloat(FindItem(u"DeltaTime1"), 0.0);
  DeltaTimes[1] = TIniItem::GetFloat(FindItem(u"DeltaTime2"), 0.0);

  int32_t I = 0;
  int32_t K = 0;
  bool OutOfOrder = false;
  bool PoolUsed = false;
  // Where the set-aside children start: they are looked up from there, so that children that
  // moved up past one another are found again.
  int32_t PoolStart = 0;
  TVykObjectPropsList Pool;
  TObjectList* Nested = Node ? Node->Objects() : nullptr;
  const int32_t N = Nested ? Nested->GetCount() : 0;
  for (int32_t J = 0; J < N; ++J) {
    TIniObject* Child = Nested->GetObject(J);
    if (!Child) continue;
    if (objectprops_impl::IsKeyPoint(Child)) {
      TVykKeyFrame* F = KeyFrames.GetItem(K);
      if (!F) F = AddKeyFrame();
      F->Load(Child);
      // Only a strictly earlier time calls for sorting; equal times are already in the wanted
      // order.
      if (K > 0 && KeyFrames.GetItem(K - 1)->Time > F->Time) OutOfOrder = true;
      ++K;
      KeyFrames.MarkChanged(true);
      continue;
    }
    TIniItem* GuidItem = Child->ForceItem(u"GUID");
    if (GuidItem->Value().IsEmpty()) {
      // A broken node must not abort the slide: logged, given a GUID, loaded with it.
      GetLog()->LogOnce(u"VykObject GUID not Assigned (" + Child->Key().ToUnicode() + u")");
      TGuid G;
      NewGuid(G);
      // Stored in the node itself, so a later load from the same node recognises this child.
      TIniItem::SetString(GuidItem, GuidToStr(G));
    }
    const TByteString ChildGuid = GuidItem->Value();
    TRef<TVykObjectProps> Found;
    // While the node's order agrees with the list, a child is matched by position alone, without a
    // search.
    if (!PoolUsed) {
      TVykObjectProps* Existing = Children.Get(I);
      if (Existing && Existing->Guid.View() == ChildGuid.View()) {
        Found = ShareRef(Existing);
      } else if (Existing) {
        // The first mismatch: the rest are set aside, keeping their positions.
        PoolUsed = true;
        PoolStart = I;
        // The pool takes the same capacity, which keeps it a power of two for the GUID index.
        // Suppose the children are A, B, C and the node now lists A, C, B: at I = 1 the pool
        // receives B and C at positions 1 and 2, C is found and becomes child 1, then B becomes
        // child 2.
        Pool.Items.resize(Children.Items.size());
        for (int32_t P = I; P < Children.Count; ++P)
          Pool.Items[static_cast<size_t>(P)] = std::move(Children.Items[static_cast<size_t>(P)]);
        Pool.Count = Children.Count;
        // Cutting the list to the matched part makes Add append at I, so ChildIndex and position
        // agree.
        Children.Count = I;
        Children.GuidIndex.clear();
      }
    }
    const bool InPlace = static_cast<bool>(Found);
    if (!InPlace) {
      // An unused pool has Count 0 and finds nothing, so a child beyond the end of the old list
      // goes straight on to be created.
      if (TVykObjectProps* P = Pool.FindByGuid(ChildGuid, PoolStart)) {
        for (int32_t Q = PoolStart; Q < Pool.Count; ++Q)
          if (Pool.Items[static_cast<size_t>(Q)].Get() == P) {
            // Moving the entry out leaves null in the pool. If it stayed, Pool.Clear would clear
            // the Parent of a child that is still in use.
            Found = std::move(Pool.Items[static_cast<size_t>(Q)]);
            break;
          }
      }
      if (!Found) {
        Found = MakeRef<TVykObjectProps>();
        Found->Guid = ChildGuid;
        Found->Parent = this;
      }
      Children.Add(Found);
    }
    Found->ChildIndex = I;
    // The whole subtree shares the slide's timing.
    Found->Load(Child, Timing);
    ++I;
  }
  // Three endings: no child nodes, so all old children go; a pool was used, so what is left in it
  // goes; or the order matched throughout, so only old children past the last match go. Each
  // clears Parent on the children it releases.
  if (I == 0 && !PoolUsed) {
    Children.Clear();
  } else if (PoolUsed) {
    Pool.Clear();
  } else {
    for (int32_t P = I; P < Children.Count; ++P) {
      TRef<TVykObjectProps>& Gone = Children.Items[static_cast<size_t>(P)];
      if (Gone) Gone->Parent = nullptr;
      Gone.Reset();
    }
    Children.Count = std::min(Children.Count, I);
    Children.GuidIndex.clear();
  }
  // Surplus key frames must go before sorting, or they would be mixed in among the current ones.
  KeyFrames.Truncate(K);
  if (OutOfOrder) SortKeyFrames();
  // One pending change, however many key points were read, so IsChanged answers true after a load.
  KeyFrames.ChangeCounter = 1;
  KeyFrames.SyncCounter = 0;
  // Spans name key frames by index, and those positions may have changed above.
  ResetSpans();
  UpdateModifierRanges();
  // The first key frame supplies the starting values. Rows of groups it does not animate, or all
  // rows when there is no key frame, take their defaults.
  const TVykKeyFrame* First = KeyFrames.GetItem(0);
  for (int32_t R = 0; R < AnimatedFieldCount; ++R) TVykKeyFrame::GetFieldValue(First, R, Values[R]);
  CurrentTime = -1.0;
  // Children are left out because each has already evaluated itself at the end of its own Load.
  EvaluateAt(0.0, false);
}

// std::sort does not keep equal elements in order, so Index breaks ties. The renumbering has to
// wait until sorting is done, as the comparison reads Index.
void TVykObjectProps::SortKeyFrames() {
  if (KeyFrames.Count < 2) return;
  std::sort(KeyFrames.Items.begin(), KeyFrames.Items.begin() + KeyFrames.Count,
            [](const TVykKeyFrame* A, const TVykKeyFrame* B) {
              if (A->Time != B->Time) return A->Time < B->Time;
              return A->Index < B->Index;
            });
  for (int32_t I = 0; I < KeyFrames.Count; ++I) KeyFrames.Items[static_cast<size_t>(I)]->Index = I;
}

// Starts from 0.01 on both axes and enlarges at most one of them. For an aspect of 1 in 1600 x
// 900, the area is wider, so AspectX = 0.01 x 1600 / 900, about 0.0178. For an aspect of 2 in 800
// x 800, AspectY = 0.01 x 800 x 2 / 800 = 0.02.
void TVykObjectProps::ApplyAspect(double Width, double Height) {
  AspectX = 0.01f;
  AspectY = 0.01f;
  if (!TIniItem::GetBool(FindItem(u"EnableAspect"), false)) return;
  const double A = TIniItem::GetFloat(FindItem(u"Aspect"), 0.0);
  // Written as a negated test so that NaN is refused too, along with zero and negative sizes.
  if (!(A > 0 && Width > 0 && Height > 0)) return;
  if (Width / Height <= A) AspectY = static_cast<float>(0.01 * Height * A / Width);
  else AspectX = static_cast<float>(0.01 * Width / (Height * A));
}

TIniItem* TVykObjectProps::FindItem(std::u16string_view Key) const { return TIniList::FindItem(Node, Key); }

TIniItem* TVykObjectProps::ForceItem(std::u16string_view Key) { return Node ? Node->ForceItem(Key) : nullptr; }

// The default stands in only for a missing item; one that is present but empty does not get it.
std::u16string TVykObjectProps::ReadString(std::u16string_view Key, std::u16string_view Default) const {
  const TIniItem* Item = FindItem(Key);
  return Item ? TIniItem::GetString(Item) : std::u16string(Default);
}

bool TVykObjectProps::HasTextTransform(const TVykObjectProps* Props) {
  return Props && TIniItem::GetBool(Props->FindItem(u"TextTransform"), false);
}

// Without "TextTransform" the result is empty parameters and base time 0, whatever the node
// stores.
TTextAnimationParams TVykObjectProps::GetTextParams() const {
  TTextAnimationParams Result;
  if (!HasTextTransform(this)) return Result;
  Result.Params = TIniItem::GetBytes(FindItem(u"TextParams"));
  Result.BaseTime = static_cast<double>(TIniItem::GetInt64(FindItem(u"TextBaseTime"), 0));
  return Result;
}

// Relies on the key frames being sorted. A single key frame at 1000 in a slide of 5000 ms gives
// (1000, 4000).
std::pair<double, double> TVykObjectProps::GetKeyFrameSpan() const {
  double First = 0.0;
  double End = Timing.SlideLength;
  if (KeyFrames.Count >= 1) First = KeyFrames.GetItem(0)->Time;
  if (KeyFrames.Count >= 2) End = KeyFrames.GetItem(KeyFrames.Count - 1)->Time;
  return {First, End - First};
}

double TVykObjectProps::GetDeltaTime(int32_t I) const {
  return I == 0 || I == 1 ? DeltaTimes[I] * TimeScale : 0.0;
}

// Touches neither node nor key frames, unlike TVykKeyFrame::SetFieldValue.
void TVykObjectProps::SetFloatParamAt(int32_t Row, float Value) {
  VYK_ASSERT(Row >= 0 && Row < AnimatedFieldCount, "Invalid animated field row");
  Values[Row] = Value;
}
