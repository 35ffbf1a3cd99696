#include "foundation/IniParser.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Assert.h"
#include "foundation/BlockPool.h"
#include "foundation/ByteStringBuilder.h"
#include "foundation/CodePages.h"
#include "foundation/IniFile.h"
#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "foundation/Stream.h"

namespace {

// Reads up to Count bytes into Buf, going on after short reads; returns the bytes read.
int64_t ReadFully(TStream* Stream, uint8_t* Buf, int64_t Count) {
  int64_t Done = 0;
  while (Done < Count) {
    const int32_t Want = static_cast<int32_t>(std::min<int64_t>(Count - Done, 1 << 30));
    const int32_t Got = Stream->Read(Buf + Done, Want - 1, 0, Want);
    if (Got <= 0) break;
    Done += Got;
  }
  return Done;
}

// The rest of a stream whose size is unknown; false when it reaches the size limit.
bool ReadToEnd(TStream* Stream, std::vector<uint8_t>& Raw) {
  constexpr int32_t Chunk = 1 << 16;
  for (;;) {
    const size_t Used = Raw.size();
    if (static_cast<int64_t>(Used) >= MaxTextFileSize) return false;
    Raw.resize(Used + Chunk);
    const int32_t Got = Stream->Read(Raw.data() + Used, Chunk - 1, 0, Chunk);
    Raw.resize(Used + (Got > 0 ? Got : 0));
    if (Got <= 0) return static_cast<int64_t>(Raw.size()) < MaxTextFileSize;
  }
}

// Text without a byte-order mark to UTF-8. ASCII stays as it is in the default code page
// (which always leaves ASCII alone).
TByteString UnmarkedToUTF8(const TByteString& Raw, int CodePage) {
  const int32_t Len = Raw.Length();
  const uint8_t* P = Raw.Data();
  if (CodePage == CP_ACP) {
    int32_t I = 0;
    while (I < Len && P[I] < 0x80) ++I;
    if (I == Len) return Raw;
  }
  return TByteString::FromUnicode(UnmarkedTextToWide(P, Len, 0, Len, CodePage));
}

// UTF-16LE bytes to the system UTF-8 form (an odd last byte is dropped).
static_assert(std::endian::native == std::endian::little, "UTF-16LE text is copied as it is");
TByteString UTF16ToUTF8(const uint8_t* P, int64_t Count) {
  std::u16string S(static_cast<size_t>(Count / 2), u'\0');
  if (!S.empty()) std::memcpy(S.data(), P, S.size() * 2);
  return TByteString::FromUnicode(S);
}

// Decides on the byte-order mark of Raw (Complete: every byte of the stream arrived).
int DecodeText(const TByteString& Raw, bool Complete, int CodePage, TByteString& Bytes) {
  const uint8_t* P = Raw.Data();
  const int32_t Len = Raw.Length();
  if (Len >= 3 && P[0] == 0xEF && P[1] == 0xBB && P[2] == 0xBF) {
    Bytes = Raw.Copy(3, Len - 3);
    return Complete ? textUTF8 : textNone;
  }
  if (Len >= 2 && P[0] == 0xFF && P[1] == 0xFE) {
    if (!Complete) return textNone;
    Bytes = UTF16ToUTF8(P + 2, Len - 2);
    return textUTF16;
  }
  Bytes = UnmarkedToUTF8(Raw, CodePage);
  return Complete ? textCodePage : textNone;
}

// Texts from this size on are loaded with large pool runs (their lines take about twice as
// much, in runs for lists, line arrays and texts).
constexpr int32_t IniLargeTextBytes = 2 << 20;
// Texts from this size on share repeated keys and values up to this length, among the last
// IniRecentSlots read (as far as their hashes do not collide).
constexpr int32_t IniRecentTextBytes = 64 << 10;
constexpr int32_t IniRecentMaxLength = 64;
constexpr size_t IniRecentSlots = 4096;
// The window through which a stream's text is parsed (TIniTextWindow).
constexpr size_t IniWindowBytes = 256 << 10;

inline bool IsBreak(uint8_t B) { return B == '\r' || B == '\n'; }
inline bool IsBlank(uint8_t B) { return B <= 0x20 && !IsBreak(B); }
inline bool IsIdentByte(uint8_t B) {
  return (B >= '0' && B <= '9') || (B >= 'A' && B <= 'Z') || (B >= 'a' && B <= 'z') || B == '_';
}

// True when the line [I, E) starts with Word (ASCII letters in any case) standing alone and
// not followed by '='; After is then the first non-blank position after the word.
bool MatchKeyword(const uint8_t* T, int32_t I, int32_t E, std::string_view Word, int32_t& After) {
  const int32_t N = static_cast<int32_t>(Word.size());
  if (E - I < N) return false;
  for (int32_t K = 0; K < N; ++K) {
    uint8_t B = T[I + K];
    if (B >= 'A' && B <= 'Z') B += 32;
    if (B != static_cast<uint8_t>(Word[K])) return false;
  }
  int32_t J = I + N;
  if (J < E && IsIdentByte(T[J])) return false;
  while (J < E && IsBlank(T[J])) ++J;
  if (J < E && T[J] == '=') return false;
  After = J;
  return true;
}

// Why filling a list stopped.
enum class TStop { TextEnd, EndLine, SectionHeader, TooDeep };

// How a level of lines treats section headers and end lines.
enum class TLevel {
  Document,  // the top of a document: headers open sections, an end line is text
  TopList,   // the top of another list: headers and end lines are kept as text
  Block,     // inside an object block: an end line or a header closes it
};

// The lines of one object block wait in Params.BlockLines (from Start on, each with one
// reference) until the block is complete; then the block's list gets them all at once, its
// item array sized to them. Lines not handed over when the parse raises are released.
class TIniBlockLines {
 public:
  explicit TIniBlockLines(TIniParserParams& P) : FP(P), FStart(P.BlockLines.size()), FNext(FStart) {}
  ~TIniBlockLines() {
    for (size_t I = FNext; I < FP.BlockLines.size(); ++I)
      if (TIniItem* Item = FP.BlockLines[I].Item) Item->Free();
    FP.BlockLines.resize(FStart);
  }
  TIniBlockLines(const TIniBlockLines&) = delete;
  TIniBlockLines& operator=(const TIniBlockLines&) = delete;

