#pragma once
// Text scanners: read a text stream whose encoding only its byte-order mark tells, through a
// 32 KiB window, without loading it whole. A scanner skips over or up to characters of a set
// and cuts byte ranges out as UTF-16 or UTF-8 text. Positions are byte positions in the
// stream (the mark included). Call Reset before scanning. Nothing here raises: a conversion
// failure sets Failed and ErrorText and returns false, the end of the stream sets AtEnd.
// Character sets hold byte values; only characters below 0x80 can be members.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/CharSet.h"
#include "foundation/Ref.h"
#include "foundation/RefObject.h"
#include "foundation/Stream.h"

// The scanner interface.
class TTextScanner : public TRefObject {
 public:
  // With OwnsStream the scanner takes over one reference to Stream and releases it in Dispose.
  TTextScanner(TStream* Stream, bool OwnsStream, int64_t TextStart);
  void Dispose() override;

  virtual int64_t GetPosition() = 0;
  virtual void SetPosition(int64_t P) = 0;
  // Clears Failed and fills the window at the start of the text.
  virtual void Reset() = 0;
  // Moves to the next character in Set; false when the stream ends first.
  virtual bool SkipTo(const TCharSet& Set) = 0;
  // Moves over characters in Set; true at the first other character, false at the end.
  virtual bool SkipWhile(const TCharSet& Set) = 0;
  // The Count bytes at Pos as UTF-16 text.
  virtual bool GetText(int64_t Pos, int32_t Count, std::u16string& S) = 0;
  // The same range as UTF-8 text (here: through GetText and the system UTF-8 form).
  virtual bool GetTextUTF8(int64_t Pos, int32_t Count, std::string& S);
  // The character at the position (a byte value; 0 at the end).
  virtual uint8_t CurrentChar() = 0;
  // Moves N bytes on; when the position cannot be reached, stays and gives false.
  virtual bool Advance(int64_t N);

  TStream* Stream() const { return FStream; }
  int64_t TextStart() const { return FTextStart; }
  bool AtEnd() const { return FAtEnd; }
  bool Failed() const { return FFailed; }
  const std::u16string& ErrorText() const { return FErrorText; }

 protected:
  // Failed, with the class name followed by Suffix as the error text; returns false.
  bool Fail(const char16_t* Suffix);
  // Reads up to Count bytes at Pos into Bytes (growing it as the bytes arrive, never by the
  // asked count alone); returns the number read.
  int32_t ReadRange(int64_t Pos, int32_t Count, std::string& Bytes);

  TStream* FStream;
  bool FOwnsStream;
  int64_t FTextStart;
  bool FAtEnd = false;
  bool FFailed = false;
  std::u16string FErrorText;
};

// A scanner over a window of the stream that converts byte ranges with ConvertText.
class TBufferedScanner : public TTextScanner {
 public:
  static constexpr int32_t BufferSize = 32768;

  using TTextScanner::TTextScanner;
  int64_t GetPosition() override { return FBufferStart + FBufPos; }
  void SetPosition(int64_t P) override;
  void Reset() override;
  bool GetText(int64_t Pos, int32_t Count, std::u16string& S) override;
  // Bytes[Offset, Offset + Count) as UTF-16 text.
  virtual bool ConvertText(const uint8_t* Bytes, int32_t Offset, int32_t Count, std::u16string& S) = 0;

 protected:
  // Fills the window from P (never before the text start, never past the stream's end);
  // true when it read something.
  bool Refill(int64_t P);

  int64_t FBufferStart = 0;
  std::vector<uint8_t> FBuffer;  // allocated on the first refill
  int32_t FBufSize = 0;
  int32_t FBufPos = 0;
};

// Text in the default code page; bytes that form valid UTF-8 are read as UTF-8.
class TAnsiScanner : public TBufferedScanner {
 public:
  using TBufferedScanner::TBufferedScanner;
  bool SkipTo(const TCharSet& Set) override;
  bool SkipWhile(const TCharSet& Set) override;
  uint8_t CurrentChar() override;
  bool ConvertText(const uint8_t* Bytes, int32_t Offset, int32_t Count, std::u16string& S) override;

 private:
  // Moves on until the character's membership of Set equals Member; false at the end.
  bool SkipUntil(const TCharSet& Set, bool Member);
};

// UTF-8 text (after the mark EF BB BF).
class TUTF8Scanner : public TAnsiScanner {
 public:
  using TAnsiScanner::TAnsiScanner;
  // The bytes as they are.
  bool GetTextUTF8(int64_t Pos, int32_t Count, std::string& S) override;
  // Fails ("<class>.GetText: Not Enought Data for Text Conversion") when the range holds an
  // invalid lead byte or ends inside a sequence.
  bool ConvertText(const uint8_t* Bytes, int32_t Offset, int32_t Count, std::u16string& S) override;
};

// UTF-16 text, little-endian (mark FF FE) or big-endian (mark FE FF).
class TUTF16Scanner : public TBufferedScanner {
 public:
  TUTF16Scanner(TStream* Stream, bool OwnsStream, int64_t TextStart, bool BigEndian)
      : TBufferedScanner(Stream, OwnsStream, TextStart), FBigEndian(BigEndian) {}
  bool BigEndian() const { return FBigEndian; }
  bool SkipTo(const TCharSet& Set) override;
  bool SkipWhile(const TCharSet& Set) override;
  // The code unit when below 0x80, else 255; 0 at the end.
  uint8_t CurrentChar() override;
  // Fails ("<class>.GetText: Invalid Text Conversion Len") for an odd byte count.
  bool ConvertText(const uint8_t* Bytes, int32_t Offset, int32_t Count, std::u16string& S) override;

 private:
  // Makes sure two bytes are in the window at the position; false at the end.
  bool EnsureUnit();
  // Moves on until the unit's membership of Set equals Member; false at the end.
  bool SkipUntil(const TCharSet& Set, bool Member);
  char16_t UnitAt(int32_t I) const;
  bool FBigEndian;
};

// The scanner for Stream, chosen by its byte-order mark: EF BB BF UTF-8, FF FE UTF-16 LE,
// FE FF UTF-16 BE, anything else the default code page.
TRef<TTextScanner> CreateTextScanner(TStream* Stream, bool OwnsStream);

// The factory CreateTextScanner goes through; DefaultCreateTextScanner unless replaced.
using TCreateTextScannerFunc = TRef<TTextScanner> (*)(TStream* Stream, bool OwnsStream);
extern TCreateTextScannerFunc CreateTextScannerHook;
TRef<TTextScanner> DefaultCreateTextScanner(TStream* Stream, bool OwnsStream);
