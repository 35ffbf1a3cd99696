#pragma once
// The base of the colour filters and value modifiers that key frames carry: a filter bound to
// its block of the project tree ("id" and "$rev"), reloaded only when the revision moved,
// linked into singly linked chains (FilterChain.h), and the registry that creates colour
// filters by their block name. Parameters are described by TFilterParamInfo records so that
// editors can list them with their kinds, ranges and translated captions.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/ByteString.h"
#include "foundation/Ref.h"
#include "foundation/RefObject.h"

class TIniList;
class TSysBitmap;

using TDynWideStringArray = std::vector<std::u16string>;

// Kinds of a parameter.
enum : uint8_t { fpkString = 0, fpkInt = 1, fpkFloat = 2, fpkColor = 3, fpkCombo = 4 };

// One parameter of a filter: the block key that holds it, how it is shown and edited.
struct TFilterParamInfo {
  TByteString Name;
  std::u16string Caption;
  uint8_t Kind = fpkString;
  double Minimum = 0.0;
  double Maximum = 0.0;
  double Default = 0.0;
  // A Combo's stored texts and the captions shown for them, index for index.
  TDynWideStringArray Values;
  TDynWideStringArray Captions;
};
using TFilterParamInfoArray = std::vector<TFilterParamInfo>;

// Kinds of a filter (GetKind).
enum : uint8_t { fkNone = 0, fkValue = 1, fkChannel = 2, fkMixing = 3 };

// A colour filter or value modifier bound to a block; Next links its chain.
class TObjectFilter : public TRefObject {
 public:
  // Releases the rest of the chain (without recursion, however long it is).
  void Dispose() override;

  // Transforms the first RowCount rows of Width pixels of a 32-bit lookup bitmap (bytes blue,
  // green, red, alpha). Base: nothing.
  virtual void ProcessPixels(TSysBitmap& Bitmap, int32_t Width, int32_t RowCount);
  // Base: X.
  virtual double ApplyValue(double X);
  // Base: nothing.
  virtual void ApplyGroup(int32_t Index, double Value);
  // Reads the parameters from Node; false when they could not all be read.
  virtual bool LoadParams() = 0;
  // fkValue, fkChannel (each channel alone; the base's answer) or fkMixing.
  virtual uint8_t GetKind();
  virtual int32_t GetParamCount();
  virtual TFilterParamInfoArray GetParamInfos();
  // Base: Caption.
  virtual std::u16string GetCaption();
  // The block's value of parameter Index (a Combo's caption for it); empty outside.
  virtual std::u16string GetParamValue(int32_t Index);
  // Stores Text as parameter Index (a Combo's value for the caption Text); 0 when nothing
  // changed, else 1 and the revision is raised.
  virtual int32_t SetParamValue(int32_t Index, std::u16string_view Text);

  // The block's "id" once bound.
  TByteString Id;
  // The block it was loaded from; not owned.
  TIniList* Node = nullptr;
  // The next filter of the chain; one reference, owned.
  TObjectFilter* Next = nullptr;
  // The block's "$rev" when bound; raised by parameter edits.
  int64_t Revision = 0;
  // Revision + 1 at the last parameter load; 0 while never loaded.
  int64_t LoadedRevision = 0;
  // The translated display name.
  std::u16string Caption;
  bool LoadFailed = false;
  bool Disabled = false;
  // Set by the key-frame loader: a modifier of a whole group / one applied to values.
  bool ForGroup = false;
  bool ForValue = false;
};

// Makes a new instance of one filter class.
using TObjectFilterClass = TRef<TObjectFilter> (*)();
template <class T>
TRef<TObjectFilter> NewObjectFilter() {
  return MakeRef<T>();
}

// One registry entry: the class a block name creates and its default caption.
class TFilterInfo : public TRefObject {
 public:
  void Dispose() override;
  TObjectFilterClass FilterClass = nullptr;
  std::u16string Name;
  std::u16string Title;
  TFilterInfo* Next = nullptr;
};

// Puts a class at the head of the registry under Name; an empty Title means Name.
void RegisterFilterClass(TObjectFilterClass FilterClass, std::u16string_view Name, std::u16string_view Title = {});
// Empties the registry (at shutdown, or before a test registers its own set).
void FinalizeFilterClasses();
// A filter of the first registered class whose name equals the block's name (with case
// folding), captioned TranslateText("Objects", "filter_" + block name, title) and bound with
// LoadFilter; null when no class answers to the name.
TRef<TObjectFilter> CreateFilter(TIniList* Block);
// Binds Filter to Block. A new filter (no Id) takes the block's "id" (a new GUID written
// into the block when it has none) and "$rev" (default 0). A bound one answers false, changing
// nothing, unless the block's "id" equals Id byte for byte and its "$rev" equals Revision.
// Then Disabled follows "Disable", and the parameters are loaded again when the revision
// moved (LoadFailed = not LoadParams).
bool LoadFilter(TObjectFilter& Filter, TIniList* Block);
// Raises Revision by one and writes it to the block's "$rev"; nothing without a Node.
void BumpFilterRevision(TObjectFilter& Filter);
// Fills a parameter description; Caption = TranslateText("Objects", "filteropt_" + caption,
// caption), the caption being Name when empty.
void InitFilterParamInfo(TFilterParamInfo& Info, std::u16string_view Name, std::u16string_view Caption, uint8_t Kind,
                         double Minimum, double Maximum, double Default);
