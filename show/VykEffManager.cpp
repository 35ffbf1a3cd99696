/*
 * Answers what transition a slide or catalogue entry uses, how long it lasts and which option
 * combinations it has, reading straight from the project tree. The manager finds a node by folded
 * name or by slide number, wraps it in an effect object and caches the wrapper; the wrapper in
 * turn calls back into the manager to resolve references and default times. Wrappers read
 * parameters from the tree on demand, but key lists and the reference state are copies taken
 * earlier. The name index is dropped through CatalogueChanged, the entry and slide wrappers
 * through ClearCaches.
 */
#include "show/VykEffManager.h"

#include <algorithm>

#include "foundation/Assert.h"
#include "foundation/CaseFolding.h"
#include "foundation/NumberText.h"
#include "show/EffectSectionHooks.h"

// Both hooks are tested before use, so they may stay unset. The first runs on a section that
// GetComboSection has just added, the second on the detached copy made by CopyComboSection.
TEffectSectionDefaultsHook EffectSectionDefaultsHook;
TEffectSectionCompletionHook EffectSectionCompletionHook;

namespace {
namespace effmanager_impl {

constexpr std::u16string_view RefType = u"AnEffect";
// The order is significant: GetCount and GetEntry number the missing built-ins by it, FBuiltIns
// uses the same positions, and GetBuiltIn picks the group by position 2.
constexpr std::array<std::u16string_view, 3> BuiltInNames = {u"default", u"defowntime", u"quick"};

bool IsRefNode(const TIniItem* Node) { return SameTextFolded(TIniItem::GetString(Node), RefType); }

bool SameFolded(std::u16string_view A, std::u16string_view B) { return SameTextFolded(A, B); }

std::u16string OwnText(const TIniList* Node, std::u16string_view Key) {
  return TIniItem::GetString(TIniList::FindItem(Node, Key));
}

// Writes the entry's item Key into Section under its own key text; false when it has none.
bool CopyItem(const TIniList* Entry, TIniList* Section, std::u16string_view Key) {
  const TIniItem* Item = TIniList::FindItem(Entry, Key);
  if (!Item) return false;
  Section->WriteItemString(TIniItem::GetKey(Item), TIniItem::GetString(Item));
  return true;
}

// Default replaces a missing item only; an item that is present but empty is copied as it is.
void CopyItemOr(const TIniList* Entry, TIniList* Section, std::u16string_view Key, std::u16string_view Default) {
  if (!CopyItem(Entry, Section, Key)) Section->WriteItemString(Key, Default);
}

}  // namespace effmanager_impl
}  // namespace

// ---------------------------------------------------------------------------------------
// TEffectProp

TEffectProp::TEffectProp(TIniObject* Node, TVYKEffectManager* Manager) : FManager(Manager), FNode(ShareRef(Node)) {
  // The reference state has to be set first, because TakeKeyList branches on it. For a reference,
  // TakeKeyList also resolves the name, so constructing one wrapper can create and cache another.
  UpdateRefState();
  TakeKeyList();
}

void TEffectProp::Dispose() {
  FNode = nullptr;
  TRefObject::Dispose();
}

// Gives 1 or -1; 0 is the value before the first call. The result is stored, so code that changes
// the node's type has to call this again, as Rename does.
void TEffectProp::UpdateRefState() { FRefState = effmanager_impl::IsRefNode(FNode.Get()) ? 1 : -1; }

// A reference gets a copy of its target's list and does not follow later changes to it. Without a
// target the single key "checked" stands in, so GetCheckedState reads that flag from the reference
// itself.
void TEffectProp::TakeKeyList() {
  if (!IsReference()) {
    FKeys.Init(TIniItem::GetBytes(TIniList::FindItem(FNode.Get(), u"key")), ',');
  } else if (TEffectProp* T = Target()) {
    FKeys = T->FKeys;
  } else {
    FKeys.InitUnicode(u"checked", ',');
  }
}

// The name is resolved anew on each call and no pointer is kept, so an edited "ref" takes effect
// at once. Built-ins count as targets here while they are enabled.
TEffectProp* TEffectProp::Target() const {
  return IsReference() ? FManager->ResolveReference(effmanager_impl::OwnText(FNode.Get(), u"ref")) : nullptr;
}

