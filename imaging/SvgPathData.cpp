#include "imaging/SvgPathData.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "foundation/FloatTypes.h"

namespace {

// What a command letter reads: its item kind (9 for Z), how many points (the reflected
// control point of S and T included), and which coordinates each point has.
enum class TAxes { Both, XOnly, YOnly };
struct TSvgCommand {
  char16_t Letter;  // upper case
  int32_t Kind;
  int32_t Points;
  TAxes Axes;
  bool Reflects;  // the first control point mirrors the previous one
};

constexpr TSvgCommand Commands[] = {
    {u'M', PathKindMove, 1, TAxes::Both, false},  {u'L', PathKindLine, 1, TAxes::Both, false},
    {u'H', PathKindLine, 1, TAxes::XOnly, false}, {u'V', PathKindLine, 1, TAxes::YOnly, false},
    {u'C', PathKindCubic, 3, TAxes::Both, false}, {u'S', PathKindCubic, 3, TAxes::Both, true},
    {u'Q', PathKindQuadratic, 2, TAxes::Both, false}, {u'T', PathKindQuadratic, 2, TAxes::Both, true},
    {u'Z', PathKindBreak, 0, TAxes::Both, false},
};

const TSvgCommand* FindCommand(char16_t Letter) {
  const char16_t Upper = Letter >= u'a' && Letter <= u'z' ? static_cast<char16_t>(Letter - 32) : Letter;
  for (const TSvgCommand& C : Commands)
    if (C.Letter == Upper) return &C;
  return nullptr;
}

bool IsDigit(char16_t C) { return C >= u'0' && C <= u'9'; }
bool IsNumberChar(char16_t C) { return IsDigit(C) || C == u'+' || C == u'-' || C == u'.' || C == u'e' || C == u'E'; }

class TSvgReader {
 public:
  explicit TSvgReader(std::u16string_view Text) : FText(Text) {}

  std::size_t Pos = 0;

  bool AtEnd() const { return Pos >= FText.size(); }
  char16_t Peek() const { return FText[Pos]; }
  void SkipBlanks() {
    while (Pos < FText.size() && FText[Pos] <= 32) ++Pos;
  }

  // Reads a number and the blanks and one comma after it. The number is the whole run of
  // number characters at the position; when the run is not one number, false with Pos at the
  // first character that does not belong to one.
  bool ReadNumber(float& Value) {
    SkipBlanks();
    const std::size_t Start = Pos;
    std::size_t End = Start;
    while (End < FText.size() && IsNumberChar(FText[End])) ++End;
    // The longest prefix of the run that is a number: sign, digits with at most one point
    // (at least one digit), then an exponent with at least one digit.
    std::size_t I = Start;
    if (I < End && (FText[I] == u'+' || FText[I] == u'-')) ++I;
    int32_t Digits = 0;
    for (; I < End && IsDigit(FText[I]); ++I) ++Digits;
    if (I < End && FText[I] == u'.')
      for (++I; I < End && IsDigit(FText[I]); ++I) ++Digits;
    if (Digits == 0) return false;  // Pos stays at the run's start
    std::size_t Valid = I;
    if (I < End && (FText[I] == u'e' || FText[I] == u'E')) {
      std::size_t J = I + 1;
      if (J < End && (FText[J] == u'+' || FText[J] == u'-')) ++J;
      if (J < End && IsDigit(FText[J])) {
        while (J < End && IsDigit(FText[J])) ++J;
        Valid = J;
      }
    }
    if (Valid != End) {
      Pos = Valid;
      return false;
    }
    // The run is plain ASCII now; the conversion ignores the locale.
    std::string Ascii;
    for (std::size_t K = FText[Start] == u'+' ? Start + 1 : Start; K < End; ++K) Ascii += static_cast<char>(FText[K]);
    double D = 0;
    const auto [Ptr, Ec] = std::from_chars(Ascii.data(), Ascii.data() + Ascii.size(), D);
    if (Ec != std::errc() || Ptr != Ascii.data() + Ascii.size() || std::fabs(D) > std::numeric_limits<float>::max())
      return false;  // beyond the range of a Single
    Value = static_cast<float>(D);
    Pos = End;
    SkipBlanks();
    if (Pos < FText.size() && FText[Pos] == u',') ++Pos;
    return true;
  }

 private:
  std::u16string_view FText;
};

void AppendItem(TPath& Path, TFloatPoint P, int32_t Kind) {
  Path.Items[PathNewItem(Path)] = {P.X, P.Y, Kind};
}

}  // namespace

int32_t SvgParsePathData(std::u16string_view Text, TPath& Path, int32_t Chained) {
  TSvgReader R(Text);
  const auto StoppedAt = [](std::size_t Pos) { return static_cast<int32_t>(Pos + 1); };
  TFloatPoint Current{0, 0}, Previous{0, 0};
  int32_t LastKind = PathKindMove;
  char16_t LastLetter = 0;
  bool MoveRequired = true;
  for (;;) {
    R.SkipBlanks();
    if (R.AtEnd()) return 0;
    const std::size_t At = R.Pos;
    char16_t Letter = R.Peek();
    const TSvgCommand* Cmd = FindCommand(Letter);
    if (Cmd) {
      ++R.Pos;
    } else {
      // Coordinates without a letter repeat the last command (a move goes on as a line).
      if (MoveRequired || !(IsDigit(Letter) || Letter == u'-' || Letter == u'.')) return StoppedAt(At);
      Letter = LastLetter == u'M' ? u'L' : LastLetter == u'm' ? u'l' : LastLetter;
      Cmd = FindCommand(Letter);
    }
    if (Cmd->Reflects && LastKind != PathKindLine && LastKind != PathKindQuadratic && LastKind != PathKindCubic)
      return StoppedAt(At);
    if (MoveRequired) {
      if (Cmd->Kind != PathKindMove) return StoppedAt(At);
      MoveRequired = false;
    }
    LastLetter = Letter;
    LastKind = Cmd->Kind;
    if (Cmd->Kind == PathKindBreak) {
      MoveRequired = true;
      continue;
    }
    const bool Relative = Letter >= u'a';
    TFloatPoint Base = Current;
    int32_t Index = 0;
    if (Cmd->Reflects) {
      const TFloatPoint Mirror{2 * Current.X - Previous.X, 2 * Current.Y - Previous.Y};
      Previous = Current;
      Current = Mirror;
      AppendItem(Path, Mirror, Cmd->Kind);
      Index = 1;
    }
    for (; Index < Cmd->Points; ++Index) {
      Previous = Current;
      TFloatPoint P = Current;
      float X = 0, Y = 0;
      if (Cmd->Axes != TAxes::YOnly && !R.ReadNumber(X)) return StoppedAt(R.Pos);
      if (Cmd->Axes != TAxes::XOnly && !R.ReadNumber(Y)) return StoppedAt(R.Pos);
      if (Cmd->Axes != TAxes::YOnly) P.X = Relative ? Base.X + X : X;
      if (Cmd->Axes != TAxes::XOnly) P.Y = Relative ? Base.Y + Y : Y;
      if (Chained >= 1) Base = P;
      Current = P;
      AppendItem(Path, P, Cmd->Kind - Index);
    }
  }
}
