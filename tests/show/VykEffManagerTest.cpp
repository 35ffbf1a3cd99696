// The effect manager over project trees made from text: the main effect and the catalogue with
// its built-ins, flag strings and checked states, transition times, the parameter fall-back,
// custom-effect combinations and their sections, backgrounds, and references that name
// references.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "support/AssertText.h"
#include "show/ShowTreeText.h"
#include "show/EffectSectionHooks.h"
#include "show/VykEffManager.h"

namespace {
namespace effmanager_test {

// A catalogue with "dissolve" and "default", three slides (the third without an effect node).
const char* const CatalogueShow = R"(
[Main]
opt_scr_width=800
object TheEffect:AnEffect
  time=1500
  speed=main speed
  object dissolve:dissolve
    key=k1
    k1=1
    caption=Dissolve
    stdidx=5
    speed=fast
  end
  object default:default
    caption=My default
  end
end
[Times]
opt_slidescount=3
[Slide1]
object TheEffect:AnEffect
  ref=dissolve
  caption=own caption
  speed=own speed
end
[Slide2]
object TheEffect:AnEffect
  ref=Dissolve
end
[Slide3]
)";

// A show whose catalogue enables nothing until a test sets "on"'s flag, and slides referring
// to built-ins and to names the catalogue lacks.
const char* const RefsShow = R"(
[Main]
object TheEffect:AnEffect
  time=1200
  speed=main speed
  object on:fade
    key=flag
    flag=0
  end
end
[Times]
opt_slidescount=5
[Slide1]
object TheEffect:AnEffect
  ref=quick
end
[Slide2]
object TheEffect:AnEffect
  ref=default
end
[Slide3]
object TheEffect:AnEffect
  ref=defowntime
end
[Slide4]
object TheEffect:AnEffect
  ref=somethingelse
  time=700
end
[Slide5]
object TheEffect:AnEffect
  ref=DefOwnTime
  time=333
end
)";

std::string Repeat(char C, size_t N) { return std::string(N, C); }

// A custom effect with two option sets, one without option keys, one whose combinations are
// beyond counting, and a plain effect.
std::string CustomShow() {
  // Three factors of 300 give 27,000,000 and the fourth goes past a signed 32-bit count, so the
  // entry built from this string reaches the upper limit of the combination count.
  const std::string Long = Repeat('1', 300);
  // The raw text is broken off wherever Long goes in. The pieces between are ordinary literals,
  // because "\n" inside a raw literal would stay a backslash and an "n" and the keys would run
  // together on one line.
  return R"(
[Main]
object TheEffect:AnEffect
  time=1000
  object wipe:custom
    sectionfield=dir,mode
    dir=1101
    mode=01
    slide_0010_01=wipe_5
    slide_1000_10=wipe_0
    bstyle=1
    bcolor=255
  end
  object plain:Custom
    checked=1
  end
  object huge:custom
    sectionfield=a,b,c,d
    a=)" + Long + "\n    b=" + Long + "\n    c=" + Long + "\n    d=" + Long + R"(
  end
  object dissolve:dissolve
  end
end
[Times]
opt_slidescount=1
[Slide1]
object TheEffect:AnEffect
  ref=wipe
  dir=0001
  mode=10
end
)";
}

// A size of 0 leaves that side to the project: 0 by 600 over a project with opt_scr_width=800
// gives 800 by 600, and an empty project gives 1920 by 1080. Callers keep the tree in a local
// declared before the manager, so it is released after the manager.
TRef<TVYKEffectManager> ManagerOf(TIniFile* Ini, int32_t W = 0, int32_t H = 0) {
  return MakeRef<TVYKEffectManager>(Ini, W, H);
}

// Records the calls of the two section hooks and marks what they touched.
struct THookRecorder {
  // Keys of the sections given to the defaults hook, in call order, so the list's size also shows
  // how often the hook ran.
  std::vector<std::u16string> Defaults;
  // Plain pointers, kept to compare identity. They don't keep a section alive, so the test holds
  // its copy while it compares.
  std::vector<std::pair<TIniSection*, TEffectProp*>> Completions;

  // Both hooks are shared by the whole program and capture this recorder's address. It must
  // therefore stay where it was built, and a second recorder would take the hooks over from the
  // first.
  THookRecorder() {
    EffectSectionDefaultsHook = [this](TIniSection* S) {
      Defaults.push_back(TIniItem::GetKey(S));
      // This mark goes into the section in the tree, so finding it in a copy shows that the copy
      // was taken from the section after its defaults were filled in.
      S->WriteItemString(u"ScaleMode", u"1");
    };
    EffectSectionCompletionHook = [this](TIniSection* S, TEffectProp* E) {
      Completions.emplace_back(S, E);
      // This mark tells a copy from the section in the tree: only the section that was handed to
      // the completion hook carries it.
      S->WriteItemString(u"completed", u"1");
    };
  }
  // Clearing the hooks here also covers a test that an ASSERT leaves early. Otherwise a later test
  // would call lambdas that point to a recorder that is gone.
  ~THookRecorder() {
    EffectSectionDefaultsHook = nullptr;
    EffectSectionCompletionHook = nullptr;
  }
};

}  // namespace effmanager_test
}  // namespace

