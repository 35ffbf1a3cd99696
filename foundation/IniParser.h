#pragma once
// Reading the text form of the tree document (IniFile.h): raw file bytes to UTF-8 text, the
// line tokenizer, and the loader that builds lines, sections and object blocks.
//
// Text form: a line "[Name]" opens a section (text after ']' is ignored; a repeated name
// continues the section read before); "key = value" is a key item; a line "object Name:Type"
// opens a nested block (the name ends at the last ':') and a line "end" closes it (both words
// in any letter case, followed by anything but an identifier character and not by '=');
// every other line, ';' and '=' lines included, is kept as text. Keys, values and texts are
// trimmed of blanks (bytes up to 0x20 other than CR and LF). A line ends at CR LF, LF CR, CR
// or LF. The tokenizer accepts any bytes.
#include <cstdint>
#include <vector>

#include "foundation/ByteString.h"
#include "foundation/IniFile.h"

class TIniItem;
class TIniList;
class TIniFile;
class TIniTextWindow;
class TStream;

// Result kinds of ReadTextBytes.
enum : int {
  textNone = 0,      // nothing read: failure
  textCodePage = 1,  // text without a byte-order mark, converted to UTF-8
  textUTF16 = 2,     // UTF-16LE text after FF FE, converted to UTF-8
  textUTF8 = 3,      // UTF-8 text after EF BB BF, taken as it is
};

// Streams of this size and more are refused (128 MiB).
constexpr int64_t MaxTextFileSize = 0x8000000;
// Object blocks nested deeper than this make a load fail.
constexpr int32_t MaxIniNesting = 256;

// Reads the whole stream (expected at its start) as text in UTF-8: after EF BB BF as it is,
// after FF FE from UTF-16LE (big-endian FE FF is not recognised), else through
// UnmarkedTextToWide (CodePages.h) with CodePage (0: the default code page). Bad bytes never
// raise. A null stream, a size of MaxTextFileSize or more, or a stream that ends early
// gives textNone (Bytes then holds what arrived, converted; nothing of UTF-16 text).
int ReadTextBytes(TStream* Stream, int CodePage, TByteString& Bytes);
// ReadTextBytes in the default code page; false (Bytes empty) on failure.
bool LoadText(TStream* Stream, TByteString& Bytes);

// Line kinds of NextIniLine.
enum : int {
  ilText = 0,     // comment, other text or blank line: the Value range holds the text
  ilKey = 1,      // key item: Key and Value ranges
  ilSection = 2,  // section header: Key range is the name, Value range the whole line
  ilObject = 3,   // object header: Key range is the name, Value range the type
  ilEnd = 4,      // end line
};

// Line-end kinds.
enum : int { leNone = 0, leCrLf = 1, leLfCr = 2, leCr = 3, leLf = 4 };

// The tokenizer state of one parse over Text.
struct TIniParserParams {
  explicit TIniParserParams(TByteString AText);
  // Over Length bytes that the caller keeps unchanged while the parse runs (Text stays empty).
  TIniParserParams(const uint8_t* ABytes, int32_t Length);

  TByteString Text;
  const uint8_t* Bytes = nullptr;
  int32_t Pos = 0;
  int32_t End = 0;
  // The line last read: ranges into Text.
  int32_t KeyStart = 0, KeyLen = 0;
  int32_t ValueStart = 0, ValueLen = 0;
  int32_t LineStart = 0;
  int32_t Indent = 0;   // blank bytes before the first other byte
  int32_t LineEnd = 0;  // le... kind of the break after the line
  // Object blocks open while loading, and whether the nesting limit was passed.
  int32_t Depth = 0;
  bool TooDeep = false;
  // The lines of the open object blocks, innermost last, until each block is complete and
  // gets them all at once: lines read as their texts, nested blocks as items (one reference
  // each).
  std::vector<TIniSlot> BlockLines;
  // Keys and values read lately, by a hash of their bytes (empty: none kept): a line that
  // repeats one shares its bytes, which never change.
  struct TRecentBytes {
    TByteString Bytes;
    uint32_t Hash = 0;
    int32_t Length = 0;
  };
  std::vector<TRecentBytes> Recent;
  // Set while a stream's text is parsed a window at a time: Bytes[0, End) is then the part in
  // memory, and NextIniLine reads on (moving the positions) before a line reaches its end.
  TIniTextWindow* Window = nullptr;
};

// Reads the next line: returns its kind, fills the line fields and moves Pos past the line
// and its line break.
int NextIniLine(TIniParserParams& Params);

// Builds lines into List until the text ends: File is the document List belongs to at its
// top level, null while filling an object block (which an end line or a section header
// closes). A section header inside object blocks closes all of them and opens that section.
// False when the blocks nest deeper than MaxIniNesting (what was built stays).
bool ParseIniLines(TIniList* List, TIniParserParams& Params, TIniFile* File);

// Clears List and loads Text into it as a whole text. Into a document, headers open
// sections; into any other list they are kept as text lines, as are end lines outside
// blocks. False (List empty) when the blocks nest too deeply.
bool LoadIniText(TIniList* List, const TByteString& Text);
// LoadIniText over Length bytes of UTF-8 text that the caller keeps unchanged meanwhile.
bool LoadIniBytes(TIniList* List, const uint8_t* Bytes, int32_t Length);
// LoadText then LoadIniText, with the same result; UTF-8 text (after EF BB BF) of a stream of
// known size is parsed as it is read, never held whole. A read error raises with List empty.
bool LoadIniStream(TIniList* List, TStream* Stream);
// Appends to List the lines of Text read as the body of one object block: leading text and
// blank lines are passed over; the lines after a first section or object header, or from a
// first key item on, are read up to the block's end line or the next section header; a
// first end line adds nothing. False (List empty) when the blocks nest too deeply.
bool LoadIniBlockText(TIniList* List, const TByteString& Text);