  void HandTo(TIniList* List) {
    List->ReserveItems(List->Count() + static_cast<int32_t>(FP.BlockLines.size() - FStart));
    while (FNext < FP.BlockLines.size()) {
      TIniSlot& Line = FP.BlockLines[FNext++];
      if (TIniItem* Item = Line.Item) {
        TIniList::Append(List, Item);
        Item->Free();  // the list's reference remains
      } else {
        List->AppendRead(std::move(Line.Key), std::move(Line.Value));
      }
    }
    FP.BlockLines.resize(FStart);
  }

 private:
  TIniParserParams& FP;
  size_t FStart;
  size_t FNext;
};

// Adds a nested block's item to List, or to the lines of the block being read.
void IniAddItem(TIniList* List, TIniParserParams& P, bool InBlock, TRef<TIniItem> Item) {
  if (!InBlock) {
    TIniList::Append(List, Item.Get());
    return;
  }
  P.BlockLines.push_back(TIniSlot{Item.Get(), {}, {}});
  Item.Detach();
}

// Adds a line read (its texts, no item) to List, or to the lines of the block being read.
void AppendLine(TIniList* List, TIniParserParams& P, bool InBlock, TByteString Key, TByteString Value) {
  if (InBlock) P.BlockLines.push_back(TIniSlot{nullptr, std::move(Key), std::move(Value)});
  else List->AppendRead(std::move(Key), std::move(Value));
}

// A hash of 1 .. IniRecentMaxLength bytes, eight at a time.
inline uint64_t IniLoadWord(const uint8_t* B) {
  uint64_t W;
  std::memcpy(&W, B, sizeof W);
  return W;
}
inline uint32_t IniLoadHalf(const uint8_t* B) {
  uint32_t W;
  std::memcpy(&W, B, sizeof W);
  return W;
}
uint32_t IniRecentHash(const uint8_t* B, int32_t Len) {
  constexpr uint64_t K = 0x9E3779B97F4A7C15ull;
  uint64_t H = static_cast<uint64_t>(Len) * K;
  if (Len >= 8) {
    int32_t I = 0;
    for (; I + 8 < Len; I += 8) H = std::rotl((H ^ IniLoadWord(B + I)) * K, 29);
    H = (H ^ IniLoadWord(B + Len - 8)) * K;  // the last eight, overlapping the words before
  } else if (Len >= 4) {
    H = (H ^ (uint64_t(IniLoadHalf(B)) << 32 | IniLoadHalf(B + Len - 4))) * K;
  } else {
    H = (H ^ (uint64_t(B[0]) << 16 | uint64_t(B[Len / 2]) << 8 | B[Len - 1])) * K;
  }
  return static_cast<uint32_t>(H >> 32);
}

// The bytes of a line are copied out of the text into the block pool, next to each other,
// unless a key or value read lately holds the same bytes: keys repeat in every block, and so
// do many values.
TByteString IniBytesOf(TIniParserParams& P, int32_t Start, int32_t Len) {
  const uint8_t* B = P.Bytes + Start;
  if (P.Recent.empty() || Len > IniRecentMaxLength) return TByteString::FromBufferPooled(B, Len);
  if (Len <= 0) return {};
  const uint32_t H = IniRecentHash(B, Len);
  TIniParserParams::TRecentBytes& Slot = P.Recent[H & (P.Recent.size() - 1)];
  if (Slot.Hash == H && Slot.Length == Len && std::memcmp(Slot.Bytes.Data(), B, static_cast<size_t>(Len)) == 0)
    return Slot.Bytes;
  Slot = {TByteString::FromBufferPooled(B, Len), H, Len};
  return Slot.Bytes;
}

// A text line (WithKey false) or a key line, from the line read.
void AppendReadLine(TIniList* List, TIniParserParams& P, bool InBlock, bool WithKey) {
  TByteString Key = WithKey ? IniBytesOf(P, P.KeyStart, P.KeyLen) : TByteString();
  AppendLine(List, P, InBlock, std::move(Key), IniBytesOf(P, P.ValueStart, P.ValueLen));
}

TStop ParseIniLevelLines(TIniList* List, TIniParserParams& P, TIniFile* File, TLevel Level);

TStop ParseLevel(TIniList* List, TIniParserParams& P, TIniFile* File, TLevel Level) {
  if (Level != TLevel::Block) return ParseIniLevelLines(List, P, File, Level);
  TIniBlockLines Lines(P);
  const TStop Stop = ParseIniLevelLines(List, P, File, Level);
  Lines.HandTo(List);
  return Stop;
}

TStop ParseIniLevelLines(TIniList* List, TIniParserParams& P, TIniFile* File, TLevel Level) {
  const bool InBlock = Level == TLevel::Block;
  TIniList* Current = List;
  while (P.Pos < P.End) {
    int Kind = NextIniLine(P);
    for (;;) {  // once more when a nested block handed back a section header
      switch (Kind) {
        case ilText:
          AppendReadLine(Current, P, InBlock, false);
          break;
        case ilKey:
          AppendReadLine(Current, P, InBlock, true);
          break;
        case ilSection:
          if (Level == TLevel::Block) return TStop::SectionHeader;
          if (Level == TLevel::TopList) {
            AppendReadLine(Current, P, InBlock, false);
            break;
          }
          {
            TByteString Name = TByteString::FromBufferPooled(P.Bytes + P.KeyStart, P.KeyLen);
            Current = static_cast<TIniList*>(
                TIniList::FindChildOfClassBytes(List, Name, 0, Name.Length(), TIniSection::ClassBit));
            if (Current) break;
            auto Section = MakeRef<TIniSection>();
            TIniItem::SetKeyBytes(Section.Get(), Name);
            TIniList::Append(File, Section.Get());
            Current = Section.Get();
          }
          break;
        case ilObject: {
          if (P.Depth >= MaxIniNesting) {
            P.TooDeep = true;
            return TStop::TooDeep;
          }
          TByteString Name = IniBytesOf(P, P.KeyStart, P.KeyLen);
          auto Obj = MakeRef<TIniObject>(std::move(Name), IniBytesOf(P, P.ValueStart, P.ValueLen));
          TIniObject* Block = Obj.Get();
          IniAddItem(Current, P, InBlock, std::move(Obj));
          ++P.Depth;
          const TStop Stop = ParseLevel(Block, P, nullptr, TLevel::Block);
          --P.Depth;
          if (Stop == TStop::TooDeep) return Stop;
          if (Stop == TStop::SectionHeader) {
            // The header closes every open block; the document level opens its section.
            if (Level == TLevel::Block) return Stop;
            Kind = ilSection;
            continue;
          }
          break;
        }
        case ilEnd:
          if (Level == TLevel::Block) return TStop::EndLine;
          AppendLine(Current, P, InBlock, {}, TByteString::FromString("end"));
          break;
        default:
          VYK_FAIL("Unknown line kind");
      }
      break;
    }
  }
  return TStop::TextEnd;
}

}  // namespace

