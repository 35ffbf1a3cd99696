#pragma once
// The tree document: the in-memory form of every line-oriented text file of the program
// (project files, options, packed-show directories, skins, styles). A document is an ordered
// tree of lines: comment, text and blank lines stay where they were, sections and nested
// object blocks are lists of lines, and key lookups are hashed and ignore case.
//
// Lines are TIniItem objects owned by the list that holds them (one reference each). A line
// read from text is kept as its two byte strings in the list's slot until somebody asks for it
// as an item (Item, Items, a lookup, a removal): then its object is made, once, and kept in the
// slot. A list's children with a non-empty Key sit in hash chains built on the first lookup;
// every chain runs from the highest Index down, so when a list holds one key twice, lookups
// find the last one.
// Key items (non-empty Key, not a list) are inserted at InsertPos: after the last key item and
// before trailing comments and blank lines.
// Reading a list (Item, Items, lookups) can change it, as items and hash tables are made when
// first needed: threads that share a document hold one lock around every use of it, as a
// packed show's directory does.
//
// Operations marked "null-safe" are static and accept a null item or list: getters give their
// default, setters and lookups do nothing and give null. The text form is read and written by
// IniParser.h and IniEscape.h; the Load/Save members below go through them.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/BlockPool.h"
#include "foundation/ByteString.h"
#include "foundation/CommaList.h"
#include "foundation/Ref.h"
#include "foundation/TextSaver.h"

class TIniItem;
class TIniList;
class TIniSection;
class TIniObject;
class TIniFile;
class TObjectList;
class TSectionList;
class TStream;

// The allocator of the arrays of nested objects: arrays up to MaxPooledBlock bytes live in the
// block pool beside the lines, larger ones on the heap.
template <class T>
struct TIniArrayAllocator {
  using value_type = T;
  TIniArrayAllocator() = default;
  template <class U>
  TIniArrayAllocator(const TIniArrayAllocator<U>&) noexcept {}
  T* allocate(std::size_t N) {
    const std::size_t Bytes = N * sizeof(T);
    return static_cast<T*>(PoolOrHeapAllocate(Bytes));
  }
  void deallocate(T* P, std::size_t N) noexcept {
    const std::size_t Bytes = N * sizeof(T);
    PoolOrHeapFree(P, Bytes);
  }
  friend bool operator==(const TIniArrayAllocator&, const TIniArrayAllocator&) noexcept { return true; }
};

// A place in a list: the line's item (holding one reference of the list), or, for a line read
// from text that nobody asked for yet, no item and the line's key and value.
struct TIniSlot {
  TIniItem* Item = nullptr;
  TByteString Key;
  TByteString Value;
};

// The lines of a list in order, as items (each made when first reached).
class TIniItemRange {
 public:
  class TIterator {
   public:
    TIterator(const TIniList* List, int32_t I) : FList(List), FI(I) {}
    TIniItem* operator*() const;
    TIterator& operator++() {
      ++FI;
      return *this;
    }
    bool operator==(const TIterator& Other) const { return FI == Other.FI; }
    bool operator!=(const TIterator& Other) const { return FI != Other.FI; }

   private:
    const TIniList* FList;
    int32_t FI;
  };
  explicit TIniItemRange(const TIniList* List) : FList(List) {}
  TIterator begin() const { return TIterator(FList, 0); }
  TIterator end() const;
  size_t size() const;
  bool empty() const { return size() == 0; }
  TIniItem* operator[](size_t I) const;

 private:
  const TIniList* FList;
};

// One line: a key item (Key and Value), a text line (Value only) or a blank line (neither).
class TIniItem : public TTextWriter {
 public:
  // Class tests without RTTI: each class adds its bit.
  enum : uint8_t { icItem = 1, icList = 2, icSection = 4, icObject = 8, icFile = 16 };
  static constexpr uint8_t ClassBit = icItem;

  TIniItem() = default;
  // A detached line with these bytes.
  TIniItem(TByteString Key, TByteString Value);
  // Lines live in the block pool: a document's lines are made and freed together. They hold
  // nothing aligned beyond 8 bytes.
  static void* operator new(std::size_t Size) { return NewPooled(Size, 8); }
  static void operator delete(void* P, std::size_t Size) noexcept { DeletePooled(P, Size); }
  // Takes the item out of its list first.
  void Dispose() override;

  void WriteTo(TTextSaver* Saver) override { WriteIndented(Saver, 0); }
  // Writes the line(s), nested lines Indent spaces in.
  virtual void WriteIndented(TTextSaver* Saver, int32_t Indent);
  // True when List is this list or lies inside it (false for a plain line).
  virtual bool IsAncestorOf(const TIniList* List) const;
  // Called with true after the item joined a list and with false before it leaves it.
  virtual void Attached(bool Flag);
  // A detached copy (lists with copies of all their lines).
  virtual TRef<TIniItem> Clone() const;
  // A key line: non-empty Key and not a list; only these are found by key lookups.
  virtual bool IsKeyItem() const;

