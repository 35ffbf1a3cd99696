/*
 * Animates the glyph images of a text: from JSON parameters it builds an in phase and an out
 * phase, gives each glyph a time window in either, and computes for a given time how the glyph is
 * drawn. A phase is a chain of rules, from lines through words to glyphs; each splits the window
 * it receives among its units, until ScheduleGlyphs stores the result. Glyphs are added first,
 * then SetTimeRange or Prepare assigns the windows, then SetTime updates the draw parameters.
 */
#include "text/TextTransformer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "foundation/Assert.h"
#include "foundation/JSONReader.h"
#include "imaging/Image.h"

// Both phases run for 30 percent of the time range, glyph by glyph, the out phase with the in
// phase's settings.
const char* const DefaultTransformParams =
    "{mod:3,in:{ord:1,effstl:\"Linear_Dissolve\",dur:30,glstl:\"Fade\",gl:{g1:{dir:0,time:100}}},"
    "out:{effstl:\".eq\",dur:30}}";

namespace texttransformer_impl {

TJSONItem* TransformMember(TJSONItem* Obj, std::u16string_view Name) {
  return TJSONList::Find(TJSONItem::GetList(Obj), Name);
}

// Slots that per units of a group take.
int32_t TransformSlotCount(uint8_t Dir, int32_t Per) {
  // For five units this gives 5 slots in running order, 3 when pairs run from or to the centre,
  // and 1 when all move together.
  switch (Dir) {
    case 0:
    case 1:
      return Per;
    case 2:
    case 3:
      return (Per + 1) / 2;
    default:
      return Per < 2 ? Per : 1;
  }
}

double TransformSlotLength(float Time, int32_t Slots, double L) {
  // Time is in slots: 2 over 5 slots makes a window two fifths of L long. The lower bound keeps
  // the window longer than zero.
  const double Share = static_cast<double>(Time) / Slots;
  return std::max(Share <= 1 ? Share * L : L, 0.000001);
}

// The slot of the I-th of Per units.
int32_t TransformSlotIndex(uint8_t Dir, int32_t I, int32_t Per) {
  // FromCentre is the distance from the middle: 2 1 0 1 2 for five units, 1 0 0 1 for four.
  // Direction 3 inverts it, so four units get the slots 0 1 1 0.
  const int32_t Half = Per / 2;
  int32_t FromCentre;
  if (Per % 2 != 0) FromCentre = std::abs(I - Half);
  else FromCentre = I - Half >= 0 ? I - Half : Half - I - 1;
  switch (Dir) {
    case 0:
      return I;
    case 1:
      return Per - I - 1;
    case 2:
      return FromCentre;
    case 3:
      return (Per + 1) / 2 - FromCentre - 1;
    default:
      return 0;
  }
}

// Includes glyph Id in the range of Index, growing the list (to at least 4 entries, else to
// twice the index).
void TransformIncludeRange(TGlyphRangeList& List, int32_t Index, int32_t Id) {
  if (static_cast<size_t>(Index) >= List.size())
    List.resize(std::max<size_t>(4, 2 * static_cast<size_t>(Index)), TRange{0, 0});
  RangeInclude(List[static_cast<size_t>(Index)], Id);
}

}  // namespace texttransformer_impl

void TGlyphTransform::SetWindow(int32_t Phase, double Start, double End) {
  VYK_ASSERT(Phase == 0 || Phase == 1, "TGlyphTransform.SetWindow: phase out of range");
  // A Scale of 0 marks a phase that does not run; UpdateGlyph then leaves its progress alone.
  const double Scale = End > Start ? 1 / (End - Start) : 0;
  Windows[Phase] = {Start, End, Scale};
  // The -1 differs from any real progress, so the first update takes effect. An idle in phase
  // counts as finished (1) and an idle out phase as not begun (0).
  Progress[Phase] = Scale > 0 ? -1 : (Phase == 0 ? 1 : 0);
  Owner->FDrawParams[static_cast<size_t>(Id)] = NeutralGlyphParams(0, Pos);
  Scheduled = true;
}