using namespace effmanager_test;

TEST(VykEffManager, MissingTreeIsAnAssertion) {
  EXPECT_EQ(AssertTextOf([] { ManagerOf(nullptr); }), u"There is no IniFile for EffectRuller");
}

TEST(VykEffManager, ProjectWithoutMainEffectGetsOneOfTwoSeconds) {
  auto Ini = ShowTreeOf("");
  auto M = ManagerOf(Ini.Get());
  EXPECT_EQ(M->GetWidth(), 1920);
  EXPECT_EQ(M->GetHeight(), 1080);
  EXPECT_EQ(M->GetDefaultTime(), 2000);
  EXPECT_EQ(M->GetDefaultTimeText(), u"2000");
  // The main effect is looked up in the tree, not asked of the manager, to show that building a
  // manager writes the node into the project itself.
  const TIniObject* Main = TIniList::FindObject(Ini->FindSection(u"Main"), u"TheEffect");
  ASSERT_NE(Main, nullptr);
  // The word after the colon of an "object key:word" line is the node's own string, so the added
  // node reads like one written as "object TheEffect:AnEffect".
  EXPECT_EQ(TIniItem::GetString(Main), u"AnEffect");
  // Only the built-ins, in their order, with their display keys.
  ASSERT_EQ(M->GetCount(), 3);
  const char16_t* const Names[] = {u"default", u"defowntime", u"quick"};
  const char16_t* const Groups[] = {u"GroupFromProjectOptions", u"GroupFromProjectOptions", u"GroupBasic"};
  for (int I = 0; I < 3; ++I) {
    TEffectProp* E = M->GetEntry(I);
    ASSERT_NE(E, nullptr);
    // Both ways of asking must give the same object, not two wrappers with equal contents.
    EXPECT_EQ(E, M->GetBuiltIn(Names[I]));
    EXPECT_FALSE(E->IsReference());
    // The nodes of the built-ins stand outside the project tree. Their times therefore can't come
    // from a parent, which the transition time test relies on.
    EXPECT_EQ(E->GetNode()->Parent(), nullptr);
    EXPECT_EQ(E->GetKind(), Names[I]);
    EXPECT_EQ(E->GetParam(u"caption"), Names[I]);
    EXPECT_EQ(E->GetParam(u"group"), Groups[I]);
    EXPECT_EQ(E->GetParam(u"islocal"), u"1");
  }
  EXPECT_EQ(M->GetEntry(3), nullptr);
  EXPECT_EQ(M->GetBuiltIn(u"QUICK"), M->GetEntry(2));
  EXPECT_EQ(M->GetBuiltIn(u"dissolve"), nullptr);
}

TEST(VykEffManager, CatalogueComesBeforeTheBuiltInsItLacks) {
  auto Ini = ShowTreeOf(CatalogueShow);
  auto M = ManagerOf(Ini.Get(), 0, 600);
  EXPECT_EQ(M->GetWidth(), 800);
  EXPECT_EQ(M->GetHeight(), 600);
  // Two entries come from the catalogue and two are built-ins. The built-in "default" is left out
  // because the catalogue has an entry of that name.
  ASSERT_EQ(M->GetCount(), 4);
  const char16_t* const Order[] = {u"dissolve", u"default", u"defowntime", u"quick"};
  for (int I = 0; I < 4; ++I) EXPECT_EQ(M->GetEntry(I)->GetRefName(), Order[I]) << I;
  EXPECT_EQ(M->IndexOf(u"DISSOLVE"), 0);
  // IndexOf searches the catalogue alone, while GetEntry and FindEffect go on into the built-ins.
  // So "quick" has no index here although GetEntry(3) returns it.
  EXPECT_EQ(M->IndexOf(u"quick"), -1);
  // "default" is the catalogue's entry, not the built-in.
  TEffectProp* Default = M->FindEffect(u"Default");
  EXPECT_EQ(Default, M->GetEntry(1));
  EXPECT_NE(Default, M->GetBuiltIn(u"default"));
  EXPECT_EQ(Default->GetParam(u"caption"), u"My default");
  EXPECT_EQ(M->FindEffect(u"quick"), M->GetEntry(3));
  EXPECT_EQ(M->FindEffect(u"nothing"), nullptr);
  EXPECT_EQ(M->GetEntry(-1), nullptr);
  EXPECT_EQ(M->GetEntry(4), nullptr);
}

