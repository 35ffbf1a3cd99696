/*
 * Reads JSON text in a single forward pass by recursive descent and reports each value to a
 * builder as soon as it is complete, so no tree is made here. ParseValue picks a reader from the
 * first byte, and ParseList calls ParseValue again for each element. The functions share the
 * position Pos, which moves past what was read, and on failure they store a message and return
 * false up the whole call chain. Init must run before Parse. After a failure the builder has
 * already received the values before the error.
 */
#include "foundation/JSONParser.h"

#include <string_view>

#include "foundation/Assert.h"
#include "foundation/ByteStringBuilder.h"

namespace {

// The reader's messages. The ones that name a closing bracket get it appended in quotes.
constexpr char16_t MsgWaitValue[] = u"Wait for Value";
constexpr char16_t MsgWaitIdent[] = u"Wait for Ident";
constexpr char16_t MsgWaitKey[] = u"Wait Ident";
constexpr char16_t MsgWaitString[] = u"Wait for String";
constexpr char16_t MsgWaitEscaped[] = u"Wait for Escaped Char";
constexpr char16_t MsgUnterminated[] = u"Unterminated String";
constexpr char16_t MsgWaitNumber[] = u"Wait for Number";
constexpr char16_t MsgWaitExponent[] = u"Wait for Exponent";
constexpr char16_t MsgInvalidValue[] = u"Invaliv Value";
constexpr char16_t MsgWaitKeyOr[] = u"Wait for Ident or \"";
constexpr char16_t MsgWaitValueOr[] = u"Wait for Value or \"";
constexpr char16_t MsgWaitColon[] = u"Wait for \":\"";
constexpr char16_t MsgWaitCommaOr[] = u"Wait for \",\" or \"";
constexpr char16_t MsgTooDeep[] = u"Nesting Too Deep";

// Messages passed here end in an open quote, which this completes: MsgWaitCommaOr with ']' gives:
// Wait for "," or "]".
std::u16string WithBracket(const char16_t* Message, uint8_t Close) {
  std::u16string S(Message);
  S += static_cast<char16_t>(Close);
  S += u'"';
  return S;
}

inline bool IsDigit(uint8_t B) { return B >= '0' && B <= '9'; }
// Bytes from 0x80 up belong to multi-byte UTF-8 characters, so names in any script pass without
// being decoded.
inline bool IsIdentStart(uint8_t B) {
  return B == '$' || B == '_' || (B >= 'A' && B <= 'Z') || (B >= 'a' && B <= 'z') || B >= 0x80;
}

int HexValue(uint8_t B) {
  if (B >= '0' && B <= '9') return B - '0';
  if (B >= 'A' && B <= 'F') return B - 'A' + 10;
  if (B >= 'a' && B <= 'f') return B - 'a' + 10;
  return 0;  // any other byte counts as 0
}

// The bytes of Raw[Start, End) with their escapes resolved.
TByteString Unescape(const uint8_t* Raw, int32_t Start, int32_t End) {
  TByteStringBuilder B;
  int32_t I = Start;
  while (I < End) {
    uint8_t C = Raw[I++];
    // A backslash with no byte after it is kept as an ordinary byte.
    if (C != '\\' || I >= End) {
      B.AppendByte(C);
      continue;
    }
    C = Raw[I++];
    switch (C) {
      case '0': B.AppendByte(0); break;
      case 'a': B.AppendByte(7); break;
      case 'b': B.AppendByte(8); break;
      case 't': B.AppendByte(9); break;
      case 'n': B.AppendByte(10); break;
      case 'v': B.AppendByte(11); break;
      case 'f': B.AppendByte(12); break;
      case 'r': B.AppendByte(13); break;
      case 'e': B.AppendByte(27); break;
      case 'u':
        // Each escape is one code unit in its own UTF-8 form; with fewer than four bytes
        // left the escape itself is dropped and the bytes after it stay.
        if (End - I >= 4) {
          // Four hex digits make one 16-bit unit: for 0041 the parts are 0, 0, 0x40 and 1, giving
          // 0x41, the letter A.
          const char16_t Unit = static_cast<char16_t>((HexValue(Raw[I]) << 12) | (HexValue(Raw[I + 1]) << 8) |
                                                      (HexValue(Raw[I + 2]) << 4) | HexValue(Raw[I + 3]));
          B.InsertUnicode(-1, std::u16string_view(&Unit, 1));
          I += 4;
        }
        break;
      // Covers the quote, the backslash and the slash, which stand for themselves; an unknown
      // escape just loses its backslash.
      default: B.AppendByte(C); break;
    }
  }
  return B.Finish();
}

// Only S is folded to lower case, so Word must be given in lower case.
bool EqualsWordIgnoreCase(const TByteString& S, std::string_view Word) {
  if (S.Length() != static_cast<int32_t>(Word.size())) return false;
  for (int32_t I = 0; I < S.Length(); ++I) {
    uint8_t C = S.ByteAt(I);
    if (C >= 'A' && C <= 'Z') C += 32;
    if (C != static_cast<uint8_t>(Word[I])) return false;
  }
  return true;
}

}  // namespace