void TAnimateRule::Dispose() {
  Next = nullptr;
  NextSchedule = nullptr;
  TRefObject::Dispose();
}

int32_t TAnimateRule::UnitOf(int32_t Glyph, int32_t L) const {
  const TGlyphTransform* G = Transformer->Glyph(Glyph);
  switch (L) {
    case 0:
      return Glyph;
    case 1:
      return G->Word;
    case 2:
      return G->Line;
    default:
      VYK_FAIL("TAnimateRule: level out of range");
  }
}

TRange TAnimateRule::UnitGlyphs(int32_t U, int32_t L, const TRange& Range) const {
  TRange R{0, 0};
  if (L == 0) {
    R = {U, 1};
  } else {
    const TGlyphRangeList& List = L == 1 ? Transformer->WordRanges() : Transformer->LineRanges();
    if (U >= 0 && static_cast<size_t>(U) < List.size()) R = List[static_cast<size_t>(U)];
  }
  if (R.Count > 0) RangeIntersect(R, Range);
  return R;
}

// Deals the units to the groups in turn and spreads each group's windows evenly from Start to End.
// One group of five units with Dir 0 and Time 2 over 0 to 10 has windows of length 4 that start at
// 0, 1.5, 3, 4.5 and 6, the last ending at 10.
void TAnimateRule::ScheduleUnits(const TRange& Range, int32_t First, int32_t N,
                                 const TAnimateOrderParams* GroupParams, int32_t G, double Start, double End,
                                 int32_t Phase) {
  using namespace texttransformer_impl;
  const double L = End - Start;
  // Rounded up, and used for every group: five units in two groups give 3 each, though the second
  // group has only two.
  const int32_t Per = (N + G - 1) / G;
  for (int32_t K = 0; K < G; ++K) {
    const TAnimateOrderParams& Group = GroupParams[K];
    const int32_t Slots = TransformSlotCount(Group.Dir, Per);
    const double Len = TransformSlotLength(Group.Time, Slots, L);
    int32_t I = 0;
    for (int32_t U = K; U < N; U += G, ++I) {
      double S = Start;
      double E = End;
      if (Slots >= 2) {
        S = Start + TransformSlotIndex(Group.Dir, I, Per) * (End - Len - Start) / (Slots - 1);
        E = S + Len;
      }
      NextSchedule(UnitGlyphs(First + U, Level, Range), S, E, Phase);
    }
  }
}

void TAnimateRule::Schedule(TRange Range, double Start, double End, int32_t Phase) {
  VYK_ASSERT(Active && GroupCount >= 1 && static_cast<int32_t>(Groups.size()) >= GroupCount,
             "TAnimateRule.Schedule: a rule without groups");
  if (Range.Count <= 0) return;
  const int32_t LastGlyph = RangeLast(Range);
  const int32_t First = UnitOf(Range.Start, Level);
  const int64_t N = static_cast<int64_t>(UnitOf(LastGlyph, Level)) - First + 1;
  if (N <= 0) return;
  if (SplitLevel == Level) {
    ScheduleUnits(Range, First, static_cast<int32_t>(N), Groups.data(),
                  static_cast<int32_t>(std::min<int64_t>(GroupCount, N)), Start, End, Phase);
    return;
  }
  // Whole units of the split level go to the groups in turn; inside each, this level's
  // units share the whole window in the order of that one group.
  const int32_t FirstSplit = UnitOf(Range.Start, SplitLevel);
  const int64_t Splits = static_cast<int64_t>(UnitOf(LastGlyph, SplitLevel)) - FirstSplit + 1;
  if (Splits <= 0) return;
  const int64_t G = std::min<int64_t>(GroupCount, Splits);
  for (int64_t S = 0; S < Splits; ++S) {
    const TRange Sub = UnitGlyphs(static_cast<int32_t>(FirstSplit + S), SplitLevel, Range);
    if (Sub.Count <= 0) continue;
    // The group follows the number of the split unit in the whole text: with two groups, word 3
    // takes the second one whichever line is being scheduled.
    const TAnimateOrderParams& Group = Groups[static_cast<size_t>((FirstSplit + S % G) % GroupCount)];
    const int32_t F = UnitOf(Sub.Start, Level);
    const int64_t Units = static_cast<int64_t>(UnitOf(RangeLast(Sub), Level)) - F + 1;
    if (Units > 0) ScheduleUnits(Sub, F, static_cast<int32_t>(Units), &Group, 1, Start, End, Phase);
  }
}

