/*
 * Turns an effect's text parameters into a transition descriptor. A family name or a standard
 * index is first mapped to a kind; ReadTransition then sends custom effects to the combination
 * reader and the rest to ReadFamily. That function fills Options with the enabled flags, counts
 * the playable variants and adds the family's numbers. The layout of Options and the count must
 * agree with SelectTransitionVariant, which later numbers the set flags in the same way.
 */
#include "show/TransitionReaders.h"

#include <string>

#include "foundation/ByteString.h"
#include "foundation/CaseFolding.h"
#include "imaging/Colors.h"
#include "show/VykEffManager.h"

namespace {
namespace transitionreaders_impl {

struct TFamilyName {
  const char16_t* Name;
  int32_t Kind;
};

// The last two names share a kind; GetTransition compares the name again to choose between the
// default time and the slide's own.
constexpr TFamilyName FamilyNames[] = {
    {u"dissolve", vtkDissolve}, {u"hourhand", vtkHourHand}, {u"shapes", vtkShapes}, {u"gates", vtkGates},
    {u"page", vtkPage},         {u"mosaic", vtkMosaic},     {u"push", vtkPush},     {u"slide", vtkSlide},
    {u"curling", vtkCurling},   {u"flip", vtkFlip},         {u"swap", vtkSwap},     {u"quick", vtkQuick},
    {u"default", vtkRandom},    {u"defowntime", vtkRandom},
};

double ParamFloat(TEffectProp* E, std::u16string_view Key, double Default) {
  return TByteString::FromUnicode(E->GetParam(Key)).ToFloatDef(Default);
}

int32_t ParamInt(TEffectProp* E, std::u16string_view Key, int32_t Default) {
  return TByteString::FromUnicode(E->GetParam(Key)).ToIntDef(Default);
}

// Only the first character counts: "1" and "10" are set, "true" is not.
bool ParamFlag(TEffectProp* E, std::u16string_view Key) { return TransitionFlagAt(E->GetParam(Key), 0); }

// The effect's own item (no fall-back), empty when it has none.
std::u16string OwnParam(TEffectProp* E, std::u16string_view Key) {
  return TIniItem::GetString(E->FindParam(Key, false));
}

// "smoothline" of the effect's own item, Default when missing or not a number.
void ReadSmoothLine(TVykEffect* R, TEffectProp* E, double Default) {
  R->SetSmoothLine(TByteString::FromUnicode(OwnParam(E, u"smoothline")).ToFloatDef(Default));
}

// Options[First .. First + Count - 1] = flags 0 .. Count - 1 of Flags; gives how many are set.
int32_t CopyFlags(TVykEffect* R, int32_t First, std::u16string_view Flags, int32_t Count) {
  int32_t Set = 0;
  for (int32_t K = 0; K < Count; ++K) {
    const bool F = TransitionFlagAt(Flags, K);
    // Options must already hold First + Count bytes; callers size it first. Flags beyond the end
    // of a short text count as unset.
    R->Options[static_cast<size_t>(First + K)] = F ? 1 : 0;
    Set += F ? 1 : 0;
  }
  return Set;
}

// The four directions of "push", "slide", "flip" and "swap": the second character first.
int32_t ReadFourDirections(TVykEffect* R, TEffectProp* E) {
  const std::u16string D = E->GetParam(u"direction");
  // Only the first two places are exchanged: the text "1000" sets byte 1, "0100" sets byte 0.
  // Options needs at least four bytes beforehand.
  constexpr int32_t CharOfByte[4] = {1, 0, 2, 3};
  int32_t Set = 0;
  for (int32_t B = 0; B < 4; ++B) {
    const bool F = TransitionFlagAt(D, CharOfByte[B]);
    R->Options[static_cast<size_t>(B)] = F ? 1 : 0;
    Set += F ? 1 : 0;
  }
  return Set;
}

// "checked" of the effect's own item, "1" when missing.
bool OwnChecked(TEffectProp* E) {
  const TIniItem* Item = E->FindParam(u"checked", false);
  // An item that is present but empty counts as unchecked; only a missing one counts as checked.
  return Item ? TransitionFlagAt(TIniItem::GetString(Item), 0) : true;
}

TRef<TVykEffect> ReadFamily(TEffectProp* E, int32_t Kind) {
  auto R = TVykEffect::Create(Kind);
  switch (Kind) {
    case vtkDissolve:
      R->Options = {static_cast<uint8_t>(OwnChecked(E) ? 1 : 0)};
      // One variant when checked; unchecked gives 0 and so nil at the end of this function.
      R->VariantCount = R->Options[0];
      break;
    case vtkHourHand: {
      // Two action bytes, then nine direction bytes. The variants are the pairs of both: two
      // actions with three directions give 6.
      R->Options.assign(11, 0);
      const int32_t Actions = CopyFlags(R.Get(), 0, E->GetParam(u"action"), 2);
      R->VariantCount = Actions * CopyFlags(R.Get(), 2, E->GetParam(u"direction"), 9);
      R->FloatParams = {static_cast<float>(ParamFloat(E, u"offset", 0))};
      ReadSmoothLine(R.Get(), E, 0.35);
      break;
    }
    case vtkShapes: {
      // Two action bytes, then three direction bytes, counted in pairs as for the hour hand.
      R->Options.assign(5, 0);
      const int32_t Actions = CopyFlags(R.Get(), 0, E->GetParam(u"action"), 2);
      R->VariantCount = Actions * CopyFlags(R.Get(), 2, E->GetParam(u"direction"), 3);
      R->IntParams = {ParamInt(E, u"centerx", 50), ParamInt(E, u"centery", 50)};
      ReadSmoothLine(R.Get(), E, 0);
      break;
    }
    case vtkGates:
    case vtkPage:
      R->Options.assign(8, 0);
      // Without actions, each set direction is one variant.
      R->VariantCount = CopyFlags(R.Get(), 0, E->GetParam(u"direction"), 8);
      ReadSmoothLine(R.Get(), E, 0);
      break;
    case vtkMosaic:
      R->Options = {static_cast<uint8_t>(OwnChecked(E) ? 1 : 0)};
      R->VariantCount = R->Options[0];
      // GetTransition appends the pattern seed as a fourth number, so these three keep their
      // places.
      R->IntParams = {ParamInt(E, u"cols", 1), ParamInt(E, u"rows", 1), ParamInt(E, u"appearence", 0)};
      break;
    case vtkPush:
    case vtkSlide:
      R->Options.assign(4, 0);
      R->VariantCount = ReadFourDirections(R.Get(), E);
      break;
    case vtkCurling: {
      // Two actions, eight directions, then two settings at bytes 10 and 11 that do not count as
      // variants.
      R->Options.assign(12, 0);
      const int32_t Actions = CopyFlags(R.Get(), 0, E->GetParam(u"action"), 2);
      // Direction characters 8 down to 1 fill bytes 2 .. 9; without its own "direction" the
      // effect has no directions.
      const std::u16string D = OwnParam(E, u"direction");
      int32_t Directions = 0;
      for (int32_t K = 0; K < 8; ++K) {
        // The text runs backwards: "10000000" sets K = 7, which is byte 9.
        const bool F = TransitionFlagAt(D, 7 - K);
        R->Options[static_cast<size_t>(2 + K)] = F ? 1 : 0;
        Directions += F ? 1 : 0;
      }
      R->Options[10] = ParamFlag(E, u"usecolor") ? 1 : 0;
      R->Options[11] = ParamFlag(E, u"usevolume") ? 1 : 0;
      R->VariantCount = Actions * Directions;
      // The colour as a GDI value 0x00BBGGRR (alpha dropped).
      const uint32_t C = ByteStrToARGB(TByteString::FromUnicode(E->GetParam(u"color")));
      // Red and blue change places while green stays: 0xFF112233 becomes 0x00332211.
      const uint32_t Gdi = ((C >> 16) & 0xFF) | (C & 0xFF00) | ((C & 0xFF) << 16);
      R->IntParams = {ParamInt(E, u"pipe", 1), static_cast<int32_t>(Gdi)};
      R->FloatParams = {static_cast<float>(ParamFloat(E, u"radius", 0)),
                        static_cast<float>(ParamFloat(E, u"3dvolume", 0.125))};
      break;
    }
    case vtkFlip:
      R->Options.assign(6, 0);
      // Only bytes 0 .. 3 are counted; the two settings after them do not add variants.
      R->VariantCount = ReadFourDirections(R.Get(), E);
      R->Options[4] = ParamFlag(E, u"spin_center") ? 1 : 0;
      R->Options[5] = ParamFlag(E, u"nonlinear_speed") ? 1 : 0;
      R->FloatParams = {static_cast<float>(ParamFloat(E, u"3dvolume", 0.5))};
      break;
    case vtkSwap:
      R->Options.assign(4, 0);
      R->VariantCount = ReadFourDirections(R.Get(), E);
      R->FloatParams = {static_cast<float>(ParamFloat(E, u"depth", 4)),
                        static_cast<float>(ParamFloat(E, u"distance", 1)),
                        static_cast<float>(ParamFloat(E, u"angle", 60))};
      break;
    default:
      // Quick and random kinds end here; custom is taken out earlier by ReadTransition.
      return nullptr;
  }
  // A product is 0 when either the actions or the directions are all unset, so setting one group
  // alone is not enough.
  if (R->VariantCount <= 0) return nullptr;
  return R;
}

}  // namespace transitionreaders_impl
}  // namespace

