// Key-frame modifiers: compiling "fn" with the modifier's resolver (value, times, block keys,
// the host's fields), applying it, its captions and parameter descriptions, and the
// per-destination modifier lists.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "show/CalcTestSupport.h"
#include "show/FilterChain.h"
#include "show/FilterTestSupport.h"
#include "show/ModList.h"
#include "show/ObjectMod.h"
#include "support/AssertText.h"

namespace objectmod_test {
using namespace filtertest;
using TKeys = std::initializer_list<std::pair<std::u16string, std::u16string>>;

// The key-frame loader's stand-in: records each request ("time Pos", "field Height") and
// answers a variable for the names it was given.
class TRecordingHost {
 public:
  // The resolver carries a plain pointer to this object, so the host must outlive any load of a
  // modifier that was given it.
  THostResolver Resolver() { return {&Resolve, this}; }
  std::vector<std::string> Calls;
  // Fields are stored under their bare name and times under "t:" plus the name, so Pos can be
  // known as a time while no field Pos exists.
  std::map<std::string, TRef<calctest::TTestVariable>> Known;
  void Add(const std::string& Name, double Value) {
    Known[Name] = MakeRef<calctest::TTestVariable>(TByteString::FromString(Name).ToUnicode(), Value);
  }

 private:
  // Start and Length cut the name out of the whole expression. For "Scale.t" the name passed is
  // Scale with Time set, and the lookup is for "t:Scale".
  static TCalcFunc* Resolve(void* Context, const TByteString& Text, int32_t Start, int32_t Length, bool Time) {
    auto* Self = static_cast<TRecordingHost*>(Context);
    const std::string Name(Text.View().substr(static_cast<size_t>(Start), static_cast<size_t>(Length)));
    // The request is recorded before the lookup, so names the host does not know appear in Calls
    // as well.
    Self->Calls.push_back((Time ? "time " : "field ") + Name);
    const auto It = Self->Known.find((Time ? "t:" : "") + Name);
    if (It == Self->Known.end()) return nullptr;
    // The caller receives a reference of its own. Without this the release of the compiled command
    // would use up the one the map holds.
    RefAddRef(It->second.Get());
    return It->second.Get();
  }
};

// The modifier points into its block, so the two are kept together. Bound is the result of
// LoadFilter, which can be true although the expression failed to compile.
struct TMadeMod {
  TRef<TIniObject> Node;
  TRef<TVykObjectMod> Mod;
  bool Bound = false;
};
TMadeMod MakeMod(const std::u16string& Dst, const std::u16string& Fn, TKeys Keys = {}, TRecordingHost* Host = nullptr) {
  TMadeMod M;
  M.Node = Block("Wave", Keys, "Mod");
  // An empty text leaves the item out of the block instead of storing an empty one, which is how
  // the cases without "dst" or "fn" are made.
  if (!Dst.empty()) TIniItem::SetString(M.Node->ForceItem(u"dst"), Dst);
  if (!Fn.empty()) TIniItem::SetString(M.Node->ForceItem(u"fn"), Fn);
  M.Mod = MakeRef<TVykObjectMod>();
  // The resolver and the flag have to be set before LoadFilter, because loading compiles "fn" and
  // asks the host for names while doing so.
  if (Host) M.Mod->HostResolver = Host->Resolver();
  M.Mod->ForValue = true;
  M.Bound = LoadFilter(*M.Mod, M.Node.Get());
  return M;
}

// The commands with the value getter shown as "value" and constants as "load".
std::string Program(const TVykObjectMod& M) {
  std::string S;
  for (int32_t I = 0; I < M.Commands.Count(); ++I) {
    const TCalcCmd& C = M.Commands[I];
    if (!S.empty()) S += "; ";
    // The getter is recognised by its pointer, not by a name, so it is told apart from other
    // functions the program calls.
    if (C.Func && IsCallCode(C.Code) && C.Func == M.ValueGetter) S += "value";
    else {
      // A list of one command lets the shared describer name a single step. A call carries its
      // function and other commands carry a number, so the two are added differently.
      TCalcCmdList One;
      if (IsCallCode(C.Code)) One.AddCall(C.Func);
      else One.Add(C.Code, C.Value);
      S += calctest::DescribeCommands(One);
    }
  }
  return S;
}

TEST(ObjectMods, ExpressionsTurnTheValue) {
  TMadeMod Double = MakeMod(u"Pos.X", u"value*2");
  ASSERT_TRUE(Double.Bound);
  EXPECT_FALSE(Double.Mod->LoadFailed);
  EXPECT_EQ(Double.Mod->ApplyValue(3.5), 7.0);
  EXPECT_EQ(Double.Mod->ApplyValue(-1), -2.0);
  EXPECT_EQ(Double.Mod->GetKind(), 1);

  // The word is found whatever its case, and the whole expression comes down to one command.
  TMadeMod Same = MakeMod(u"Opacity", u"VALUE");
  EXPECT_EQ(Program(*Same.Mod), "value");
  EXPECT_EQ(Same.Mod->ApplyValue(0.25), 0.25);

  TMadeMod Five = MakeMod(u"Opacity", u"5");
  EXPECT_EQ(Program(*Five.Mod), "load 5");
  // An expression that does not use the value creates no getter, so ValueGetter may be null in a
  // modifier that loaded well. The input is then ignored.
  EXPECT_EQ(Five.Mod->ValueGetter, nullptr);
  for (double V : {0.0, 1.0, -7.0}) EXPECT_EQ(Five.Mod->ApplyValue(V), 5.0);

  TMadeMod Amp = MakeMod(u"Opacity", u"value+amp", {{u"amp", u"3"}});
  // The block key is taken as a constant at compile time, so adding it is a single command with
  // the number 3 inside. Editing the key has no effect until the modifier is loaded again.
  EXPECT_EQ(Program(*Amp.Mod), "value; addc 3");
  EXPECT_EQ(Amp.Mod->ApplyValue(1), 4.0);
  TMadeMod Unreadable = MakeMod(u"Opacity", u"value+Amp", {{u"amp", u"three"}});
  // The text "three" counts as 0 and adding 0 is dropped from the program. The key is found as amp
  // although the expression writes Amp.
  EXPECT_EQ(Program(*Unreadable.Mod), "value");

  // Through the value walker, in document order.
  TRef<TObjectFilter> Chain = PrependFilter(Amp.Mod, nullptr);
  Chain = PrependFilter(Double.Mod, std::move(Chain));
  double V = 1;
  ApplyFilterChainToValue(Chain.Get(), V);
  // Amp was put in first and is applied first: 1 + 3 = 4, then 4 * 2 = 8. The other order would
  // give 5.
  EXPECT_EQ(V, 8.0);
  float S = 1;
  ApplyFilterChainToSingle(Chain.Get(), S);
  EXPECT_EQ(S, 8.0f);
  DetachFilterChainHead(Chain.Get());
}

TEST(ObjectMods, ExpressionsThatCannotRunGiveZero) {
  // Five letters and 251 blanks make exactly 256 bytes, the longest expression accepted; one more
  // blank makes it fail.
  const std::u16string Long256 = u"value" + std::u16string(251, u' ');
  struct TCase {
    const char* Why;
    std::u16string Dst, Fn;
    bool Fails;
  };
  for (const TCase& C : {TCase{"256 bytes", u"Opacity", Long256, false},
                         TCase{"257 bytes", u"Opacity", Long256 + u" ", true},
                         TCase{"empty fn", u"Opacity", u"", true},
                         TCase{"empty dst", u"", u"value", true},
                         TCase{"does not compile", u"Opacity", u"value+", true},
                         TCase{"unknown name", u"Opacity", u"value*speed", true},
                         TCase{"two values", u"Opacity", u"1,2", true}}) {
    TMadeMod M = MakeMod(C.Dst, C.Fn);
    // Binding succeeds in each case. A caller that needs to know whether the expression is usable
    // has to look at LoadFailed.
    ASSERT_TRUE(M.Bound) << C.Why;
    EXPECT_EQ(M.Mod->LoadFailed, C.Fails) << C.Why;
    // A failed modifier turns the value into 0; it does not pass the 2.0 through.
    EXPECT_EQ(M.Mod->ApplyValue(2.0), C.Fails ? 0.0 : 2.0) << C.Why;
    if (C.Fails) {
      // No part of a program may stay behind after a failure, not even the steps before the error
      // in "value+".
      EXPECT_EQ(M.Mod->Commands.Count(), 0) << C.Why;
    }
  }
}

TEST(ObjectMods, NamesResolveThroughTheHostInTheirForm) {
  TRecordingHost Host;
  Host.Add("t:Pos", 0.5);
  Host.Add("t:Scale", 0.25);
  Host.Add("field:Height", 0);
  Host.Add("Height", 40);
  Host.Add("Pos.X", 12);
  Host.Add("t:Opacity", 0.75);
  struct TCase {
    std::u16string Dst, Fn;
    std::vector<std::string> Calls;
    double Result;
  };
  // A bare t means the time of the modifier's own destination up to its last dot: Pos for "Pos.X",
  // the whole name for "Opacity". Another name's time is written with ".t". The name "at" only
  // ends in that letter, has no dot, and is asked for as a field.
  const TCase Cases[] = {
      {u"Pos.X", u"t", {"time Pos"}, 0.5},
      {u"Pos.X", u"T*2", {"time Pos"}, 1.0},
      {u"Opacity", u"t", {"time Opacity"}, 0.75},
      {u"Pos.Y", u"Scale.t", {"time Scale"}, 0.25},
      {u"Pos.Y", u"scale.T", {"time scale"}, 0},  // the host decides how names compare
      {u"Pos.Y", u"Height", {"field Height"}, 40},
      {u"Pos.Y", u"Pos.X+1", {"field Pos.X"}, 13},
      {u"Pos.Y", u"Sin(0)+Pi*0", {}, 0},  // the function table first
      {u"Pos.Y", u"at", {"field at"}, 0},
  };
  for (const TCase& C : Cases) {
    // Names are resolved while the modifier is made, so the calls are cleared before MakeMod and
    // compared straight after it.
    Host.Calls.clear();
    TMadeMod M = MakeMod(C.Dst, C.Fn, {}, &Host);
    EXPECT_EQ(Host.Calls, C.Calls) << std::string(C.Fn.begin(), C.Fn.end());
    // None of these expressions uses the value, so the 9 must not show in a result. Names the host
    // does not know make the modifier fail and give 0.
    EXPECT_EQ(M.Mod->ApplyValue(9), C.Result) << std::string(C.Fn.begin(), C.Fn.end());
  }
  // A block key wins over the host, and is never taken for a time.
  Host.Calls.clear();
  TMadeMod Key = MakeMod(u"Pos.Y", u"Height", {{u"height", u"7"}}, &Host);
  EXPECT_TRUE(Host.Calls.empty());
  // The key is a constant, so the program holds the number 7 and no call. The host's own Height,
  // 40, is not even asked for.
  EXPECT_EQ(Program(*Key.Mod), "load 7");
  // Without a host a time or a field is unknown: the expression does not compile.
  for (const char16_t* Fn : {u"t", u"Pos.t", u"Height"}) {
    TMadeMod M = MakeMod(u"Pos.X", Fn);
    EXPECT_TRUE(M.Mod->LoadFailed) << std::string(Fn, Fn + std::char_traits<char16_t>::length(Fn));
  }
  // A length of 0 names nothing, even though the text itself is a word the resolver knows.
  EXPECT_EQ(ModifierResolve(Key.Mod.Get(), TByteString::FromString("value"), 0, 0), nullptr);
  // The range from -4 to 96 sticks out at both ends of a text of 7 bytes. The resolver has to cope
  // with that and answer null.
  TCalcFunc* Value = ModifierResolve(Key.Mod.Get(), TByteString::FromString("x value"), -4, 100);
  EXPECT_EQ(Value, nullptr);  // "x value" is no identifier the resolver knows
  EXPECT_EQ(LastDotPos(TByteString::FromString("Pos.X")), 3);
  EXPECT_EQ(LastDotPos(TByteString::FromString("a.b.c")), 3);
  // Without a dot the position is the length of the text, so taking the part before it gives the
  // whole name. That is how a plain destination such as Opacity serves as the name of its own
  // time.
  EXPECT_EQ(LastDotPos(TByteString::FromString("Opacity")), 7);
  EXPECT_EQ(LastDotPos(TByteString()), 0);
}

TEST(ObjectMods, GroupModifiersCompileOnlyTimes) {
  TMadeMod Group;
  Group.Node = Block("Smooth", {{u"dst", u"Pos."}, {u"fn", u"smooth"}, {u"Smooth", u"50"}}, "Mod");
  Group.Mod = MakeRef<TVykObjectMod>();
  // Only the group flag is set, so "fn" is not compiled as an expression: the word "smooth" causes
  // no failure and leaves no commands.
  Group.Mod->ForGroup = true;
  ASSERT_TRUE(LoadFilter(*Group.Mod, Group.Node.Get()));
  EXPECT_FALSE(Group.Mod->LoadFailed);
  EXPECT_EQ(Group.Mod->Commands.Count(), 0);

  TRecordingHost Host;
  Host.Add("t:Pos", 0.5);
  TMadeMod Time;
  Time.Node = Block("Ease", {{u"dst", u"Pos.t"}, {u"fn", u"t*t"}}, "Mod");
  Time.Mod = MakeRef<TVykObjectMod>();
  // A time modifier is a group modifier too, and the added IsTimeModifier flag is what gets its
  // expression compiled. The flags must be in place before the load.
  Time.Mod->ForGroup = Time.Mod->ForValue = Time.Mod->IsTimeModifier = true;
  Time.Mod->HostResolver = Host.Resolver();
  ASSERT_TRUE(LoadFilter(*Time.Mod, Time.Node.Get()));
  EXPECT_FALSE(Time.Mod->LoadFailed);
  // The two uses of t are resolved one by one, so the host is asked twice. The result is 0.5 * 0.5
  // = 0.25 whatever the input.
  EXPECT_EQ(Host.Calls, (std::vector<std::string>{"time Pos", "time Pos"}));
  EXPECT_EQ(Time.Mod->ApplyValue(0), 0.25);
}

TEST(ObjectMods, Captions) {
  struct TCase {
    std::u16string Dst, Preset, Caption;
  };
  // The part of the destination after its last dot heads the caption, unless it is empty or t. In
  // those cases the modifier's name comes first, followed by the preset if there is one. A preset
  // shows the part after its "#", or its whole text when it has none.
  const TCase Cases[] = {
      {u"Opacity", u"", u"Opacity: Wave"}, {u"Pos.X", u"", u"X: Wave"},
      {u"Pos.t", u"Presets#Sine", u"Wave: Sine"}, {u"Pos.T", u"Custom", u"Wave: Custom"},
      {u"Pos.", u"Presets#Sine", u"Wave: Sine"}, {u"Pos.t", u"", u"Wave"},
      {u"t", u"", u"Wave"}, {u"Pos.Opacity", u"Presets#Sine", u"Opacity: Wave"},
  };
  for (const TCase& C : Cases) {
    TMadeMod M = MakeMod(C.Dst, u"value", {{u"Preset", C.Preset}});
    EXPECT_EQ(M.Mod->GetCaption(), C.Caption) << std::string(C.Dst.begin(), C.Dst.end());
  }
  TRecordingTranslator Tr;
  Tr.Answers = {{u"Objects|filter_Opacity", u"Deckkraft"}, {u"Objects|filter_Wave", u"Welle"},
                {u"Presets|Sine", u"Sinus"}};
  EXPECT_EQ(MakeMod(u"Opacity", u"value").Mod->GetCaption(), u"Deckkraft: Welle");
  EXPECT_EQ(MakeMod(u"Pos.X", u"value").Mod->GetCaption(), u"X: Welle");
  // The coordinate letter is shown as it stands and the translator is not asked about it, while
  // Opacity is translated as a filter name.
  EXPECT_FALSE(Tr.Asked(u"Objects|filter_X|X"));
  // The text before the "#" is the section the translator is asked in and the text after it is the
  // key: "Presets#Sine" becomes "Presets|Sine".
  EXPECT_EQ(MakeMod(u"Pos.t", u"value", {{u"Preset", u"Presets#Sine"}}).Mod->GetCaption(), u"Welle: Sinus");
}

TEST(ObjectMods, ParameterDescriptions) {
  struct TCase {
    const char* Why;
    std::u16string Count;
    std::vector<std::u16string> Infos;
    // "name/caption/kind/min/max/default" per accepted entry.
    std::vector<std::string> Expected;
  };
  // The third part of a result is the kind: String 0, Int 1, Float 2, Color 3, Combo 4. A range
  // lists minimum, maximum, default. Without one, Int and Float get 0 to 100 and the others zeros.
  // The count is only an upper limit: -3 gives nothing, and 2147483647 gives just the one entry
  // present.
  const TCase Cases[] = {
      {"one float", u"1", {u"name:Amplitude;id:amp;type:Float;range:0,50,10"}, {"amp/Amplitude/2/0/50/10"}},
      {"blanks and case", u"1", {u" NAME : Speed ; Id: spd ;TYPE:int; range: -5, 5"}, {"spd/Speed/1/-5/5/0"}},
      {"malformed second", u"3",
       {u"name:A;id:a;type:Int;range:1,2,3", u"name A;id:b;type:Int", u"name:C;id:c;type:Color"},
       {"a/A/1/1/2/3", "c/C/3/0/0/0"}},
      {"unknown key", u"2", {u"name:A;id:a;kind:Int", u"name:B;id:b;type:String"}, {"b/B/0/0/0/0"}},
      {"unknown type", u"2", {u"name:V;id:v;type:Vector", u"name:W;id:w;type:combo"}, {"w/W/4/0/0/0"}},
      {"no range", u"1", {u"name:F;id:f;type:Float"}, {"f/F/2/0/100/0"}},
      {"missing item", u"2", {u""}, {}},
      {"negative count", u"-3", {u"name:A;id:a;type:Int"}, {}},
      {"huge count", u"2147483647", {u"name:A;id:a;type:Int"}, {"a/A/1/0/100/0"}},
      {"no count", u"", {u"name:A;id:a;type:Int"}, {}},
  };
  for (const TCase& C : Cases) {
    const TRef<TIniObject> Node = Block("Wave", {{u"dst", u"Opacity"}, {u"fn", u"value"}}, "Mod");
    if (!C.Count.empty()) TIniItem::SetString(Node->ForceItem(u"pcount"), C.Count);
    // The descriptions are the numbered items pinfo0, pinfo1 and so on. An empty text leaves its
    // number out of the block.
    for (size_t I = 0; I < C.Infos.size(); ++I)
      if (!C.Infos[I].empty()) TIniItem::SetString(Node->ForceNumberedItem(u"pinfo", static_cast<int32_t>(I)), C.Infos[I]);
    const TRef<TVykObjectMod> M = MakeRef<TVykObjectMod>();
    ASSERT_TRUE(LoadFilter(*M, Node.Get()));
    std::vector<std::string> Got;
    for (const TFilterParamInfo& P : M->GetParamInfos()) {
      const std::u16string& Cap = P.Caption;
      char Buf[160];
      // The %g format prints whole numbers without decimals, so a maximum of 50 reads "50". The
      // captions are narrowed character by character, which is enough for the plain letters used
      // here.
      std::snprintf(Buf, sizeof Buf, "%s/%s/%d/%g/%g/%g", std::string(P.Name.View()).c_str(),
                    std::string(Cap.begin(), Cap.end()).c_str(), P.Kind, P.Minimum, P.Maximum, P.Default);
      Got.push_back(Buf);
    }
    EXPECT_EQ(Got, C.Expected) << C.Why;
    // The count covers accepted entries only, so an index need not be the number in "pinfo": when
    // the second of three is malformed, the third has index 1.
    EXPECT_EQ(M->GetParamCount(), static_cast<int32_t>(C.Expected.size())) << C.Why;
  }
}

TEST(ObjectMods, EditingAParameterDropsThePresetAndRecompiles) {
  TMadeMod M = MakeMod(u"Opacity", u"value+amp",
                       {{u"amp", u"3"}, {u"pcount", u"2"}, {u"pinfo0", u"name:Amplitude;id:amp;type:Float;range:0,50,10"},
                        {u"pinfo1", u"name:No key;type:Int"}, {u"Preset", u"Presets#Sine"}});
  // The entry still takes up index 1, so it is counted as a parameter; only storing a value for it
  // is refused.
  EXPECT_EQ(M.Mod->SetParamValue(1, u"5"), 0);  // described without a key: nowhere to store it
  EXPECT_EQ(M.Mod->GetParamValue(0), u"3");
  // An unchanged value leaves the preset in place, because the parameters still are those of the
  // preset.
  EXPECT_EQ(M.Mod->SetParamValue(0, u"3"), 0);
  EXPECT_EQ(ValueOf(M.Node.Get(), u"Preset"), u"Presets#Sine");
  // The result is 2 where the plain filters return 1, and the Preset item disappears from the
  // block along with the change.
  EXPECT_EQ(M.Mod->SetParamValue(0, u"20"), 2);
  EXPECT_EQ(ValueOf(M.Node.Get(), u"Preset"), u"<none>");
  EXPECT_EQ(ValueOf(M.Node.Get(), u"$rev"), u"1");
  EXPECT_EQ(M.Mod->ApplyValue(1), 4.0);  // compiled with the old constant until reloaded
  ASSERT_TRUE(LoadFilter(*M.Mod, M.Node.Get()));
  EXPECT_EQ(Program(*M.Mod), "value; addc 20");
  // After the reload the new constant is used: 1 + 20 = 21.
  EXPECT_EQ(M.Mod->ApplyValue(1), 21.0);
}

TEST(ObjectMods, ModifierLists) {
  TModList List;
  EXPECT_EQ(ModListGet(List, 0), nullptr);
  TMadeMod A = MakeMod(u"Pos.X", u"value*10+1");
  TMadeMod B = MakeMod(u"Pos.X", u"value*10+2");
  TMadeMod C = MakeMod(u"Opacity", u"value+100");
  ModListAdd(List, 9, A.Mod);
  // The array grows to a power of two that holds the index: 16 for index 9, 256 for 254, and 4 for
  // index 1 further down. Index 2 fits already and changes only the range.
  EXPECT_EQ(List.Chains.size(), 16u);
  EXPECT_EQ(List.Range.First, 9);
  // End is one past the last used index, so a single modifier at 9 gives the range 9 to 10.
  EXPECT_EQ(List.Range.End, 10);
  ModListAdd(List, 9, B.Mod);
  ModListAdd(List, 2, C.Mod);
  EXPECT_EQ(List.Range.First, 2);
  EXPECT_EQ(List.Range.End, 10);
  EXPECT_EQ(List.Chains.size(), 16u);
  // Later modifiers go in front, so the stored head is B, the last one added.
  EXPECT_EQ(ModListGet(List, 9), B.Mod.Get());
  EXPECT_EQ(ModListGet(List, 2), C.Mod.Get());
  EXPECT_EQ(ModListGet(List, 3), nullptr);
  // Index 16 is the first one past the array; it and -1 give null without an assertion, so callers
  // can ask for any index.
  EXPECT_EQ(ModListGet(List, 16), nullptr);
  EXPECT_EQ(ModListGet(List, -1), nullptr);
  double V = 0;
  ApplyFilterChainToValue(ModListGet(List, 9), V);
  // A turns 0 into 1, then B turns 1 into 12; the opposite order would give 21.
  EXPECT_EQ(V, 12.0);  // A, then B
  EXPECT_EQ(AssertTextOf([&] { ModListAdd(List, 255, MakeMod(u"Opacity", u"1").Mod); }),
            u"ModListAdd: modifier index out of range");
  EXPECT_EQ(AssertTextOf([&] { ModListAdd(List, -1, MakeMod(u"Opacity", u"1").Mod); }),
            u"ModListAdd: modifier index out of range");
  // 254 is the largest index accepted, as the refusal of 255 above shows. The range then ends at
  // 255.
  ModListAdd(List, 254, MakeMod(u"Opacity", u"1").Mod);
  EXPECT_EQ(List.Chains.size(), 256u);
  EXPECT_EQ(List.Range.End, 255);

  EXPECT_TRUE(ModListRangeContains(2, List.Range));
  // The range spans gaps as well: it contains 3, although index 3 has no chain, so a caller
  // walking it still has to expect null.
  EXPECT_TRUE(ModListRangeContains(254, List.Range));
  EXPECT_FALSE(ModListRangeContains(255, List.Range));
  EXPECT_FALSE(ModListRangeContains(1, List.Range));
  EXPECT_FALSE(ModListRangeContains(0, TRowRange()));

  TRowRange Empty;
  MergeModListRange(Empty, List);
  // Merging into an empty range takes over the list's own; merging 0 to 3 with 2 to 255 gives the
  // span of both, 0 to 255.
  EXPECT_EQ(Empty.First, 2);
  EXPECT_EQ(Empty.End, 255);
  TRowRange Some{0, 3};
  MergeModListRange(Some, List);
  EXPECT_EQ(Some.First, 0);
  EXPECT_EQ(Some.End, 255);

  const int32_t Before = B.Mod->RefCount();
  ModListClear(List);
  EXPECT_TRUE(List.Chains.empty());
  // Clearing gives up the list's reference to the head and nothing more, since the head is still
  // held here.
  EXPECT_EQ(B.Mod->RefCount(), Before - 1);
  EXPECT_EQ(B.Mod->Next, A.Mod.Get());  // B is still held here, with its chain
  EXPECT_EQ(C.Mod->RefCount(), 1);
  TRowRange Kept{4, 6};
  MergeModListRange(Kept, List);  // a list without chains changes nothing
  EXPECT_EQ(Kept.First, 4);
  EXPECT_EQ(Kept.End, 6);
  // A is accepted again although B's chain still ends in it; its own Next is empty. The list
  // starts afresh, with a small array and the range 1 to 2, and keeps nothing of its earlier
  // extent.
  ModListAdd(List, 1, A.Mod);
  EXPECT_EQ(List.Chains.size(), 4u);
  EXPECT_EQ(List.Range.First, 1);
  EXPECT_EQ(List.Range.End, 2);
  ModListClear(List);
}

}  // namespace objectmod_test