void TJSONParser::Init(const TByteString& AText) {
  Text = AText;
  Pos = 0;
  Len = AText.Length();
  Depth = 0;
}

bool TJSONParser::Parse(TCustomJSONBuilder* ABuilder) {
  VYK_ASSERT(ABuilder, "TJSONParser.Parse: Builder not Assigned");
  // Clears Builder on every way out, an exception from the builder included, so no pointer to it
  // outlives the call.
  struct TClear {
    TJSONParser& P;
    ~TClear() { P.Builder = nullptr; }
  } Clear{*this};
  Builder = ABuilder;
  // A failed ParseList returns without lowering Depth, so it is reset here. Pos is not: without a
  // new Init, reading goes on where it stopped.
  Depth = 0;
  return ParseValue(TByteString());
}

bool TJSONParser::Fail(std::u16string Message) {
  Error = std::move(Message);
  return false;
}

bool TJSONParser::SkipBlanks() {
  const uint8_t* P = Text.Data();
  while (Pos < Len && P[Pos] <= 32) ++Pos;
  return Pos < Len;
}

bool TJSONParser::ParseValue(const TByteString& Name) {
  if (!SkipBlanks()) return Fail(MsgWaitValue);
  const uint8_t C = Text.ByteAt(Pos);
  TByteString S;
  if (C == '"') {
    if (!ReadString(S)) return false;
    // The kind numbers here and below equal those of TJSONKind, which TJSONBuilder switches on;
    // the two must stay in step.
    Builder->AddValue(Name, S, 2);
    return true;
  }
  if (C == '+' || C == '-' || C == '.' || IsDigit(C)) {
    bool IsFloat = false;
    if (!ReadNumber(S, IsFloat)) return false;
    Builder->AddValue(Name, S, IsFloat ? 4 : 3);
    return true;
  }
  // Pos still stands on the opening bracket; ParseList steps over it.
  if (C == '[' || C == '{') return ParseList(Name, C == '{');
  // The whole word is read before it is compared, so nullx is an invalid value and not null
  // followed by an x.
  if (!ReadIdent(S)) return false;
  // The texts of true and false are made once, not per value.
  static const TByteString TrueText = TByteString::FromString("1");
  static const TByteString FalseText = TByteString::FromString("0");
  if (EqualsWordIgnoreCase(S, "null")) Builder->AddValue(Name, TByteString(), 0);
  else if (EqualsWordIgnoreCase(S, "true")) Builder->AddValue(Name, TrueText, 1);
  else if (EqualsWordIgnoreCase(S, "false")) Builder->AddValue(Name, FalseText, 1);
  else return Fail(MsgInvalidValue);
  return true;
}