// Leaves the built-ins out, which is why GetKind of a reference to "quick" gives its "ref" text
// when the catalogue has no such entry.
TEffectProp* TEffectProp::CatalogueTarget() const {
  return IsReference() ? FManager->ResolveCatalogue(effmanager_impl::OwnText(FNode.Get(), u"ref")) : nullptr;
}

std::u16string TEffectProp::GetRefName() const {
  if (IsReference()) return FoldCase(effmanager_impl::OwnText(FNode.Get(), u"ref"));
  return FoldCase(TIniItem::GetKey(FNode.Get()));
}

std::u16string TEffectProp::GetKind() const {
  if (!IsReference()) return TIniItem::GetString(FNode.Get());
  if (TEffectProp* T = CatalogueTarget()) return T->GetKind();
  return effmanager_impl::OwnText(FNode.Get(), u"ref");
}

// Asks the target for its present list instead of using the copy in FKeys, and gives an empty
// list, not "checked", when the name resolves to nothing.
TCommaList TEffectProp::GetKeyList() const {
  if (!IsReference()) return FKeys;
  if (TEffectProp* T = Target()) return T->FKeys;
  return TCommaList();
}

TIniItem* TEffectProp::FindParam(std::u16string_view Key, bool Add) {
  TIniList* Holder = FNode.Get();
  // Catalogue entries share one length, kept on their parent. A built-in's node is made without a
  // parent, so the search for its "time" ends in nil even with Add set.
  if (!IsReference() && effmanager_impl::SameFolded(Key, u"time")) Holder = FNode->Parent();
  if (!Holder) return nullptr;
  if (TIniItem* Item = TIniList::FindItem(Holder, Key)) return Item;
  return Add ? Holder->ForceItem(Key) : nullptr;
}

std::u16string TEffectProp::GetParam(std::u16string_view Key) {
  using namespace effmanager_impl;
  if (!IsReference()) {
    if (SameFolded(Key, u"time")) {
      // The built-in of this name has no parent to read from, so the text comes from the main
      // effect through the manager.
      if (SameFolded(TIniItem::GetKey(FNode.Get()), u"defowntime")) return FManager->GetDefaultTimeText();
      return OwnText(FNode->Parent(), u"time");
    }
    return OwnText(FNode.Get(), Key);
  }
  // A caption comes from the effect named, built-ins included; one written on the reference itself
  // is passed over, and there is no fall-back to the main effect.
  if (SameFolded(Key, u"caption")) return ParamOf(Target(), Key);
  // An own item wins even when its text is empty; the fall-back depends on the item being absent.
  if (const TIniItem* Own = TIniList::FindItem(FNode.Get(), Key)) return TIniItem::GetString(Own);
  // One level down: a catalogue entry is never a reference, so this does not come back here.
  if (TEffectProp* T = CatalogueTarget()) return T->GetParam(Key);
  // Reached when the catalogue lacks the name, also for a built-in, whose own items are not
  // consulted here.
  return OwnText(FManager->GetMainEffect(), Key);
}

// Stops at the first flag that contradicts the state so far: "110" starts as csAll and becomes
// csSome at its last character, while "011" starts as csNone and becomes csSome at its second.
int32_t TEffectProp::FlagState(std::u16string_view Flags) {
  if (Flags.empty()) return csNone;
  int32_t State = Flags[0] == u'1' ? csAll : csNone;
  for (size_t I = 1; I < Flags.size(); ++I) {
    if ((State == csNone && Flags[I] == u'1') || (State == csAll && Flags[I] == u'0')) return csSome;
  }
  return State;
}

int32_t TEffectProp::GetCheckedState() {
  if (FKeys.Count() == 0) return TIniItem::GetBool(FindParam(u"checked", false), false) ? csAll : csNone;
  bool All = true;
  // Each key names one group of flags, and a combination needs a choice from each group, so a
  // single group with nothing set makes the effect unchecked. Flags "10" and "11" give csSome,
  // "00" and "11" give csNone.
  for (int32_t I = 0; I < FKeys.Count(); ++I) {
    const int32_t S = FlagState(TIniItem::GetString(FindParam(FKeys.GetUnicode(I), false)));
    if (S == csNone) return csNone;
    if (S != csAll) All = false;
  }
  return All ? csAll : csSome;
}

