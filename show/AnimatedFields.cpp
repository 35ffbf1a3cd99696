/*
 * Turns names from the project tree and from modifier targets into object kinds, field groups and
 * field rows by comparing them with constant tables, ignoring case. CheckAnimatedFieldTable walks
 * the field table and derives each group's row range and the pair tables from it. FindGroupField,
 * and through it ParseFieldTarget, reads those ranges, so the check has to run before either can
 * find a row.
 */
#include "show/AnimatedFields.h"

#include "foundation/Assert.h"
#include "foundation/CaseFolding.h"

namespace {
namespace animatedfields_impl {

struct TKindName {
  std::u16string_view Name;
  TVykObjectType Kind;
};

// The type names of the project tree.
constexpr TKindName ParsedKinds[] = {
    {u"Frame", pot_Frame},         {u"Box", pot_Box},
    {u"Splitter", pot_Splitter},   {u"Image", pot_StaticImage},
    {u"AniImage", pot_AniImage},   {u"Text", pot_Text},
    {u"Button", pot_Button},       {u"Video", pot_Video},
    {u"Viewport", pot_MaskRoot},   {u"MaskStencil", pot_MaskStencil},
    {u"MaskContent", pot_MaskContent},
};

// The names the start-up check parses back, by kind.
constexpr std::u16string_view CheckNames[ObjectTypeCount] = {
    u"", u"Frame", u"Box", u"Splitter", u"Image", u"", u"Text", u"Button", u"Video", u"ViewPort", u"MaskStencil",
    u"MaskContent"};

// Bytes outside 'A'..'Z' pass unchanged, so letters beyond ASCII have to match exactly.
uint8_t FoldAscii(uint8_t C) { return C >= 'A' && C <= 'Z' ? static_cast<uint8_t>(C + 32) : C; }

// Text[Start .. Start + Count - 1] equals Name ignoring ASCII case.
bool SameAsciiName(const TByteString& Text, int32_t Start, int32_t Count, std::string_view Name) {
  if (Count != static_cast<int32_t>(Name.size())) return false;
  for (int32_t I = 0; I < Count; ++I)
    if (FoldAscii(Text.ByteAt(Start + I)) != FoldAscii(static_cast<uint8_t>(Name[static_cast<size_t>(I)])))
      return false;
  return true;
}

}  // namespace animatedfields_impl
}  // namespace

// A row's position has to equal its Index and agree with the af constants in the header, so
// inserting a row means renumbering both. Rows of one group stand next to each other, because a
// group is kept as a single First..End range, and the second value of a pair follows the row that
// holds the key.
const TAnimatedFieldDesk AnimatedFields[AnimatedFieldCount] = {
    {fgOpacity, 0, "Opacity", u"Opacity", 0, 0.01, 100.0f},
    {fgPos, 1, "Pos.X", u"Position", 0, 0.01, 0.0f},
    {fgPos, 2, "Pos.Y", u"", 1, 0.01, 0.0f},
    {fgPos, 3, "Pos.Z", u"ZPos", 0, 0.01, 0.0f},
    {fgScale, 4, "Scale.X", u"ScaleX", 0, 0.01, 100.0f},
    {fgScale, 5, "Scale.Y", u"ScaleY", 0, 0.01, 100.0f},
    {fgAngle, 6, "Angle", u"Angle", 0, 1.0 / 360.0, 0.0f},
    {fgAngle, 7, "Angle.X", u"AngleX", 0, 1.0 / 360.0, 0.0f},
    {fgAngle, 8, "Angle.Y", u"AngleY", 0, 1.0 / 360.0, 0.0f},
    {fgCenter, 9, "Center.X", u"CenterPos", 0, 0.01, 0.0f},
    {fgCenter, 10, "Center.Y", u"", 1, 0.01, 0.0f},
    {fgBlur, 11, "Blur", u"Blur", 0, 0.01, 0.0f},
    {fgBlur, 12, "Blur.Dir", u"BlurDir", 0, 0.01, 0.0f},
    {fgBlur, 13, "Blur.Bokeh", u"Bokeh", 0, 0.01, 0.0f},
    {fgFrame, 14, "Frame.S", u"Zoom", 0, 0.01, 100.0f},
    {fgFrame, 15, "Frame.X", u"OffsX", 0, 0.01, 0.0f},
    {fgFrame, 16, "Frame.Y", u"OffsY", 0, 0.01, 0.0f},
};

// In the order of the fg constants, since FindFieldGroup answers the position as the group number.
// "Color" has a name here but no row in the field table.
const std::string_view FieldGroupNames[FieldGroupCount] = {"Opacity", "Pos",  "Scale", "Angle",
                                                           "Center",  "Blur", "Color", "Frame"};

TRowRange FieldGroupRows[FieldGroupCount];
int32_t FieldPairFirstRow[AnimatedFieldCount];
int32_t FieldPairNumber[AnimatedFieldCount];
int32_t FieldPairRows[2];

TVykObjectType ParseObjectType(std::u16string_view TypeName) {
  if (TypeName.empty()) return pot_Unknown;
  for (const auto& Entry : animatedfields_impl::ParsedKinds)
    if (SameTextFolded(Entry.Name, TypeName)) return Entry.Kind;
  return pot_Unknown;
}