TEST(VykEffManager, FlagStringStates) {
  const struct {
    const char16_t* Flags;
    int32_t State;
  } Cases[] = {{u"", 0},     {u"1", 2},     {u"0", 0},   {u"111", 2}, {u"1101", 1},
               {u"0001", 1}, {u"1x", 2},    {u"x1", 1},  {u"10", 1},  {u"x", 0},
               {u"000", 0},  {u"101", 1},   {u"0x1", 1}};
  // 2 stands for all, 1 for some and 0 for none. Where a character other than '0' and '1' stands
  // matters: "1x" still counts as all, "x1" as some and "x" as none.
  for (const auto& C : Cases) EXPECT_EQ(TEffectProp::FlagState(C.Flags), C.State);
}

TEST(VykEffManager, KeyListStateIsAllOnlyWhenEveryFlagIsAll) {
  const struct {
    const char* Lines;
    int32_t State;
  } Cases[] = {
      {"key=a,b\na=1\nb=11", 2},
      {"key=a,b\na=1\nb=10", 1},
      {"key=a,b\na=10\nb=0", 0},  // none as soon as one is none
      {"key=a,b\na=1", 0},        // a missing flag reads empty
      {"checked=1", 2},           // an empty key list reads "checked"
      {"checked=0", 0},
      {"checked=yes", 0},
      {"", 0},
  };
  for (const auto& C : Cases) {
    // The case's lines land inside the entry "e". The first "end" closes that entry and the second
    // closes the main effect.
    auto Ini = ShowTreeOf(std::string("[Main]\nobject TheEffect:AnEffect\nobject e:fade\n") + C.Lines + "\nend\nend\n");
    auto M = ManagerOf(Ini.Get());
    EXPECT_EQ(M->GetEntry(0)->GetCheckedState(), C.State) << C.Lines;
    // A partly set entry counts as checked here, as with "b=10" in the second case. The built-ins
    // add nothing, or the cases with state 0 would fail.
    EXPECT_EQ(M->AnyChecked(), C.State != 0) << C.Lines;
  }
  EXPECT_EQ(TEffectProp::CheckedStateOf(nullptr), 0);
}

TEST(VykEffManager, TransitionTimes) {
  auto Ini = ShowTreeOf(RefsShow);
  auto M = ManagerOf(Ini.Get());
  // The node is taken before any time is read, so that the test can see which of the reads writes
  // a "time" into it.
  TIniObject* Slide3 = TIniList::FindObject(Ini->FindSection(u"Slide3"), u"TheEffect");
  // Nothing enabled: "default" and "defowntime" give 0, and "defowntime" writes nothing.
  EXPECT_FALSE(M->AnyChecked());
  EXPECT_EQ(M->GetSlideEffectTime(0), 0);  // quick
  EXPECT_EQ(M->GetSlideEffectTime(1), 0);  // default
  EXPECT_EQ(M->GetSlideEffectTime(2), 0);  // defowntime
  EXPECT_EQ(TIniList::FindItem(Slide3, u"time"), nullptr);
  EXPECT_EQ(M->GetSlideEffectTime(3), 700);  // any other name: its own time
  // Slide 5 has time=333 of its own, yet it gives 0 as long as nothing in the catalogue is
  // enabled. The same slide gives 333 further down.
  EXPECT_EQ(M->GetSlideEffectTime(4), 0);

  // Enabling an effect of the catalogue.
  TIniItem::SetString(TIniList::FindItem(M->GetEntry(0)->GetNode(), u"flag"), u"1");
  EXPECT_TRUE(M->AnyChecked());
  EXPECT_EQ(M->GetSlideEffectTime(0), 0);
  EXPECT_EQ(M->GetSlideEffectTime(1), 1200);
  // This read has a side effect: the slide had no time, so the main effect's 1200 is stored in its
  // node. The order of the following lines depends on that.
  EXPECT_EQ(M->GetSlideEffectTime(2), 1200);
  EXPECT_EQ(ShowTreeValue(Slide3, u"time"), u"1200");
  // With the main time changed to 900, an inherited time and a stored one can be told apart. Slide
  // 3 must still give the 1200 written before.
  TIniItem::SetString(TIniList::FindItem(M->GetMainEffect(), u"time"), u"900");
  EXPECT_EQ(M->GetSlideEffectTime(2), 1200);  // now its own
  EXPECT_EQ(M->GetSlideEffectTime(4), 333);
  // A negative slide number gives the main effect's time, whereas a number past the last slide
  // gives 0.
  EXPECT_EQ(M->GetSlideEffectTime(-1), 900);
  EXPECT_EQ(M->GetSlideEffectTime(5), 0);  // beyond the slides

  // An entry's time is its parent's; a built-in has none and takes the default time.
  EXPECT_EQ(M->GetEntry(0)->GetTime(), 900);
  EXPECT_EQ(M->GetEntry(0)->GetParam(u"Time"), u"900");
  EXPECT_EQ(M->GetBuiltIn(u"quick")->GetTime(), 900);
  // The two built-ins differ here: "defowntime" reports the default time as its "time" parameter,
  // while "quick" reports an empty text although its GetTime also gives 900.
  EXPECT_EQ(M->GetBuiltIn(u"defowntime")->GetParam(u"time"), u"900");
  EXPECT_EQ(M->GetBuiltIn(u"quick")->GetParam(u"time"), u"");
  EXPECT_EQ(TEffectProp::TimeOf(nullptr), 0);
}

