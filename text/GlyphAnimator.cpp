/*
 * Animates a glyph's look from key-framed values. The animator holds one time-sorted value list
 * per operation kind; SetProgress eases the progress, resets the current values and evaluates the
 * non-empty lists into them, and Compute combines those values with a glyph's position and size.
 * SetProgress must therefore run before Compute, while one SetProgress can serve many glyphs. Key
 * times have to be in place before values are added, because a value is sorted by its time at
 * insertion. Built-in styles are turned into JSON by filling a temporary animator.
 */
#include "text/GlyphAnimator.h"

#include <array>
#include <algorithm>
#include <cmath>
#include <string>

#include "foundation/Assert.h"

namespace glyphanimator_impl {

// The operation table.
struct TGlyphOpRow {
  int32_t Kind;
  const char16_t* ShortName;
  const char16_t* Name;
  int32_t Components;
  int32_t Default;
  // When false, Minimum and Maximum of the row are ignored and the description keeps its wide
  // default limits.
  bool Ranged;
  int32_t Minimum;
  int32_t Maximum;
  const char16_t* Letters;
};
// Rows must stay in kind order, because GlyphOpInfo finds a description at index Kind - 1.
constexpr TGlyphOpRow kGlyphOps[gopCount] = {
    {gopPan, u"pan", u"Pan", 3, 0, false, 0, 0, u""},
    {gopZoom, u"sz", u"Zoom", 2, 0, false, 0, 0, u""},
    {gopRotate, u"rot", u"Rotate", 3, 0, false, 0, 0, u"CYX"},
    {gopCenter, u"ctr", u"Center", 2, 0, false, 0, 0, u""},
    {gopOpacity, u"op", u"Opacity", 1, 100, true, 0, 100, u"A"},
    {gopBlur, u"blr", u"Blur", 1, 100, true, 0, 100, u"R"},
};

// What SetProgress resets each operation to.
constexpr T3DPoint kGlyphResetValues[gopCount] = {
    {0, 0, 0}, {100, 100, 0}, {0, 0, 0}, {0, 0, 0}, {100, 0, 0}, {0, 0, 0},
};

// The built-in styles: easing, then values at key 0 (kind and its values; kind 0 ends), and
// the values taken instead when Reverse is on (only the zooms differ).
struct TGlyphStyleValue {
  int32_t Kind;
  T3DPoint Values;
  T3DPoint Reversed;
};
// Entries left out of Values are zero-initialised, and their kind 0 ends the list early.
struct TGlyphStyleRow {
  const char16_t* Name;
  int32_t Easing;
  TGlyphStyleValue Values[2];
  float GlyphAspect;
};
// A row's place here is the style index that GlyphStyleIndex returns, so inserting or reordering
// rows changes those numbers.
constexpr TGlyphStyleRow kGlyphStyles[] = {
    {u"Fade", 0, {}, 0},
    {u"ZoomIn", 2, {{gopZoom, {0, 0, 0}, {200, 200, 0}}}, 0},
    {u"ZoomOut", 2, {{gopZoom, {200, 200, 0}, {0, 0, 0}}}, 0},
    {u"ZoomRotate", 2, {{gopZoom, {0, 0, 0}, {0, 0, 0}}, {gopRotate, {-360, 0, 0}, {-360, 0, 0}}}, 0},
    {u"SlideUp", 2, {{gopPan, {0, 200, 0}, {0, 200, 0}}}, 0},
    {u"SlideDown", 2, {{gopPan, {0, -200, 0}, {0, -200, 0}}}, 0},
    {u"SlideLeft", 2, {{gopPan, {200, 0, 0}, {200, 0, 0}}}, 1},
    {u"SlideRight", 2, {{gopPan, {-200, 0, 0}, {-200, 0, 0}}}, 1},
    {u"RotateX", 2, {{gopRotate, {0, 0, 90}, {0, 0, 90}}}, 0},
    {u"RotateY", 2, {{gopRotate, {0, 90, 0}, {0, 90, 0}}}, 0},
};

// The shared operation descriptions, released at the end of the program.
struct TGlyphOpInfos {
  std::array<TRef<TGlyphOpInfo>, gopCount> Infos;
  TGlyphOpInfos() {
    for (int32_t I = 0; I < gopCount; ++I) {
      const TGlyphOpRow& Row = kGlyphOps[I];
      TRef<TGlyphOpInfo> Info = MakeRef<TGlyphOpInfo>();
      Info->ShortName = Row.ShortName;
      Info->Name = Row.Name;
      Info->Kind = Row.Kind;
      Info->Components = Row.Components;
      Info->Default = Row.Default;
      if (Row.Ranged) {
        Info->Minimum = Row.Minimum;
        Info->Maximum = Row.Maximum;
      }
      Info->Letters = Row.Letters;
      Infos[static_cast<size_t>(I)] = std::move(Info);
    }
  }
};

double GlyphEase(int32_t Easing, double P) {
  switch (Easing) {
    case 1:
      return P * P;
    case 2:
      return 1 - (1 - P) * (1 - P);
    case 3:
      return P <= 0.5 ? 2 * P * P : 1 - 2 * (1 - P) * (1 - P);
    default:
      return P;
  }
}

// Returns a reference so that components can be written in a loop; this is why Evaluate copies its
// constant end values first. Any index other than 0 or 1 selects Z.
float& GlyphComponent(T3DPoint& V, int32_t I) { return I == 0 ? V.X : I == 1 ? V.Y : V.Z; }

// Turns the pair (P, Q) by Degrees.
void GlyphTurn(float& P, float& Q, double Degrees) {
  const double A = Degrees * (M_PI / 180.0);
  const double C = std::cos(A);
  const double S = std::sin(A);
  // Both results are computed before either is stored, since each needs the old P and Q.
  const double NP = P * C - Q * S;
  const double NQ = P * S + Q * C;
  P = static_cast<float>(NP);
  Q = static_cast<float>(NQ);
}

TJSONItem* GlyphMember(TJSONItem* Obj, std::u16string_view Name) {
  return TJSONList::Find(TJSONItem::GetList(Obj), Name);
}

}  // namespace glyphanimator_impl