int32_t TEffectProp::GetStdIndex() {
  if (!IsReference()) return TIniItem::GetInt(TIniList::FindItem(FNode.Get(), u"stdidx"), -1);
  if (TEffectProp* T = CatalogueTarget()) return T->GetStdIndex();
  // The catalogue lacks the name, so the index follows from the name alone; any name other than
  // the three built-in ones gives 2. GetRefName has folded it, so exact comparison is enough.
  const std::u16string Name = GetRefName();
  if (Name == u"default") return 0;
  if (Name == u"defowntime") return 1;
  if (Name == u"quick") return 3;
  return 2;
}

int32_t TEffectProp::GetTime() {
  if (!IsReference()) {
    const TIniItem* Item = FindParam(u"time", false);
    // No item is found for a built-in, whose node has no parent; the main effect's time is used
    // then.
    return Item ? TIniItem::GetInt(Item, 0) : FManager->GetDefaultTime();
  }
  const std::u16string Name = GetRefName();
  // With nothing checked in the whole catalogue there is no transition to play, so the length is
  // 0.
  if (Name == u"default") return FManager->AnyChecked() ? FManager->GetDefaultTime() : 0;
  if (Name == u"quick") return 0;
  if (Name == u"defowntime") {
    if (!FManager->AnyChecked()) return 0;
    if (const TIniItem* Own = FindParam(u"time", false)) return TIniItem::GetInt(Own, 0);
    // Reading fixes the current default on the reference: once written, a later change of the main
    // effect's time no longer reaches this slide.
    FNode->WriteItemString(u"time", FManager->GetDefaultTimeText());
    return FManager->GetDefaultTime();
  }
  // Other references use their own time or 0; unlike GetParam, this does not go on to the entry or
  // the main effect.
  return TIniItem::GetInt(FindParam(u"time", false), 0);
}

std::vector<std::u16string> TEffectProp::GetSectionFields() const {
  std::vector<std::u16string> Fields;
  if (!effmanager_impl::SameFolded(GetKind(), u"custom")) return Fields;
  // The field names belong to the entry, whereas GetComboCount and IsComboChecked read the flags
  // under those names from this node, so a reference can carry its own flags.
  const TEffectProp* E = IsReference() ? CatalogueTarget() : this;
  if (!E) return Fields;
  const TIniItem* Item = TIniList::FindItem(E->FNode.Get(), u"sectionfield");
  // The lone value "checked" means a plain on/off flag without option sets; the empty result then
  // makes GetComboCount give 1.
  if (!Item || TIniItem::GetString(Item) == u"checked") return Fields;
  TCommaList List;
  TIniItem::GetList(Item, List, ',');
  for (int32_t I = 0; I < List.Count(); ++I) Fields.push_back(List.GetUnicode(I));
  return Fields;
}

int32_t TEffectProp::GetComboCount() {
  if (!effmanager_impl::SameFolded(GetKind(), u"custom")) return 0;
  // In 64 bits and capped: the option strings come from the show, and a few long ones would
  // overflow the product or make every walker over the combinations run for hours.
  int64_t Count = 1;
  for (const std::u16string& F : GetSectionFields()) {
    if (F.empty()) continue;
    const TIniItem* Item = FindParam(F, false);
    if (!Item) continue;
    // Multiplies the lengths of the flag strings: "110" and "01" give 3 * 2 = 6. Capping after
    // each step keeps the next product within 64 bits. An empty string makes the count 0.
    Count = std::min<int64_t>(Count * static_cast<int64_t>(TIniItem::GetString(Item).size()), MaxComboCount);
  }
  return static_cast<int32_t>(Count);
}