TEST(VykEffManager, ParametersFallBackFromSlideToEntryToMainEffect) {
  auto Ini = ShowTreeOf(CatalogueShow);
  auto M = ManagerOf(Ini.Get());
  TEffectProp* S1 = M->GetSlideEffectCached(0);
  TEffectProp* S2 = M->GetSlideEffectCached(1);
  ASSERT_TRUE(S1 && S2);
  EXPECT_TRUE(S1->IsReference());
  EXPECT_EQ(S1->GetParam(u"speed"), u"own speed");
  // Slide 2 has no speed of its own, so the search stops at the entry's "fast" and doesn't reach
  // "main speed".
  EXPECT_EQ(S2->GetParam(u"speed"), u"fast");
  // The caption always comes from the named entry.
  EXPECT_EQ(S1->GetParam(u"caption"), u"Dissolve");
  EXPECT_EQ(S1->GetKind(), u"dissolve");
  EXPECT_EQ(S1->GetRefName(), u"dissolve");
  // The slide writes "Dissolve" with a capital, but the name comes back in lower case, as it does
  // for slide 1.
  EXPECT_EQ(S2->GetRefName(), u"dissolve");
  // The slide's node has no "key" line, so the list must come from the entry it refers to.
  EXPECT_EQ(S1->GetKeyList().GetUnicode(0), u"k1");

  auto Refs = ShowTreeOf(RefsShow);
  auto R = ManagerOf(Refs.Get());
  TEffectProp* Quick = R->GetSlideEffectCached(0);
  // The built-in "quick" has no speed, and the search goes on to the main effect. The caption, by
  // contrast, is taken from the built-in.
  EXPECT_EQ(Quick->GetParam(u"speed"), u"main speed");  // a name the catalogue lacks
  EXPECT_EQ(Quick->GetParam(u"caption"), u"quick");     // the built-in's caption
  EXPECT_EQ(Quick->GetKind(), u"quick");
  TEffectProp* Other = R->GetSlideEffectCached(3);
  // With neither a catalogue entry nor a built-in to ask, the reference's own name serves as the
  // kind.
  EXPECT_EQ(Other->GetKind(), u"somethingelse");
  EXPECT_EQ(Other->GetParam(u"caption"), u"");
  EXPECT_EQ(Other->GetKeyList().Count(), 0);
  EXPECT_EQ(Other->GetCheckedState(), 0);  // its key list is "checked", and its node has none
  EXPECT_EQ(TEffectProp::ParamOf(nullptr, u"speed"), u"");
}

TEST(VykEffManager, StandardIndexes) {
  auto Ini = ShowTreeOf(CatalogueShow);
  auto M = ManagerOf(Ini.Get());
  // The slide's node has no "stdidx", so the 5 is that of the entry "dissolve".
  EXPECT_EQ(M->GetSlideEffectCached(0)->GetStdIndex(), 5);
  EXPECT_EQ(M->GetEntry(1)->GetStdIndex(), -1);  // an entry without "stdidx"
  EXPECT_EQ(TEffectProp::StdIndexOf(nullptr), 3);

  // References to names the catalogue lacks.
  auto Empty = ShowTreeOf("[Slide1]\n[Times]\nopt_slidescount=1\n");
  auto E = ManagerOf(Empty.Get());
  TEffectProp* Ref = E->GetSlideEffectCached(0);
  ASSERT_NE(Ref, nullptr);
  const struct {
    const char16_t* Name;
    int32_t Index;
  } Cases[] = {{u"default", 0}, {u"DefOwnTime", 1}, {u"quick", 3}, {u"fade", 2}, {u"", 2}};
  for (const auto& C : Cases) {
    // One reference object is used for all the names. Its "ref" is rewritten in the tree each
    // time, so the index has to be worked out from the current text. An unknown name and an empty
    // one both give 2.
    TIniItem::SetString(TIniList::FindItem(Ref->GetNode(), u"ref"), C.Name);
    EXPECT_EQ(Ref->GetStdIndex(), C.Index);
  }
}