TGlyphDrawParams NeutralGlyphParams(float Opacity, const TPoint& Pos) {
  TGlyphDrawParams R;
  R.Opacity = Opacity;
  R.Position = {static_cast<float>(Pos.X), static_cast<float>(Pos.Y), 0};
  // Center 0 with Position at Pos puts the top-left corner at Pos. Compute instead uses the
  // glyph's middle for both, which gives the same place when pan and centre are 0.
  R.Center = {0, 0};
  R.AxisX = {1, 0, 0};
  R.AxisY = {0, 1, 0};
  R.Blur = 0;
  return R;
}

TGlyphOpInfo* GlyphOpInfo(int32_t Kind) {
  VYK_ASSERT(Kind >= 1 && Kind <= gopCount, "GlyphOpInfo: operation kind out of range");
  // Built on the first call and kept until program end; the returned pointer is borrowed, and the
  // parameter lists store it without a reference.
  static glyphanimator_impl::TGlyphOpInfos Shared;
  return Shared.Infos[static_cast<size_t>(Kind - 1)].Get();
}

int32_t GlyphOpKindOf(std::u16string_view Name) {
  for (const auto& Row : glyphanimator_impl::kGlyphOps)
    if (Name == Row.ShortName) return Row.Kind;
  return 0;
}

// Looked up anew at each call through the unowned Animator pointer, so the animator must outlive
// the value. With key times 0 and 0.4, key 1 gives 0.4 and key 2 gives 1.0. Changing KeyTimes
// later does not re-sort lists already filled.
double TGlyphParam::Time() const {
  const std::vector<double>& Times = Animator->KeyTimes;
  if (KeyIndex >= 0 && static_cast<size_t>(KeyIndex) < Times.size()) return Times[static_cast<size_t>(KeyIndex)];
  return KeyIndex > 0 ? 1.0 : 0.0;
}

