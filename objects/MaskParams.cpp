/*
 * Converts mask parameters to an image name and back. Both functions use the same nine fields in
 * the same order, separated by colons, so a change to one must be made in the other.
 */
#include "objects/MaskParams.h"

#include <vector>

#include "foundation/NumberText.h"
#include "foundation/NameFields.h"
#include "objects/GeneratedNameFields.h"

std::u16string MaskImageName(const TMaskParams& P) {
  return std::u16string(MaskNamePrefix) + IntToStr(P.Width) + u":" + IntToStr(P.Height) + u":" + IntToStr(P.Kind) +
         u":" + FloatToStrTrim(P.Softness, 16) + u":" + FloatToStrTrim(P.Amount, 16) + u":" +
         FloatToStrTrim(P.Phase, 16) + u":" + FloatToStrTrim(P.Angle, 16) + u":" + (P.ZeroPhase ? u"1" : u"0") +
         u":" + IntToStr(P.Direction);
}

TMaskParams ParseMaskName(std::u16string_view Name) {
  if (Name.starts_with(MaskNamePrefix)) Name.remove_prefix(MaskNamePrefix.size());
  // Nine fields; anything after a tenth ":" is not read.
  std::vector<std::u16string_view> F = SplitNameFields(Name, 10);
  // Missing fields become empty and take their defaults, and a tenth is dropped, so the indexes up
  // to 8 are valid. "256:128" yields that size with all else zero.
  F.resize(9);
  for (std::u16string_view& Field : F) Field = GenNameSkipBlanks(Field);
  auto Float = [&F](std::size_t I) { return GenNameSingle(F[I], 0); };
  TMaskParams P;
  P.Width = static_cast<int32_t>(GenNameInt(F[0], INT32_MIN, INT32_MAX, 512));
  P.Height = static_cast<int32_t>(GenNameInt(F[1], INT32_MIN, INT32_MAX, 512));
  // A kind outside 0 to 4 becomes 0, which keeps parsed names clear of the kind assertion in
  // TMaskGenerator::Generate.
  P.Kind = static_cast<uint8_t>(GenNameInt(F[2], 0, 4, 0));
  P.Softness = Float(3);
  P.Amount = Float(4);
  P.Phase = Float(5);
  P.Angle = Float(6);
  // Only a lone "1" switches it on; leading blanks are already gone, but a trailing one makes it
  // false.
  P.ZeroPhase = F[7] == u"1";
  P.Direction = static_cast<int32_t>(GenNameInt(F[8], INT32_MIN, INT32_MAX, 0));
  return P;
}
