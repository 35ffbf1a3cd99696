// The filter framework: the registry, binding a filter to its block, chains and their walkers,
// the kind of a chain, the revision key and parameter edits; with small recording filters.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "show/ColorFilters.h"
#include "show/FilterChain.h"
#include "show/FilterTestSupport.h"
#include "show/ObjectFilter.h"
#include "support/AssertText.h"

namespace objectfilter_test {
using namespace filtertest;

// One log is shared by the recording filters of this file, because the walkers reach them only
// through the base class. The order of its entries is what the walker tests compare, so a test
// that walks twice must clear it in between.
std::vector<std::string> Log;

// Appends a digit of its own to each value (so 0 through A, B, C gives 123) and logs what
// the walkers ask of it.
class TRecFilter : public TObjectFilter {
 public:
  TRecFilter() = default;
  TRecFilter(char ATag, uint8_t AKind) : Tag(ATag), Kind(AKind) {}
  // Counting the calls lets a test tell a filter that was merely bound again from one whose
  // parameters were read again. LoadResult set to false plays a parameter load that fails.
  bool LoadParams() override {
    ++Loads;
    return LoadResult;
  }
  void ProcessPixels(TSysBitmap&, int32_t, int32_t) override { Log.push_back(std::string("pixels ") + Tag); }
  double ApplyValue(double X) override { return X * 10 + (Tag - 'A' + 1); }
  void ApplyGroup(int32_t Index, double Value) override {
    // std::to_string prints a double with six decimals, so 0.5 is logged as 0.500000; the expected
    // texts rely on that.
    Log.push_back(std::string("group ") + Tag + " " + std::to_string(Index) + " " + std::to_string(Value));
  }
  uint8_t GetKind() override { return Kind; }
  // One Combo parameter "mode" (values a, b, c shown as Alpha, Beta, Alpha) and one String.
  TFilterParamInfoArray GetParamInfos() override {
    TFilterParamInfoArray Infos(2);
    InitFilterParamInfo(Infos[0], u"mode", u"Mode", fpkCombo, 0, 0, 0);
    // Values and Captions run in parallel. The caption Alpha belongs to both a and c, so going
    // from a caption back to a value has two candidates.
    Infos[0].Values = {u"a", u"b", u"c"};
    Infos[0].Captions = {u"Alpha", u"Beta", u"Alpha"};
    InitFilterParamInfo(Infos[1], u"text", u"", fpkString, 0, 0, 0);
    return Infos;
  }
  char Tag = 'A';
  uint8_t Kind = fkChannel;
  int Loads = 0;
  bool LoadResult = true;
};

TRef<TObjectFilter> Rec(char Tag, uint8_t Kind = fkChannel) {
  TRef<TObjectFilter> F = MakeRef<TRecFilter>(Tag, Kind);
  // Both flags are set because the value walker and the group walker each consult their own; a
  // filter left with them off would be passed over by those two.
  F->ForValue = F->ForGroup = true;
  return F;
}
// The cast is unchecked, so only filters made as TRecFilter may be passed, not those CreateFilter
// makes from the colour filter names.
TRecFilter& RecOf(const TRef<TObjectFilter>& F) { return static_cast<TRecFilter&>(*F); }

// Prepends the filters in document order; the head is the last one.
TRef<TObjectFilter> ChainOf(std::vector<TRef<TObjectFilter>> Filters) {
  TRef<TObjectFilter> Chain;
  // Each filter goes in front of those before it, so A, B, C ends as C -> B -> A. Filter and chain
  // are moved, which leaves no extra reference behind in the vector.
  for (auto& F : Filters) Chain = PrependFilter(std::move(F), std::move(Chain));
  return Chain;
}

class ObjectFilters : public testing::Test {
 protected:
  void SetUp() override { Log.clear(); }
  // Tests that register their own classes leave the program's registry behind them.
  void TearDown() override {
    // The clearing has to come before the registration. If a test's own "Levels" stayed
    // registered, a later test that casts the filter of a Levels block to TLevelsGenerator would
    // cast the wrong class.
    FinalizeFilterClasses();
    InitializeColorFilters();
  }
};

TEST_F(ObjectFilters, BlockNamesFindTheirClassWithCaseFolding) {
  TRecordingTranslator Tr;
  for (const std::string Name : {"levels", "LEVELS", "Levels"}) {
    const TRef<TIniObject> B = Block(Name);
    const TRef<TObjectFilter> F = CreateFilter(B.Get());
    ASSERT_TRUE(F) << Name;
    EXPECT_NE(dynamic_cast<TLevelsGenerator*>(F.Get()), nullptr) << Name;
    // The question carries the spelling of the block, while the fallback text is the registered
    // name: a block LEVELS asks for "Objects|filter_LEVELS|Levels".
    EXPECT_TRUE(Tr.Asked(u"Objects|filter_" + TByteString::FromString(Name).ToUnicode() + u"|Levels")) << Name;
    EXPECT_EQ(F->Node, B.Get());
  }
  // An unregistered name and a missing block both give an empty reference, not an assertion, so
  // callers have to test the result.
  EXPECT_FALSE(CreateFilter(Block("Sharpen").Get()));
  EXPECT_FALSE(CreateFilter(nullptr));
  // The caption is the translator's answer.
  Tr.Answers = {{u"Objects|filter_HSL", u"Farbton"}};
  EXPECT_EQ(CreateFilter(Block("HSL").Get())->GetCaption(), u"Farbton");
}

TEST_F(ObjectFilters, TheLatestRegistrationWinsAndAMissingTitleIsTheName) {
  TRecordingTranslator Tr;
  RegisterFilterClass(&NewObjectFilter<TRecFilter>, u"Recorder");
  // This name already belongs to the colour filter. The lookup below uses lower case, so the newer
  // registration has to win under case folding too.
  RegisterFilterClass(&NewObjectFilter<TRecFilter>, u"Levels", u"My levels");
  const TRef<TObjectFilter> R = CreateFilter(Block("recorder").Get());
  ASSERT_TRUE(R);
  EXPECT_TRUE(Tr.Asked(u"Objects|filter_recorder|Recorder"));
  // CreateFilter has already bound the filter and loaded its parameters, exactly once; the caller
  // needs no LoadFilter of its own.
  EXPECT_EQ(RecOf(R).Loads, 1);
  const TRef<TObjectFilter> L = CreateFilter(Block("levels").Get());
  EXPECT_NE(dynamic_cast<TRecFilter*>(L.Get()), nullptr);
  EXPECT_EQ(L->Caption, u"My levels");
}

TEST_F(ObjectFilters, ANewFilterWritesAGuidIntoABlockWithoutId) {
  const TRef<TIniObject> B = Block("Rec", {{u"Disable", u"1"}});
  const TRef<TRecFilter> FRef = MakeRef<TRecFilter>();
  TRecFilter& F = *FRef;
  ASSERT_TRUE(LoadFilter(F, B.Get()));
  const std::u16string Id = ValueOf(B.Get(), u"id");
  // 38 characters are 32 hexadecimal digits, 4 hyphens and 2 braces. The braces stand at 0 and 37,
  // and the groups of 8, 4, 4, 4 and 12 digits put the hyphens at 9, 14, 19 and 24. The assertion
  // also keeps the loop from checking a text of another length.
  ASSERT_EQ(Id.size(), 38u) << std::string(Id.begin(), Id.end());
  for (size_t I = 0; I < Id.size(); ++I) {
    const char16_t C = Id[I];
    if (I == 0) EXPECT_EQ(C, u'{');
    else if (I == 37) EXPECT_EQ(C, u'}');
    else if (I == 9 || I == 14 || I == 19 || I == 24) EXPECT_EQ(C, u'-') << I;
    else EXPECT_TRUE((C >= u'0' && C <= u'9') || (C >= u'A' && C <= u'F')) << I;
  }
  EXPECT_EQ(F.Id.ToUnicode(), Id);
  EXPECT_EQ(F.Revision, 0);
  // After a load at revision 0 the loaded mark is 1, so the two fields are not equal even when the
  // parameters are up to date.
  EXPECT_EQ(F.LoadedRevision, 1);
  EXPECT_EQ(F.Node, B.Get());
  EXPECT_EQ(F.Caption, u"Rec");  // an empty caption becomes the block's name
  EXPECT_TRUE(F.Disabled);
  // Binding writes the new id into the block but no revision; a block without "$rev" stays without
  // it until a parameter is edited.
  EXPECT_EQ(ValueOf(B.Get(), u"$rev"), u"<none>");
  // A second filter on the block keeps its id.
  const TRef<TRecFilter> G = MakeRef<TRecFilter>();
  ASSERT_TRUE(LoadFilter(*G, B.Get()));
  EXPECT_EQ(G->Id.ToUnicode(), Id);
}

TEST_F(ObjectFilters, ABoundFilterIsReusedOnlyForTheSameIdAndRevision) {
  const TRef<TIniObject> B = Block("Rec", {{u"id", u"{X}"}, {u"$rev", u"4"}});
  const TRef<TObjectFilter> F = MakeRef<TRecFilter>();
  ASSERT_TRUE(LoadFilter(*F, B.Get()));
  EXPECT_EQ(F->Revision, 4);
  EXPECT_EQ(RecOf(F).Loads, 1);
  struct TCase {
    const char* Why;
    std::u16string Id, Rev;
  };
  // Each case departs from the bound block in one respect. The second shows that ids compare
  // case-sensitively, the last that a missing revision does not match 4.
  for (const TCase& C : {TCase{"other id", u"{Y}", u"4"}, TCase{"id in another case", u"{x}", u"4"},
                         TCase{"other revision", u"{X}", u"5"}, TCase{"no revision", u"{X}", u""}}) {
    // The other block is disabled on purpose: a refusal that had already copied something would
    // show in Disabled. Node, Disabled and Loads must all be as before.
    const TRef<TIniObject> Other = Block("Rec", {{u"id", C.Id}, {u"Disable", u"1"}});
    if (!C.Rev.empty()) TIniItem::SetString(Other->ForceItem(u"$rev"), C.Rev);
    EXPECT_FALSE(LoadFilter(*F, Other.Get())) << C.Why;
    EXPECT_EQ(F->Node, B.Get()) << C.Why;
    EXPECT_FALSE(F->Disabled) << C.Why;
    EXPECT_EQ(RecOf(F).Loads, 1) << C.Why;
  }
  // The same block again, or an equal one: reused without loading the parameters again.
  const TRef<TIniObject> Same = Block("Rec", {{u"id", u"{X}"}, {u"$rev", u"4"}, {u"Disable", u"1"}});
  // Acceptance takes over the new block and its Disable flag, although the parameters are not read
  // again. Node therefore moves from B to Same while Loads stays at 1.
  ASSERT_TRUE(LoadFilter(*F, Same.Get()));
  EXPECT_EQ(F->Node, Same.Get());
  EXPECT_TRUE(F->Disabled);
  EXPECT_EQ(RecOf(F).Loads, 1);
  // A failed parameter load is remembered.
  const TRef<TObjectFilter> Failing = MakeRef<TRecFilter>();
  RecOf(Failing).LoadResult = false;
  // LoadFilter still returns true: its result tells whether the block was bound, and LoadFailed
  // tells whether the parameters could be read.
  ASSERT_TRUE(LoadFilter(*Failing, Block("Rec").Get()));
  EXPECT_TRUE(Failing->LoadFailed);
}

TEST_F(ObjectFilters, WalkersApplyAChainInDocumentOrder) {
  TRef<TObjectFilter> Chain = ChainOf({Rec('A'), Rec('B'), Rec('C')});
  EXPECT_EQ(RecOf(Chain).Tag, 'C');
  auto Bitmap = IdentityRamp();
  double V = 0;
  ApplyFilterChainToValue(Chain.Get(), V);
  // The chain is stored last filter first, so the walker has to begin at its far end: 0 becomes 1,
  // then 12, then 123. Walking from the head would give 321.
  EXPECT_EQ(V, 123);
  float S = 0;
  ApplyFilterChainToSingle(Chain.Get(), S);
  EXPECT_EQ(S, 123.0f);
  ApplyFilterChainToGroup(Chain.Get(), 5, 0.5);
  ApplyFilterChainToPixels(Chain.Get(), *Bitmap, 256, 1);
  EXPECT_EQ(Log, (std::vector<std::string>{"group A 5 0.500000", "group B 5 0.500000", "group C 5 0.500000", "pixels A",
                                           "pixels B", "pixels C"}));

  // A disabled filter is skipped by every walker; the flags choose the value and group walkers.
  Log.clear();
  // Next leads backwards through the document: Chain is C, its Next is B and the one after that is
  // A.
  Chain->Next->Disabled = true;  // B
  Chain->ForGroup = false;       // C
  Chain->Next->Next->ForValue = false;  // A
  V = 0;
  ApplyFilterChainToValue(Chain.Get(), V);
  // B is disabled and A is not meant for values, so only C acts: 0 * 10 + 3 = 3.
  EXPECT_EQ(V, 3);
  ApplyFilterChainToGroup(Chain.Get(), 1, 0);
  ApplyFilterChainToPixels(Chain.Get(), *Bitmap, 256, 1);
  // C is missing from the group walk because ForGroup is off. Both A and C still process pixels,
  // as that walker looks at neither flag.
  EXPECT_EQ(Log, (std::vector<std::string>{"group A 1 0.000000", "pixels A", "pixels C"}));
  // An empty chain is allowed and leaves the value as it was.
  ApplyFilterChainToValue(nullptr, V);
  EXPECT_EQ(V, 3);
}

// Past the 32 filters remembered without allocating, the walk still goes in document order.
TEST_F(ObjectFilters, ChainsLongerThan32AreWalkedInDocumentOrder) {
  const std::string Tags = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcd";  // 40 filters
  std::vector<TRef<TObjectFilter>> Filters;
  for (char Tag : Tags) Filters.push_back(Rec(Tag));
  // The 40 filters exceed the 32 by eight, so the walk has to cover remembered filters and further
  // ones without losing or swapping any where the two meet.
  TRef<TObjectFilter> Chain = ChainOf(std::move(Filters));
  ApplyFilterChainToGroup(Chain.Get(), 2, 0.25);
  auto Bitmap = IdentityRamp(1);
  ApplyFilterChainToPixels(Chain.Get(), *Bitmap, 256, 1);
  std::vector<std::string> Want;
  for (char Tag : Tags) Want.push_back(std::string("group ") + Tag + " 2 0.250000");
  for (char Tag : Tags) Want.push_back(std::string("pixels ") + Tag);
  EXPECT_EQ(Log, Want);
}

TEST_F(ObjectFilters, ChainsAreReversedCutAndReleased) {
  TRef<TObjectFilter> Chain = ChainOf({Rec('A'), Rec('B'), Rec('C')});
  // A null filter adds nothing and the chain comes back as it is. Chain is copied here, not moved,
  // because the next step still needs it.
  EXPECT_EQ(PrependFilter(nullptr, Chain), Chain);
  Chain = ReverseFilterChain(std::move(Chain));
  EXPECT_EQ(RecOf(Chain).Tag, 'A');
  double V = 0;
  ApplyFilterChainToValue(Chain.Get(), V);
  // After the reversal A is the head and is applied last: 0 becomes 3, then 32, then 321.
  EXPECT_EQ(V, 321);
  // Detaching hands the rest of the chain to the caller and clears the head's Next. A is left
  // alone and Rest holds B -> C.
  TRef<TObjectFilter> Rest = DetachFilterChainHead(Chain.Get());
  EXPECT_EQ(Chain->Next, nullptr);
  EXPECT_EQ(RecOf(Rest).Tag, 'B');
  EXPECT_FALSE(DetachFilterChainHead(nullptr));
  // A filter already in a chain cannot join another.
  TObjectFilter* InChain = Rest.Get();
  EXPECT_EQ(AssertTextOf([&] { PrependFilter(ShareRef(InChain), Rec('D')); }),
            u"PrependFilter: the filter is already in a chain");
  TObjectFilter* B = Rest.Get();
  // The extra reference keeps B alive after the chain is released, so that its count and its link
  // can still be read.
  RefAddRef(B);
  ReleaseFilterChain(Rest);
  EXPECT_FALSE(Rest);
  EXPECT_EQ(B->RefCount(), 1);
  EXPECT_NE(B->Next, nullptr);  // a chain held elsewhere stays whole
  // This gives back the reference taken by hand above; no TRef owns it, so B and the filter behind
  // it would leak without this call.
  B->Free();
}

TEST_F(ObjectFilters, AHundredThousandFiltersAreWalkedAndReleasedWithoutRecursion) {
  // The number is large enough that one stack frame per filter, in a walk or in a chain of
  // destructors, would be likely to exhaust the stack.
  constexpr int N = 100000;
  TRef<TObjectFilter> Chain;
  for (int I = 0; I < N; ++I) {
    TRef<TObjectFilter> F = Rec('A' + I % 3, fkChannel);
    F->Revision = 1;
    Chain = PrependFilter(std::move(F), std::move(Chain));
  }
  double V = 0;
  ApplyFilterChainToValue(Chain.Get(), V);
  // Multiplying by ten 100000 times runs past the range of a double, so infinity is an accepted
  // outcome; only NaN fails here.
  EXPECT_TRUE(std::isfinite(V) || std::isinf(V));
  auto Bitmap = IdentityRamp(1);
  ApplyFilterChainToPixels(Chain.Get(), *Bitmap, 256, 1);
  EXPECT_EQ(Log.size(), static_cast<size_t>(N));
  EXPECT_EQ(Log.front(), "pixels A");
  EXPECT_EQ(CombineFilterKinds(Chain.Get()), fkChannel);
  // Each filter has revision 1, so the sum is also a count: a skipped or doubled filter would
  // change the key.
  EXPECT_EQ(FilterChainRevisionKey(Chain.Get()).View(), "100000");
  Chain = ReverseFilterChain(std::move(Chain));
  ReleaseFilterChain(Chain);
  EXPECT_FALSE(Chain);
}

TEST_F(ObjectFilters, TheKindOfAChain) {
  // Make takes real colour filters from the registry. Disabled is set after creation because the
  // block it builds has no Disable item.
  auto Make = [](const char* Name, bool Disabled = false) {
    TRef<TObjectFilter> F = CreateFilter(Block(Name).Get());
    F->Disabled = Disabled;
    return F;
  };
  EXPECT_EQ(CombineFilterKinds(nullptr), 0);
  EXPECT_EQ(CombineFilterKinds(ChainOf({Make("Levels"), Make("HSL")}).Get()), 3);
  EXPECT_EQ(CombineFilterKinds(ChainOf({Make("Levels")}).Get()), 2);
  // Disabled filters do not count, so a chain of nothing else has the same kind as no chain, 0.
  EXPECT_EQ(CombineFilterKinds(ChainOf({Make("Levels", true), Make("HSL", true)}).Get()), 0);
  EXPECT_EQ(CombineFilterKinds(ChainOf({Make("HSL", true), Make("Levels")}).Get()), 2);
  EXPECT_EQ(CombineFilterKinds(ChainOf({Rec('A', fkValue)}).Get()), 1);
  // The head is the last filter: a value modifier there, ahead of a colour filter, is refused.
  const TRef<TObjectFilter> Mixed = ChainOf({Make("Colorization"), Rec('A', fkValue)});
  EXPECT_EQ(AssertTextOf([&] { CombineFilterKinds(Mixed.Get()); }), u"&Error: Value filters can`t be combined");
  // The same two sorts of filter are accepted when the colour filter is the head. Kind 1 with kind
  // 2 gives 2, so the kinds are neither added nor joined as bits, which would give 3.
  EXPECT_EQ(CombineFilterKinds(ChainOf({Rec('A', fkValue), Make("Levels")}).Get()), 2);
  // A disabled channel-mixing filter answers the kind of the rest of its chain.
  const TRef<TObjectFilter> Rest = ChainOf({Make("Invert"), Make("HSL", true)});
  // The head is the disabled HSL, so the answer is that of Invert behind it. The next check has
  // nothing behind the filter and gets 0.
  EXPECT_EQ(Rest->GetKind(), 2);
  EXPECT_EQ(Make("Colorisation2", true)->GetKind(), 0);
  EXPECT_EQ(Make("Colorisation3")->GetKind(), 3);
}

TEST_F(ObjectFilters, TheRevisionKeySumsEveryFilter) {
  auto WithRevision = [](int64_t Rev, bool Disabled = false) {
    TRef<TObjectFilter> F = Rec('A');
    F->Revision = Rev;
    F->Disabled = Disabled;
    return F;
  };
  // The disabled filter counts here, 2 + 3 = 5, although the walkers and the combined kind leave
  // it out.
  EXPECT_EQ(FilterChainRevisionKey(ChainOf({WithRevision(2), WithRevision(3, true)}).Get()).View(), "5");
  EXPECT_EQ(FilterChainRevisionKey(ChainOf({WithRevision(0), WithRevision(0)}).Get()).View(), "");
  // A sum of zero gives an empty key however it comes about: from zeros, from 4 and -4 cancelling
  // out, or from no chain at all.
  EXPECT_EQ(FilterChainRevisionKey(ChainOf({WithRevision(4), WithRevision(-4)}).Get()).View(), "");
  EXPECT_EQ(FilterChainRevisionKey(nullptr).View(), "");
  // Revisions come from the file: a sum beyond 64 bits saturates.
  const int64_t Max = std::numeric_limits<int64_t>::max();
  // Wrapping round would make this sum -2; the key has to stay at the largest 64-bit value
  // instead.
  EXPECT_EQ(FilterChainRevisionKey(ChainOf({WithRevision(Max), WithRevision(Max)}).Get()).View(),
            "9223372036854775807");
}

TEST_F(ObjectFilters, EditingAParameterRaisesTheRevisionAndReloads) {
  const TRef<TIniObject> B = Block("Levels", {{u"Min", u"3"}});
  const TRef<TObjectFilter> F = CreateFilter(B.Get());
  auto& Levels = static_cast<TLevelsGenerator&>(*F);
  EXPECT_EQ(Levels.InMin, 3);
  EXPECT_EQ(F->GetParamValue(0), u"3");
  // Writing the value already stored returns 0 and does not raise the revision. Indexes outside
  // the parameter list, here 3 and -1, also return 0 without an assertion.
  EXPECT_EQ(F->SetParamValue(0, u"3"), 0);  // unchanged
  EXPECT_EQ(F->SetParamValue(3, u"1"), 0);
  EXPECT_EQ(F->SetParamValue(-1, u"1"), 0);
  EXPECT_EQ(F->GetParamValue(7), u"");
  // An accepted edit returns 1 and writes both the value and the raised revision into the block;
  // the filter's own fields wait for the next load.
  EXPECT_EQ(F->SetParamValue(0, u"10"), 1);
  EXPECT_EQ(F->Revision, 1);
  EXPECT_EQ(ValueOf(B.Get(), u"$rev"), u"1");
  EXPECT_EQ(ValueOf(B.Get(), u"Min"), u"10");
  EXPECT_EQ(Levels.InMin, 3);  // not loaded yet
  // The edit took filter and block to revision 1 together, so the block is still accepted as the
  // same one. The parameters were last loaded at revision 0 and are therefore read again.
  ASSERT_TRUE(LoadFilter(*F, B.Get()));
  EXPECT_EQ(Levels.InMin, 10);
  EXPECT_EQ(F->SetParamValue(2, u"200"), 1);  // "Max" is created
  EXPECT_EQ(ValueOf(B.Get(), u"$rev"), u"2");
  EXPECT_EQ(FilterChainRevisionKey(F.Get()).View(), "2");
  // A revision at the top of the range moves on without overflowing.
  const TRef<TIniObject> Top = Block("Levels", {{u"$rev", u"9223372036854775807"}});
  const TRef<TObjectFilter> T = CreateFilter(Top.Get());
  EXPECT_EQ(T->SetParamValue(0, u"1"), 1);
  // The step after the largest value is 0, not a negative number, and the block can still be
  // loaded with it.
  EXPECT_EQ(T->Revision, 0);
  EXPECT_TRUE(LoadFilter(*T, Top.Get()));
}

TEST_F(ObjectFilters, ComboParametersStoreTheValueOfTheirCaption) {
  const TRef<TIniObject> B = Block("Rec", {{u"mode", u"b"}});
  const TRef<TObjectFilter> F = MakeRef<TRecFilter>();
  ASSERT_TRUE(LoadFilter(*F, B.Get()));
  // For a Combo the caller sees and sets captions, while the block holds the value: b is stored,
  // Beta is shown.
  EXPECT_EQ(F->GetParamValue(0), u"Beta");
  EXPECT_EQ(F->SetParamValue(0, u"Alpha"), 1);  // the last entry with that caption
  EXPECT_EQ(ValueOf(B.Get(), u"mode"), u"c");
  EXPECT_EQ(F->GetParamValue(0), u"Alpha");
  // A caption that is not in the list is refused, so nothing unknown gets into the block. The
  // second call finds Alpha already shown and changes nothing either.
  EXPECT_EQ(F->SetParamValue(0, u"Gamma"), 0);
  EXPECT_EQ(F->SetParamValue(0, u"Alpha"), 0);
  TIniItem::SetString(B->ForceItem(u"mode"), u"z");
  // The block can hold a value outside the list, written there directly; it has no caption, so the
  // answer is empty.
  EXPECT_EQ(F->GetParamValue(0), u"");
  // Plain values compare case-sensitively.
  EXPECT_EQ(F->SetParamValue(1, u"x"), 1);
  EXPECT_EQ(F->SetParamValue(1, u"X"), 1);
  EXPECT_EQ(F->SetParamValue(1, u"X"), 0);
  // Three edits were accepted, to Alpha, x and X. The refused and unchanged ones left the revision
  // alone.
  EXPECT_EQ(F->Revision, 3);
  // Without a block nothing can be stored.
  const TRef<TRecFilter> Unbound = MakeRef<TRecFilter>();
  EXPECT_EQ(Unbound->SetParamValue(0, u"Beta"), 0);
  EXPECT_EQ(Unbound->GetParamValue(1), u"");
}

TEST_F(ObjectFilters, ParameterCaptionsAreTranslatedAsFilterOptions) {
  TRecordingTranslator Tr;
  // The question is built from the caption, Brightness, and not from the parameter's name, Bright,
  // which stays untranslated because it is the key in the block.
  Tr.Answers = {{u"Objects|filteropt_Brightness", u"Helligkeit"}};
  TFilterParamInfo Info;
  InitFilterParamInfo(Info, u"Bright", u"Brightness", fpkInt, -100, 100, 0);
  EXPECT_EQ(Info.Name.View(), "Bright");
  EXPECT_EQ(Info.Caption, u"Helligkeit");
  EXPECT_EQ(Info.Kind, fpkInt);
  EXPECT_EQ(Info.Minimum, -100);
  EXPECT_EQ(Info.Maximum, 100);
  InitFilterParamInfo(Info, u"Hue", u"", fpkInt, 0, 0, 0);
  // With an empty caption the name serves both as the key of the question and as its fallback
  // text.
  EXPECT_TRUE(Tr.Asked(u"Objects|filteropt_Hue|Hue"));
}

}  // namespace objectfilter_test