void TGlyphParamList::Dispose() {
  FItems.clear();
  TRefObject::Dispose();
}

void TGlyphParamList::Insert(TRef<TGlyphParam> Param) {
  // Needs Animator and KeyIndex set beforehand.
  const double T = Param->Time();
  // Searching from the back keeps insertion order among equal times: adding 0.5 to 0, 0.5, 0.8
  // places it at index 2.
  size_t At = FItems.size();
  while (At > 0 && FItems[At - 1]->Time() > T) --At;
  if (FItems.capacity() == FItems.size()) FItems.reserve(FItems.empty() ? 4 : FItems.size() * 2);
  Param->List = this;
  FItems.insert(FItems.begin() + static_cast<std::ptrdiff_t>(At), std::move(Param));
  // Everything from the insertion point on has shifted, so the stored positions are renumbered.
  for (size_t I = At; I < FItems.size(); ++I) FItems[I]->Position = static_cast<int32_t>(I);
}

TGlyphAnimator::TGlyphAnimator(TJSONItem* Params) {
  if (Params) LoadFromJSON(Params);
  // Also applies when Params held no usable value. Key times read from it are then replaced, but
  // the easing and glyph aspect it set are kept.
  if (FValueCount == 0) {
    KeyTimes.assign(1, 0.0);
    AddParam(gopOpacity, 0);
  }
}

void TGlyphAnimator::Dispose() {
  Clear();
  TRefObject::Dispose();
}

void TGlyphAnimator::Clear() {
  for (auto& L : FLists) L = nullptr;
  // The chain is made of unowned pointers into the lists just released, so it has to go with them.
  // Easing, GlyphAspect, PhaseKind and Reverse are not touched here.
  FChain = nullptr;
  FDirty = true;
  FValueCount = 0;
  KeyTimes.clear();
}

TGlyphParamList* TGlyphAnimator::List(int32_t Kind) const {
  VYK_ASSERT(Kind >= 1 && Kind <= gopCount, "TGlyphAnimator.List: operation kind out of range");
  return FLists[Kind - 1].Get();
}

TGlyphParam* TGlyphAnimator::AddParam(int32_t Kind, int32_t KeyIndex) {
  VYK_ASSERT(Kind >= 1 && Kind <= gopCount, "TGlyphAnimator.AddParam: operation kind out of range");
  TRef<TGlyphParamList>& L = FLists[Kind - 1];
  if (!L) L = MakeRef<TGlyphParamList>(GlyphOpInfo(Kind));
  TRef<TGlyphParam> P = MakeRef<TGlyphParam>();
  P->Animator = this;
  P->KeyIndex = KeyIndex;
  // Taken before the move empties P; the pointer stays valid for as long as the list holds the
  // value.
  TGlyphParam* Result = P.Get();
  L->Insert(std::move(P));
  ++FValueCount;
  // The list may be new or have been empty, so the chain is relinked at the next SetProgress.
  FDirty = true;
  return Result;
}