namespace {

// ReadTextBytes once the first HeadLen (up to three) of the stream's Size bytes are in Head.
int ReadTextAfterHead(TStream* Stream, int64_t Size, const uint8_t* Head, int32_t HeadLen, int CodePage,
                      TByteString& Bytes) {
  const bool UTF8Mark = HeadLen == 3 && Head[0] == 0xEF && Head[1] == 0xBB && Head[2] == 0xBF;
  const int32_t N = static_cast<int32_t>(Size) - (UTF8Mark ? 3 : 0);  // the bytes to hold
  const int32_t Pre = UTF8Mark ? 0 : HeadLen;                          // of which read already
  TByteStringBuilder B;
  B.InsertSpace(0, N);
  if (Pre > 0) std::memcpy(B.Bytes(), Head, static_cast<size_t>(Pre));
  const int64_t Got = Pre + (N > Pre ? ReadFully(Stream, B.Bytes() + Pre, N - Pre) : 0);
  TByteString Raw = B.Finish();
  if (Got < N) Raw = Raw.Copy(0, static_cast<int32_t>(Got));
  if (!UTF8Mark) return DecodeText(Raw, Got == N, CodePage, Bytes);
  Bytes = Raw;
  return Got == N ? textUTF8 : textNone;
}

}  // namespace

