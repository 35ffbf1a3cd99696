/*
 * Turns the parser's reports into a tree of reference-counted items. TJSONBuilder keeps the root
 * and a pointer to the innermost open list: BeginList moves that pointer down, EndList moves it
 * back up, and values go into the list it names. ParseJSON runs parser and builder together and
 * hands out the root only after a complete read.
 */
#include "foundation/JSONReader.h"

#include <charconv>
#include <string_view>
#include <utility>

#include "foundation/Assert.h"
#include "foundation/Exceptions.h"

void TJSONBuilder::Dispose() {
  FRoot = nullptr;
  FCurrent = nullptr;
  TCustomJSONBuilder::Dispose();
}

// A repeated member name replaces the earlier value in its place: {"a":1,"a":2} leaves one member,
// 2.
void TJSONBuilder::Place(const TByteString& Name, TRef<TJSONItem> Item) {
  // Only the first item is built without an open list; it becomes the root.
  if (FCurrent) TJSONList::Add(FCurrent, Name, std::move(Item));
  else if (!FRoot) FRoot = std::move(Item);
}

// The bracket type is not stored, since a list's kind follows from its names; an empty {}
// therefore reads back as an array.
int32_t TJSONBuilder::BeginList(const TByteString& Name, bool /*IsObject*/) {
  VYK_ASSERT(FDepth != 0 || !FRoot, "Duplicate JSON List Item");
  TRef<TJSONObject> List = NewJSONObject();
  // Fetched before the move below empties List. FCurrent holds no reference; the tree keeps the
  // list alive.
  TJSONList* Items = List->GetList();
  Place(Name, std::move(List));
  FCurrent = Items;
  return FDepth++;
}

void TJSONBuilder::EndList() {
  VYK_ASSERT(FDepth > 0 && FCurrent, "");
  // The owner's parent is the enclosing list, and nil once the root list closes.
  FCurrent = FCurrent->Owner()->Parent();
  --FDepth;
}

void TJSONBuilder::AddValue(const TByteString& Name, const TByteString& Text, uint8_t Kind) {
  VYK_ASSERT(FDepth != 0 || !FRoot, "Duplicate JSON Item");
  TRef<TJSONItem> Item;
  switch (Kind) {
    case jkNull: Item = NewJSONNull(); break;
    case jkBool: Item = NewJSONValue(TByteString::FromBufferPooled(Text.ToBool() ? "1" : "0", 1), jkBool); break;
    case jkString: Item = NewJSONValue(Text, jkString); break;
    case jkInteger: {
      // The integer as NewJSONInt writes it, without a heap string per value; the text read
      // is kept when it is already written so.
      char Digits[16];
      // 16 bytes suffice for the longest 32-bit value, -2147483648, with 11 characters. "+7" is
      // written as "7", so it gets a new text.
      const char* End = std::to_chars(Digits, Digits + sizeof Digits, Text.ToIntDef(0)).ptr;
      const std::string_view Written(Digits, static_cast<size_t>(End - Digits));
      Item = NewJSONValue(Text.View() == Written ? Text : TByteString::FromBufferPooled(Digits, static_cast<int32_t>(Written.size())),
                          jkInteger);
      break;
    }
    case jkFloat:
      // The float as NewJSONFloat writes it, in a pooled string.
      Item = NewJSONValue(TByteString::FromFloatPooled(Text.ToFloatDef(0), 8), jkFloat);
      break;
    default: VYK_FAIL("");
  }
  Place(Name, std::move(Item));
}

void TJSONBuilder::Reset() {
  FRoot = nullptr;
  FCurrent = nullptr;
  // A failed read leaves lists open, so the depth must go back to 0 with the pointers.
  FDepth = 0;
}

TRef<TJSONItem> ParseJSON(const TByteString& Text, std::u16string* ErrorText) {
  if (ErrorText) ErrorText->clear();
  if (Text.IsEmpty()) return nullptr;
  try {
    TJSONParser Parser;
    Parser.Init(Text);
    auto Builder = MakeRef<TJSONBuilder>();
    if (Parser.Parse(Builder.Get())) return Builder->TakeRoot();
    Builder->Reset();
    if (ErrorText) *ErrorText = Parser.Error;
  } catch (...) {
    // An exception during the read also ends as nil with a message.
    if (ErrorText) *ErrorText = ExceptionText(std::current_exception());
  }
  return nullptr;
}
