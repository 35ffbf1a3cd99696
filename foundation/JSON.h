#pragma once
// The JSON document: values held in memory as a tree of reference-counted items. Every value
// keeps its text as UTF-8 bytes and the typed getters convert it when asked, so an integer can
// be read as a float or a string and a string of digits as a number. Arrays and objects are one
// class whose kind depends only on whether any item of its list has a name.
//
// Ownership: a list holds one reference to each of its items and an object owns its list;
// an item sits in at most one list. Operations that put an item into a list take over the
// reference passed to them (on failure it is dropped) and first take the item out of the list
// that held it. Freeing an item that sits in a list takes it out of that list.
//
// The getters, list operations and path operations are static and accept nil for the item or
// the list, answering 0, -1, nil, false, an empty text or the given default, so lookups chain
// without checks. Reading a missing path or a value of the wrong kind is never an error.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/ByteString.h"
#include "foundation/IDList.h"
#include "foundation/Ref.h"
#include "foundation/RefObject.h"

enum TJSONKind : uint8_t {
  jkNull = 0,
  jkBool = 1,     // text "1" or "0"
  jkString = 2,   // the string's bytes, escapes resolved
  jkInteger = 3,  // decimal text
  jkFloat = 4,    // decimal text
  jkArray = 5,    // a list none of whose items has a name
  jkObject = 6,   // a list with at least one name
};

class TJSONList;
class TJSONObject;

// One value of a tree; a plain TJSONItem is the null value.
class TJSONItem : public TRefObject {
 public:
  TJSONItem() = default;
  // Values live in the block pool: a tree's values are made and freed together. They hold
  // nothing aligned beyond 8 bytes, so they pack at 8.
  static void* operator new(std::size_t Size) { return NewPooled(Size, 8); }
  static void operator delete(void* P, std::size_t Size) noexcept { DeletePooled(P, Size); }
  // Takes the item out of the list that holds it.
  void Dispose() override;

  virtual TJSONList* GetList() const { return nullptr; }
  virtual uint8_t GetKind() const { return jkNull; }

  // The list that holds the item (nil for a root) and the item's position in it.
  TJSONList* Parent() const { return FParent; }
  int32_t Index() const { return FIndex; }
  const TByteString& Text() const { return FText; }

  static uint8_t GetKind(const TJSONItem* Item);
  static TJSONList* GetList(const TJSONItem* Item);
  static TByteString GetText(const TJSONItem* Item);
  // The text decoded from UTF-8 (a bad sequence becomes U+FFFD).
  static std::u16string GetString(const TJSONItem* Item);
  // The text as a 32-bit decimal integer, else Default (a float text gives Default too).
  static int32_t GetInt(const TJSONItem* Item, int32_t Default);
  static double GetFloat(const TJSONItem* Item, double Default);
  // The item's member name in its list; empty without one.
  static TByteString GetName(const TJSONItem* Item);
  // An object, or an array without items: what callers check before reading members.
  static bool IsObjectLike(const TJSONItem* Item);
  // Takes Item out of its list; the result holds the reference the list had (for an item in
  // no list, a new reference). Nil for nil.
  static TRef<TJSONItem> Detach(TJSONItem* Item);

  // Paths are member names joined by "."; empty components (a..b, a leading or trailing
  // ".") are skipped and an empty path names the start item itself.
  // The item at Path below Item; nil as soon as a member is missing or an item on the way
  // has no list.
  static TJSONItem* FindPath(TJSONItem* Item, std::u16string_view Path);
  // The list item at Path, making each missing member, and replacing each member that is not
  // a list, by an empty object at the end of its list. Nil when Item is not a list.
  static TJSONItem* ForcePath(TJSONItem* Item, std::u16string_view Path);
  // Stores Value under the last component of Path, in the list that ForcePath gives for the
  // rest; a member of that name is replaced in place. Value is dropped when there is no list
  // to hold it or the last component is empty.
  static void SetPath(TJSONItem* Item, std::u16string_view Path, TRef<TJSONItem> Value);

 protected:
  TJSONItem(TByteString Text, uint8_t Kind) : FValueKind(Kind), FText(std::move(Text)) {}

  // The kind of a TJSONValue. It is kept here, before the fields below, where it fills the
  // padding after the base's last bytes.
  uint8_t FValueKind = jkNull;

 private:
  friend class TJSONList;
  int32_t FIndex = 0;
  TJSONList* FParent = nullptr;
  TByteString FText;
};

// A bool, string, integer or float value.
class TJSONValue : public TJSONItem {
 public:
  TJSONValue(TByteString Text, uint8_t Kind) : TJSONItem(std::move(Text), Kind) {}
  using TJSONItem::GetKind;
  uint8_t GetKind() const override { return FValueKind; }
};

