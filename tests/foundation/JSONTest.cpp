#include "foundation/JSON.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/JSONReader.h"
#include "foundation/TextConv.h"
#include "support/AssertText.h"

namespace json_test {  // own scope: other files of the unity batch use the same helper names

namespace {

TByteString B(std::string_view S) { return TByteString::FromString(S); }

TRef<TJSONItem> Parse(std::string_view Text) {
  TRef<TJSONItem> R = ParseJSON(B(Text));
  EXPECT_TRUE(R) << Text;
  return R;
}

// "name=text" for each item of the list of Item, in order ("#i" for an item without a name).
std::vector<std::string> Members(const TJSONItem* Item) {
  std::vector<std::string> R;
  const TJSONList* L = TJSONItem::GetList(Item);
  for (int32_t I = 0; I < TJSONList::Count(L); ++I) {
    const TJSONItem* X = TJSONList::Items(L, I);
    EXPECT_EQ(X->Index(), I);
    EXPECT_EQ(X->Parent(), L);
    const TByteString Name = TJSONList::GetName(L, I);
    R.push_back((Name.IsEmpty() ? "#" + std::to_string(I) : std::string(Name.View())) + "=" +
                std::string(X->Text().View()));
  }
  return R;
}

using TStrings = std::vector<std::string>;

}  // namespace

TEST(JSONDocument, KindsOfListsAndValues) {
  struct {
    const char* Text;
    uint8_t Kind;
    bool ObjectLike;
  } const Cases[] = {
      {"{}", jkArray, true},        {"[]", jkArray, true},     {"{a:1}", jkObject, true},
      {"[1]", jkArray, false},      {"{\"\":1}", jkArray, false},  // an empty name is not stored
      {"null", jkNull, false},      {"false", jkBool, false},  {"\"s\"", jkString, false},
      {"1", jkInteger, false},      {"1.5", jkFloat, false},
  };
  for (const auto& C : Cases) {
    const TRef<TJSONItem> R = Parse(C.Text);
    EXPECT_EQ(TJSONItem::GetKind(R.Get()), C.Kind) << C.Text;
    EXPECT_EQ(TJSONItem::IsObjectLike(R.Get()), C.ObjectLike) << C.Text;
  }
  EXPECT_EQ(TJSONItem::GetKind(nullptr), jkNull);
  EXPECT_FALSE(TJSONItem::IsObjectLike(nullptr));
}

TEST(JSONDocument, TypedGetters) {
  const TRef<TJSONItem> R = Parse(R"({i:7, f:2.5, s:"42", u:"\u00e9t\u00e9", t:true, n:null})");
  TJSONList* L = R->GetList();
  EXPECT_EQ(TJSONItem::GetInt(TJSONList::Find(L, u"f"), -1), -1);  // a float text is no integer
  EXPECT_DOUBLE_EQ(TJSONItem::GetFloat(TJSONList::Find(L, u"i"), -1), 7.0);
  EXPECT_EQ(TJSONItem::GetInt(TJSONList::Find(L, u"s"), -1), 42);
  EXPECT_EQ(TJSONItem::GetString(TJSONList::Find(L, u"u")), u"\u00e9t\u00e9");
  EXPECT_EQ(TJSONItem::GetText(TJSONList::Find(L, u"t")).View(), "1");
  EXPECT_EQ(TJSONItem::GetInt(TJSONList::Find(L, u"n"), 5), 5);
  EXPECT_EQ(TJSONItem::GetName(TJSONList::Find(L, u"s")).View(), "s");
  EXPECT_TRUE(TJSONItem::GetName(R.Get()).IsEmpty());
  // Nil gives the defaults.
  EXPECT_EQ(TJSONItem::GetInt(nullptr, 3), 3);
  EXPECT_DOUBLE_EQ(TJSONItem::GetFloat(nullptr, 1.5), 1.5);
  EXPECT_TRUE(TJSONItem::GetString(nullptr).empty());
  EXPECT_EQ(TJSONItem::GetList(nullptr), nullptr);
  EXPECT_EQ(TJSONList::Find(nullptr, u"a"), nullptr);
  EXPECT_EQ(TJSONList::Count(nullptr), 0);
  // Constructors.
  EXPECT_EQ(NewJSONFloat(0.5, 5)->Text().View(), "0.5");
  EXPECT_EQ(NewJSONFloat(2.0 / 3, 3)->Text().View(), "0.667");
  EXPECT_EQ(NewJSONInt(-12)->Text().View(), "-12");
  EXPECT_EQ(NewJSONBool(false)->Text().View(), "0");
  EXPECT_EQ(NewJSONValue(B("x"), jkFloat)->GetKind(), jkFloat);
}

TEST(JSONDocument, AddingAMemberTwiceKeepsTheFirstPositionWithTheSecondValue) {
  auto Root = NewJSONObject();
  TJSONList* L = Root->GetList();
  TRef<TJSONItem> First = NewJSONInt(1);
  TJSONList::Add(L, u"a", First);
  TJSONList::Add(L, u"b", NewJSONInt(2));
  EXPECT_EQ(TJSONList::Add(L, u"a", NewJSONInt(3)), 0);
  EXPECT_EQ(Members(Root.Get()), (TStrings{"a=3", "b=2"}));
  // The first value left the list and the list's reference to it is gone.
  EXPECT_EQ(First->Parent(), nullptr);
  EXPECT_EQ(First->RefCount(), 1);
  // An empty name always appends.
  TJSONList::Add(L, u"", NewJSONInt(4));
  TJSONList::Add(L, u"", NewJSONInt(5));
  EXPECT_EQ(Members(Root.Get()), (TStrings{"a=3", "b=2", "#2=4", "#3=5"}));
  // The reader does the same.
  EXPECT_EQ(Members(Parse("{a:1,b:2,a:3}").Get()), (TStrings{"a=3", "b=2"}));
}

TEST(JSONDocument, MemberNamesAreCaseSensitive) {
  const TRef<TJSONItem> R = Parse("{Width:10, \"Gr\xC3\xB6\xC3\x9F" "e\":2}");
  TJSONList* L = R->GetList();
  EXPECT_EQ(TJSONList::Find(L, u"width"), nullptr);
  EXPECT_EQ(TJSONItem::GetInt(TJSONList::Find(L, u"Width"), 0), 10);
  EXPECT_EQ(TJSONList::IndexOfName(L, u"Gr\u00f6\u00dfe"), 1);
  EXPECT_EQ(TJSONList::IndexOfName(L, u"GR\u00d6\u00dfE"), -1);
  EXPECT_EQ(TJSONList::IndexOfName(L, u""), -1);
}

TEST(JSONDocument, FindPath) {
  const TRef<TJSONItem> R = Parse("{a:{b:{c:5}}, s:1}");
  TJSONItem* Root = R.Get();
  EXPECT_EQ(TJSONItem::FindPath(Root, u""), Root);
  EXPECT_EQ(TJSONItem::FindPath(nullptr, u""), nullptr);
  EXPECT_EQ(TJSONItem::GetInt(TJSONItem::FindPath(Root, u"a.b.c"), 0), 5);
  for (const char16_t* Same : {u"a..b.c", u".a.b.c", u"a.b.c.", u"..a...b..c.."})
    EXPECT_EQ(TJSONItem::FindPath(Root, Same), TJSONItem::FindPath(Root, u"a.b.c")) << ToUtf8(Same);
  EXPECT_EQ(TJSONItem::FindPath(Root, u"a.x.c"), nullptr);
  EXPECT_EQ(TJSONItem::FindPath(Root, u"s.c"), nullptr);  // through a scalar
  EXPECT_EQ(TJSONItem::FindPath(nullptr, u"a"), nullptr);
}

TEST(JSONDocument, ForcePathReplacesAScalarOnTheWay) {
  const TRef<TJSONItem> R = Parse("{a:1, z:2}");
  TJSONItem* B = TJSONItem::ForcePath(R.Get(), u"a.b");
  ASSERT_NE(B, nullptr);
  EXPECT_EQ(TJSONItem::GetKind(B), jkArray);  // a new, empty object
  EXPECT_EQ(TJSONItem::GetName(B).View(), "b");
  // a became an object and moved to the end.
  EXPECT_EQ(Members(R.Get()), (TStrings{"z=2", "a="}));
  EXPECT_EQ(TJSONItem::FindPath(R.Get(), u"a.b"), B);
  // Existing lists are kept.
  EXPECT_EQ(TJSONItem::ForcePath(R.Get(), u"a.b"), B);
  EXPECT_EQ(TJSONItem::ForcePath(R.Get(), u""), R.Get());
  // A scalar or nil start has no list to force into.
  const TRef<TJSONItem> S = Parse("3");
  EXPECT_EQ(TJSONItem::ForcePath(S.Get(), u"a"), nullptr);
  EXPECT_EQ(TJSONItem::ForcePath(nullptr, u"a"), nullptr);
}

TEST(JSONDocument, SetPath) {
  const TRef<TJSONItem> R = Parse("{x:1, y:2}");
  TJSONItem::SetPath(R.Get(), u"x", NewJSONInt(9));
  EXPECT_EQ(Members(R.Get()), (TStrings{"x=9", "y=2"}));
  TJSONItem::SetPath(R.Get(), u"in.gl.dur", NewJSONInt(30));
  EXPECT_EQ(TJSONItem::GetInt(TJSONItem::FindPath(R.Get(), u"in.gl.dur"), 0), 30);

  // Nowhere to store: the value is dropped and nothing changes.
  struct {
    TJSONItem* Start;
    const char16_t* Path;
  } const Dropped[] = {{R.Get(), u"."}, {R.Get(), u"a."}, {nullptr, u"a"}};
  for (const auto& C : Dropped) {
    TRef<TJSONItem> V = NewJSONInt(1);
    TJSONItem::SetPath(C.Start, C.Path, V);
    EXPECT_EQ(V->Parent(), nullptr) << ToUtf8(C.Path);
    EXPECT_EQ(V->RefCount(), 1) << ToUtf8(C.Path);
  }
  EXPECT_EQ(Members(R.Get()), (TStrings{"x=9", "y=2", "in=", "a="}));  // "a." forced a
  const TRef<TJSONItem> S = Parse("3");
  TRef<TJSONItem> V = NewJSONInt(1);
  TJSONItem::SetPath(S.Get(), u"x", V);
  EXPECT_EQ(V->RefCount(), 1);
}

TEST(JSONDocument, FreeingAnItemTakesItOutOfItsList) {
  const TRef<TJSONItem> R = Parse("{a:1, b:2, c:3}");
  TJSONList* L = R->GetList();
  TJSONList::Find(L, u"a")->Free();
  EXPECT_EQ(Members(R.Get()), (TStrings{"b=2", "c=3"}));
  EXPECT_EQ(TJSONList::IndexOfName(L, u"c"), 1);
  EXPECT_EQ(TJSONList::IndexOfName(L, u"a"), -1);
  // The last named member gone, the list reads as an array.
  TJSONList::Find(L, u"b")->Free();
  TJSONList::Find(L, u"c")->Free();
  EXPECT_EQ(R->GetKind(), jkArray);
  EXPECT_EQ(TJSONList::Count(L), 0);
}

TEST(JSONDocument, InsertExtractAndMoveKeepNamesAligned) {
  const TRef<TJSONItem> R = Parse("{a:1, b:2}");
  TJSONList* L = R->GetList();
  EXPECT_TRUE(TJSONList::InsertItem(L, 0, NewJSONInt(0)));
  EXPECT_EQ(Members(R.Get()), (TStrings{"#0=0", "a=1", "b=2"}));
  EXPECT_EQ(TJSONList::IndexOfName(L, u"b"), 2);
  EXPECT_EQ(TJSONList::AddItem(L, NewJSONInt(3)), 3);

  // Past the end: refused, and the item passed in is dropped.
  TRef<TJSONItem> Refused = NewJSONInt(9);
  EXPECT_FALSE(TJSONList::InsertItem(L, 5, Refused));
  EXPECT_EQ(Refused->RefCount(), 1);

  TRef<TJSONItem> A = TJSONList::Extract(L, 1);
  EXPECT_EQ(A->Text().View(), "1");
  EXPECT_EQ(A->Parent(), nullptr);
  EXPECT_EQ(Members(R.Get()), (TStrings{"#0=0", "b=2", "#2=3"}));
  EXPECT_EQ(TJSONList::Extract(L, 3), nullptr);
  EXPECT_EQ(TJSONList::Extract(L, -1), nullptr);

  // Moving an item to another list takes it out of the first one.
  const TRef<TJSONItem> Other = Parse("{}");
  TJSONItem* B = TJSONList::Find(L, u"b");
  TJSONList::Add(Other->GetList(), u"moved", ShareRef(B));
  EXPECT_EQ(Members(R.Get()), (TStrings{"#0=0", "#1=3"}));
  EXPECT_EQ(Members(Other.Get()), (TStrings{"moved=2"}));
  EXPECT_EQ(B->RefCount(), 1);

  // Moving an item to the end of its own list: the position is taken after it left.
  TJSONItem* First = TJSONList::Items(L, 0);
  EXPECT_TRUE(TJSONList::InsertItem(L, TJSONList::Count(L), ShareRef(First)));
  EXPECT_EQ(Members(R.Get()), (TStrings{"#0=3", "#1=0"}));
  EXPECT_EQ(First->RefCount(), 1);

  TRef<TJSONItem> D = TJSONItem::Detach(TJSONList::Items(L, 0));
  EXPECT_EQ(D->Parent(), nullptr);
  EXPECT_EQ(D->RefCount(), 1);
  EXPECT_EQ(TJSONList::Count(L), 1);
}

TEST(JSONDocument, MissingItemsAreAssertions) {
  auto Root = NewJSONObject();
  TJSONList* L = Root->GetList();
  EXPECT_EQ(AssertTextOf([&] { TJSONList::AddItem(L, nullptr); }), u"TJSONList.AddItem: Item not Assigned");
  EXPECT_EQ(AssertTextOf([&] { TJSONList::InsertItem(L, 0, nullptr); }), u"TJSONList.InsertItem: Item not Assigned");
  EXPECT_EQ(AssertTextOf([&] { TJSONList::Add(L, u"a", nullptr); }), u"TJSONList.Add{ID}: Item not Assigned");
  EXPECT_EQ(TJSONList::Count(L), 0);
}

TEST(JSONDocument, ClearFreesEveryItem) {
  const int Before = LiveObjectCount();
  {
    const TRef<TJSONItem> R = Parse("{a:[1,2,{b:3}], c:{d:null}}");
    EXPECT_GT(LiveObjectCount(), Before);
    TRef<TJSONItem> Kept = ShareRef(TJSONItem::FindPath(R.Get(), u"c"));
    TJSONList::Clear(R->GetList());
    EXPECT_EQ(Kept->Parent(), nullptr);
    EXPECT_EQ(Kept->RefCount(), 1);
    EXPECT_EQ(TJSONList::Count(R->GetList()), 0);
  }
  EXPECT_EQ(LiveObjectCount(), Before);
}

// A tree 100,000 levels deep, as code can build it through SetPath, is released without a
// recursion that deep (which overflowed the stack).
TEST(JSONDocument, ADeepTreeBuiltByCodeIsReleasedWithoutDeepRecursion) {
  const int Before = LiveObjectCount();
  {
    constexpr int Depth = 100000;
    std::u16string Path;
    Path.reserve(2 * Depth + 1);
    for (int I = 0; I < Depth; ++I) Path += u"a.";
    Path += u"leaf";
    TRef<TJSONObject> Root = NewJSONObject();
    TJSONItem::SetPath(Root.Get(), Path, NewJSONInt(7));
    EXPECT_EQ(TJSONItem::GetInt(TJSONItem::FindPath(Root.Get(), Path), 0), 7);
  }
  EXPECT_EQ(LiveObjectCount(), Before);
}

// Putting an item into its own list or a list below it would make a cycle that is never
// freed: every way in refuses it, and the tree stays as it was.
TEST(JSONDocument, AnItemCannotGoIntoItsOwnDescendant) {
  const int Before = LiveObjectCount();
  {
    const TRef<TJSONItem> Root = Parse("{a:{b:{c:1}}, d:2}");
    TJSONItem* A = TJSONItem::FindPath(Root.Get(), u"a");
    TJSONItem* B = TJSONItem::FindPath(Root.Get(), u"a.b");
    TJSONList* BList = B->GetList();
    EXPECT_FALSE(TJSONList::InsertItem(BList, 0, ShareRef(A)));
    EXPECT_EQ(TJSONList::AddItem(BList, ShareRef(Root.Get())), -1);
    EXPECT_EQ(TJSONList::Add(BList, u"x", ShareRef(B)), -1);
    EXPECT_EQ(TJSONList::Add(A->GetList(), u"self", ShareRef(A)), -1);
    EXPECT_EQ(A->Parent(), Root->GetList());
    EXPECT_EQ(B->Parent(), A->GetList());
    EXPECT_EQ(TJSONList::Count(BList), 1);
    // An item from elsewhere in the tree moves in.
    EXPECT_EQ(TJSONList::Add(BList, u"d", ShareRef(TJSONItem::FindPath(Root.Get(), u"d"))), 1);
    EXPECT_EQ(TJSONItem::GetInt(TJSONItem::FindPath(Root.Get(), u"a.b.d"), 0), 2);
    EXPECT_EQ(TJSONItem::FindPath(Root.Get(), u"d"), nullptr);
  }
  EXPECT_EQ(LiveObjectCount(), Before);
}
// A repeated member name replaces the earlier value in its place, and names are compared byte
// for byte, in small objects and in objects large enough to be looked up through a hash index.
TEST(JSONDocument, RepeatedNamesReplaceInPlaceWhateverTheObjectsSize) {
  for (const int N : {3, 15, 16, 17, 40}) {
    std::string Text = "{";
    for (int I = 0; I < N; ++I) Text += "k" + std::to_string(I) + ":" + std::to_string(I) + ",";
    Text += "K1:\"case\", k1:\"again\", \"k" + std::to_string(N - 1) + "\":\"last\"}";
    const TRef<TJSONItem> R = Parse(Text);
    const TJSONList* L = R->GetList();
    ASSERT_EQ(TJSONList::Count(L), N + 1) << N;
    for (int I = 0; I < N; ++I) {
      const std::string Name = "k" + std::to_string(I);
      EXPECT_EQ(TJSONList::IndexOfName(L, B(Name)), I) << N << " " << Name;
    }
    EXPECT_EQ(TJSONList::IndexOfName(L, B("K1")), N) << N;
    EXPECT_EQ(TJSONList::IndexOfName(L, B("k")), -1) << N;
    EXPECT_EQ(TJSONList::IndexOfName(L, B("K0")), -1) << N;
    EXPECT_EQ(TJSONList::Find(L, B("k1"))->Text().View(), "again") << N;
    EXPECT_EQ(TJSONList::Find(L, B("k" + std::to_string(N - 1)))->Text().View(), "last") << N;
    EXPECT_EQ(TJSONList::Find(L, B("K1"))->Text().View(), "case") << N;
    EXPECT_EQ(TJSONList::Find(L, B("k0"))->Text().View(), "0") << N;
  }
}

TEST(JSONDocument, ListsGrowPastSmallArraysKeepingOrderAndNames) {
  // Sizes on both sides of each growth step, small arrays and large ones.
  for (const int N : {7, 8, 9, 63, 64, 65, 300}) {
    const int Before = LiveObjectCount();
    {
      TRef<TJSONObject> Obj = NewJSONObject();
      TJSONList* L = Obj->GetList();
      for (int I = 0; I < N; ++I) ASSERT_EQ(TJSONList::Add(L, B("k" + std::to_string(I)), NewJSONInt(I)), I);
      ASSERT_TRUE(TJSONList::InsertItem(L, 0, NewJSONValue(B("first"), jkString)));
      TStrings Want{"#0=first"};
      for (int I = 0; I < N; ++I) Want.push_back("k" + std::to_string(I) + "=" + std::to_string(I));
      EXPECT_EQ(Members(Obj.Get()), Want) << N;
      TRef<TJSONItem> Middle = TJSONList::Extract(L, N / 2 + 1);
      ASSERT_TRUE(Middle) << N;
      EXPECT_EQ(Middle->Text().View(), std::to_string(N / 2)) << N;
      Want.erase(Want.begin() + N / 2 + 1);
      EXPECT_EQ(Members(Obj.Get()), Want) << N;
      EXPECT_EQ(TJSONList::Find(L, B("k" + std::to_string(N - 1)))->Text().View(), std::to_string(N - 1)) << N;
      TJSONList::Clear(L);
      EXPECT_EQ(TJSONList::Count(L), 0) << N;
      TJSONList::AddItem(L, std::move(Middle));
      EXPECT_EQ(Members(Obj.Get()), TStrings{"#0=" + std::to_string(N / 2)}) << N;
    }
    EXPECT_EQ(LiveObjectCount(), Before) << N;
  }
}

}  // namespace json_test