TTextTransformer::TTextTransformer(TJSONItem* Params) {
  if (Params) FParams = ShareRef(Params);
  else FParams = ParseJSON(TByteString::FromString(DefaultTransformParams));
  Mode = TJSONItem::GetInt(texttransformer_impl::TransformMember(FParams.Get(), u"mod"), 0);
  InitPhase(0);
  InitPhase(1);
  // The glyph list is still empty, so this only stores the range; glyphs added later need another
  // SetTimeRange or a Prepare to get windows.
  SetTimeRange(0, 1);
}

void TTextTransformer::Dispose() {
  // Glyphs are dropped before the phases whose animators they refer to, and FParams after the
  // rules that point into it.
  FGlyphs.clear();
  FDrawParams.clear();
  FLineRanges.clear();
  FWordRanges.clear();
  ClearPhase(FPhases[0]);
  ClearPhase(FPhases[1]);
  FParams = nullptr;
  TRefObject::Dispose();
}

void TTextTransformer::ClearPhase(TAnimatePhase& P) {
  P.Rules = nullptr;
  P.Schedule = nullptr;
  P.Animator = nullptr;
  P.StyleIndex = -1;
  P.Retrace = false;
  P.Duration = 0;
}

TRef<TAnimateRule> TTextTransformer::MakeRule(int32_t Level, TJSONItem* Used, bool Mirrored) {
  using texttransformer_impl::TransformMember;
  static constexpr const char16_t* kLevelKeys[3] = {u"gl", u"wd", u"ln"};
  VYK_ASSERT(Level >= 0 && Level <= 2, "TTextTransformer.MakeRule: level out of range");
  TRef<TAnimateRule> R = MakeRef<TAnimateRule>();
  R->Transformer = this;
  R->Level = static_cast<uint8_t>(Level);
  R->LevelParams = TransformMember(Used, kLevelKeys[Level]);
  const int32_t Ord = TJSONItem::GetInt(TransformMember(Used, u"ord"), 0);
  // Bit 1 of ord turns on the glyph level, 2 the word level and 4 the line level, so 5 animates
  // lines and the glyphs within them; 8 or more turns on none.
  R->Active = Ord < 8 && (Ord & (1 << Level)) != 0;
  if (!R->Active) return R;
  // The show's text sets the counts: at least one group, at most MaxTransformGroups (each
  // one a record), and a split level the scheduler knows.
  const int32_t Count =
      std::clamp(TJSONItem::GetInt(TransformMember(R->LevelParams, u"gcnt"), 1), 1, MaxTransformGroups);
  const int32_t Split = std::min(TJSONItem::GetInt(TransformMember(R->LevelParams, u"split"), 0), MaxTransformSplitLevel);
  R->GroupCount = Count;
  R->SplitLevel = static_cast<uint8_t>(Count < 2 ? Level : std::max(Split, Level));
  R->Groups.assign(static_cast<size_t>(Count), TAnimateOrderParams{0, 0});
  std::vector<bool> Seen(static_cast<size_t>(Count), false);
  // The group objects "g1" .. "g<count>"; the first member of a name counts, a missing one
  // reads as empty.
  const TJSONList* Members = TJSONItem::GetList(R->LevelParams);
  for (int32_t I = 0; I < TJSONList::Count(Members); ++I) {
    const std::string_view Name = TJSONList::GetName(Members, I).View();
    // At most six digits are accepted, so K cannot overflow; a leading zero is refused, so "g1"
    // has one spelling only.
    if (Name.size() < 2 || Name.size() > 7 || Name[0] != 'g' || Name[1] == '0') continue;
    int32_t K = 0;
    for (size_t C = 1; C < Name.size() && K >= 0; ++C)
      K = Name[C] >= '0' && Name[C] <= '9' ? K * 10 + (Name[C] - '0') : -1;
    if (K < 1 || K > Count || Seen[static_cast<size_t>(K - 1)]) continue;
    Seen[static_cast<size_t>(K - 1)] = true;
    TJSONItem* G = TJSONList::Items(Members, I);
    if (!TJSONItem::GetList(G)) continue;
    int32_t Dir = TJSONItem::GetInt(TransformMember(G, u"dir"), 0);
    if (Dir < 0 || Dir > 4) Dir = 4;
    if (Mirrored && Dir < 4) Dir ^= 1;  // 0 <-> 1, 2 <-> 3
    TAnimateOrderParams& P = R->Groups[static_cast<size_t>(K - 1)];
    P.Dir = static_cast<uint8_t>(Dir);
    P.Time = static_cast<float>(TJSONItem::GetInt(TransformMember(G, u"time"), 0) / 100.0);
  }
  return R;
}

