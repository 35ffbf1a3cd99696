// The project sections of effect slides: the default tree of two buffer images, the user
// properties copied into the root container, the two hooks the effect manager calls, and the
// "name:value" field lookup that reads a property's id.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/IniFile.h"
#include "objects/EffectSlideTemplates.h"
#include "objects/Objects.h"
#include "show/EffectSectionHooks.h"
#include "show/ShowTreeText.h"
#include "show/VykEffManager.h"

namespace effecttemplates_test {

// The names of List's nested objects in order.
std::vector<std::u16string> NestedNames(const TIniList* List) {
  std::vector<std::u16string> Names;
  for (TIniObject* O = TIniList::FirstObject(List); O; O = List->NextObject(O)) Names.push_back(TIniItem::GetKey(O));
  return Names;
}

TEST(EffectTemplates, FindNamedField) {
  const struct {
    const char* Fields;
    uint8_t Sep;
    const char16_t* Name;
    const char* Value;
  } Cases[] = {
      {"x:1,ID:7", ',', u"id", "7"},   // names compare without case
      {"x:1,ID:7", ',', u"y", ""},     // no such field
      {"id", ',', u"id", ""},          // a field without ":" has no value
      {"a:1;id:sp:ed;id:2", ';', u"ID", "sp:ed"},  // the first match; the value keeps its colons
      {"", ',', u"id", ""},
      {"id:", ',', u"id", ""},
      {"x:1,:9", ',', u"", "9"},
      {"ident:5,i:6,Id:7", ',', u"id", "7"},  // the whole name part is compared, not a prefix
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Fields);
    TCommaList L;
    L.Init(TByteString::FromString(C.Fields), C.Sep);
    EXPECT_EQ(FindNamedField(L, C.Name).View(), C.Value);
  }
}

TEST(EffectTemplates, SectionOfTwoBufferImages) {
  // On a section without objects and on one whose root container holds an object already.
  for (const char* Text : {"[effect_e]\n", "[effect_e]\nobject Box:Root\nobject Old:Frame\nend\nend\n"}) {
    SCOPED_TRACE(Text);
    auto Ini = ShowTreeOf(Text);
    TIniSection* S = Ini->FindSection(u"effect_e");
    PrepareEffectSlideSection(S);
    EXPECT_EQ(ShowTreeValue(S, u"CoverMode"), u"1");
    EXPECT_EQ(ShowTreeValue(S, u"ScaleMode"), u"1");
    ASSERT_EQ(NestedNames(S).size(), 1u);
    TIniObject* Root = TIniList::FirstObject(S);
    EXPECT_EQ(TIniItem::GetString(Root), u"Root");
    // Image 2 first, image 1 after it (drawn on top); no translation of the name is registered.
    std::vector<std::u16string> Want = {u"2", u"1"};
    if (std::string(Text).find("Old") != std::string::npos) Want.insert(Want.begin(), u"Old");
    EXPECT_EQ(NestedNames(Root), Want);
    for (const int N : {1, 2}) {
      SCOPED_TRACE(N);
      TIniObject* Image = TIniList::FindObject(Root, N == 1 ? u"1" : u"2");
      ASSERT_NE(Image, nullptr);
      EXPECT_EQ(TIniItem::GetString(Image), u"Image");
      EXPECT_EQ(ShowTreeValue(Image, u"ReplaceWithEffectBuffer"), N == 1 ? u"1" : u"2");
      EXPECT_EQ(ShowTreeValue(Image, u"Antialiased"), u"0");
      EXPECT_EQ(ShowTreeValue(Image, u"FitMode"), u"PlaceInto");
      EXPECT_EQ(ShowTreeValue(Image, u"GUID").size(), 38u);
      EXPECT_EQ(NestedNames(Image), (std::vector<std::u16string>{u"KeyPoint1", u"KeyPoint2"}));
      TIniObject* Last = TIniList::FindObject(Image, u"KeyPoint2");
      EXPECT_EQ(TIniItem::GetString(Last), u"KeyPoint");
      EXPECT_EQ(ShowTreeValue(Last, u"Origin"), u"SlideEnd");
      // The outgoing slide moves down by a slide height; the incoming one stays.
      EXPECT_EQ(ShowTreeValue(Last, u"Position"), N == 1 ? u"0,200" : u"<none>");
      EXPECT_EQ(TIniList::FindObject(Image, u"KeyPoint1")->Count(), 0);
    }
    // Two images never share a GUID.
    EXPECT_NE(ShowTreeValue(TIniList::FindObject(Root, u"1"), u"GUID"),
              ShowTreeValue(TIniList::FindObject(Root, u"2"), u"GUID"));
  }
  PrepareEffectSlideSection(nullptr);
}

// A catalogue holding the custom effect "e" with Lines.
TRef<TIniFile> EffectShow(const std::string& Lines) {
  return ShowTreeOf("[Main]\nobject TheEffect:AnEffect\nobject e:custom\n" + Lines + "end\nend\n[effect_s]\n");
}