TEST(VykEffManager, SlideEffects) {
  auto Ini = ShowTreeOf(CatalogueShow);
  auto M = ManagerOf(Ini.Get());
  EXPECT_EQ(M->GetSlideCount(), 3);
  // The third slide's section lacks its node: it is added with "ref" "default".
  TEffectProp* S3 = M->GetSlideEffectCached(2);
  ASSERT_NE(S3, nullptr);
  const TIniObject* Node = TIniList::FindObject(Ini->FindSection(u"Slide3"), u"TheEffect");
  EXPECT_EQ(S3->GetNode(), Node);
  EXPECT_EQ(ShowTreeValue(Node, u"ref"), u"default");
  EXPECT_EQ(M->GetSlideEffectCached(2), S3);
  EXPECT_EQ(M->GetSlideEffectCached(3), nullptr);
  EXPECT_EQ(M->GetSlideEffectCached(-1), nullptr);
  EXPECT_EQ(M->GetSlideEffect(7), nullptr);
  // GetSlideEffect builds a new object that the caller holds, over the same node as the cached
  // one. A change to the node is therefore visible through both.
  TRef<TEffectProp> Fresh = M->GetSlideEffect(2);
  EXPECT_NE(Fresh.Get(), S3);
  EXPECT_EQ(Fresh->GetNode(), Node);
  // Pointers taken from the cache before this call, such as S3, are not used after it. The slide
  // effect is asked for again instead.
  M->ClearCaches();
  EXPECT_NE(M->GetSlideEffectCached(0), nullptr);
}

TEST(VykEffManager, CustomEffectCombinations) {
  auto Ini = ShowTreeOf(CustomShow());
  auto M = ManagerOf(Ini.Get());
  TEffectProp* Wipe = M->FindEffect(u"wipe");
  ASSERT_NE(Wipe, nullptr);
  EXPECT_EQ(Wipe->GetSectionFields(), (std::vector<std::u16string>{u"dir", u"mode"}));
  // Four flags in "dir" times two in "mode" make 8, numbered 0 to 7. Flags that are '0' count too.
  EXPECT_EQ(Wipe->GetComboCount(), 8);
  // Combination 5: dir digit 2, mode digit 1 (the last key varies fastest).
  TIniItem* Item5 = Wipe->GetComboItem(5);
  ASSERT_NE(Item5, nullptr);
  // An item's key has one group for each option key, with a '1' at the chosen digit and '0'
  // elsewhere. 5 is 2 * 2 + 1, which gives "0010" for digit 2 of four and "01" for digit 1 of two.
  EXPECT_EQ(TIniItem::GetKey(Item5), u"slide_0010_01");
  EXPECT_EQ(TIniItem::GetKey(Wipe->GetComboItem(0)), u"slide_1000_10");
  // Combination 1 would need "slide_1000_01", which the entry lacks. With option keys present, a
  // missing item gives null and is not added.
  EXPECT_EQ(Wipe->GetComboItem(1), nullptr);
  std::set<int32_t> Checked;
  // The loop starts one below the range and ends one above it, so numbers outside 0 to 7 must come
  // back as not checked.
  for (int32_t C = -1; C <= 8; ++C)
    if (Wipe->IsComboChecked(C)) Checked.insert(C);
  // Being checked and having an item are separate matters: 1 is checked without an item, while 5
  // has an item but falls on the '0' at dir digit 2.
  EXPECT_EQ(Checked, (std::set<int32_t>{1, 3, 7}));  // mode '1' at 1, dir '1' at 0, 1 and 3

  // A slide's reference takes its own option flags, and the entry's combination items.
  TEffectProp* Slide = M->GetSlideEffectCached(0);
  EXPECT_EQ(Slide->GetComboCount(), 8);
  EXPECT_TRUE(Slide->IsComboChecked(6));  // dir digit 3 of "0001", mode digit 0 of "10"
  // Combination 5 needs dir digit 2 and mode digit 1, and both are '0' in the slide's own strings.
  EXPECT_FALSE(Slide->IsComboChecked(5));
  EXPECT_EQ(Slide->GetComboItem(5), Item5);

  // Without option keys: one combination, its item "slide_1" added with the entry's name.
  TEffectProp* Plain = M->FindEffect(u"plain");
  EXPECT_EQ(Plain->GetSectionFields().size(), 0u);
  EXPECT_EQ(Plain->GetComboCount(), 1);
  TIniItem* Slide1 = Plain->GetComboItem(0);
  ASSERT_NE(Slide1, nullptr);
  EXPECT_EQ(TIniItem::GetKey(Slide1), u"slide_1");
  EXPECT_EQ(TIniItem::GetString(Slide1), u"plain");
  // The first call added the item, and the second must find that one and not add another.
  EXPECT_EQ(Plain->GetComboItem(0), Slide1);
  EXPECT_EQ(Plain->GetComboItem(1), nullptr);
  EXPECT_TRUE(Plain->IsComboChecked(0));
  EXPECT_FALSE(Plain->IsComboChecked(1));

  // Four option strings of 300 flags: 8.1e9 combinations, counted as 65,536.
  TEffectProp* Huge = M->FindEffect(u"huge");
  EXPECT_EQ(Huge->GetComboCount(), 65536);
  // 65535 is the last number under the limit. It is checked because the flags of all four strings
  // are '1'.
  EXPECT_TRUE(Huge->IsComboChecked(65535));
  EXPECT_EQ(Huge->GetComboItem(65535), nullptr);

  TEffectProp* Dissolve = M->FindEffect(u"dissolve");
  // An effect of another kind has no combinations at all, unlike a custom effect without option
  // keys, which has one.
  EXPECT_EQ(Dissolve->GetComboCount(), 0);
  EXPECT_FALSE(Dissolve->IsComboChecked(0));
  EXPECT_EQ(Dissolve->GetSectionFields().size(), 0u);
}