void TTextTransformer::InitPhase(int32_t Kind) {
  using texttransformer_impl::TransformMember;
  VYK_ASSERT(Kind == 0 || Kind == 1, "TTextTransformer.InitPhase: phase out of range");
  TAnimatePhase& P = FPhases[Kind];
  ClearPhase(P);
  P.Kind = Kind;
  // A phase left here has no Schedule and a Duration of 0, so Prepare treats it as idle.
  if ((Mode & (Kind == 0 ? 1 : 2)) == 0) return;
  TJSONItem* In = TransformMember(FParams.Get(), u"in");
  TJSONItem* Own = Kind == 0 ? In : TransformMember(FParams.Get(), u"out");
  TJSONItem* Used = Own;
  bool Mirrored = false;
  bool Reverse = false;
  // The out phase has three forms: ".rev" takes the in settings with mirrored directions, ".eq"
  // takes them unmirrored with Reverse set, and any other style uses its own settings, reversed
  // unless glrev is non-zero.
  if (Kind == 1) {
    const std::u16string Style = TJSONItem::GetString(TransformMember(Own, u"effstl"));
    if (Style == u".rev") {
      Used = In;
      Mirrored = true;
    } else if (Style == u".eq") {
      Used = In;
      Reverse = true;
    } else {
      Reverse = TJSONItem::GetInt(TransformMember(Own, u"glrev"), 0) == 0;
    }
    if (Used != Own && (Mode & 1) == 0) return;
  }
  const double Dur = TJSONItem::GetFloat(TransformMember(Own, u"dur"), 0);
  if (!(Dur > 0) || !std::isfinite(Dur)) return;
  P.Duration = Dur / 100;
  TRef<TJSONItem> StyleParams =
      GlyphStyleParams(TJSONItem::GetString(TransformMember(Used, u"glstl")), Reverse, P.StyleIndex);
  P.Animator = MakeRef<TGlyphAnimator>(StyleParams ? StyleParams.Get() : TransformMember(Used, u"ga"));
  P.Animator->PhaseKind = Kind;
  P.Animator->Reverse = Reverse;
  P.Retrace = Kind == 1 && !Reverse;
  // The chain is built from the glyph end: each active rule takes the schedule so far as its
  // NextSchedule and becomes the new entry, so the highest level runs first. With no active rule
  // all glyphs share the phase's whole window.
  P.Schedule = MakeMethod<&TTextTransformer::ScheduleGlyphs>(this);
  for (int32_t Level = 0; Level <= 2; ++Level) {
    TRef<TAnimateRule> R = MakeRule(Level, Used, Mirrored);
    if (!R->Active) continue;
    R->NextSchedule = P.Schedule;
    R->Next = std::move(P.Rules);
    P.Schedule = MakeMethod<&TAnimateRule::Schedule>(R.Get());
    P.Rules = std::move(R);
  }
}