int ReadTextBytes(TStream* Stream, int CodePage, TByteString& Bytes) {
  Bytes = {};
  if (!Stream) return textNone;
  const int64_t Size = Stream->GetSize();
  if (Size >= MaxTextFileSize) return textNone;
  if (Size < 0) {
    std::vector<uint8_t> Raw;
    if (!ReadToEnd(Stream, Raw)) return textNone;
    return DecodeText(TByteString::FromBuffer(Raw.data(), static_cast<int32_t>(Raw.size())), true, CodePage, Bytes);
  }
  // The mark first, so that UTF-8 text is read straight into its place.
  uint8_t Head[3];
  const int32_t HeadLen = static_cast<int32_t>(ReadFully(Stream, Head, Size < 3 ? Size : 3));
  return ReadTextAfterHead(Stream, Size, Head, HeadLen, CodePage, Bytes);
}

bool LoadText(TStream* Stream, TByteString& Bytes) {
  if (ReadTextBytes(Stream, CP_ACP, Bytes) != textNone) return true;
  Bytes = {};
  return false;
}

// The part of a stream's UTF-8 text that a parse holds: a window of IniWindowBytes (more while
// one line is longer) that moves on through the text, so that a large file is never in memory
// whole beside the document built from it.
class TIniTextWindow {
 public:
  // Left: the bytes of text still in the stream after its position.
  TIniTextWindow(TStream* Stream, int64_t Left) : FStream(Stream), FLeft(Left), FBuffer(IniWindowBytes) {}
  bool More() const { return FLeft > 0; }
  // True when the stream ended before the text it announced.
  bool Short() const { return FShort; }
  // Reads what is left of the text, as reading it whole would have, to leave the stream where
  // that leaves it.
  void Drain(TIniParserParams& P) {
    while (FLeft > 0) {
      P.Pos = P.End;
      Refill(P);
    }
  }
  // Drops the bytes before P.Pos, keeps the rest at the window's start and reads on after
  // them; the window doubles when the bytes kept fill it. P's positions move with the bytes.
  void Refill(TIniParserParams& P) {
    const size_t Keep = static_cast<size_t>(P.End - P.Pos);
    if (Keep > 0 && P.Pos > 0) std::memmove(FBuffer.data(), FBuffer.data() + P.Pos, Keep);
    if (Keep == FBuffer.size()) FBuffer.resize(FBuffer.size() * 2);
    const int64_t Want = std::min<int64_t>(static_cast<int64_t>(FBuffer.size() - Keep), FLeft);
    const int64_t Got = Want > 0 ? ReadFully(FStream, FBuffer.data() + Keep, Want) : 0;
    FLeft -= Got;
    if (Got < Want) {
      FShort = true;
      FLeft = 0;
    }
    P.Bytes = FBuffer.data();
    P.Pos = 0;
    P.End = static_cast<int32_t>(Keep + static_cast<size_t>(Got));
  }