TEST(VykEffManager, CombinationSectionsAndTheirCopies) {
  // Declared first, the recorder is destroyed last, after the manager and the tree, so the hooks
  // stay valid for as long as those two exist.
  THookRecorder Hooks;
  auto Ini = ShowTreeOf(CustomShow());
  auto M = ManagerOf(Ini.Get(), 640, 480);
  TEffectProp* Wipe = M->FindEffect(u"wipe");
  // With false the call only looks. It has to come before the call with true, which adds the
  // section.
  EXPECT_EQ(Wipe->GetComboSection(5, false), nullptr);
  EXPECT_EQ(Wipe->GetComboSection(1, true), nullptr);  // no combination item
  TIniSection* Section = Wipe->GetComboSection(5, true);
  ASSERT_NE(Section, nullptr);
  // The section's key is "effect_" followed by the text of the combination's item, here "wipe_5".
  EXPECT_EQ(Section, Ini->FindSection(u"effect_wipe_5"));
  EXPECT_EQ(Hooks.Defaults, (std::vector<std::u16string>{u"effect_wipe_5"}));
  EXPECT_EQ(Wipe->GetComboSection(5, true), Section);
  EXPECT_EQ(M->GetSlideEffectCached(0)->GetComboSection(5, false), Section);  // asked of the entry
  // The two calls before this found the section already there. The defaults hook runs when a
  // section is added, not each time one is asked for.
  EXPECT_EQ(Hooks.Defaults.size(), 1u);

  TRef<TIniSection> Copy = Wipe->CopyComboSection(5);
  ASSERT_TRUE(Copy);
  // The copy belongs to no tree, so what the completion hook and the background write into it
  // doesn't reach the project.
  EXPECT_EQ(Copy->Parent(), nullptr);
  EXPECT_EQ(TIniItem::GetKey(Copy.Get()), u"effect_wipe_5");
  ASSERT_EQ(Hooks.Completions.size(), 1u);
  EXPECT_EQ(Hooks.Completions[0].first, Copy.Get());
  EXPECT_EQ(Hooks.Completions[0].second, Wipe);
  EXPECT_EQ(ShowTreeValue(Copy.Get(), u"ScaleMode"), u"1");
  EXPECT_EQ(ShowTreeValue(Copy.Get(), u"completed"), u"1");
  // The colour is a line of the entry "wipe", not of the section, and gets into the copy with the
  // background. The width below is the manager's own.
  EXPECT_EQ(ShowTreeValue(Copy.Get(), u"bcolor"), u"255");
  EXPECT_EQ(ShowTreeValue(Copy.Get(), u"opt_scr_width"), u"640");
  // The section in the tree gets neither.
  EXPECT_EQ(ShowTreeValue(Section, u"completed"), u"<none>");
  // CoverMode is among the keys that filling the background adds, so its absence shows that the
  // section in the tree was not filled.
  EXPECT_EQ(ShowTreeValue(Section, u"CoverMode"), u"<none>");
  EXPECT_EQ(Wipe->CopyComboSection(1), nullptr);

  // Without hooks nothing is added but the section itself.
  EffectSectionDefaultsHook = nullptr;
  TIniSection* Plain = M->FindEffect(u"plain")->GetComboSection(0, true);
  ASSERT_NE(Plain, nullptr);
  EXPECT_EQ(TIniItem::GetKey(Plain), u"effect_plain");
  // The item "slide_1" is added to the entry for this call, but the new section itself must stay
  // empty.
  EXPECT_EQ(Plain->KeyCount(), 0);
}