// Line and word ranges are kept as start and count, so the glyphs of one line or word must be
// added one after another.
TGlyphTransform* TTextTransformer::AddGlyph(const TFloatPoint& Size, const TPoint& Pos, int32_t Line, int32_t Word) {
  VYK_ASSERT(Line >= 0 && Word >= 0, "TTextTransformer.AddGlyph: negative line or word number");
  if (FGlyphs.size() == FGlyphs.capacity()) {
    const size_t Capacity = FGlyphs.empty() ? 16 : FGlyphs.size() * 2;
    FGlyphs.reserve(Capacity);
    FDrawParams.reserve(Capacity);
  }
  TRef<TGlyphTransform> G = MakeRef<TGlyphTransform>();
  G->Owner = this;
  // The Id is the index into both FGlyphs and FDrawParams, so the two arrays must grow together.
  G->Id = static_cast<int32_t>(FGlyphs.size());
  G->Size = Size;
  G->Pos = Pos;
  G->Word = Word;
  G->Line = Line;
  if (!FGlyphs.empty()) {
    const TGlyphTransform& Prev = *FGlyphs.back();
    G->IndexInWord = Prev.Word == Word ? Prev.IndexInWord + 1 : 0;
    G->IndexInLine = Prev.Line == Line ? Prev.IndexInLine + 1 : 0;
  }
  texttransformer_impl::TransformIncludeRange(FLineRanges, Line, G->Id);
  texttransformer_impl::TransformIncludeRange(FWordRanges, Word, G->Id);
  FDrawParams.push_back(NeutralGlyphParams(0, Pos));
  FGlyphs.push_back(std::move(G));
  return FGlyphs.back().Get();
}

void TTextTransformer::ScheduleGlyphs(TRange Range, double Start, double End, int32_t Phase) {
  const int32_t Last = std::min(RangeLast(Range), GlyphCount() - 1);
  for (int32_t I = std::max(Range.Start, 0); I <= Last; ++I) FGlyphs[static_cast<size_t>(I)]->SetWindow(Phase, Start, End);
}

void TTextTransformer::Prepare() {
  // The next time set always updates the glyphs.
  CurrentTime = std::numeric_limits<double>::quiet_NaN();
  if (FGlyphs.empty()) return;
  const double L = TimeEnd - TimeStart;
  bool Animated = false;
  for (int32_t P = 0; P < 2; ++P) {
    TAnimatePhase& Phase = FPhases[P];
    if (Phase.Schedule && Phase.Duration > 0) {
      // Durations are shares of the range: from 0 to 10 with 0.3 each, the in phase runs from 0 to
      // 3 and the out phase from 7 to 10.
      const double Start = P == 0 ? TimeStart : TimeEnd - L * Phase.Duration;
      const double End = P == 0 ? TimeStart + L * Phase.Duration : TimeEnd;
      Phase.Schedule(TRange{0, GlyphCount()}, Start, End, P);
      Animated = true;
    } else {
      for (auto& G : FGlyphs) G->SetWindow(P, 0, 0);
    }
  }
  // A text without an active phase is shown as it stands.
  if (!Animated)
    for (auto& G : FGlyphs) FDrawParams[static_cast<size_t>(G->Id)] = NeutralGlyphParams(1, G->Pos);
}

void TTextTransformer::SetTimeRange(double A, double B) {
  TimeStart = A;
  TimeEnd = B;
  TimeScale = B > A ? 1 / (B - A) : 0;
  Prepare();
}