bool TEffectProp::IsComboChecked(int32_t C) {
  if (C < 0 || C >= GetComboCount()) return false;  // 0 for kinds other than "custom"
  const std::vector<std::u16string> Fields = GetSectionFields();
  // Without option fields there is no flag string to test: a reference counts as enabled, an entry
  // follows its checked state.
  if (Fields.empty() || Fields[0].empty()) return IsReference() || GetCheckedState() != csNone;
  bool Result = true;
  // C is a mixed-radix number whose last field varies fastest. With flags "110" and "01", C = 3
  // picks position 3 % 2 = 1 of "01", then 1 % 3 = 1 of "110", both set; C = 5 picks positions 1
  // and 2, and the latter is clear.
  for (size_t K = Fields.size(); K-- > 0;) {
    if (Fields[K].empty()) continue;
    const TIniItem* Item = FindParam(Fields[K], false);
    if (!Item) {
      Result = C == 0;
      continue;
    }
    const std::u16string Flags = TIniItem::GetString(Item);
    if (Flags.empty()) return false;
    const size_t D = static_cast<size_t>(C) % Flags.size();
    C = static_cast<int32_t>(static_cast<size_t>(C) / Flags.size());
    Result = Result && Flags[D] == u'1';
  }
  return Result;
}

TIniItem* TEffectProp::GetComboItem(int32_t C) {
  TEffectProp* E = Entry();
  if (!E || C < 0) return nullptr;
  TIniObject* Node = E->FNode.Get();
  const std::vector<std::u16string> Fields = E->GetSectionFields();
  // An effect without option fields has one combination, kept under "slide_1". A missing item is
  // added with the entry's name as its value, so its section becomes "effect_" plus that name.
  if (Fields.empty() || Fields[0].empty()) {
    if (C != 0) return nullptr;
    if (TIniItem* Item = TIniList::FindItem(Node, u"slide_1")) return Item;
    TIniItem* Item = Node->ForceItem(u"slide_1");
    TIniItem::SetString(Item, TIniItem::GetKey(Node));
    return Item;
  }
  std::vector<std::u16string> Blocks(Fields.size());
  // Takes C apart in the same order as IsComboChecked, but writes a one-hot block per field. With
  // lengths 3 and 2, C = 3 gives "010" and "01", so the key is "slide_010_01". Keep C below
  // GetComboCount: 6 would yield the same key as 0.
  for (size_t K = Fields.size(); K-- > 0;) {
    const TIniItem* Item = Fields[K].empty() ? nullptr : E->FindParam(Fields[K], false);
    if (!Item) return nullptr;
    const size_t N = TIniItem::GetString(Item).size();
    if (N == 0) return nullptr;
    Blocks[K].assign(N, u'0');
    Blocks[K][static_cast<size_t>(C) % N] = u'1';
    C = static_cast<int32_t>(static_cast<size_t>(C) / N);
  }
  std::u16string Key = u"slide";
  for (const std::u16string& B : Blocks) Key.append(u"_").append(B);
  return TIniList::FindItem(Node, Key);
}

TIniSection* TEffectProp::GetComboSection(int32_t C, bool Add) {
  if (IsReference()) {
    TEffectProp* T = Target();
    return T ? T->GetComboSection(C, Add) : nullptr;
  }
  const TIniItem* Item = GetComboItem(C);
  if (!Item) return nullptr;
  const std::u16string Name = u"effect_" + TIniItem::GetString(Item);
  TIniFile* Ini = FManager->GetIniFile();
  // Looking first keeps the defaults hook away from a section that already exists; it runs on a
  // newly added one.
  if (TIniSection* S = Ini->FindSection(Name)) return S;
  if (!Add) return nullptr;
  TIniSection* S = Ini->ForceSection(Name);
  if (EffectSectionDefaultsHook) EffectSectionDefaultsHook(S);
  return S;
}

TRef<TIniSection> TEffectProp::CopyComboSection(int32_t C) {
  // Add is set, so asking for a copy may add the section to the project. The later steps work on
  // the copy and leave the source's contents alone.
  const TIniSection* Source = GetComboSection(C, true);
  if (!Source) return nullptr;
  auto Copy = MakeRef<TIniSection>();
  TIniItem::SetKeyBytes(Copy.Get(), Source->Key());
  Copy->Assign(const_cast<TIniSection*>(Source));
  // The hook gets this effect, which may be the slide's reference and not the entry.
  // FillBackground comes after it, so the background keys have the last word.
  if (EffectSectionCompletionHook) EffectSectionCompletionHook(Copy.Get(), this);
  FillBackground(Copy.Get());
  return Copy;
}