TVykObjectType ParseObjectType(const TByteString& TypeName) { return ParseObjectType(TypeName.ToUnicode()); }

std::u16string_view ObjectTypeCheckName(TVykObjectType Kind) {
  return Kind < ObjectTypeCount ? animatedfields_impl::CheckNames[Kind] : std::u16string_view();
}

// Count comes before Start here, the reverse of FindGroupField.
int32_t FindFieldGroup(const TByteString& Text, int32_t Count, int32_t Start) {
  if (Start < 0) Start = 0;
  Count = Text.RangeCount(Start, Count);
  for (int32_t G = 0; G < FieldGroupCount; ++G)
    if (animatedfields_impl::SameAsciiName(Text, Start, Count, FieldGroupNames[G])) return G;
  return -1;
}

int32_t FindGroupField(int32_t Group, const TByteString& Text, int32_t Start, int32_t Count) {
  if (Group < 0 || Group >= FieldGroupCount) return -1;
  if (Start < 0) Start = 0;
  Count = Text.RangeCount(Start, Count);
  const TRowRange Rows = FieldGroupRows[Group];
  for (int32_t R = Rows.First; R < Rows.End; ++R)
    if (animatedfields_impl::SameAsciiName(Text, Start, Count, AnimatedFields[R].ExpressionName)) return R;
  return -1;
}

// The part before the last dot, or the whole text without one, has to name a group; the whole text
// is then matched against that group's expression names. "Pos.Y" gives P = 3, group 1 and row 2.
// "Opacity" has no dot and still finds row 0, while "Pos" finds its group but no row and is
// rejected.
TFieldTarget ParseFieldTarget(const TByteString& Text) {
  TFieldTarget Result;
  const std::string_view V = Text.View();
  const size_t Dot = V.rfind('.');
  const int32_t P = Dot == std::string_view::npos ? Text.Length() : static_cast<int32_t>(Dot);
  const int32_t Group = FindFieldGroup(Text, P);
  if (Group < 0) return Result;
  const int32_t Length = Text.Length();
  // A trailing dot, as in "Pos.", selects the whole group.
  if (P + 1 == Length) {
    Result.Group = Group;
    return Result;
  }
  if (P + 2 == Length && (Text.ByteAt(P + 1) == 'T' || Text.ByteAt(P + 1) == 't')) {
    Result.Group = Group;
    Result.Time = true;
    return Result;
  }
  const int32_t Row = FindGroupField(Group, Text);
  // Result.Group is still -1 here, so a known group with an unknown field is rejected too.
  if (Row < 0) return Result;
  Result.Group = Group;
  Result.Row = Row;
  return Result;
}

void CheckAnimatedFieldTable() {
  for (TRowRange& R : FieldGroupRows) R = TRowRange();
  int32_t Pairs = 0;
  bool PairSeen[AnimatedFieldCount] = {};
  for (int32_t K = 0; K < AnimatedFieldCount; ++K) {
    const TAnimatedFieldDesk& Row = AnimatedFields[K];
    VYK_ASSERT(Row.Index == K, "Invalid vyk keyframe param index");
    VYK_ASSERT(Row.Multiplier != 0.0, "Invalid keyframe Value multiplier");
    VYK_ASSERT(Row.Group >= 0 && Row.Group < FieldGroupCount, "Invalid Group Range");
    FieldGroupRows[Row.Group].Unite({static_cast<uint8_t>(K), static_cast<uint8_t>(K + 1)});
    // Rows outside pairs keep 0, which is also the number of the first pair; only
    // FieldPairFirstRow tells the two apart.
    FieldPairNumber[K] = 0;
    const int32_t D = Row.PairComponent;
    if (D < 1) {
      // This may be overwritten later: row 1 gets -1 here and becomes the first row of pair 0 once
      // row 2 points back to it.
      FieldPairFirstRow[K] = -1;
      continue;
    }
    const int32_t First = K - D;
    VYK_ASSERT(First >= 0, "Invalid keyframe pair");
    if (!PairSeen[First]) {
      VYK_ASSERT(!AnimatedFields[First].FileKey.empty(), "Keyframe pair without a key");
      VYK_ASSERT(Pairs < 2, "Too many keyframe pairs");
      PairSeen[First] = true;
      FieldPairFirstRow[First] = First;
      FieldPairNumber[First] = Pairs;
      FieldPairRows[Pairs] = First;
      ++Pairs;
    }
    VYK_ASSERT(Row.FileKey.empty(), "Keyframe pair component with a key");
    FieldPairFirstRow[K] = First;
    FieldPairNumber[K] = FieldPairNumber[First];
  }
  VYK_ASSERT(Pairs == 2, "Keyframe pairs missing");
}

void CheckObjectTypeNames() {
  for (int32_t K = 0; K < ObjectTypeCount; ++K) {
    const std::u16string_view Name = animatedfields_impl::CheckNames[K];
    // An empty entry has no name to parse back. "ViewPort" against the table's "Viewport" also
    // exercises the case folding.
    if (Name.empty()) continue;
    VYK_ASSERT(ParseObjectType(Name) == static_cast<TVykObjectType>(K), "");
  }
}
