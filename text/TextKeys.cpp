/*
 * Packs the lines and drawing parameters of a text into one string key and reads them back, with
 * fields joined by colons in a fixed order. BuildTextKey and ParseTextKey form a pair, and
 * TextKeyToVectKey cuts a text key down to font name, style and lines, the form ParseVectTextKey
 * reads. The field positions are repeated as plain numbers in these functions, so a change to the
 * order must be made in all of them. EscapeKeyLines and UnescapeKey are a separate pair that the
 * key functions here do not call.
 */
#include "text/TextKeys.h"

#include <cmath>
#include <string>
#include <vector>

#include "foundation/CaseMapping.h"
#include "foundation/NameFields.h"
#include "foundation/NumberText.h"
#include "foundation/StringList.h"
#include "foundation/StringUtils.h"

namespace {

constexpr std::u16string_view TextKeyPrefix = u"Text: ";
constexpr std::u16string_view VectKeyPrefix = u"VectTxt2: ";
constexpr int TextKeyFieldCount = 10;

// Skips the prefix by length without comparing it, so the caller must know which kind of key it
// holds; a key no longer than the prefix gives no text.
std::u16string_view TextKeyAfterPrefix(std::u16string_view Key, size_t PrefixLength) {
  return Key.size() > PrefixLength ? Key.substr(PrefixLength) : std::u16string_view();
}

bool TextKeyIsUpper(std::u16string_view Char) { return StrLower(Char) != Char; }

}  // namespace

std::u16string FontStyleToText(uint8_t Style) {
  static constexpr struct {
    uint8_t Bit;
    std::u16string_view Word;
  } Words[] = {{TFontParams::Bold, u"Bold"},
               {TFontParams::Italic, u"Italic"},
               {TFontParams::Underline, u"Underline"},
               {TFontParams::StrikeOut, u"StrikeOut"}};
  std::u16string Result;
  for (const auto& W : Words) {
    if (!(Style & W.Bit)) continue;
    if (!Result.empty()) Result += u',';
    Result += W.Word;
  }
  return Result;
}

uint8_t TextToFontStyle(std::u16string_view Text) {
  uint8_t Style = 0;
  size_t Pos = 0;
  // Pos equals the size after a trailing comma, and the empty item then matches no word. For
  // "Bold,Italic" the items start at 0 and 5, and Pos ends at 12, past the size of 11.
  while (Pos <= Text.size()) {
    size_t Comma = Text.find(u',', Pos);
    if (Comma == std::u16string_view::npos) Comma = Text.size();
    const std::u16string_view Item = Text.substr(Pos, Comma - Pos);
    if (Item == u"Bold") Style |= TFontParams::Bold;
    else if (Item == u"Italic") Style |= TFontParams::Italic;
    else if (Item == u"Underline") Style |= TFontParams::Underline;
    else if (Item == u"StrikeOut") Style |= TFontParams::StrikeOut;
    Pos = Comma + 1;
  }
  return Style;
}

std::u16string BoolToKeyText(bool Value) { return Value ? u"1" : u"0"; }

bool KeyTextToBool(std::u16string_view Text) { return Text == u"1"; }

std::u16string KeyLinesText(TStringList& Lines) {
  std::u16string Result = u"\"";
  for (int32_t I = 0; I < Lines.GetCount(); ++I) {
    if (I > 0) Result += u"\r\n";
    Result += Lines.Get(I);
  }
  Result += u'"';
  return Result;
}

void ParseKeyLines(std::u16string_view Field, TStringList& Lines) {
  // A lone quote is too short to be a quoted pair and stays as text, while two quotes leave
  // nothing and add no line.
  if (Field.size() >= 2) {
    if (Field.front() == u'"') Field.remove_prefix(1);
    if (!Field.empty() && Field.back() == u'"') Field.remove_suffix(1);
  }
  // Lines end at CR, LF, CR LF or LF CR; a break at the very end starts no further line.
  size_t Pos = 0;
  while (Pos < Field.size()) {
    size_t End = Pos;
    while (End < Field.size() && Field[End] != u'\r' && Field[End] != u'\n') ++End;
    Lines.Add(std::u16string(Field.substr(Pos, End - Pos)));
    if (End >= Field.size()) break;
    const char16_t Break = Field[End];
    ++End;
    // Only a different second character belongs to the same break: CR LF CR LF after "a" ends "a"
    // and then adds one empty line, and LF LF does the same.
    if (End < Field.size() && (Field[End] == u'\r' || Field[End] == u'\n') && Field[End] != Break) ++End;
    Pos = End;
  }
}

// Wraps each run of upper-case characters in angle brackets and doubles the brackets of the text,
// so lines that differ only in case still differ when compared ignoring case: "Hi" becomes "<H>i",
// while "hi" stays "hi".
TRef<TStringList> EscapeKeyLines(TStringList& Lines) {
  TRef<TStringList> Result = MakeRef<TStringList>();
  for (int32_t I = 0; I < Lines.GetCount(); ++I) {
    const std::u16string Line = Lines.Get(I);
    std::u16string Out;
    Out.reserve(Line.size() + 8);
    bool RunOpen = false;
    size_t Pos = 0;
    while (Pos < Line.size()) {
      // One character: a surrogate pair counts as one.
      size_t Length = 1;
      if (Line[Pos] >= 0xD800 && Line[Pos] <= 0xDBFF && Pos + 1 < Line.size() && Line[Pos + 1] >= 0xDC00 &&
          Line[Pos + 1] <= 0xDFFF)
        Length = 2;
      const std::u16string_view Char(Line.data() + Pos, Length);
      Pos += Length;
      if (Char == u"<") {
        Out += RunOpen ? u"><<" : u"<<";
        RunOpen = false;
      } else if (Char == u">") {
        // The first bracket closes the run and the other two stand for the character: "aB>c"
        // becomes "a<B>>>c".
        Out += RunOpen ? u">>>" : u">>";
        RunOpen = false;
      } else if (TextKeyIsUpper(Char)) {
        if (!RunOpen) Out += u'<';
        RunOpen = true;
        Out += Char;
      } else {
        if (RunOpen) Out += u'>';
        RunOpen = false;
        Out += Char;
      }
    }
    if (RunOpen) Out += u'>';
    Result->Add(Out);
  }
  return Result;
}

