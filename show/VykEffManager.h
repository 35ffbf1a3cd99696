#pragma once
// The reader of a show's transition model. The project tree holds a catalogue of effects under
// "Main" / "TheEffect" (whose "time" is the default transition length), one effect reference
// "TheEffect" per slide section, and "effect_" parameter sections. References resolve to
// catalogue entries by name, with three built-in entries ("default", "defowntime", "quick")
// for names the catalogue lacks; parameters fall back from a slide's reference to its entry
// and then to the show's main effect. "custom" effects have option sets whose combinations
// each have an effect section. Reading may add nodes to the tree in memory, never to a file.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/CommaList.h"
#include "foundation/IniFile.h"
#include "foundation/Ref.h"

class TVYKEffectManager;

// Checked states of an effect, a flag string or a key list.
enum : int32_t { csNone = 0, csSome = 1, csAll = 2 };

// One effect node: a reference (a node of type "AnEffect", naming an effect in "ref") or an
// entry (a catalogue entry or a built-in). A reference follows its name one level: a
// catalogue node that is itself a reference counts as a name the catalogue lacks.
class TEffectProp : public TRefObject {
 public:
  // Holds a reference to Node; Manager must outlive the effect.
  TEffectProp(TIniObject* Node, TVYKEffectManager* Manager);
  void Dispose() override;

  // The effect section of combination C ("effect_" + the combination item's value), added
  // with the defaults hook when missing and Add is set; nil without a combination item.
  virtual TIniSection* GetComboSection(int32_t C, bool Add);
  // The section "effect_" + Name, added when missing and Add is set.
  virtual TIniSection* GetEffectSection(std::u16string_view Name, bool Add);
  // The transition length in milliseconds.
  virtual int32_t GetTime();
  // Copies Source's node contents into this one (with WithCombos, between two entries, also
  // their combination sections).
  virtual void Assign(TEffectProp* Source, bool WithCombos);
  virtual void Reserved() {}
  // Writes the background keys of a custom effect into Section.
  virtual void FillBackground(TIniList* Section);
  // Sets the node's name and type (a reference renames the entry it names first).
  virtual void Rename(std::u16string_view Name, std::u16string_view Type);

  bool IsReference() const { return FRefState > 0; }
  TIniObject* GetNode() const { return FNode.Get(); }
  TVYKEffectManager* GetManager() const { return FManager; }
  // A reference's "ref" or an entry's name, case-folded.
  std::u16string GetRefName() const;
  // An entry's node type; for a reference that of the catalogue entry it names, or its "ref"
  // when the catalogue has none.
  std::u16string GetKind() const;
  // The key list of the entry (a reference: of the effect it names; empty when none).
  TCommaList GetKeyList() const;
  // The parameter item: a reference's own, an entry's own except "time", which is its parent's
  // (the main effect's). Add adds a missing item there.
  TIniItem* FindParam(std::u16string_view Key, bool Add);
  // The parameter text, with the reference -> entry -> main effect fall-back.
  std::u16string GetParam(std::u16string_view Key);
  // csNone, csSome or csAll: the key list's state over the flags found with FindParam; an
  // empty key list reads "checked".
  int32_t GetCheckedState();
  // The standard transition index ("stdidx"; -1 when absent).
  int32_t GetStdIndex();

  // Custom effects: the option keys ("sectionfield" of the entry; none for other kinds or
  // when absent or "checked").
  std::vector<std::u16string> GetSectionFields() const;
  // The number of option combinations: 0 for other kinds, at most 65,536.
  int32_t GetComboCount();
  // Whether combination C is enabled by the option flags.
  bool IsComboChecked(int32_t C);
  // The item "slide_" + the combination text of C in the entry, nil when none.
  TIniItem* GetComboItem(int32_t C);
  // A detached copy of combination C's section under the same name, completed by the
  // completion hook and FillBackground; nil without a combination item.
  TRef<TIniSection> CopyComboSection(int32_t C);

  // Null-safe queries: a nil effect gives "", 3, 0 and csNone.
  static std::u16string ParamOf(TEffectProp* E, std::u16string_view Key);
  static int32_t StdIndexOf(TEffectProp* E);
  static int32_t TimeOf(TEffectProp* E);
  static int32_t CheckedStateOf(TEffectProp* E);
  // The state of one flag string: "" none; a first "1" all, else none; then a "1" after
  // none or a "0" after all makes it some.
  static int32_t FlagState(std::u16string_view Flags);

  // The most combinations GetComboCount reports.
  static constexpr int32_t MaxComboCount = 65536;