  bool IsClass(uint8_t Class) const { return (FClasses & Class) != 0; }
  TIniList* Parent() const { return FParent; }
  int32_t Index() const { return FIndex; }
  const TByteString& Key() const { return FKey; }
  const TByteString& Value() const { return FValue; }

  // Null-safe accessors.
  static TByteString GetBytes(const TIniItem* Item);
  static std::u16string GetKey(const TIniItem* Item);
  // A key equal to the old one ignoring case only replaces the bytes; any other change takes
  // the item out of its list and puts it back at the same place, rehashed.
  static void SetKey(TIniItem* Item, std::u16string_view S);
  static void SetKeyBytes(TIniItem* Item, const TByteString& Key);
  // The value decoded from UTF-8 (a bad sequence reads as U+FFFD).
  static std::u16string GetString(const TIniItem* Item);
  static void SetString(TIniItem* Item, std::u16string_view S);
  // The whole value as a number (TByteString::ToIntDef and friends), else Default.
  static int32_t GetInt(const TIniItem* Item, int32_t Default);
  static int64_t GetInt64(const TIniItem* Item, int64_t Default);
  static double GetFloat(const TIniItem* Item, double Default);
  // Exactly "1" is true, exactly "0" false, anything else Default.
  static bool GetBool(const TIniItem* Item, bool Default);
  static void SetInt(TIniItem* Item, int32_t N);
  static void SetInt64(TIniItem* Item, int64_t N);
  // Up to 16 fraction digits, trailing zeros and a bare point removed.
  static void SetFloat(TIniItem* Item, double X);
  static void SetBool(TIniItem* Item, bool B);
  // The value split at Sep (a null item gives an empty list split at ',').
  static void GetList(const TIniItem* Item, TCommaList& List, uint8_t Sep = ',');
  // The index 0..High of the first of Names equal to the value, else Default.
  static int32_t GetIndexIn(const TIniItem* Item, const std::u16string_view* Names, int32_t High, bool IgnoreCase,
                            int32_t Default);

 protected:
  friend class TIniList;
  // Takes the item out of its parent without handing the parent's reference to anyone.
  void DetachFromParent();

  uint8_t FClasses = icItem;
  int32_t FIndex = 0;
  TIniList* FParent = nullptr;
  TByteString FKey;
  TByteString FValue;
};

// A list of lines: the base of sections, object blocks and the document. Its own Key and
// Value are its name and type.
class TIniList : public TIniItem {
 public:
  static constexpr uint8_t ClassBit = icList;

  TIniList();
  void Dispose() override;
  bool IsAncestorOf(const TIniList* List) const override;
  TRef<TIniItem> Clone() const override;
  bool IsKeyItem() const override { return false; }
  // A new empty list of the same class.
  virtual TRef<TIniList> NewEmpty() const;
  // Releases every line.
  virtual void Clear();
  // Clear, then copies of Source's lines when Source is a list (its own name and type are
  // not copied); any other writer is written as text and read back.
  virtual void Assign(TTextWriter* Source);

  int32_t Count() const { return FCount; }
  // Null outside 0..Count-1.
  TIniItem* Item(int32_t I) const {
    if (static_cast<uint32_t>(I) >= static_cast<uint32_t>(FCount)) return nullptr;
    TIniItem* Made = FSlots[I].Item;
    return Made ? Made : MakeItem(I);
  }
  TIniItemRange Items() const { return TIniItemRange(this); }
  // Makes room for N lines in all (for loaders that know how many lines will follow).
  void ReserveItems(int32_t N);
  // Appends a line read from text (a key line when Key is not empty, else a text or blank
  // line) without making its item: Item makes it when asked.
  void AppendRead(TByteString Key, TByteString Value);
  int32_t KeyCount() const { return FKeyCount; }
  int32_t InsertPos() const { return FInsertPos; }
  // The nested objects in line order (null before the first one joined).
  TObjectList* Objects() const { return FObjects.Get(); }
  // Position in the parent's object list (a section: in the document's section list).
  int32_t ObjectIndex() const { return FObjectIndex; }

  // Structure. InsertItem refuses (false) a null item, an Index outside 0..Count and an
  // item that would end up inside itself. A detached item gets a reference of the list's
  // own; an item in another list moves, taking that list's reference along.
  static bool InsertItem(TIniList* List, int32_t Index, TIniItem* Item);
  // The new index, or -1.
  static int32_t Append(TIniList* List, TIniItem* Item);
  // The item taken out (with the list's reference), or null when Index is outside.
  static TRef<TIniItem> RemoveAt(TIniList* List, int32_t Index);