bool TJSONParser::ParseList(const TByteString& Name, bool IsObject) {
  // Checked before the list is reported or opened: with 256 lists open, the next one fails. This
  // bounds the recursion between ParseValue and ParseList.
  if (Depth >= MaxJSONDepth) return Fail(MsgTooDeep);
  const uint8_t Close = IsObject ? '}' : ']';
  Builder->BeginList(Name, IsObject);
  ++Depth;
  ++Pos;
  for (;;) {
    // At the end of the text SkipBlanks is false and no byte is read; the Pos checks below then
    // report the missing part.
    if (SkipBlanks() && Text.ByteAt(Pos) == Close) break;  // also after a trailing comma
    TByteString Key;
    if (IsObject) {
      if (Pos >= Len) return Fail(WithBracket(MsgWaitKeyOr, Close));
      if (Text.ByteAt(Pos) == '"') {
        // Replaces the more exact message that ReadString stored, whereas ReadIdent's message is
        // kept.
        if (!ReadString(Key)) return Fail(MsgWaitKey);
      } else if (!ReadIdent(Key)) {
        return false;
      }
      if (!SkipBlanks() || Text.ByteAt(Pos) != ':') return Fail(MsgWaitColon);
      ++Pos;
    } else if (Pos >= Len) {
      return Fail(WithBracket(MsgWaitValueOr, Close));
    }
    // Key stays empty for an array element.
    if (!ParseValue(Key)) return false;
    if (!SkipBlanks()) return Fail(WithBracket(MsgWaitCommaOr, Close));
    const uint8_t Next = Text.ByteAt(Pos);
    if (Next == Close) break;
    if (Next != ',') return Fail(WithBracket(MsgWaitCommaOr, Close));
    ++Pos;
  }
  // Reached only when the closing bracket was found. After an error the open lists get no EndList,
  // so the builder must be reset before it is used again.
  Builder->EndList();
  --Depth;
  // Both ways out of the loop leave Pos on the closing bracket.
  ++Pos;
  return true;
}

// Finds the closing quote first and resolves escapes afterwards, and only if one was seen; other
// strings are copied in one piece.
bool TJSONParser::ReadString(TByteString& S) {
  if (!SkipBlanks() || Text.ByteAt(Pos) != '"') return Fail(MsgWaitString);
  const uint8_t* P = Text.Data();
  const int32_t Start = ++Pos;
  bool Escaped = false;
  while (Pos < Len && P[Pos] != '"') {
    if (P[Pos] == '\\') {
      if (Pos + 1 >= Len) return Fail(MsgWaitEscaped);
      Escaped = true;
      // Steps over the backslash, and the next line over the byte it escapes, so an escaped quote
      // does not end the string.
      ++Pos;
    }
    ++Pos;
  }
  if (Pos >= Len) {
    Pos = Len;
    return Fail(MsgUnterminated);
  }
  S = Escaped ? Unescape(P, Start, Pos) : TByteString::FromBufferPooled(P + Start, Pos - Start);
  ++Pos;
  return true;
}

// Digits counts both sides of the point, so "5." and ".5" are floats while "." and "+" fail.
// Reading stops at the first byte that does not fit: "12]" gives the integer 12 and leaves the
// bracket to ParseList.
bool TJSONParser::ReadNumber(TByteString& S, bool& IsFloat) {
  if (!SkipBlanks()) return Fail(MsgWaitNumber);
  const uint8_t* P = Text.Data();
  const int32_t Start = Pos;
  IsFloat = false;
  if (P[Pos] == '+' || P[Pos] == '-') ++Pos;
  int32_t Digits = 0;
  for (; Pos < Len && IsDigit(P[Pos]); ++Pos) ++Digits;
  if (Pos < Len && P[Pos] == '.') {
    IsFloat = true;
    for (++Pos; Pos < Len && IsDigit(P[Pos]); ++Pos) ++Digits;
  }
  if (Digits == 0) return Fail(MsgWaitNumber);
  if (Pos < Len && (P[Pos] == 'E' || P[Pos] == 'e')) {
    IsFloat = true;
    ++Pos;
    if (Pos < Len && (P[Pos] == '+' || P[Pos] == '-')) ++Pos;
    const int32_t ExpStart = Pos;
    while (Pos < Len && IsDigit(P[Pos])) ++Pos;
    // An exponent needs a digit of its own: "1e" and "1e+" fail.
    if (Pos == ExpStart) return Fail(MsgWaitExponent);
  }
  S = TByteString::FromBufferPooled(P + Start, Pos - Start);
  return true;
}

bool TJSONParser::ReadIdent(TByteString& S) {
  if (!SkipBlanks()) return Fail(MsgWaitIdent);
  const uint8_t* P = Text.Data();
  const int32_t Start = Pos;
  if (!IsIdentStart(P[Pos])) return Fail(MsgWaitIdent);
  for (++Pos; Pos < Len && (IsIdentStart(P[Pos]) || IsDigit(P[Pos])); ++Pos) {
  }
  S = TByteString::FromBufferPooled(P + Start, Pos - Start);
  return true;
}