bool TransitionFlagAt(std::u16string_view Flags, int32_t K) {
  // The range test comes before the access, so a short or empty text reads as unset flags.
  return K >= 0 && static_cast<size_t>(K) < Flags.size() && Flags[static_cast<size_t>(K)] == u'1';
}

int32_t TransitionKindOfName(std::u16string_view Name) {
  for (const auto& F : transitionreaders_impl::FamilyNames)
    if (SameTextFolded(Name, F.Name)) return F.Kind;
  // An unknown name, the empty one included, is treated as a custom effect rather than an error.
  return vtkCustom;
}

int32_t TransitionKindOfStdIndex(int32_t StdIndex) {
  switch (StdIndex) {
    case 0:
    case 1:
      return vtkRandom;
    case 2:
      return vtkDissolve;
    case 3:
      return vtkQuick;
    default:
      // Index 4 gives kind 2 and 13 gives 11, so the kinds from hourhand to swap must stay
      // consecutive and in index order.
      return StdIndex >= 4 && StdIndex <= 13 ? StdIndex - 2 : vtkCustom;
  }
}

TRef<TVykEffect> ReadTransition(TEffectProp* Effect, int32_t Kind) {
  if (!Effect) return nullptr;
  // Custom effects have combinations instead of family parameters, and ReadFamily would answer nil
  // for them.
  if (Kind == vtkCustom) return ReadCustomTransition(Effect);
  return transitionreaders_impl::ReadFamily(Effect, Kind);
}

TRef<TVykEffect> CustomTransitionOfCombo(TEffectProp* Effect, int32_t C) {
  auto R = TVykEffect::Create(vtkCustom);
  R->Options = {1};
  // One variant with its flag set lets SelectTransitionVariant treat a custom effect like any
  // other; variant 0 stays set.
  R->VariantCount = 1;
  // A nil Effect or a negative C still yields a descriptor, only without a section.
  if (Effect && C >= 0) R->CustomNode = Effect->CopyComboSection(C);
  return R;
}

TRef<TVykEffect> ReadCustomTransition(TEffectProp* Effect) {
  if (!Effect) return nullptr;
  const int32_t Count = Effect->GetComboCount();
  for (int32_t C = 0; C < Count; ++C)
    if (Effect->IsComboChecked(C)) return CustomTransitionOfCombo(Effect, C);
  // Unlike a family with nothing enabled, this is not nil, so GetTransition still returns a
  // transition if the time is not 0.
  return CustomTransitionOfCombo(nullptr, -1);
}
