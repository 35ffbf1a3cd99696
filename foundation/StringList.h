#pragma once
// TStringList: texts, each with an attached object it does not own, in insertion order or
// sorted, compared by UTF-16 code units or case-insensitively (simple case folding).
// Duplicates are always allowed. IStringList offers the main operations as an interface
// counted on the list's own reference count. TStringItem is one entry.
#include <cstdint>
#include <string>

#include "foundation/List.h"
#include "foundation/Ref.h"
#include "foundation/RefObject.h"
#include "foundation/Sorter.h"

// One entry: a text and an object (not owned).
class TStringItem : public TRefObject {
 public:
  virtual void SetText(const std::u16string& S) { Text = S; }
  virtual void SetData(TRefObject* Obj) { Data = Obj; }
  // Copies Text and Data.
  virtual void Assign(const TStringItem& Other);

  std::u16string Text;
  TRefObject* Data = nullptr;
};

// The main operations of a string list, without its sorting and objects.
class IStringList {
 public:
  // One more / one less reference on the list behind the interface.
  virtual int32_t AddRef() = 0;
  virtual int32_t Release() = 0;
  virtual int32_t GetCount() = 0;
  virtual void SetCount(int32_t N) = 0;
  virtual void Clear() = 0;
  virtual int32_t Add(const std::u16string& S) = 0;
  virtual bool Insert(int32_t Index, const std::u16string& S) = 0;
  virtual void Delete(int32_t Index) = 0;
  virtual void AssignStrings(IStringList& Source) = 0;
  virtual std::u16string Get(int32_t Index) = 0;
  virtual void Put(int32_t Index, const std::u16string& S) = 0;

 protected:
  ~IStringList() = default;
};

class TStringList : public TSorter<std::u16string>, public IStringList {
 public:
  TStringList();
  // Frees the items (not their objects).
  void Dispose() override;

  bool Sorted() const { return FSorted; }
  // Switching on sorts at once.
  void SetSorted(bool Value);
  bool IgnoreCase() const { return FIgnoreCase; }
  // A sorted list is sorted again.
  void SetIgnoreCase(bool Value);
  // The items (a position may hold no item yet).
  TList* Items() const { return FItems.Get(); }

  int32_t AddRef() override { return RefAddRef(this); }
  int32_t Release() override { return RefRelease(this); }

  // Sorting and searching by index. Positions that hold no item sort first; an empty text
  // sorts before every item, so Find of an empty text never matches an item.
  int32_t GetCount() override { return FItems->Count(); }
  int32_t Compare(int32_t I, int32_t J) override;
  int32_t CompareWith(const std::u16string& S, int32_t I) override;
  void Exchange(int32_t I, int32_t J) override { FItems->Exchange(I, J); }
  // L and R are clamped to the list.
  void SortRange(int32_t L, int32_t R) override;

  virtual TStringItem* CreateItem();
  virtual bool EqualTexts(const std::u16string& A, const std::u16string& B);
  // With IgnoreCase the folded order; else -1, 0 or 1 by UTF-16 code units.
  virtual int32_t CompareTexts(const std::u16string& A, const std::u16string& B);
  // Frees the items at N and above; new positions hold no item. A negative N is ignored.
  void SetCount(int32_t N) override;
  // The item at Index, made when the position holds none; nil outside 0..Count-1.
  virtual TStringItem* GetItem(int32_t Index);
  // The text at Index; empty outside.
  std::u16string Get(int32_t Index) override;
  // Sets the text at Index (ignored outside); a sorted list is sorted again.
  void Put(int32_t Index, const std::u16string& S) override;
  // Frees every item; attached objects are left alone.
  void Clear() override;
  // With FreeData every attached object is released (once per item it is attached to) first.
  virtual void ClearObjects(bool FreeData);
  // Copies texts and objects of Source.
  virtual void Assign(TStringList& Source);
  // Copies the texts of Source; items that existed keep their objects.
  void AssignStrings(IStringList& Source) override;
  // Appends texts and objects of Source.
  virtual void AddList(TStringList& Source);
  // Appends the texts of Source.
  virtual void AddStrings(IStringList& Source);
  int32_t Add(const std::u16string& S) override { return AddObject(S, nullptr); }
  // Sorted: at the place Find gives (before an equal text); else appended. The new index.
  virtual int32_t AddObject(const std::u16string& S, TRefObject* Data);
  // Index 0..Count; false when outside. A sorted list is sorted again.
  bool Insert(int32_t Index, const std::u16string& S) override;
  void Delete(int32_t Index) override { ExtractData(Index); }
  // Removes position Index and returns its object (nil when none).
  virtual TRefObject* ExtractData(int32_t Index);
  // The index of S (an empty S also matches a position that holds no item), -1 when absent.
  virtual int32_t IndexOf(const std::u16string& S);
  // Lo and Hi are clamped to the list.
  bool FindInRange(const std::u16string& S, int32_t Lo, int32_t Hi, int32_t& Index) override;
  // The object at Index, nil when there is none.
  TRefObject* GetObject(int32_t Index);

 private:
  void SortIfSorted();
  // Sets the texts of the new positions C.. from Source without sorting in between.
  void FillTexts(int32_t C, IStringList& Source, int32_t N);

  TRef<TList> FItems;
  bool FIgnoreCase = false;
  bool FSorted = false;
};