 private:
  TStream* FStream;
  int64_t FLeft;
  bool FShort = false;
  std::vector<uint8_t> FBuffer;
};

TIniParserParams::TIniParserParams(TByteString AText)
    : Text(std::move(AText)), Bytes(Text.Data()), Pos(0), End(Text.Length()) {}

TIniParserParams::TIniParserParams(const uint8_t* ABytes, int32_t Length)
    : Bytes(Length > 0 ? ABytes : nullptr), Pos(0), End(Length > 0 ? Length : 0) {}

int NextIniLine(TIniParserParams& P) {
  const uint8_t* T = P.Bytes;
  const int32_t End = P.End;
  int32_t Pos = P.Pos;
  P.LineStart = Pos;
  while (Pos < End && IsBlank(T[Pos])) ++Pos;
  P.Indent = Pos - P.LineStart;
  const int32_t I = Pos;
  int32_t E = I;  // the line break (or the end of the text)
  while (E < End && !IsBreak(T[E])) ++E;
  if (P.Window && E + 2 >= End && P.Window->More()) {
    // The line, its break and the byte after it (a second break byte) must be in the window.
    P.Window->Refill(P);  // P.Pos is still the line's start
    return NextIniLine(P);
  }
  int32_t L = E;  // after the last non-blank byte
  while (L > I && IsBlank(T[L - 1])) --L;

  int Kind = ilText;
  P.KeyStart = I;
  P.KeyLen = 0;
  P.ValueStart = I;
  P.ValueLen = L - I;
  if (I < E) {
    const uint8_t First = T[I];
    int32_t After = 0;
    if (First == ';' || First == '=') {
      // a text line as it stands
    } else if (First == '[') {
      int32_t J = I + 1;
      while (J < E && IsBlank(T[J])) ++J;
      const void* Close = std::memchr(T + J, ']', static_cast<size_t>(E - J));
      if (Close) {
        int32_t K = static_cast<int32_t>(static_cast<const uint8_t*>(Close) - T);
        while (K > J && IsBlank(T[K - 1])) --K;
        Kind = ilSection;
        P.KeyStart = J;
        P.KeyLen = K - J;
      }
    } else if (MatchKeyword(T, I, E, "object", After)) {
      Kind = ilObject;
      if (After > L) After = L;  // only blanks after the word
      int32_t Colon = L;
      while (Colon > After && T[Colon - 1] != ':') --Colon;
      int32_t NameEnd = Colon > After ? Colon - 1 : L;
      while (NameEnd > After && IsBlank(T[NameEnd - 1])) --NameEnd;
      P.KeyStart = After;
      P.KeyLen = NameEnd - After;
      if (Colon > After) {
        int32_t TypeStart = Colon;
        while (TypeStart < L && IsBlank(T[TypeStart])) ++TypeStart;
        P.ValueStart = TypeStart;
        P.ValueLen = L - TypeStart;
      } else {
        P.ValueStart = L;
        P.ValueLen = 0;
      }
    } else if (MatchKeyword(T, I, E, "end", After)) {
      Kind = ilEnd;
      P.ValueLen = 0;
    } else if (const void* Eq = std::memchr(T + I, '=', static_cast<size_t>(E - I))) {
      const int32_t EqPos = static_cast<int32_t>(static_cast<const uint8_t*>(Eq) - T);
      int32_t KeyEnd = EqPos;
      while (KeyEnd > I && IsBlank(T[KeyEnd - 1])) --KeyEnd;
      int32_t ValueStart = EqPos + 1;
      while (ValueStart < L && IsBlank(T[ValueStart])) ++ValueStart;
      Kind = ilKey;
      P.KeyLen = KeyEnd - I;
      P.ValueStart = ValueStart < L ? ValueStart : L;
      P.ValueLen = L - P.ValueStart;
    }
  }
  VYK_ASSERT(P.KeyLen >= 0 && P.ValueLen >= 0, "Line range out of order");

  Pos = E;
  if (Pos < End) {
    const uint8_t B = T[Pos++];
    VYK_ASSERT(IsBreak(B), "Line break expected");
    if (Pos < End && IsBreak(T[Pos]) && T[Pos] != B) {
      ++Pos;
      P.LineEnd = B == '\r' ? leCrLf : leLfCr;
    } else {
      P.LineEnd = B == '\r' ? leCr : leLf;
    }
  } else {
    P.LineEnd = leNone;
  }
  P.Pos = Pos;
  return Kind;
}