// Takes the name as given, without going through a combination item, and does not run the defaults
// hook on a section it adds.
TIniSection* TEffectProp::GetEffectSection(std::u16string_view Name, bool Add) {
  if (IsReference()) {
    TEffectProp* T = Target();
    return T ? T->GetEffectSection(Name, Add) : nullptr;
  }
  std::u16string Full = u"effect_";
  Full.append(Name);
  TIniFile* Ini = FManager->GetIniFile();
  if (TIniSection* S = Ini->FindSection(Full)) return S;
  return Add ? Ini->ForceSection(Full) : nullptr;
}

void TEffectProp::FillBackground(TIniList* Section) {
  using namespace effmanager_impl;
  if (!Section) return;
  if (IsReference()) {
    if (TEffectProp* T = Target()) T->FillBackground(Section);
    return;
  }
  const TIniObject* E = FNode.Get();
  // Written before the switch so that style 4 can replace it with the entry's own value or 3. A
  // style outside 1 to 4 writes no "bstyle".
  Section->WriteItemString(u"CustomEffBg", u"0");
  switch (TIniItem::GetInt(TIniList::FindItem(E, u"bstyle"), 0)) {
    case 1:
      Section->WriteItemString(u"bstyle", u"1");
      CopyItemOr(E, Section, u"bcolor", u"0");
      break;
    case 2:
      Section->WriteItemString(u"bstyle", u"2");
      CopyItem(E, Section, u"bfn");
      CopyItemOr(E, Section, u"bsize", u"100");
      break;
    case 3:
      Section->WriteItemString(u"bstyle", u"3");
      CopyItemOr(E, Section, u"bcolor1", u"16711680");
      CopyItemOr(E, Section, u"bcolor2", u"0");
      CopyItemOr(E, Section, u"bcolorStyle", u"1");
      break;
    case 4:
      Section->WriteItemString(u"bstyle", u"4");
      CopyItemOr(E, Section, u"CustomEffBg", u"3");
      break;
    default:
      break;
  }
  CopyItemOr(E, Section, u"TransparentBg", u"0");
  Section->WriteItemString(u"CoverMode", u"1");
  Section->WriteItemString(u"opt_scr_width", IntToStr(FManager->GetWidth()));
  Section->WriteItemString(u"opt_scr_height", IntToStr(FManager->GetHeight()));
}

void TEffectProp::Assign(TEffectProp* Source, bool WithCombos) {
  if (!Source || Source == this) return;
  TIniObject* Node = FNode.Get();
  TIniObject* From = Source->FNode.Get();
  // A node that holds the other would lose its own source when cleared.
  if (Node != From && !Node->IsAncestorOf(From)) Node->Assign(From);
  if (IsReference() && Source->IsReference()) {
    VYK_ASSERT(Target(), "TEffectProp.Assign: the effect the reference names does not exist");
    TakeKeyList();
  } else if (!IsReference() && !Source->IsReference()) {
    if (WithCombos) {
      const int32_t N = Source->GetComboCount();
      // The node was copied above, so both entries normally list the same combinations; the loop
      // ends at the first one without an item here. Source sections that do not exist are skipped,
      // not added.
      for (int32_t C = 0; C < N && GetComboItem(C); ++C) {
        TIniSection* SourceSection = Source->GetComboSection(C, false);
        if (!SourceSection) continue;
        TIniSection* To = GetComboSection(C, true);
        // Copied combination items can lead both entries to one and the same section, which must
        // not be assigned to itself.
        if (To && To != SourceSection && !To->IsAncestorOf(SourceSection)) To->Assign(SourceSection);
      }
    }
    TakeKeyList();
  } else {
    TakeKeyList();
  }
  if (!IsReference()) {
    // The copied node may have brought other names or children, so the name index has to be
    // rebuilt.
    FManager->CatalogueChanged();
    FManager->Changed();
  }
}

