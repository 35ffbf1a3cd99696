#include "controls/ParamList.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

#include "foundation/Assert.h"

namespace {

// A list of Capacity slots holding the given names, each valued by its position times 10.
TParamList MakeParamList(std::initializer_list<const char*> Names, size_t Capacity) {
  TParamList L;
  L.Items.resize(Capacity);
  int32_t I = 0;
  for (const char* N : Names) {
    L.Items[static_cast<size_t>(I)] = {TByteString::FromString(N), I * 10};
    ++I;
  }
  L.Count = I;
  return L;
}

}  // namespace

TEST(ParamList, ShortListSearchesInOrderLongListFindsTheLaterOfCaseTwins) {
  // Five entries: no index, the first match in list order.
  TParamList Short = MakeParamList({"Alpha", "beta", "ALPHA", "gamma", "delta"}, 8);
  EXPECT_EQ(Short.EnsureIndex(), -1);
  EXPECT_EQ(Short.FindParam(u"alpha"), 0);
  EXPECT_TRUE(Short.Index.empty());

  // Six or more: the index puts later entries first in a chain.
  TParamList Long = MakeParamList({"Alpha", "beta", "ALPHA", "gamma", "delta", "Größe", "x"}, 8);
  EXPECT_EQ(Long.EnsureIndex(), 7);
  struct Case {
    std::u16string Name;
    int32_t Start, Len, Entry;
  };
  const Case Cases[] = {
      {u"alpha", 1, INT32_MAX, 2},
      {u"BETA", 1, INT32_MAX, 1},
      {u"GRÖSSE", 1, INT32_MAX, -1},  // folding is per character, not "ß" to "SS"
      {u"gRÖßE", 1, INT32_MAX, 5},    // a non-ASCII name hashes alike in UTF-16 and UTF-8
      {u"<<DELTA>>", 3, 5, 4},        // a range of the searched text
      {u"<<DELTA>>", 3, 4, -1},
      {u"X", 1, INT32_MAX, 6},
      {u"", 1, INT32_MAX, -1},
      {u"epsilon", 1, INT32_MAX, -1},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(Long.FindParam(C.Name, C.Start, C.Len), C.Entry) << std::string(C.Name.begin(), C.Name.end());
    // The same answers without the index, except where twins differ only in case.
    if (C.Name != u"alpha") {
      TParamList Linear = MakeParamList({"Alpha", "beta", "ALPHA", "gamma", "delta", "Größe", "x"}, 8);
      Linear.Count = 5;
      const int32_t Expected = C.Entry < 5 ? C.Entry : -1;
      EXPECT_EQ(Linear.FindParam(C.Name, C.Start, C.Len), Expected);
    }
  }
}

TEST(ParamList, MissingNameAndMinusOneValueReadAlikeAndTheIndexIsBuiltOnce) {
  TParamList L = MakeParamList({"a", "b", "c", "d", "e", "f"}, 8);
  L.Items[3].Value = -1;
  EXPECT_EQ(L.ParamValue(u"D"), -1);
  EXPECT_EQ(L.ParamValue(u"zz"), -1);
  EXPECT_EQ(L.ParamValue(u"E"), 40);

  // An entry added behind the index's back stays unknown: EnsureIndex keeps the index it has.
  L.Items[6] = {TByteString::FromString("g"), 60};
  L.Count = 7;
  EXPECT_EQ(L.EnsureIndex(), 7);
  EXPECT_EQ(L.FindParam(u"g"), -1);
  EXPECT_EQ(L.FindParam(u"F"), 5);

  // Storage grown behind the index's back: lookups stay inside the index they have.
  L.Items.resize(16);
  EXPECT_EQ(L.EnsureIndex(), 7);
  for (const char16_t* N : {u"a", u"B", u"c", u"D", u"e", u"F", u"zz", u"q", u"m"}) {
    const int32_t Want = N[1] == 0 && N[0] != u'q' && N[0] != u'm' ? (N[0] | 0x20) - u'a' : -1;
    EXPECT_EQ(L.FindParam(N), Want) << static_cast<char>(N[0]);
  }
}

TEST(ParamList, IndexNeedsAPowerOfTwoCapacity) {
  for (size_t Cap : {6u, 7u, 12u}) {
    TParamList L = MakeParamList({"a", "b", "c", "d", "e", "f"}, Cap);
    EXPECT_THROW(L.EnsureIndex(), EAssertionFailed) << Cap;
    EXPECT_THROW(L.FindParam(u"a"), EAssertionFailed) << Cap;
  }
  // Below six entries no index is needed, whatever the capacity.
  TParamList Few = MakeParamList({"a", "b"}, 3);
  EXPECT_EQ(Few.FindParam(u"B"), 1);
}
