/*
 * Gives a custom transition's section its default slide content and later fills in the effect's
 * user properties. InstallEffectSlideTemplates puts two callable structs into the global section
 * hooks, and each runs the hook it replaced before doing its own work. The defaults step writes
 * the slide modes and appends two buffer images to the root container. The completion step reads
 * the effect's numbered "prop" definitions and writes them, with the current values of their ids,
 * into the same kind of container.
 */
#include "objects/EffectSlideTemplates.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "foundation/CaseFolding.h"
#include "foundation/Guid.h"
#include "foundation/IniFile.h"
#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "show/EffectSectionHooks.h"
#include "show/Local.h"
#include "show/VykEffManager.h"
#include "show/VykUtils.h"

namespace {

// The n of a key "prop" + n (n from 1 to Limit, decimal digits only); 0 for any other key.
int32_t UserPropNumber(const TByteString& Key, int32_t Limit) {
  constexpr std::string_view Prefix = "prop";
  const std::string_view K = Key.View();
  // At most ten digits may follow the prefix, so the sum below stays far inside 64 bits before it
  // is compared with Limit.
  if (K.size() <= Prefix.size() || K.size() > Prefix.size() + 10) return 0;
  // Setting bit 0x20 folds an upper-case ASCII letter to lower case, so "Prop3" counts as "prop3".
  for (size_t I = 0; I < Prefix.size(); ++I)
    if ((K[I] | 0x20) != Prefix[I]) return 0;
  int64_t N = 0;
  for (size_t I = Prefix.size(); I < K.size(); ++I) {
    if (K[I] < '0' || K[I] > '9') return 0;
    N = N * 10 + (K[I] - '0');
  }
  return N >= 1 && N <= Limit ? static_cast<int32_t>(N) : 0;
}

// The defaults and completion hooks of this file, told apart from others by their type.
struct TTemplateDefaults {
  TEffectSectionDefaultsHook Next;
  void operator()(TIniSection* Section) const {
    // The earlier hook runs first, so the values written here win over what it wrote under the
    // same keys.
    if (Next) Next(Section);
    PrepareEffectSlideSection(Section);
  }
};
struct TTemplateCompletion {
  TEffectSectionCompletionHook Next;
  void operator()(TIniSection* Section, TEffectProp* Effect) const {
    if (Next) Next(Section, Effect);
    CopyEffectUserProps(Section, Effect);
  }
};

}  // namespace

TByteString FindNamedField(const TCommaList& Fields, std::u16string_view Name) {
  for (int32_t I = 0; I < Fields.Count(); ++I) {
    const TByteString Field = Fields.GetItem(I);
    const std::string_view V = Field.View();
    const size_t Colon = V.find(':');
    // A field without a colon is all name. For "id:Glow" the colon is at 2, so the name has 2
    // characters and the value is the 4 characters from index 3.
    const int32_t NameLen = static_cast<int32_t>(Colon == std::string_view::npos ? V.size() : Colon);
    if (Field.CompareTextRange(0, NameLen, Name) != 0) continue;
    // The first matching name ends the search even when it has no value; a later field of the same
    // name is not looked at.
    if (Colon == std::string_view::npos) return TByteString();
    return Field.Copy(NameLen + 1, static_cast<int32_t>(V.size()) - NameLen - 1);
  }
  return TByteString();
}

TIniObject* AddEffectBufferImage(TIniList* Container, int32_t N) {
  if (!Container) return nullptr;
  const std::u16string Name = TranslateText(u"Objects", u"M_Obj_EffectBufferName", u"") + IntToStr(N);
  // The container holds each new object's only reference.
  auto* Image = new TIniObject(Container, Name, u"Image");
  TIniItem::SetInt(Image->ForceItem(u"ReplaceWithEffectBuffer"), N);
  TIniItem::SetBool(Image->ForceItem(u"Antialiased"), false);
  Image->WriteItemString(u"FitMode", u"PlaceInto");
  TGuid G;
  NewGuid(G);
  Image->WriteItemString(u"GUID", GuidToStr(G));
  new TIniObject(Image, u"KeyPoint1", u"KeyPoint");
  auto* Last = new TIniObject(Image, u"KeyPoint2", u"KeyPoint");
  Last->WriteItemString(u"Origin", u"SlideEnd");
  // The outgoing slide moves down by one full slide height while the incoming one stays.
  if (N == 1) Last->WriteItemString(u"Position", u"0,200");
  return Image;
}

