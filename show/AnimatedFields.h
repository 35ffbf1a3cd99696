#pragma once
// The kinds of slide objects and the seventeen animated fields every object is drawn from.
// The fields form one constant table indexed by row number everywhere (value arrays, modifier
// slots, field getters); they fall into eight groups, which key frames animate as a whole. The
// lookup tables derived from the field table are filled once at start-up by
// CheckAnimatedFieldTable.
#include <cstdint>
#include <string_view>

#include "foundation/ByteString.h"
#include "show/RowRange.h"

// The kind of a slide object, selected by its type name in the project tree.
enum TVykObjectType : uint8_t {
  pot_Unknown = 0,
  pot_Frame = 1,
  pot_Box = 2,
  pot_Splitter = 3,
  pot_StaticImage = 4,
  pot_AniImage = 5,
  pot_Text = 6,
  pot_Button = 7,
  pot_Video = 8,
  pot_MaskRoot = 9,
  pot_MaskStencil = 10,
  pot_MaskContent = 11,
};
constexpr int32_t ObjectTypeCount = 12;

// The kind a type name selects (ignoring case; "Viewport" is pot_MaskRoot); pot_Unknown for
// an empty or any other name.
TVykObjectType ParseObjectType(std::u16string_view TypeName);
TVykObjectType ParseObjectType(const TByteString& TypeName);
// The name the start-up check parses back for a kind ("ViewPort" for pot_MaskRoot); empty for
// pot_Unknown and pot_AniImage.
std::u16string_view ObjectTypeCheckName(TVykObjectType Kind);

// Field groups.
enum : int32_t {
  fgOpacity = 0,
  fgPos = 1,
  fgScale = 2,
  fgAngle = 3,
  fgCenter = 4,
  fgBlur = 5,
  fgColor = 6,
  fgFrame = 7,
};
constexpr int32_t FieldGroupCount = 8;
constexpr int32_t AnimatedFieldCount = 17;
// Field rows the evaluation treats specially.
enum : int32_t { afPosX = 1, afPosY = 2, afZoom = 14, afFrameX = 15, afFrameY = 16 };

// One row of the field table.
struct TAnimatedFieldDesk {
  int32_t Group;
  // The row's own position in the table.
  int32_t Index;
  // The name modifier targets and expressions use ("Pos.X").
  std::string_view ExpressionName;
  // The key a key frame stores the field under; empty for the second value of a pair.
  std::u16string_view FileKey;
  // 0, or for the second value of a pair the distance back to the row holding the pair's key.
  int32_t PairComponent;
  // The unit scale (0.01 for percent, 1/360 for angles in degrees); never 0.
  double Multiplier;
  float Default;
};

// The seventeen rows.
extern const TAnimatedFieldDesk AnimatedFields[AnimatedFieldCount];
// The group names ("Opacity" ... "Frame").
extern const std::string_view FieldGroupNames[FieldGroupCount];

// Derived tables, filled by CheckAnimatedFieldTable.
// Rows [First, End) of each group; Color's is empty.
extern TRowRange FieldGroupRows[FieldGroupCount];
// The first row of the pair a row belongs to, -1 outside pairs.
extern int32_t FieldPairFirstRow[AnimatedFieldCount];
// 0 for the "Position" rows, 1 for the "CenterPos" rows.
extern int32_t FieldPairNumber[AnimatedFieldCount];
// The first row of pair 0 and of pair 1.
extern int32_t FieldPairRows[2];

// The group whose name equals Text[Start .. Start + Count - 1] ignoring case, or -1.
int32_t FindFieldGroup(const TByteString& Text, int32_t Count, int32_t Start = 0);
// The row of Group whose expression name equals Text[Start .. Start + Count - 1] ignoring
// case, or -1 (also for a group outside 0..7).
int32_t FindGroupField(int32_t Group, const TByteString& Text, int32_t Start = 0, int32_t Count = INT32_MAX);

// What a modifier's "dst" names: a group (-1 when rejected), a field row (-1 for the whole
// group) and whether it is the group's time ('Pos.t').
struct TFieldTarget {
  int32_t Group = -1;
  int32_t Row = -1;
  bool Time = false;
};
TFieldTarget ParseFieldTarget(const TByteString& Text);

// Start-up checks of the tables, in this order; they fill the derived tables and raise an
// assertion when the field table or the kind names are inconsistent.
void CheckAnimatedFieldTable();
void CheckObjectTypeNames();