TEST(EffectTemplates, UserPropertiesGoIntoTheRootContainer) {
  const std::string Props = "prop1=id:speed;caption:Speed\nspeed=5\nprop2=caption:no id\nprop3=id:dir;x:1\ndir=left\n";
  const struct {
    const char* Lines;
    // The container's keys in order ("" when the container stays empty).
    std::vector<std::pair<std::u16string, std::u16string>> Keys;
  } Cases[] = {
      {"userprops=3\n",
       {{u"prop1", u"id:speed;caption:Speed"}, {u"speed", u"5"}, {u"prop2", u"caption:no id"},
        {u"prop3", u"id:dir;x:1"}, {u"dir", u"left"}}},
      // Properties whose id is an option key are skipped, in any letter case.
      {"userprops=3\nsectionfield=DIR,speed\n", {{u"prop2", u"caption:no id"}}},
      // Only up to "userprops".
      {"userprops=1\n", {{u"prop1", u"id:speed;caption:Speed"}, {u"speed", u"5"}}},
      {"userprops=0\n", {}},
      {"userprops=-4\n", {}},
      {"", {}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Lines);
    auto Ini = EffectShow(std::string(C.Lines) + Props);
    auto M = MakeRef<TVYKEffectManager>(Ini.Get(), 0, 0);
    TIniSection* S = Ini->FindSection(u"effect_s");
    CopyEffectUserProps(S, M->FindEffect(u"e"));
    TIniObject* Root = TIniList::FindObjectOfType(S, u"Container", u"Root");
    ASSERT_NE(Root, nullptr);
    std::vector<std::pair<std::u16string, std::u16string>> Got;
    for (const TIniItem* I : Root->Items()) Got.emplace_back(TIniItem::GetKey(I), TIniItem::GetString(I));
    EXPECT_EQ(Got, C.Keys);
  }
  // An existing "container" of type "root" in another letter case is the one written to.
  auto Ini = EffectShow("userprops=1\n" + Props);
  TIniSection* S = Ini->FindSection(u"effect_s");
  auto* Own = new TIniObject(S, u"container", u"root");
  auto M = MakeRef<TVYKEffectManager>(Ini.Get(), 0, 0);
  CopyEffectUserProps(S, M->FindEffect(u"e"));
  EXPECT_EQ(NestedNames(S).size(), 1u);
  EXPECT_EQ(ShowTreeValue(Own, u"speed"), u"5");
}

TEST(EffectTemplates, AHugeCountVisitsOnlyThePropsPresent) {
  // "userprops" 2^31 - 1 with two props gives the same container as a count that covers them.
  const std::string Props = "prop1=id:a\na=1\nprop7=id:b\nb=2\n";
  std::vector<std::pair<std::u16string, std::u16string>> Results[2];
  int K = 0;
  for (const char* Count : {"userprops=7\n", "userprops=2147483647\n"}) {
    auto Ini = EffectShow(Count + Props);
    auto M = MakeRef<TVYKEffectManager>(Ini.Get(), 0, 0);
    TIniSection* S = Ini->FindSection(u"effect_s");
    // A walk over every number up to the count would not end within the test's time limit.
    CopyEffectUserProps(S, M->FindEffect(u"e"));
    for (const TIniItem* I : TIniList::FindObject(S, u"Container")->Items())
      Results[K].emplace_back(TIniItem::GetKey(I), TIniItem::GetString(I));
    ++K;
  }
  EXPECT_EQ(Results[0].size(), 4u);
  EXPECT_EQ(Results[0], Results[1]);
}

TEST(EffectTemplates, HooksInstalledByInitializationChainAStandIn) {
  const TEffectSectionDefaultsHook SavedDefaults = EffectSectionDefaultsHook;
  const TEffectSectionCompletionHook SavedCompletion = EffectSectionCompletionHook;
  int Defaults = 0, Completions = 0;
  EffectSectionDefaultsHook = [&](TIniSection*) { ++Defaults; };
  EffectSectionCompletionHook = [&](TIniSection*, TEffectProp*) { ++Completions; };
  InitializeObjects();
  // Initialising again does not chain the templates to themselves.
  InitializeObjects();

  auto Ini = EffectShow("userprops=1\nprop1=id:a\na=9\n");
  auto M = MakeRef<TVYKEffectManager>(Ini.Get(), 0, 0);
  TIniSection* S = Ini->FindSection(u"effect_s");
  EffectSectionDefaultsHook(S);
  EffectSectionCompletionHook(S, M->FindEffect(u"e"));
  EXPECT_EQ(Defaults, 1);
  EXPECT_EQ(Completions, 1);
  EXPECT_EQ(ShowTreeValue(S, u"CoverMode"), u"1");
  TIniObject* Root = TIniList::FindObjectOfType(S, u"Container", u"Root");
  ASSERT_NE(Root, nullptr);
  EXPECT_EQ(NestedNames(Root), (std::vector<std::u16string>{u"2", u"1"}));
  EXPECT_EQ(ShowTreeValue(Root, u"a"), u"9");

  EffectSectionDefaultsHook = SavedDefaults;
  EffectSectionCompletionHook = SavedCompletion;
}

}  // namespace effecttemplates_test
