// The JSON reader on arbitrary bytes: it must never crash, hang, leak or recurse without
// bound, whatever the text. Trees it returns are walked with the getters and changed with the
// path operations, as the button themes and text animations use them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/JSONReader.h"

namespace {

// Checks the links of every item; a tree from the reader stays within the nesting limit
// (trees changed by paths may go deeper: a name may hold dots).
void Walk(const TJSONItem* Item, int Depth, int MaxDepth) {
  (void)TJSONItem::GetString(Item);
  (void)TJSONItem::GetInt(Item, 0);
  (void)TJSONItem::GetFloat(Item, 0);
  (void)TJSONItem::GetName(Item);
  (void)TJSONItem::IsObjectLike(Item);
  const TJSONList* L = TJSONItem::GetList(Item);
  for (int32_t I = 0; I < TJSONList::Count(L); ++I) {
    const TJSONItem* Child = TJSONList::Items(L, I);
    if (Child->Parent() != L || Child->Index() != I) __builtin_trap();
    const TByteString Name = TJSONList::GetName(L, I);
    if (!Name.IsEmpty() && TJSONList::Find(L, Name) != Child) __builtin_trap();
    Walk(Child, Depth + 1, MaxDepth);
  }
  if (Depth > MaxDepth) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > (1 << 20)) return 0;
  std::u16string Error;
  TRef<TJSONItem> Root = ParseJSON(TByteString::FromBuffer(Data, static_cast<int32_t>(Size)), &Error);
  if (!Root) return 0;
  Walk(Root.Get(), 0, MaxJSONDepth);
  // Paths made of the first member names, then the fixed ones of the text animations.
  const TJSONList* L = Root->GetList();
  std::u16string Path;
  for (int32_t I = 0; I < TJSONList::Count(L) && I < 3; ++I) Path += TJSONList::GetName(L, I).ToUnicode() + u".";
  (void)TJSONItem::FindPath(Root.Get(), Path);
  TJSONItem::SetPath(Root.Get(), Path + u"x", NewJSONInt(1));
  (void)TJSONItem::ForcePath(Root.Get(), u"in.gl.g1");
  TJSONItem::SetPath(Root.Get(), u"out.dur", NewJSONFloat(2.5, 2));
  Walk(Root.Get(), 0, INT32_MAX);
  return 0;
}