bool ParseIniLines(TIniList* List, TIniParserParams& Params, TIniFile* File) {
  ParseLevel(List, Params, File, File ? TLevel::Document : TLevel::Block);
  return !Params.TooDeep;
}

namespace {

// Length: the text's whole length (Params may hold a window of it).
bool LoadIniParams(TIniList* List, TIniParserParams& Params, int64_t Length) {
  // A large text's lines fill many pool pages: take them a huge page at a time.
  std::optional<TPoolLargeRunScope> LargeRuns;
  if (Length >= IniLargeTextBytes) LargeRuns.emplace();
  if (Length >= IniRecentTextBytes) Params.Recent.resize(IniRecentSlots);
  TIniFile* File = List->IsClass(TIniFile::ClassBit) ? static_cast<TIniFile*>(List) : nullptr;
  ParseLevel(List, Params, File, File ? TLevel::Document : TLevel::TopList);
  if (!Params.TooDeep) return true;
  GetLog()->Log(u"Document not loaded: its object blocks nest deeper than " + IntToStr(MaxIniNesting) + u" levels");
  List->Clear();
  return false;
}

}  // namespace

bool LoadIniText(TIniList* List, const TByteString& Text) {
  List->Clear();
  TIniParserParams Params(Text);
  return LoadIniParams(List, Params, Params.End);
}

bool LoadIniBytes(TIniList* List, const uint8_t* Bytes, int32_t Length) {
  List->Clear();
  TIniParserParams Params(Bytes, Length);
  return LoadIniParams(List, Params, Params.End);
}

bool LoadIniStream(TIniList* List, TStream* Stream) {
  List->Clear();
  const int64_t Size = Stream ? Stream->GetSize() : -1;
  TByteString Text;
  if (Size < 0 || Size >= MaxTextFileSize) {
    if (!LoadText(Stream, Text)) return false;
    return LoadIniText(List, Text);
  }
  uint8_t Head[3];
  const int32_t HeadLen = static_cast<int32_t>(ReadFully(Stream, Head, Size < 3 ? Size : 3));
  if (HeadLen < 3 || Head[0] != 0xEF || Head[1] != 0xBB || Head[2] != 0xBF) {
    // Other text is converted whole first.
    if (ReadTextAfterHead(Stream, Size, Head, HeadLen, CP_ACP, Text) == textNone) return false;
    return LoadIniText(List, Text);
  }
  TIniTextWindow Window(Stream, Size - 3);
  TIniParserParams Params(nullptr, 0);
  Params.Window = &Window;
  try {
    Window.Refill(Params);
    const bool Loaded = LoadIniParams(List, Params, Size - 3);
    Window.Drain(Params);
    if (!Loaded) return false;
  } catch (...) {
    List->Clear();
    throw;
  }
  // A stream that ends early loads nothing, as when the text is read whole.
  if (!Window.Short()) return true;
  List->Clear();
  return false;
}

bool LoadIniBlockText(TIniList* List, const TByteString& Text) {
  TIniParserParams Params(Text);
  while (Params.Pos < Params.End) {
    const int Kind = NextIniLine(Params);
    if (Kind == ilText) continue;
    if (Kind == ilEnd) return true;
    if (Kind == ilKey) Params.Pos = Params.LineStart;
    ParseLevel(List, Params, nullptr, TLevel::Block);
    break;
  }
  if (!Params.TooDeep) return true;
  List->Clear();
  return false;
}
