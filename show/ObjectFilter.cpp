/*
 * Binds filters to their blocks and creates them by block name from a registry guarded by a mutex.
 * CreateFilter looks up the class, makes the filter and passes it to LoadFilter, which takes over
 * the block's id and revision and then calls LoadParams. An edit through SetParamValue writes to
 * the block and raises the revision but reloads nothing itself; the next LoadFilter notices the
 * moved revision and reads the parameters again. Filters and registry entries both form Next
 * chains that are released in a loop.
 */
#include "show/ObjectFilter.h"

#include <cstdint>
#include <mutex>
#include <utility>

#include "foundation/CaseFolding.h"
#include "foundation/Guid.h"
#include "foundation/IniFile.h"
#include "show/Local.h"

namespace {
namespace objectfilter_impl {

// The registry: a chain of entries, the latest registered first.
std::mutex RegistryLock;
TFilterInfo* RegistryHead = nullptr;

// Releases a chain held through Next links one link at a time: a link whose last reference
// this is gives up its Next before it goes, so no Dispose reaches further down.
template <class T>
void ReleaseLinks(T* Head) {
  while (Head) {
    T* Rest = nullptr;
    // A link that someone else still holds keeps its Next, so the walk ends there and the rest
    // lives on with that holder.
    if (Head->RefCount() == 1) Rest = std::exchange(Head->Next, nullptr);
    Head->Free();
    Head = Rest;
  }
}

// Revision + 1 without overflow (a "$rev" comes from the show file).
int64_t RevisionAfter(int64_t Revision) {
  // The sum is unsigned because signed overflow is undefined; INT64_MAX wraps to INT64_MIN here.
  return static_cast<int64_t>(static_cast<uint64_t>(Revision) + 1u);
}

}  // namespace objectfilter_impl
}  // namespace

void TObjectFilter::Dispose() {
  objectfilter_impl::ReleaseLinks(std::exchange(Next, nullptr));
  TRefObject::Dispose();
}

void TObjectFilter::ProcessPixels(TSysBitmap&, int32_t, int32_t) {}

double TObjectFilter::ApplyValue(double X) { return X; }

void TObjectFilter::ApplyGroup(int32_t, double) {}

uint8_t TObjectFilter::GetKind() { return fkChannel; }

int32_t TObjectFilter::GetParamCount() { return 0; }

TFilterParamInfoArray TObjectFilter::GetParamInfos() { return {}; }

std::u16string TObjectFilter::GetCaption() { return Caption; }

std::u16string TObjectFilter::GetParamValue(int32_t Index) {
  const TFilterParamInfoArray Infos = GetParamInfos();
  if (Index < 0 || static_cast<size_t>(Index) >= Infos.size()) return {};
  const TFilterParamInfo& Info = Infos[static_cast<size_t>(Index)];
  // For a Combo the block holds the stored text, which is looked up in Values and answered with
  // the caption at the same position. A value that is not listed, or one without a caption, gives
  // an empty text.
  const std::u16string Value = TIniItem::GetString(TIniList::FindItemBytes(Node, Info.Name));
  if (Info.Kind != fpkCombo) return Value;
  for (size_t I = 0; I < Info.Values.size(); ++I)
    if (Info.Values[I] == Value) return I < Info.Captions.size() ? Info.Captions[I] : std::u16string();
  return {};
}

int32_t TObjectFilter::SetParamValue(int32_t Index, std::u16string_view Text) {
  const TFilterParamInfoArray Infos = GetParamInfos();
  if (Index < 0 || static_cast<size_t>(Index) >= Infos.size() || !Node) return 0;
  const TFilterParamInfo& Info = Infos[static_cast<size_t>(Index)];
  // A parameter described without a key has nowhere to be stored.
  if (Info.Name.IsEmpty()) return 0;
  TIniItem* Item = Node->ForceItemBytes(Info.Name);
  std::u16string NewValue(Text);
  if (Info.Kind == fpkCombo) {
    // The last caption that matches names the value.
    size_t I = Info.Captions.size();
    while (I > 0 && Info.Captions[I - 1] != Text) --I;
    if (I == 0 || I > Info.Values.size()) return 0;
    NewValue = Info.Values[I - 1];
  }
  // Writing the same text again leaves the revision alone and so causes no reload.
  if (TIniItem::GetString(Item) == NewValue) return 0;
  TIniItem::SetString(Item, NewValue);
  BumpFilterRevision(*this);
  return 1;
}

void TFilterInfo::Dispose() {
  objectfilter_impl::ReleaseLinks(std::exchange(Next, nullptr));
  TRefObject::Dispose();
}