std::u16string UnescapeKey(std::u16string_view S) {
  std::u16string Out;
  Out.reserve(S.size());
  size_t I = 0;
  while (I < S.size()) {
    const char16_t C = S[I];
    const bool HasNext = I + 1 < S.size();
    if (C == u'<' && HasNext) {
      if (S[I + 1] == u'<') {
        Out += u'<';
        I += 2;
        continue;
      }
      // A run: copied up to its ">", which is dropped; without one, the rest is copied.
      const size_t Close = S.find(u'>', I + 1);
      if (Close == std::u16string_view::npos) {
        Out += S.substr(I + 1);
        break;
      }
      // For "a<B>>>c" this copies "B" and resumes after the first closing bracket, so the
      // remaining pair is read below as one ">".
      Out += S.substr(I + 1, Close - I - 1);
      I = Close + 1;
      continue;
    }
    if (C == u'>' && HasNext && S[I + 1] == u'>') {
      Out += u'>';
      I += 2;
      continue;
    }
    // A bracket that is the last character, or a closing one without its double, is copied as it
    // stands.
    Out += C;
    ++I;
  }
  return Out;
}

std::u16string BuildTextKey(TStringList& Lines, const TTextParams& Params, bool TransformFlag) {
  std::u16string Key(TextKeyPrefix);
  Key += Params.FontName;
  Key += u':';
  Key += FloatToStrTrim(Params.Scale, 6);
  Key += u':';
  Key += FloatToStrTrim(Params.Offset.X, 6);
  Key += u':';
  Key += FloatToStrTrim(Params.Offset.Y, 6);
  Key += u':';
  Key += FontStyleToText(Params.Style);
  Key += u':';
  Key += IntToStr(Params.Alignment);
  Key += u':';
  Key += FloatToStrTrim(Params.HeightRatio, 6);
  Key += u':';
  Key += FloatToStrTrim(static_cast<double>(Params.LineSpacing), 2);
  Key += u':';
  Key += BoolToKeyText(TransformFlag);
  Key += u':';
  Key += KeyLinesText(Lines);
  return Key;
}

void ParseTextKey(std::u16string_view Key, TStringList& Lines, TTextParams& Params, bool& TransformFlag) {
  const std::vector<std::u16string_view> Fields =
      SplitNameFields(TextKeyAfterPrefix(Key, TextKeyPrefix.size()), TextKeyFieldCount);
  const auto Number = [&](size_t Index, double Default) {
    double V = Default;
    if (!TryParseNameNumber(Fields[Index], V)) V = Default;
    return V;
  };
  // A short key sets only the fields it has: the others keep what the caller passed in, and the
  // numeric defaults serve fields that are present but unreadable. Lines is added to, not cleared.
  for (size_t I = 0; I < Fields.size(); ++I) {
    switch (I) {
      case 0: Params.FontName = std::u16string(Fields[0]); break;
      case 1: Params.Scale = Number(1, DefaultTextParams.Scale); break;
      case 2: Params.Offset.X = static_cast<float>(Number(2, DefaultTextParams.Offset.X)); break;
      case 3: Params.Offset.Y = static_cast<float>(Number(3, DefaultTextParams.Offset.Y)); break;
      case 4: Params.Style = TextToFontStyle(Fields[4]); break;
      case 5:
        // Keeps the low byte, so 257 would be read as 1.
        Params.Alignment = static_cast<uint8_t>(StringToIntDef(Fields[5], DefaultTextParams.Alignment) & 0xFF);
        break;
      case 6: Params.HeightRatio = Number(6, 1.0); break;
      case 7: Params.LineSpacing = StringToIntDef(Fields[7], DefaultTextParams.LineSpacing); break;
      case 8: TransformFlag = KeyTextToBool(Fields[8]); break;
      case 9: ParseKeyLines(Fields[9], Lines); break;
      default: break;
    }
  }
}

std::u16string TextKeyToVectKey(std::u16string_view TextKey) {
  const std::vector<std::u16string_view> Fields =
      SplitNameFields(TextKeyAfterPrefix(TextKey, TextKeyPrefix.size()), TextKeyFieldCount);
  // A key with too few fields gives empty parts here instead of reading past the end.
  const auto Field = [&](size_t Index) { return Index < Fields.size() ? Fields[Index] : std::u16string_view(); };
  std::u16string Key(VectKeyPrefix);
  // Scale, offset, alignment and spacing are left out, so texts that differ only in those lead to
  // the same vector key.
  Key += Field(0);
  Key += u':';
  Key += Field(4);
  Key += u':';
  Key += Field(9);
  return Key;
}

void ParseVectTextKey(std::u16string_view Key, TStringList& Lines, TFontParams& Font) {
  const std::vector<std::u16string_view> Fields = SplitNameFields(TextKeyAfterPrefix(Key, VectKeyPrefix.size()), 3);
  if (Fields.size() > 0) Font.Name = std::u16string(Fields[0]);
  if (Fields.size() > 1) Font.Style = TextToFontStyle(Fields[1]);
  if (Fields.size() > 2) ParseKeyLines(Fields[2], Lines);
}
