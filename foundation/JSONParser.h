#pragma once
// The JSON reader: reads JSON text held as UTF-8 bytes and reports what it reads to a builder.
// It is more lenient than standard JSON: member names without quotes, trailing commas, the
// words null, true and false in any letter case, numbers starting with "+" or ".", and any
// text after the first complete value. Every failure stores a message and makes the read
// return false; nothing here raises on bad input, and nesting is limited (MaxJSONDepth), so
// hostile text cannot exhaust the stack.
#include <cstdint>
#include <string>

#include "foundation/ByteString.h"
#include "foundation/RefObject.h"

// Deepest nesting of arrays and objects the reader accepts.
constexpr int32_t MaxJSONDepth = 256;

// Receives what the reader reads, in document order.
class TCustomJSONBuilder : public TRefObject {
 public:
  // An array ("[") or object ("{") starts; Name is its member name, empty for array elements
  // and the root. Returns the depth before it.
  virtual int32_t BeginList(const TByteString& Name, bool IsObject) = 0;
  // The innermost open list ends.
  virtual void EndList() = 0;
  // A scalar: Kind 0 null (Text empty), 1 bool ("1" or "0"), 2 string (escapes resolved),
  // 3 integer or 4 float (Text as written, sign included).
  virtual void AddValue(const TByteString& Name, const TByteString& Text, uint8_t Kind) = 0;
};

// One read of one text.
struct TJSONParser {
  TByteString Text;
  int32_t Pos = 0;  // next byte
  int32_t Len = 0;
  TCustomJSONBuilder* Builder = nullptr;  // set only while a read runs
  std::u16string Error;                   // message of the last failure
  int32_t Depth = 0;                      // lists open

  void Init(const TByteString& AText);
  // Reads one value with an empty name; true when it was read completely. Builder must not
  // be nil.
  bool Parse(TCustomJSONBuilder* ABuilder);
  bool ParseValue(const TByteString& Name);
  bool ReadString(TByteString& S);
  // IsFloat: the number has a point or an exponent.
  bool ReadNumber(TByteString& S, bool& IsFloat);
  bool ReadIdent(TByteString& S);

 private:
  // Moves over bytes up to 32; true when a byte remains.
  bool SkipBlanks();
  bool ParseList(const TByteString& Name, bool IsObject);
  bool Fail(std::u16string Message);
};