// An array or object: an item that owns a list.
class TJSONObject : public TJSONItem {
 public:
  TJSONObject();
  // Frees the list (and with it the items), then leaves the parent list.
  void Dispose() override;
  using TJSONItem::GetKind;
  using TJSONItem::GetList;
  TJSONList* GetList() const override { return FList; }
  // jkObject as soon as the list's name list has an entry, else jkArray.
  uint8_t GetKind() const override;

 private:
  TJSONList* FList;
};

// The items of an array or object, with their member names.
class TJSONList : public TRefObject {
 public:
  explicit TJSONList(TJSONObject* Owner) : FOwner(Owner) {}
  // Lists live in the block pool with the values they hold.
  static void* operator new(std::size_t Size) { return NewPooled(Size, 8); }
  static void operator delete(void* P, std::size_t Size) noexcept { DeletePooled(P, Size); }
  // Clears the list, freeing the items.
  void Dispose() override;

  TJSONObject* Owner() const { return FOwner; }
  // Entries of the name list; it may be shorter than the item count (a missing entry is an
  // empty name).
  int32_t NameCount() const { return FNames.Count(); }

  static int32_t Count(const TJSONList* L);
  // Nil when I is outside 0 .. Count - 1.
  static TJSONItem* Items(const TJSONList* L, int32_t I);
  static TByteString GetName(const TJSONList* L, int32_t I);
  // The first item with that name, compared byte for byte (so case-sensitive); -1 when
  // absent and always for an empty name. A string name is looked up in its UTF-8 form.
  static int32_t IndexOfName(const TJSONList* L, const TByteString& Name);
  static int32_t IndexOfName(const TJSONList* L, std::u16string_view Name);
  static TJSONItem* Find(const TJSONList* L, const TByteString& Name);
  static TJSONItem* Find(const TJSONList* L, std::u16string_view Name);
  // An item is never put into its own list or a list below it (that would be a cycle that
  // is never freed): AddItem, InsertItem and Add refuse it.
  // Appends Item without a name; its new index, or -1.
  static int32_t AddItem(TJSONList* L, TRef<TJSONItem> Item);
  // Puts Item at Index (at most Count; the names that follow stay with their items).
  static bool InsertItem(TJSONList* L, int32_t Index, TRef<TJSONItem> Item);
  // Adds a member, or replaces the member of that name in place (the old value is freed).
  // An empty name always appends. Returns the item's index, -1 for a nil list or a refused
  // item.
  static int32_t Add(TJSONList* L, const TByteString& Name, TRef<TJSONItem> Item);
  static int32_t Add(TJSONList* L, std::u16string_view Name, TRef<TJSONItem> Item);
  // Takes the item at I out without freeing it; nil when I is outside.
  static TRef<TJSONItem> Extract(TJSONList* L, int32_t I);
  // Frees every item (a deep tree without deep recursion).
  static void Clear(TJSONList* L);
  // The member Name when it is a list; else (missing, or of another kind, which is freed) a
  // new empty object added as Name at the end.
  static TJSONItem* ForceMember(TJSONList* L, const TByteString& Name);

 protected:
  ~TJSONList() override;

 private:
  friend class TJSONItem;
  // The item at I taken out; the list's reference goes to the caller.
  TJSONItem* ExtractItem(int32_t I);
  // Item is L's owner or an item above it.
  static bool Encloses(const TJSONItem* Item, const TJSONList* L);
  // Takes Item out of its list when it sits in one, and drops that list's reference: the
  // caller holds its own.
  static void Unlink(TJSONItem* Item);
  // A new last slot (growing the array when full); returns its index.
  int32_t NewSlot();
  void Store(int32_t I, TJSONItem* Item);
  // The item array of that capacity: small ones from the block pool with the items, large
  // ones from the heap. ReleaseSlots gives one back (nil is ignored).
  static TJSONItem** NewSlots(int32_t Capacity);
  static void ReleaseSlots(TJSONItem** Slots, int32_t Capacity) noexcept;

  TJSONObject* FOwner;
  // FCapacity slots, the first FCount used; each holds one reference.
  TJSONItem** FItems = nullptr;
  int32_t FCapacity = 0;
  int32_t FCount = 0;
  // The name of FItems[i] is FNames[i].
  mutable TIDList FNames;
};

// New items, with one reference held by the result.
TRef<TJSONItem> NewJSONNull();
TRef<TJSONItem> NewJSONBool(bool Value);
// Exactly that text and kind.
TRef<TJSONItem> NewJSONValue(const TByteString& Text, uint8_t Kind);
TRef<TJSONItem> NewJSONInt(int32_t Value);
// Value with at most Digits fraction digits (trailing zeros and a bare point dropped).
TRef<TJSONItem> NewJSONFloat(double Value, int32_t Digits);
// An empty list; the two are the same.
TRef<TJSONObject> NewJSONArray();
TRef<TJSONObject> NewJSONObject();