 private:
  friend class TVYKEffectManager;
  // The effect a reference names (catalogue entry or built-in), nil when none.
  TEffectProp* Target() const;
  // The catalogue entry a reference names, nil when the catalogue has none.
  TEffectProp* CatalogueTarget() const;
  // This entry, or the entry a reference names.
  TEffectProp* Entry() const { return IsReference() ? Target() : const_cast<TEffectProp*>(this); }
  void UpdateRefState();
  // The key list from the node's "key" (an entry) or from the effect it names (a reference).
  void TakeKeyList();

  TCommaList FKeys;
  int32_t FRefState = 0;
  TVYKEffectManager* FManager;
  TRef<TIniObject> FNode;
};

// The effect model of one project tree: catalogue, built-ins and the slides' effects.
class TVYKEffectManager : public TRefObject {
 public:
  // Project is required (assertion "There is no IniFile for EffectRuller"); a Width or Height
  // below 1 is read from "Main" / "opt_scr_width" (1920) or "opt_scr_height" (1080).
  TVYKEffectManager(TIniFile* Project, int32_t Width, int32_t Height);
  void Dispose() override;

  // "Times" / "opt_slidescount", 0 when absent.
  virtual int32_t GetSlideCount();
  virtual int32_t GetWidth();
  virtual int32_t GetHeight();
  // A description text; nothing sets it, so it is empty.
  virtual std::u16string GetTitle();
  virtual TIniFile* GetIniFile();
  // A new effect for the reference of slide I (its "TheEffect" added with "ref" "default"
  // when the section lacks it); nil when the section "Slide" + (I + 1) is missing.
  virtual TRef<TEffectProp> GetSlideEffect(int32_t I);
  virtual TRef<TEffectProp> CreateEffectProp(TIniObject* Node);
  // Called after an entry changed; does nothing here.
  virtual void Changed();
  // Drops every cached effect.
  virtual void ClearCaches();
  // Removes the catalogue entry named like Effect (its node leaves the tree); false when the
  // catalogue has no such entry.
  virtual bool DeleteEntry(TEffectProp* Effect);

  // "Main" / "TheEffect", added with "time" 2000 when missing.
  TIniObject* GetMainEffect();
  int32_t GetDefaultTime();
  std::u16string GetDefaultTimeText();
  // The catalogue index of the entry named Name (case-insensitive), -1 when absent.
  int32_t IndexOf(std::u16string_view Name);
  // Catalogue entries plus the built-ins the catalogue lacks (while built-ins are enabled).
  int32_t GetCount();
  // Entry I: catalogue entries first, then the missing built-ins in the order "default",
  // "defowntime", "quick"; nil otherwise. Kept by the manager.
  TEffectProp* GetEntry(int32_t I);
  // The catalogue entry named Name, else the built-in of that name; nil for other names.
  TEffectProp* FindEffect(std::u16string_view Name);
  // The built-in named Name (case-insensitive), nil for other names.
  TEffectProp* GetBuiltIn(std::u16string_view Name);
  // True when some effect 0 .. GetCount() - 1 is not unchecked.
  bool AnyChecked();
  // The cached effect of slide I, nil unless 0 <= I < GetSlideCount().
  TEffectProp* GetSlideEffectCached(int32_t I);
  // The transition time into slide I: the main effect's for I < 0, 0 without an effect.
  int32_t GetSlideEffectTime(int32_t I);

  bool BuiltInsEnabled() const { return FBuiltInsEnabled; }
  void SetBuiltInsEnabled(bool Value) { FBuiltInsEnabled = Value; }

 private:
  friend class TEffectProp;
  // Catalogue node I, nil outside.
  TIniObject* CatalogueNode(int32_t I);
  // What a reference's name resolves to, one level only (see TEffectProp).
  TEffectProp* ResolveReference(std::u16string_view Name);
  TEffectProp* ResolveCatalogue(std::u16string_view Name);
  // Forgets the name index after the catalogue changed.
  void CatalogueChanged() { FIndexCount = -1; }

  std::vector<TRef<TEffectProp>> FEntries;
  std::map<int32_t, TRef<TEffectProp>> FSlides;
  TIniFile* FIniFile;
  int32_t FWidth;
  int32_t FHeight;
  std::array<TRef<TEffectProp>, 3> FBuiltIns;
  std::u16string FTitle;
  bool FBuiltInsEnabled = true;
  // Folded catalogue name -> index of its first entry, rebuilt when the catalogue changed.
  std::unordered_map<std::u16string, int32_t> FIndex;
  int32_t FIndexCount = -1;
  const TIniObject* FIndexOwner = nullptr;
};