void TGlyphAnimator::LoadFromJSON(TJSONItem* Params) {
  using glyphanimator_impl::GlyphMember;
  Clear();
  Easing = TJSONItem::GetInt(GlyphMember(Params, u"sm"), 0);
  GlyphAspect = static_cast<float>(TJSONItem::GetFloat(GlyphMember(Params, u"glasp"), 0));
  // The key times are read ahead of "par" because AddParam sorts each value by its key's time.
  TJSONItem* Kf = GlyphMember(Params, u"kf");
  if (TJSONItem::GetKind(Kf) == jkArray) {
    const TJSONList* L = TJSONItem::GetList(Kf);
    for (int32_t I = 0; I < TJSONList::Count(L); ++I) KeyTimes.push_back(TJSONItem::GetFloat(TJSONList::Items(L, I), 0));
  }
  const TJSONList* Par = TJSONItem::GetList(GlyphMember(Params, u"par"));
  for (int32_t I = 0; I < TJSONList::Count(Par); ++I) {
    TJSONItem* Value = TJSONList::Items(Par, I);
    if (!TJSONItem::IsObjectLike(Value)) continue;
    // The name: a short name, then the key index in decimal digits (none: key 0).
    const std::string_view Name = TJSONList::GetName(Par, I).View();
    // Splits off the trailing digits: "rot12" becomes the short name "rot" and key 12.
    size_t Digits = Name.size();
    while (Digits > 0 && Name[Digits - 1] >= '0' && Name[Digits - 1] <= '9') --Digits;
    int64_t Key = 0;
    // Capped at each digit, so a very long number stays at INT32_MAX and neither overflows the
    // 64-bit value nor the later cast.
    for (size_t D = Digits; D < Name.size(); ++D) Key = std::min<int64_t>(Key * 10 + (Name[D] - '0'), INT32_MAX);
    std::u16string Short;
    // The cast through uint8_t keeps bytes above 127 from being sign-extended where char is
    // signed.
    for (size_t C = 0; C < Digits; ++C) Short += static_cast<char16_t>(static_cast<uint8_t>(Name[C]));
    const int32_t Kind = GlyphOpKindOf(Short);
    if (Kind == 0) continue;
    TGlyphParam* P = AddParam(Kind, static_cast<int32_t>(Key));
    // Only the components the kind uses are read; for opacity that is x, and Y and Z stay 0.
    const int32_t N = GlyphOpInfo(Kind)->Components;
    static constexpr const char16_t* kAxes[3] = {u"x", u"y", u"z"};
    for (int32_t C = 0; C < N; ++C)
      glyphanimator_impl::GlyphComponent(P->Values, C) =
          static_cast<float>(TJSONItem::GetFloat(GlyphMember(Value, kAxes[C]), 0));
  }
}

// Easing and glyph aspect are written only when set, and "par" is created on the first non-empty
// list. PhaseKind and Reverse are not part of the output.
TRef<TJSONItem> TGlyphAnimator::ToJSON() const {
  TRef<TJSONObject> Root = NewJSONObject();
  TJSONList* L = Root->GetList();
  if (Easing != 0) TJSONList::Add(L, u"sm", NewJSONInt(Easing));
  if (GlyphAspect > 0) TJSONList::Add(L, u"glasp", NewJSONFloat(GlyphAspect, 5));
  TRef<TJSONObject> Kf = NewJSONArray();
  for (double T : KeyTimes) TJSONList::AddItem(Kf->GetList(), NewJSONFloat(T, 5));
  TJSONList::Add(L, u"kf", std::move(Kf));
  TJSONList* Par = nullptr;
  for (int32_t Kind = 1; Kind <= gopCount; ++Kind) {
    const TGlyphParamList* Ops = FLists[Kind - 1].Get();
    if (!Ops || Ops->Count() == 0) continue;
    if (!Par) Par = TJSONItem::GetList(TJSONList::ForceMember(L, TByteString::FromString("par")));
    const int32_t N = Ops->Info()->Components;
    for (int32_t I = 0; I < Ops->Count(); ++I) {
      const T3DPoint& V = Ops->Items(I)->Values;
      TRef<TJSONObject> Item = NewJSONObject();
      // x is written even when 0, so an item is never an empty object; y and z appear only when
      // non-zero and used by the kind.
      TJSONList::Add(Item->GetList(), u"x", NewJSONFloat(V.X, 5));
      if (V.Y != 0 && N >= 2) TJSONList::Add(Item->GetList(), u"y", NewJSONFloat(V.Y, 5));
      if (V.Z != 0 && N >= 3) TJSONList::Add(Item->GetList(), u"z", NewJSONFloat(V.Z, 5));
      std::u16string Member = Ops->Info()->ShortName;
      for (char C : std::to_string(I)) Member += static_cast<char16_t>(C);
      TJSONList::Add(Par, Member, std::move(Item));
    }
  }
  return Root;
}