  // Null-safe lookups. FindItem sees key items only; FindChildOfClass any child of the
  // class (any class for TIniItem) whose Key equals Name ignoring case.
  static TIniItem* FindItem(const TIniList* List, std::u16string_view Key);
  static TIniItem* FindItemBytes(const TIniList* List, const TByteString& Key, int32_t Start = 0,
                                 int32_t Count = INT32_MAX);
  // The key item Prefix + decimal N (Prefix ignoring case), without building the key.
  static TIniItem* FindNumberedItem(const TIniList* List, std::u16string_view Prefix, int32_t N);
  static TIniItem* FindChildOfClass(const TIniList* List, std::u16string_view Name, uint8_t Class);
  static TIniItem* FindChildOfClassBytes(const TIniList* List, const TByteString& Name, int32_t Start, int32_t Count,
                                         uint8_t Class);
  template <class T>
  static T* FindChildOfClass(const TIniList* List, std::u16string_view Name) {
    return static_cast<T*>(FindChildOfClass(List, Name, T::ClassBit));
  }
  static TIniObject* FindObject(const TIniList* List, std::u16string_view Name);
  // The object named Name whose type equals TypeName ignoring case.
  static TIniObject* FindObjectOfType(const TIniList* List, std::u16string_view Name, std::u16string_view TypeName);
  static TIniObject* FirstObject(const TIniList* List);
  // The object after Obj, which must be a child of this list.
  TIniObject* NextObject(const TIniObject* Obj) const;

  // The key item, added at InsertPos when missing.
  TIniItem* ForceItem(std::u16string_view Key);
  TIniItem* ForceItemBytes(const TByteString& Key, int32_t Start = 0, int32_t Count = INT32_MAX);
  TIniItem* ForceNumberedItem(std::u16string_view Prefix, int32_t N);

  // Null-safe path walk: the parts before the last Sep name a section (at the top of a
  // document) or nested objects, the last part any child; an empty path gives the list, a
  // path ending in Sep the list reached. Create adds what is missing.
  static TIniItem* ItemByPath(TIniList* List, std::u16string_view Path, char16_t Sep, bool Create);
  // ItemByPath(this, Path, ':', true): "Main:opt" is key opt of section Main.
  TIniItem* ForceItemByPath(std::u16string_view Path);

  static std::u16string ReadItemString(const TIniList* List, std::u16string_view Key, std::u16string_view Default);
  static bool ReadItemBool(const TIniList* List, std::u16string_view Key, bool Default);
  void WriteItemString(std::u16string_view Key, std::u16string_view S);

  // Loading clears the list first; false (list empty) when no text could be read or the
  // blocks nest too deeply. LoadFromFile opens FileName through the ReadFile hook ("RES:"
  // names included). LoadFromEscaped reads the escaped one-line form (false when malformed).
  bool LoadFromStream(TStream* Stream);
  bool LoadFromFile(const std::u16string& FileName);
  bool LoadFromEscaped(const TByteString& Bytes);
  // The escaped one-line form of the list's text (always true).
  bool SaveToEscaped(TByteString& Bytes);
  // The text as a file holds it: UTF-8 with a byte-order mark, CR LF line ends. Errors of
  // the stream or of opening FileName (through the WriteFile hook) raise.
  void SaveToStream(TStream* Stream);
  void SaveToFile(const std::u16string& FileName);

 protected:
  friend class TIniItem;
  friend class TIniObject;
  friend class TIniSection;
  friend class TIniFile;
  friend class TObjectList;
  struct TLookup;
  // The index of the first child in the chain of Hash that Match(Index) accepts, else -1
  // (the table is built when needed).
  template <class TMatch>
  int32_t FindInChain(uint32_t Hash, TMatch Match) const;
  void BuildLookup() const;
  // The slot at Index came in / is about to go out (the table, when built, follows).
  void LookupInserted(int32_t Index) const;
  void LookupRemoved(int32_t Index) const;
  // The item of a slot that holds none yet, made and kept there.
  TIniItem* MakeItem(int32_t I) const;
  // The key of slot I: the item's or the one kept in the slot.
  const TByteString& SlotKey(int32_t I) const {
    const TIniSlot& S = FSlots[I];
    return S.Item ? S.Item->FKey : S.Key;
  }
  // Slot I is a key item / of a class (a line without an item is of class icItem only).
  bool SlotIsKeyItem(int32_t I) const {
    const TIniSlot& S = FSlots[I];
    return S.Item ? S.Item->IsKeyItem() : !S.Key.IsEmpty();
  }
  bool SlotIsClass(int32_t I, uint8_t Class) const {
    const TIniSlot& S = FSlots[I];
    return S.Item ? S.Item->IsClass(Class) : (Class & icItem) != 0;
  }
  // Room for N slots.
  void GrowSlots(int32_t N);
  // Writes the children, Indent spaces in.
  void WriteChildren(TTextSaver* Saver, int32_t Indent);
  // Takes the child at Index out; the caller gets the list's reference.
  TIniItem* DetachAt(int32_t Index);
  // Copies of Source's children appended.
  void AppendClonesOf(const TIniList* Source);
  void DropLookup() const;