TEST(VykEffManager, BackgroundKeysByStyle) {
  auto Ini = ShowTreeOf(R"(
[Main]
object TheEffect:AnEffect
  object s1:custom
    bstyle=1
  end
  object s1c:custom
    bstyle=1
    bcolor=255
  end
  object s2:custom
    bstyle=2
  end
  object s2f:custom
    bstyle=2
    bfn=back.png
    bsize=50
  end
  object s3:custom
    bstyle=3
    bcolor2=77
  end
  object s4:custom
    bstyle=4
  end
  object s4c:custom
    bstyle=4
    CustomEffBg=7
  end
  object none:custom
    TransparentBg=1
  end
end
)");
  auto M = ManagerOf(Ini.Get(), 640, 480);
  const struct {
    const char16_t* Entry;
    std::vector<std::pair<std::u16string, std::u16string>> Keys;
  } Cases[] = {
      {u"s1", {{u"bstyle", u"1"}, {u"bcolor", u"0"}, {u"CustomEffBg", u"0"}}},
      {u"s1c", {{u"bstyle", u"1"}, {u"bcolor", u"255"}}},
      {u"s2", {{u"bstyle", u"2"}, {u"bsize", u"100"}, {u"bfn", u"<none>"}}},
      {u"s2f", {{u"bstyle", u"2"}, {u"bsize", u"50"}, {u"bfn", u"back.png"}}},
      {u"s3", {{u"bstyle", u"3"}, {u"bcolor1", u"16711680"}, {u"bcolor2", u"77"}, {u"bcolorStyle", u"1"}}},
      {u"s4", {{u"bstyle", u"4"}, {u"CustomEffBg", u"3"}}},
      {u"s4c", {{u"CustomEffBg", u"7"}}},
      {u"none", {{u"bstyle", u"<none>"}, {u"TransparentBg", u"1"}, {u"CustomEffBg", u"0"}}},
  };
  for (const auto& C : Cases) {
    // A new section for each entry, so that no key left by the entry before can satisfy a check.
    auto Section = MakeRef<TIniSection>();
    // Defaults fill in key by key: "s3" keeps its own bcolor2 of 77 and still gets a value for the
    // bcolor1 it lacks.
    M->FindEffect(C.Entry)->FillBackground(Section.Get());
    std::vector<std::pair<std::u16string, std::u16string>> Expected = C.Keys;
    // The entry "none" already lists TransparentBg as "1" in its row. The view compares the
    // characters, where comparing the two pointers would compare addresses.
    if (std::u16string_view(C.Entry) != u"none") Expected.emplace_back(u"TransparentBg", u"0");
    Expected.emplace_back(u"CoverMode", u"1");
    Expected.emplace_back(u"opt_scr_width", u"640");
    Expected.emplace_back(u"opt_scr_height", u"480");
    for (const auto& [Key, Value] : Expected)
      EXPECT_EQ(ShowTreeValue(Section.Get(), Key), Value) << std::string(Key.begin(), Key.end());
  }
}

TEST(VykEffManager, ReferencesNamingReferencesResolveAsUnknownNames) {
  // "loop" names itself, and "ping" and "pong" name each other in different letter case. Following
  // the names one after another would go round without end.
  auto Ini = ShowTreeOf(R"(
[Main]
object TheEffect:AnEffect
  time=1000
  speed=main speed
  object loop:AnEffect
    ref=loop
    time=50
  end
  object ping:AnEffect
    ref=pong
  end
  object pong:AnEffect
    ref=PING
    key=x
  end
  object real:fade
    key=f
    f=1
  end
end
[Times]
opt_slidescount=2
[Slide1]
object TheEffect:AnEffect
  ref=loop
end
[Slide2]
object TheEffect:AnEffect
  ref=ping
end
)");
  auto M = ManagerOf(Ini.Get());
  // Four entries from the catalogue and the three built-ins, since none of the catalogue's names
  // matches a built-in.
  ASSERT_EQ(M->GetCount(), 7);
  for (int32_t I = 0; I < M->GetCount(); ++I) {
    TEffectProp* E = M->GetEntry(I);
    ASSERT_NE(E, nullptr);
    // The results of these calls are not looked at. What counts is that each call returns for
    // every entry, the circular ones included.
    E->GetCheckedState();
    E->GetTime();
    E->GetKind();
    E->GetComboCount();
  }
  EXPECT_TRUE(M->AnyChecked());  // "real"
  TEffectProp* Loop = M->FindEffect(u"loop");
  ASSERT_NE(Loop, nullptr);
  EXPECT_TRUE(Loop->IsReference());
  EXPECT_EQ(Loop->GetKind(), u"loop");
  EXPECT_EQ(Loop->GetParam(u"speed"), u"main speed");
  EXPECT_EQ(Loop->GetParam(u"caption"), u"");
  EXPECT_EQ(Loop->GetStdIndex(), 2);
  // The time is the entry's own line. Without that line it would be the main effect's 1000.
  EXPECT_EQ(Loop->GetTime(), 50);
  EXPECT_EQ(Loop->GetKeyList().Count(), 0);
  // Even when asked to add the section, an entry whose reference leads to no real effect gives
  // null.
  EXPECT_EQ(Loop->GetEffectSection(u"x", true), nullptr);
  EXPECT_EQ(Loop->GetComboSection(0, true), nullptr);
  for (int32_t Slide = 0; Slide < 2; ++Slide) {
    TEffectProp* S = M->GetSlideEffectCached(Slide);
    ASSERT_NE(S, nullptr);
    EXPECT_EQ(S->GetStdIndex(), 2);
    EXPECT_EQ(S->GetParam(u"speed"), u"main speed");
    EXPECT_EQ(S->GetParam(u"caption"), u"");
    // The slide gets neither the 50 of the entry "loop" nor the main effect's 1000.
    EXPECT_EQ(S->GetTime(), 0);
    auto Section = MakeRef<TIniSection>();
    S->FillBackground(Section.Get());
    // Not even the keys that the other backgrounds share, such as CoverMode and the screen size,
    // are written for such a reference.
    EXPECT_EQ(Section->Count(), 0);
  }
  TEffectProp* Ping = M->FindEffect(u"ping");
  auto Empty = MakeRef<TIniSection>();
  Ping->FillBackground(Empty.Get());
  EXPECT_EQ(Ping->GetParam(u"anything"), u"");
  Ping->Rename(u"ping2", u"AnEffect");
  // "loop" is at 0 and "ping" was at 1, so the renamed entry has kept its place.
  EXPECT_EQ(M->IndexOf(u"ping2"), 1);
  EXPECT_EQ(M->IndexOf(u"ping"), -1);
}