void TEffectProp::Rename(std::u16string_view Name, std::u16string_view Type) {
  if (IsReference()) {
    // The target is found through this node's "ref", so it is renamed before this node changes.
    // Its own Rename drops the index and calls Changed.
    if (TEffectProp* T = Target()) T->Rename(Name, Type);
  }
  TIniItem::SetKey(FNode.Get(), Name);
  TIniItem::SetString(FNode.Get(), Type);
  // The new type decides whether the node is still a reference, and the test before Changed below
  // relies on the fresh answer.
  UpdateRefState();
  FManager->CatalogueChanged();
  if (!IsReference()) FManager->Changed();
}

std::u16string TEffectProp::ParamOf(TEffectProp* E, std::u16string_view Key) { return E ? E->GetParam(Key) : u""; }
// A missing effect gets 3, the same index GetStdIndex gives for "quick".
int32_t TEffectProp::StdIndexOf(TEffectProp* E) { return E ? E->GetStdIndex() : 3; }
int32_t TEffectProp::TimeOf(TEffectProp* E) { return E ? E->GetTime() : 0; }
int32_t TEffectProp::CheckedStateOf(TEffectProp* E) { return E ? E->GetCheckedState() : csNone; }

// ---------------------------------------------------------------------------------------
// TVYKEffectManager

TVYKEffectManager::TVYKEffectManager(TIniFile* Project, int32_t Width, int32_t Height)
    : FIniFile(Project), FWidth(Width), FHeight(Height) {
  VYK_ASSERT(Project, "There is no IniFile for EffectRuller");
  // The size is read once, here; later edits of these items do not reach an existing manager.
  if (FWidth < 1) FWidth = Project->ReadInteger(u"Main", u"opt_scr_width", 1920);
  if (FHeight < 1) FHeight = Project->ReadInteger(u"Main", u"opt_scr_height", 1080);
}

// Effects hold a plain pointer to the manager, so one that a caller still keeps must not be used
// after this.
void TVYKEffectManager::Dispose() {
  for (auto& B : FBuiltIns) B = nullptr;
  FEntries.clear();
  FSlides.clear();
  TRefObject::Dispose();
}

int32_t TVYKEffectManager::GetSlideCount() { return FIniFile->ReadInteger(u"Times", u"opt_slidescount", 0); }
int32_t TVYKEffectManager::GetWidth() { return FWidth; }
int32_t TVYKEffectManager::GetHeight() { return FHeight; }
std::u16string TVYKEffectManager::GetTitle() { return FTitle; }
TIniFile* TVYKEffectManager::GetIniFile() { return FIniFile; }
void TVYKEffectManager::Changed() {}

// Looks the node up anew each time and adds it when missing, so even a query such as GetCount can
// change the tree. The pointer belongs to the section.
TIniObject* TVYKEffectManager::GetMainEffect() {
  TIniSection* Main = FIniFile->ForceSection(u"Main");
  if (TIniObject* E = TIniList::FindObject(Main, u"TheEffect")) return E;
  // The section holds the new block's reference.
  TIniObject* E = new TIniObject(Main, u"TheEffect", effmanager_impl::RefType);
  E->WriteItemString(u"time", u"2000");
  return E;
}

int32_t TVYKEffectManager::GetDefaultTime() {
  return TIniItem::GetInt(TIniList::FindItem(GetMainEffect(), u"time"), 0);
}

std::u16string TVYKEffectManager::GetDefaultTimeText() {
  return TIniItem::GetString(TIniList::FindItem(GetMainEffect(), u"time"));
}

TIniObject* TVYKEffectManager::CatalogueNode(int32_t I) {
  const TObjectList* Objects = GetMainEffect()->Objects();
  return Objects ? Objects->GetObject(I) : nullptr;
}