  // FCount slots in an array of FCapacity (from the pool up to MaxPooledBlock bytes).
  TIniSlot* FSlots = nullptr;
  int32_t FCount = 0;
  int32_t FCapacity = 0;
  // The hash chains of the keys (null before the first lookup).
  mutable TLookup* FLookup = nullptr;
  int32_t FKeyCount = 0;
  int32_t FInsertPos = 0;
  int32_t FObjectIndex = 0;
  TRef<TObjectList> FObjects;

  ~TIniList() override;
};

// A section: opened by a bracketed header line, its Key the name.
class TIniSection : public TIniList {
 public:
  static constexpr uint8_t ClassBit = icSection;
  // With the flag set the section starts with one blank line.
  explicit TIniSection(bool WithBlankLine = false);
  void WriteIndented(TTextSaver* Saver, int32_t Indent) override;
  // Keeps the document's section list (the parent must be a TIniFile).
  void Attached(bool Flag) override;
  TRef<TIniList> NewEmpty() const override;
};

// A nested block: "object Name:Type" ... "end". Key is the name, Value the type.
class TIniObject : public TIniList {
 public:
  static constexpr uint8_t ClassBit = icObject;
  // With a parent, the object is inserted after the parent's last nested object, or at its
  // InsertPos when it has none, and the parent holds its only reference: make it with new
  // and keep the pointer as a borrowed one (never adopt it into a TRef or MakeRef).
  explicit TIniObject(TIniList* Parent = nullptr, std::u16string_view Name = {}, std::u16string_view TypeName = {});
  // A detached object with these bytes.
  TIniObject(TByteString Name, TByteString TypeName);
  void WriteIndented(TTextSaver* Saver, int32_t Indent) override;
  // Keeps the parent's object list.
  void Attached(bool Flag) override;
  TRef<TIniList> NewEmpty() const override;
};

// The document: first the lines before the first section header, then the sections.
class TIniFile : public TIniSection {
 public:
  static constexpr uint8_t ClassBit = icFile;
  TIniFile();
  void Dispose() override;
  void WriteIndented(TTextSaver* Saver, int32_t Indent) override;
  void Clear() override;
  TRef<TIniList> NewEmpty() const override;

  TSectionList* Sections() const { return FSections.Get(); }
  // An empty name gives the document itself (the lines before the first section).
  TIniSection* FindSection(std::u16string_view Name) const;
  // Appended at the end, with one blank line, when missing.
  TIniSection* ForceSection(std::u16string_view Name);

  // Reads find the section and the key; writes add them when missing. An empty Section
  // names the lines before the first section.
  std::u16string ReadString(std::u16string_view Section, std::u16string_view Key, std::u16string_view Default) const;
  void WriteString(std::u16string_view Section, std::u16string_view Key, std::u16string_view S);
  int32_t ReadInteger(std::u16string_view Section, std::u16string_view Key, int32_t Default) const;
  void WriteInteger(std::u16string_view Section, std::u16string_view Key, int32_t N);
  double ReadFloat(std::u16string_view Section, std::u16string_view Key, double Default) const;
  bool ReadBool(std::u16string_view Section, std::u16string_view Key, bool Default) const;

 private:
  TRef<TSectionList> FSections;
};

// The nested objects of a list (or the sections of a document) in line order; it does not
// own them.
class TObjectList : public TRefObject {
 public:
  // Made with the lines of a document, one for each list holding nested objects.
  static void* operator new(std::size_t Size) { return NewPooled(Size, 8); }
  static void operator delete(void* P, std::size_t Size) noexcept { DeletePooled(P, Size); }
  int32_t GetCount() const { return static_cast<int32_t>(FItems.size()); }
  // Null outside 0..Count-1 (and for entries that are no objects).
  TIniObject* GetObject(int32_t I) const;

 protected:
  friend class TIniList;
  friend class TIniObject;
  friend class TIniSection;
  friend class TIniFile;
  TIniList* Entry(int32_t I) const {
    return static_cast<uint32_t>(I) < FItems.size() ? FItems[static_cast<size_t>(I)] : nullptr;
  }
  // Inserts List after the last entry whose Index is not greater than its own.
  void Attach(TIniList* List);
  // Removes entry List->ObjectIndex, which must be List.
  void Detach(TIniList* List, const char* Mismatch);
  void Clear() { FItems.clear(); }

  std::vector<TIniList*, TIniArrayAllocator<TIniList*>> FItems;
};

class TSectionList : public TObjectList {
 public:
  TIniSection* GetSection(int32_t I) const;
};