TEST(VykEffManager, DeleteRenameAndAssignEntries) {
  auto Ini = ShowTreeOf(CustomShow());
  auto M = ManagerOf(Ini.Get());
  const int32_t Count = M->GetCount();
  TEffectProp* Dissolve = M->FindEffect(u"dissolve");
  EXPECT_TRUE(M->DeleteEntry(Dissolve));
  EXPECT_EQ(M->IndexOf(u"dissolve"), -1);
  EXPECT_EQ(M->GetCount(), Count - 1);
  // Deleting an entry also takes its node out of the project tree, not just out of the manager's
  // list.
  EXPECT_EQ(TIniList::FindObject(M->GetMainEffect(), u"dissolve"), nullptr);
  auto Other = ShowTreeOf("[Main]\nobject TheEffect:AnEffect\nobject dissolve:dissolve\nend\nend\n");
  auto OtherM = ManagerOf(Other.Get());
  // The other manager's entry has the same name and kind, but entries are told apart by identity,
  // so it is refused.
  EXPECT_FALSE(M->DeleteEntry(OtherM->FindEffect(u"dissolve")));
  EXPECT_FALSE(M->DeleteEntry(nullptr));

  // Renaming an entry keeps its place in the catalogue.
  TEffectProp* Plain = M->FindEffect(u"plain");
  Plain->Rename(u"Flat", u"custom");
  EXPECT_EQ(M->IndexOf(u"flat"), 1);
  EXPECT_EQ(M->FindEffect(u"FLAT"), Plain);
  EXPECT_EQ(Plain->GetKind(), u"custom");

  // Assigning one entry to another copies the node's lines and the combination sections.
  TEffectProp* Wipe = M->FindEffect(u"wipe");
  TIniSection* WipeSection = Wipe->GetComboSection(5, true);
  WipeSection->WriteItemString(u"param", u"42");
  // The parent given to the constructor takes the node in as its last child, so nothing here
  // deletes it. The manager finds the new entry without being told of it.
  auto Twin = new TIniObject(M->GetMainEffect(), u"twin", u"custom");
  // The item starts with a text of its own, so that the check after Assign can tell an overwritten
  // line from one that was kept.
  TIniItem::SetString(Twin->ForceItem(u"slide_0010_01"), u"twin_5");
  TEffectProp* TwinE = M->FindEffect(u"twin");
  ASSERT_NE(TwinE, nullptr);
  TwinE->Assign(Wipe, true);
  EXPECT_EQ(ShowTreeValue(TwinE->GetNode(), u"dir"), u"1101");
  EXPECT_EQ(ShowTreeValue(TwinE->GetNode(), u"slide_0010_01"), u"wipe_5");  // copied over it
  // After the copy both entries' items say "wipe_5", so both lead to the section "effect_wipe_5".
  // Source and target of the section copy are then the same, and its "param" must survive that.
  EXPECT_EQ(TwinE->GetComboSection(5, false), WipeSection);
  EXPECT_EQ(ShowTreeValue(WipeSection, u"param"), u"42");
  // Assign copies what is inside the node but leaves its key, so the entry is still found under
  // its own name.
  EXPECT_EQ(TIniItem::GetKey(TwinE->GetNode()), u"twin");
}