// Links the non-empty lists in kind order, so Evaluate never meets a list without values.
void TGlyphAnimator::RebuildChain() {
  FChain = nullptr;
  TGlyphParamList* Last = nullptr;
  for (auto& L : FLists) {
    if (!L || L->Count() == 0) continue;
    // Cuts the link from an earlier build, which would otherwise remain on the last list.
    L->Next = nullptr;
    if (Last) Last->Next = L.Get();
    else FChain = L.Get();
    Last = L.Get();
  }
  FDirty = false;
}

void TGlyphAnimator::SetProgress(double P) {
  FRawProgress = P;
  // The ends bypass the easing curve, which also clamps progress outside 0..1.
  const double E = P <= 0 ? 0 : P >= 1 ? 1 : glyphanimator_impl::GlyphEase(Easing, P);
  FProgress = E;
  // Operations without a list keep these values, so they have no effect on the glyph.
  for (int32_t I = 0; I < gopCount; ++I) FCurrent[I] = glyphanimator_impl::kGlyphResetValues[I];
  if (FDirty) RebuildChain();
  // At either end no list is evaluated and opacity is just 0 or 100. Without a chain, the eased
  // progress itself serves as opacity, giving a plain fade.
  if (E <= 0 || E >= 1 || !FChain) {
    FCurrent[gopOpacity - 1] = {static_cast<float>(E * 100), 0, 0};
    return;
  }
  for (TGlyphParamList* L = FChain; L; L = L->Next) Evaluate(L);
}

// Finds the segment holding the progress and interpolates linearly inside it. Before the first key
// its value is held; after the last key the value runs towards the kind's reset value at time 1.
void TGlyphAnimator::Evaluate(TGlyphParamList* L) {
  const int32_t N = L->Count();
  VYK_ASSERT(N > 0, "TGlyphAnimator: an operation evaluated without values");
  const double P = FProgress;
  int32_t K = 0;
  double T = 0;
  if (P > L->Items(0)->Time()) {
    while (K + 1 < N && !(P >= L->Items(K)->Time() && P < L->Items(K + 1)->Time())) ++K;
    VYK_ASSERT(K < N, "TGlyphAnimator: evaluation index beyond the values");
    const double Start = L->Items(K)->Time();
    const double End = K + 1 < N ? L->Items(K + 1)->Time() : 1.0;
    T = End - Start > 0 ? (P - Start) / (End - Start) : 0;
  }
  const int32_t Kind = L->Info()->Kind;
  T3DPoint& Cur = FCurrent[Kind - 1];
  const T3DPoint& From = L->Items(K)->Values;
  if (T <= 0) {
    Cur = From;
    return;
  }
  if (T >= 1) {
    if (K + 1 < N) Cur = L->Items(K + 1)->Values;
    return;
  }
  // With a single zoom value of 200 at time 0 and eased progress 0.25, the target is the reset
  // value 100 and the result is 200 + (100 - 200) * 0.25 = 175.
  const T3DPoint To = K + 1 < N ? L->Items(K + 1)->Values : glyphanimator_impl::kGlyphResetValues[Kind - 1];
  T3DPoint R{0, 0, 0};
  T3DPoint A = From;
  T3DPoint B = To;
  for (int32_t C = 0; C < L->Info()->Components; ++C) {
    const float X = glyphanimator_impl::GlyphComponent(A, C);
    glyphanimator_impl::GlyphComponent(R, C) =
        static_cast<float>(X + (glyphanimator_impl::GlyphComponent(B, C) - X) * T);
  }
  Cur = R;
}