int32_t TVYKEffectManager::IndexOf(std::u16string_view Name) {
  const TIniObject* Main = GetMainEffect();
  const TObjectList* Objects = Main->Objects();
  const int32_t Count = Objects ? Objects->GetCount() : 0;
  const std::u16string Folded = FoldCase(Name);
  for (int Attempt = 0; Attempt < 2; ++Attempt) {
    // A changed count or another main effect shows that the index is stale. A rename in place
    // shows neither, which is why Rename and Assign call CatalogueChanged.
    if (FIndexCount != Count || FIndexOwner != Main) {
      FIndex.clear();
      // emplace keeps the first index stored for a name, so among duplicates the earliest entry
      // wins.
      for (int32_t I = 0; I < Count; ++I) FIndex.emplace(FoldCase(TIniItem::GetKey(Objects->GetObject(I))), I);
      FIndexCount = Count;
      FIndexOwner = Main;
    }
    const auto It = FIndex.find(Folded);
    if (It == FIndex.end()) return -1;
    // A node renamed behind the manager's back: look again from scratch.
    if (SameTextFolded(TIniItem::GetKey(Objects->GetObject(It->second)), Name)) return It->second;
    FIndexCount = -1;
  }
  return -1;
}

int32_t TVYKEffectManager::GetCount() {
  const TObjectList* Objects = GetMainEffect()->Objects();
  // Five catalogue entries, one of them "quick", give 5 + 2 = 7, since a built-in the catalogue
  // already has is not counted twice.
  int32_t N = Objects ? Objects->GetCount() : 0;
  if (FBuiltInsEnabled)
    for (std::u16string_view B : effmanager_impl::BuiltInNames)
      if (IndexOf(B) < 0) ++N;
  return N;
}

TEffectProp* TVYKEffectManager::GetEntry(int32_t I) {
  // FindEffect passes the result of IndexOf straight in, so -1 has to be accepted.
  if (I < 0) return nullptr;
  const TObjectList* Objects = GetMainEffect()->Objects();
  const int32_t N = Objects ? Objects->GetCount() : 0;
  if (I < N) {
    if (static_cast<size_t>(I) < FEntries.size() && FEntries[static_cast<size_t>(I)])
      return FEntries[static_cast<size_t>(I)].Get();
    // Made before it is stored: making a reference resolves its name, which may fill other
    // slots of the cache.
    TRef<TEffectProp> E = CreateEffectProp(Objects->GetObject(I));
    // Slots go by catalogue position. Code that inserts or reorders nodes must call ClearCaches,
    // or a slot would stand for a different node.
    if (FEntries.size() < static_cast<size_t>(N)) FEntries.resize(static_cast<size_t>(N));
    FEntries[static_cast<size_t>(I)] = std::move(E);
    return FEntries[static_cast<size_t>(I)].Get();
  }
  if (!FBuiltInsEnabled) return nullptr;
  // Continues the numbering after the catalogue: with five entries, one of them "default", 5 is
  // "defowntime" and 6 is "quick".
  int32_t K = N;
  for (std::u16string_view B : effmanager_impl::BuiltInNames) {
    if (IndexOf(B) >= 0) continue;
    if (K == I) return GetBuiltIn(B);
    ++K;
  }
  return nullptr;
}

// Does not test whether built-ins are enabled; that is left to the callers. The effect is made on
// first use and kept until Dispose.
TEffectProp* TVYKEffectManager::GetBuiltIn(std::u16string_view Name) {
  using namespace effmanager_impl;
  for (size_t I = 0; I < BuiltInNames.size(); ++I) {
    if (!SameTextFolded(Name, BuiltInNames[I])) continue;
    if (!FBuiltIns[I]) {
      // The node stands outside the tree, with its name as its type too, so it is an entry and not
      // a reference. The effect shares ownership and keeps it alive after this block.
      auto Node = MakeRef<TIniObject>(nullptr, BuiltInNames[I], BuiltInNames[I]);
      Node->WriteItemString(u"caption", BuiltInNames[I]);
      Node->WriteItemString(u"group", I == 2 ? u"GroupBasic" : u"GroupFromProjectOptions");
      Node->WriteItemString(u"islocal", u"1");
      FBuiltIns[I] = CreateEffectProp(Node.Get());
    }
    return FBuiltIns[I].Get();
  }
  return nullptr;
}