void PrepareEffectSlideSection(TIniSection* Section) {
  if (!Section) return;
  TIniItem::SetBool(Section->ForceItem(u"CoverMode"), true);
  // Without a root container the two image calls do nothing, yet both modes are still written.
  TIniObject* Container = ObjectFindRootContainer(Section);
  // Image 1 comes after image 2, so it is drawn on top.
  AddEffectBufferImage(Container, 2);
  AddEffectBufferImage(Container, 1);
  TIniItem::SetBool(Section->ForceItem(u"ScaleMode"), true);
}

void CopyEffectUserProps(TIniSection* Section, TEffectProp* Effect) {
  if (!Section || !Effect || !Effect->GetNode()) return;
  TIniObject* Container = TIniList::FindObjectOfType(Section, u"Container", u"Root");
  if (!Container) Container = new TIniObject(Section, u"Container", u"Root");

  // Ids are folded on both sides of the comparison, so a "sectionfield" entry excludes its
  // property whatever the case of either.
  std::set<std::u16string> Skipped;
  if (TIniItem* Fields = Effect->FindParam(u"sectionfield", false)) {
    TCommaList List;
    TIniItem::GetList(Fields, List);
    for (int32_t I = 0; I < List.Count(); ++I) Skipped.insert(FoldCase(List.GetUnicode(I)));
  }

  // Only the prop keys the effect holds are visited, in the order of their numbers: a show's
  // count can be far larger than what it stores.
  const int32_t Count = TIniItem::GetInt(Effect->FindParam(u"userprops", false), 0);
  if (Count <= 0) return;
  std::vector<int32_t> Numbers;
  for (TIniItem* Item : Effect->GetNode()->Items())
    if (const int32_t N = UserPropNumber(Item->Key(), Count)) Numbers.push_back(N);
  std::sort(Numbers.begin(), Numbers.end());
  // Keys that differ only in case or leading zeros, such as "prop1" and "prop01", yield the same
  // number; it is handled once.
  Numbers.erase(std::unique(Numbers.begin(), Numbers.end()), Numbers.end());
  if (static_cast<int64_t>(Numbers.size()) < Count)
    GetLog()->LogOnce(u"Effect user properties: \"userprops\" " + IntToStr(Count) + u" but " +
                      IntToStr(Numbers.size()) + u" \"prop\" keys present; only those are read");

  for (const int32_t N : Numbers) {
    const TIniItem* Prop = Effect->FindParam(u"prop" + IntToStr(N), false);
    const TByteString Text = TIniItem::GetBytes(Prop);
    if (Text.IsEmpty()) continue;
    TCommaList Parts;
    Parts.Init(Text, ';');
    const std::u16string Id = FindNamedField(Parts, u"id").ToUnicode();
    // The test comes before both writes, so an excluded property leaves neither its definition nor
    // its value in the container.
    if (Skipped.count(FoldCase(Id))) continue;
    TIniItem::SetString(Container->ForceItem(TIniItem::GetKey(Prop)), TIniItem::GetString(Prop));
    // A definition without an id is still copied, but there is no name to store a value under.
    // With "id:Glow" in "prop1", the container gets both "prop1" and "Glow".
    if (Id.empty()) continue;
    TIniItem::SetString(Container->ForceItem(Id), Effect->GetParam(Id));
  }
}

void InstallEffectSlideTemplates() {
  // The hook's stored type shows whether this layer is already outermost. A second call in a row
  // therefore changes nothing; another layer would append the two images again.
  if (!EffectSectionDefaultsHook.target<TTemplateDefaults>())
    EffectSectionDefaultsHook = TTemplateDefaults{EffectSectionDefaultsHook};
  if (!EffectSectionCompletionHook.target<TTemplateCompletion>())
    EffectSectionCompletionHook = TTemplateCompletion{EffectSectionCompletionHook};
}