void RegisterFilterClass(TObjectFilterClass FilterClass, std::u16string_view Name, std::u16string_view Title) {
  if (!FilterClass) return;
  auto* Info = new TFilterInfo;
  Info->FilterClass = FilterClass;
  Info->Name = std::u16string(Name);
  Info->Title = std::u16string(Title.empty() ? Name : Title);
  // The entry is filled in before the lock is taken, so the lock covers only the relinking. A
  // later entry with the same name hides an earlier one, because lookups start at the head.
  const std::lock_guard<std::mutex> Guard(objectfilter_impl::RegistryLock);
  Info->Next = std::exchange(objectfilter_impl::RegistryHead, Info);
}

void FinalizeFilterClasses() {
  TFilterInfo* Head;
  {
    const std::lock_guard<std::mutex> Guard(objectfilter_impl::RegistryLock);
    // The chain is detached under the lock and released after it, so no Dispose runs while the
    // mutex is held.
    Head = std::exchange(objectfilter_impl::RegistryHead, nullptr);
  }
  objectfilter_impl::ReleaseLinks(Head);
}

TRef<TObjectFilter> CreateFilter(TIniList* Block) {
  if (!Block) return nullptr;
  const std::u16string BlockName = Block->Key().ToUnicode();
  TObjectFilterClass FilterClass = nullptr;
  std::u16string Title;
  {
    const std::lock_guard<std::mutex> Guard(objectfilter_impl::RegistryLock);
    for (const TFilterInfo* Info = objectfilter_impl::RegistryHead; Info; Info = Info->Next)
      if (SameTextFolded(Info->Name, BlockName)) {
        // Class and title are copied out because the entry may be released by
        // FinalizeFilterClasses as soon as the lock is gone. The filter is then made without the
        // lock, which is not recursive.
        FilterClass = Info->FilterClass;
        Title = Info->Title;
        break;
      }
  }
  if (!FilterClass) return nullptr;
  TRef<TObjectFilter> Filter = FilterClass();
  // The caption has to be set before LoadFilter, which puts the bare block name into an empty one.
  Filter->Caption = TranslateText(u"Objects", u"filter_" + BlockName, Title);
  LoadFilter(*Filter, Block);
  return Filter;
}

bool LoadFilter(TObjectFilter& Filter, TIniList* Block) {
  if (!Block) return false;
  // An empty Id marks a filter that was never bound.
  if (Filter.Id.IsEmpty()) {
    if (Filter.Caption.empty()) Filter.Caption = Block->Key().ToUnicode();
    TIniItem* IdItem = Block->ForceItem(u"id");
    if (IdItem->Value().IsEmpty()) {
      TGuid G;
      NewGuid(G);
      TIniItem::SetString(IdItem, GuidToStr(G));
    }
    Filter.Node = Block;
    Filter.Id = IdItem->Value();
    Filter.Revision = TIniItem::GetInt64(TIniList::FindItem(Block, u"$rev"), 0);
  } else {
    const TIniItem* IdItem = TIniList::FindItem(Block, u"id");
    if (!IdItem || IdItem->Value().View() != Filter.Id.View()) return false;
    if (TIniItem::GetInt64(TIniList::FindItem(Block, u"$rev"), 0) != Filter.Revision) return false;
    // A block with the same id and revision may be a different object, for instance after the tree
    // was rebuilt, so Node is pointed at the new one.
    Filter.Node = Block;
  }
  Filter.Disabled = TIniItem::GetBool(TIniList::FindItem(Block, u"Disable"), false);
  const int64_t Wanted = objectfilter_impl::RevisionAfter(Filter.Revision);
  // A new filter at revision 0 wants 1 while LoadedRevision is 0, so its first load takes place.
  // The number is stored before LoadParams runs, so a failed load is not repeated until the
  // revision moves.
  if (Wanted != Filter.LoadedRevision) {
    Filter.LoadedRevision = Wanted;
    Filter.LoadFailed = !Filter.LoadParams();
  }
  return true;
}

void BumpFilterRevision(TObjectFilter& Filter) {
  if (!Filter.Node) return;
  // A revision at the top of the range starts again from 0 (still a change, and a text
  // the block can hold and give back).
  Filter.Revision = Filter.Revision == INT64_MAX ? 0 : Filter.Revision + 1;
  // Block and filter must carry the same number, or the next LoadFilter would refuse the block.
  // With Revision 4 and LoadedRevision 5, the raise to 5 makes that call want 6 and load again.
  TIniItem::SetInt64(Filter.Node->ForceItem(u"$rev"), Filter.Revision);
}

void InitFilterParamInfo(TFilterParamInfo& Info, std::u16string_view Name, std::u16string_view Caption, uint8_t Kind,
                         double Minimum, double Maximum, double Default) {
  Info.Name = TByteString::FromUnicode(Name);
  Info.Kind = Kind;
  Info.Minimum = Minimum;
  Info.Maximum = Maximum;
  Info.Default = Default;
  const std::u16string_view Shown = Caption.empty() ? Name : Caption;
  Info.Caption = TranslateText(u"Objects", u"filteropt_" + std::u16string(Shown), Shown);
}