// Unlike ResolveReference, this may return a catalogue node that is itself a reference.
TEffectProp* TVYKEffectManager::FindEffect(std::u16string_view Name) {
  if (TEffectProp* E = GetEntry(IndexOf(Name))) return E;
  return FBuiltInsEnabled ? GetBuiltIn(Name) : nullptr;
}

TEffectProp* TVYKEffectManager::ResolveCatalogue(std::u16string_view Name) {
  const int32_t I = IndexOf(Name);
  // Tests the node before GetEntry wraps it, since wrapping a reference resolves its name. Two
  // entries that refer to each other would otherwise recurse without end.
  if (I < 0 || effmanager_impl::IsRefNode(CatalogueNode(I))) return nullptr;
  return GetEntry(I);
}

TEffectProp* TVYKEffectManager::ResolveReference(std::u16string_view Name) {
  if (TEffectProp* E = ResolveCatalogue(Name)) return E;
  return FBuiltInsEnabled ? GetBuiltIn(Name) : nullptr;
}

bool TVYKEffectManager::AnyChecked() {
  const int32_t N = GetCount();
  for (int32_t I = 0; I < N; ++I)
    if (TEffectProp::CheckedStateOf(GetEntry(I)) != csNone) return true;
  return false;
}

TRef<TEffectProp> TVYKEffectManager::GetSlideEffect(int32_t I) {
  // Slides count from 0 but sections from 1, so slide 0 reads "Slide1". The sum is done in 64 bits
  // because the largest int32_t plus 1 would overflow.
  TIniSection* S = FIniFile->FindSection(u"Slide" + IntToStr(static_cast<int64_t>(I) + 1));
  if (!S) return nullptr;
  TIniObject* Node = TIniList::FindObject(S, u"TheEffect");
  if (!Node) {
    Node = new TIniObject(S, u"TheEffect", effmanager_impl::RefType);
    Node->WriteItemString(u"ref", u"default");
  }
  return CreateEffectProp(Node);
}

// GetEntry, GetBuiltIn and GetSlideEffect make their effects through this virtual method, so an
// override can supply a derived type.
TRef<TEffectProp> TVYKEffectManager::CreateEffectProp(TIniObject* Node) { return MakeRef<TEffectProp>(Node, this); }

TEffectProp* TVYKEffectManager::GetSlideEffectCached(int32_t I) {
  if (I < 0 || I >= GetSlideCount()) return nullptr;
  auto It = FSlides.find(I);
  if (It != FSlides.end()) return It->second.Get();
  TRef<TEffectProp> E = GetSlideEffect(I);
  TEffectProp* Result = E.Get();
  // A nil result is cached too, so a slide section added later is not noticed until ClearCaches.
  FSlides.emplace(I, std::move(E));
  return Result;
}

int32_t TVYKEffectManager::GetSlideEffectTime(int32_t I) {
  if (I < 0) return GetDefaultTime();
  return TEffectProp::TimeOf(GetSlideEffectCached(I));
}

// Pointers obtained from GetEntry or GetSlideEffectCached may dangle afterwards. The built-ins
// stay, as their nodes do not belong to the tree.
void TVYKEffectManager::ClearCaches() {
  FEntries.clear();
  FSlides.clear();
}

bool TVYKEffectManager::DeleteEntry(TEffectProp* Effect) {
  if (!Effect) return false;
  // Goes by name, so a slide's reference removes the entry it names, not the slide's own node.
  const int32_t I = IndexOf(Effect->GetRefName());
  if (I < 0) return false;
  TIniObject* Node = CatalogueNode(I);
  TIniList* Parent = Node->Parent();
  // Hold the cached effect until the end: Effect may be it.
  TRef<TEffectProp> Cached;
  if (static_cast<size_t>(I) < FEntries.size()) {
    Cached = std::move(FEntries[static_cast<size_t>(I)]);
    // Erasing the slot moves the later ones down, matching the positions their nodes take once
    // this node is removed.
    FEntries.erase(FEntries.begin() + I);
  }
  TIniList::RemoveAt(Parent, Node->Index());
  CatalogueChanged();
  return true;
}