void TTextTransformer::SetTime(float T) {
  double C = T;
  // The negated test also sends NaN to the start of the range.
  if (!(C >= TimeStart)) C = TimeStart;
  if (C > TimeEnd) C = TimeEnd;
  if (C == CurrentTime) return;
  CurrentTime = C;
  for (auto& G : FGlyphs) UpdateGlyph(*G, C);
}

void TTextTransformer::UpdateGlyph(TGlyphTransform& G, double T) {
  bool Changed = G.Scheduled;
  G.Scheduled = false;
  for (int32_t P = 0; P < 2; ++P) {
    const TTimeWindow& W = G.Windows[P];
    if (!(W.Scale > 0)) continue;
    // In a window from 2 to 6, Scale is 0.25 and a T of 3 gives 0.25; outside the window the
    // progress stays at 0 or 1.
    const double V = T <= W.Start ? 0 : T >= W.End ? 1 : (T - W.Start) * W.Scale;
    if (V != G.Progress[P]) {
      G.Progress[P] = V;
      Changed = true;
    }
  }
  if (!Changed) return;
  const double A = G.Progress[0];
  const double B = G.Progress[1];
  // 1 - B is what the out phase leaves visible: with A 0.8 and B 0.5 the out phase is shown at
  // 0.5, with A 0.3 and B 0.2 the in phase at 0.3.
  if (A <= 0 || B >= 1) FDrawParams[static_cast<size_t>(G.Id)] = NeutralGlyphParams(0, G.Pos);
  else if (A > 1 - B) ShowPhase(G, 1, 1 - B);  // the less visible of the two phases wins
  else ShowPhase(G, 0, A);
}

void TTextTransformer::ShowPhase(TGlyphTransform& G, int32_t Phase, double V) {
  TGlyphDrawParams& R = FDrawParams[static_cast<size_t>(G.Id)];
  if (V <= 0) {
    R = NeutralGlyphParams(0, G.Pos);
    return;
  }
  if (V >= 1) {
    R = NeutralGlyphParams(1, G.Pos);
    return;
  }
  TGlyphAnimator* A = G.Animators[Phase];
  if (!A) {
    A = FPhases[Phase].Animator.Get();
    if (!A && Phase == 1) A = FPhases[0].Animator.Get();
    G.Animators[Phase] = A;
  }
  if (!A) {
    R = NeutralGlyphParams(static_cast<float>(V), G.Pos);
    return;
  }
  // The animator is shared by the glyphs of a phase, so the progress must be set again before each
  // Compute.
  A->SetProgress(V);
  A->Compute(R, G.Pos, G.Size);
}

void ScaleDurations(TJSONItem* Params, double Scale) {
  // A dur of 30 with Scale 0.5 becomes 15. Values that are not positive, or would overflow, are
  // left alone.
  for (const char16_t* Path : {u"in.dur", u"out.dur"}) {
    TJSONItem* Item = TJSONItem::FindPath(Params, Path);
    if (!Item) continue;
    const double V = TJSONItem::GetFloat(Item, 0);
    if (!(V > 0) || !std::isfinite(V * Scale)) continue;
    TJSONItem::SetPath(Params, Path, NewJSONFloat(V * Scale, 8));
  }
}

TRef<TTextTransformer> CreateTextTransformer(const TByteString& Text, double DurationScale) {
  TRef<TJSONItem> Params = ParseJSON(Text);
  // If ParseJSON returns nothing, the constructor falls back on the default parameters, whose
  // durations are not scaled.
  if (Params && DurationScale > 0 && DurationScale != 1 && std::isfinite(DurationScale))
    ScaleDurations(Params.Get(), DurationScale);
  return MakeRef<TTextTransformer>(Params.Get());
}

TFloatPoint GlyphImageSize(const TImage* Image) {
  if (!Image) return {0, 0};
  return {static_cast<float>(Image->Params().Size.X), static_cast<float>(Image->Params().Size.Y)};
}