void TGlyphAnimator::Compute(TGlyphDrawParams& R, const TPoint& Pos, const TFloatPoint& Size) const {
  // Matches the shortcut in SetProgress: at the ends the record is neutral and the progress, 0 or
  // 1, is the opacity.
  if (FProgress <= 0 || FProgress >= 1) {
    R = NeutralGlyphParams(static_cast<float>(FProgress), Pos);
    return;
  }
  // Flips the X and Y of pan and centre and all rotations; zoom, opacity, blur and the pan's Z
  // keep their sign.
  const float S = Reverse ? -1.0f : 1.0f;
  const float HW = Size.X / 2;
  const float HH = Size.Y / 2;
  // Pan and centre are in percent of half the glyph's size, so a pan of 200 moves it by its full
  // extent. With GlyphAspect 1 and height 40, UX is 0.2 and 200 gives 40 pixels whatever the
  // width, so narrow and wide glyphs of equal height slide equally far.
  const float UX = GlyphAspect > 0 ? (Size.Y / GlyphAspect) * 0.5f * 0.01f : HW * 0.01f;
  const float UY = HH * 0.01f;
  const T3DPoint& Pan = FCurrent[gopPan - 1];
  const T3DPoint& Zoom = FCurrent[gopZoom - 1];
  const T3DPoint& Rot = FCurrent[gopRotate - 1];
  const T3DPoint& Ctr = FCurrent[gopCenter - 1];
  R.Position = {Pan.X * UX * S + static_cast<float>(Pos.X) + HW, Pan.Y * UY * S + static_cast<float>(Pos.Y) + HH,
                Pan.Z * UY};
  R.Center = {Ctr.X * UX * S + HW, Ctr.Y * UY * S + HH};
  R.AxisX = {Zoom.X / 100, 0, 0};
  R.AxisY = {0, Zoom.Y / 100, 0};
  for (T3DPoint* Axis : {&R.AxisX, &R.AxisY}) {
    // The order of the three turns matters, as rotations do not commute. Rot.Z tilts about the
    // horizontal axis, Rot.Y about the vertical one, and Rot.X turns in the image plane. With
    // Rot.Z = 90, AxisY (0, 1, 0) becomes about (0, 0, -1) and the glyph is seen edge-on.
    if (Rot.Z != 0) glyphanimator_impl::GlyphTurn(Axis->Z, Axis->Y, Rot.Z * S);
    if (Rot.Y != 0) glyphanimator_impl::GlyphTurn(Axis->X, Axis->Z, Rot.Y * S);
    if (Rot.X != 0) glyphanimator_impl::GlyphTurn(Axis->X, Axis->Y, Rot.X * S);
  }
  R.Opacity = FCurrent[gopOpacity - 1].X / 100;
  R.Blur = FCurrent[gopBlur - 1].X;
}

int32_t GlyphStyleIndex(std::u16string_view Name) {
  int32_t I = 0;
  for (const auto& Row : glyphanimator_impl::kGlyphStyles) {
    if (Name == Row.Name) return I;
    ++I;
  }
  return -1;
}

TRef<TJSONItem> GlyphStyleParams(std::u16string_view Name, bool Reverse, int32_t& StyleIndex) {
  StyleIndex = GlyphStyleIndex(Name);
  if (StyleIndex < 0) return nullptr;
  const auto& Row = glyphanimator_impl::kGlyphStyles[StyleIndex];
  // Made without parameters, the animator already has key time 0 and opacity 0 there, so every
  // style also fades in; "Fade" consists of that alone.
  TRef<TGlyphAnimator> A = MakeRef<TGlyphAnimator>();
  A->Easing = Row.Easing;
  A->GlyphAspect = Row.GlyphAspect;
  for (const auto& V : Row.Values) {
    if (V.Kind == 0) break;
    // Key 0 holds the starting look, and evaluation leads from it to the reset values. Reverse
    // only picks the other column: "ZoomIn" then starts at 200 instead of 0.
    A->AddParam(V.Kind, 0)->Values = Reverse ? V.Reversed : V.Values;
  }
  return A->ToJSON();
}
