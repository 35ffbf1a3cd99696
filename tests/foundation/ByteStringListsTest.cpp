/*
 * Checks how a text is cut at separators and how key and value pairs are parsed into numbered
 * slots. A comma list is filled by an Init call, read by zero-based field index, and may be filled
 * again. The parser needs its keys registered first; it then writes the values into a string list
 * supplied by the caller, resizing it on the way.
 */
#include "foundation/CommaList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/Assert.h"
#include "foundation/ByteStringList.h"
#include "foundation/PListParser.h"

namespace {

TByteString B(std::string_view S) { return TByteString::FromString(S); }

// Every field of a list as (range found, bytes).
std::vector<std::string> Fields(const TCommaList& L) {
  std::vector<std::string> R;
  for (int32_t I = 0; I < L.Count(); ++I) {
    int32_t Start, Len;
    const bool Found = L.GetRange(I, Start, Len);
    // An empty field reports no range, just like an absent one, so the loop relies on Count to
    // know which fields exist. Start must still lie within the text, since substr throws when the
    // position is past the end.
    EXPECT_EQ(Found, Len > 0);
    EXPECT_EQ(L.GetItem(I).View(), L.Text().View().substr(Start, Len));
    R.emplace_back(L.Text().View().substr(Start, Len));
  }
  return R;
}

}  // namespace

TEST(CommaList, PackedAndArrayFormsGiveTheSameFields) {
  const std::string Far(70, 'x');
  // The second separator of "1," plus 60 letters is at 1 + 1 + 60 = 62, the last position shown to
  // fit the packed form; one more letter moves it to 63. A text without a separator is not
  // reported as packed.
  struct {
    std::string Text;
    bool Packed;
    std::vector<std::string> Fields;
  } const Cases[] = {
      {"255, 0, 0", true, {"255", " 0", " 0"}},
      {"a,b,c,d,e,f", true, {"a", "b", "c", "d", "e", "f"}},        // five separators still fit
      {"a,b,c,d,e,f,g", false, {"a", "b", "c", "d", "e", "f", "g"}},  // the sixth switches forms
      {Far + ",y", false, {Far, "y"}},                                // a separator at byte 70
      {"1," + std::string(60, 'x') + ",2", true, {"1", std::string(60, 'x'), "2"}},  // at byte 62
      {"1," + std::string(61, 'x') + ",2", false, {"1", std::string(61, 'x'), "2"}},  // at byte 63
      {"a,", true, {"a", ""}},
      {",", true, {"", ""}},
      {"abc", false, {"abc"}},
      {"", false, {}},
  };
  for (const auto& C : Cases) {
    TCommaList L;
    L.Init(B(C.Text), ',');
    EXPECT_EQ(L.IsPacked(), C.Packed) << C.Text;
    EXPECT_EQ(Fields(L), C.Fields) << C.Text;
  }
  // Many separators: the array grows and keeps every field.
  std::string Long;
  std::vector<std::string> Expected;
  for (int I = 0; I < 100; ++I) {
    Long += (I ? "," : "") + std::to_string(I);
    Expected.push_back(std::to_string(I));
  }
  TCommaList L;
  L.Init(B(Long), ',');
  EXPECT_EQ(Fields(L), Expected);
  EXPECT_EQ(L.GetInt(99, -1), 99);
  // Re-initialising forgets the old separators.
  L.Init(B("p;q"), ';');
  EXPECT_EQ(Fields(L), (std::vector<std::string>{"p", "q"}));
}

TEST(CommaList, TypedFields) {
  TCommaList L;
  L.Init(B("255, 0, 7 ,1.5,,x"), ',');
  EXPECT_EQ(L.Count(), 6);
  EXPECT_EQ(L.GetInt(0, -1), 255);
  EXPECT_EQ(L.GetInt(1, -1), 0);   // leading blank allowed
  EXPECT_EQ(L.GetInt(2, -1), -1);  // trailing blank is not
  EXPECT_EQ(L.GetFloat(3, -1), 1.5);
  EXPECT_EQ(L.GetInt(4, -1), -1);  // empty
  EXPECT_EQ(L.GetFloat(5, -1), -1);
  EXPECT_EQ(L.GetInt(6, -1), -1);  // absent
  EXPECT_EQ(L.GetInt(-1, -1), -1);
  // Preset to 9 so that the zero seen below proves GetRange writes Len even when it returns false.
  int32_t Start = 9, Len = 9;
  EXPECT_FALSE(L.GetRange(4, Start, Len));
  EXPECT_EQ(Len, 0);
  EXPECT_FALSE(L.GetRange(7, Start, Len));

  L.InitUnicode(u"\u00E9t\u00E9|\u20AC", '|');
  EXPECT_EQ(L.GetUnicode(0), u"\u00E9t\u00E9");
  EXPECT_EQ(L.GetUnicode(1), u"\u20AC");
  EXPECT_EQ(L.GetUnicode(2), u"");

  const TByteString Whole = B("single");
  L.Init(Whole, ',');
  EXPECT_EQ(L.GetItem(0).Data(), Whole.Data());  // the whole text is shared

  L.Init(B("ok,\xC3"), ',');
  EXPECT_EQ(L.GetUnicode(1), u"\uFFFD");  // a bad byte from a show file does not raise
}

TEST(ByteStringList, AddAndResize) {
  TByteStringList L;
  for (int I = 0; I < 40; ++I) EXPECT_EQ(L.Add(TByteString::FromInt(I)), I);
  EXPECT_EQ(L.Count(), 40);
  EXPECT_EQ(L[39].View(), "39");
  // Slot 3 held "3" before the cut to two entries; growing back to four must show it empty, while
  // slot 1 keeps its text.
  L.SetCount(2);
  EXPECT_EQ(L.Count(), 2);
  L.SetCount(4);
  EXPECT_TRUE(L[3].IsEmpty());
  EXPECT_EQ(L[1].View(), "1");
}

TEST(PListParser, ParsesPairsInKeyOrder) {
  TPListParser P;
  P.AddKey(u"name", 0);
  P.AddKey(u"id", 1);
  P.AddKey(u"type", 2);
  P.AddKey(u"range", 3);
  // Result is the number of pairs read, or -(position + 1) of the key or byte that was not
  // accepted: in "name: x;;" the second semicolon is at 8, giving -9. Pairs read before the stop
  // stay stored, and a key that is left out leaves its slot empty.
  struct {
    std::string Text;
    int32_t Result;
    std::vector<std::string> Values;
  } const Cases[] = {
      {"name: x; type: y", 2, {"x", "", "y", ""}},
      {"type: y; name: x", -10, {"", "", "y", ""}},  // out of order: -(position of name + 1)
      {"NAME : a b ;ID:7;range:1,2", 3, {"a b", "7", "", "1,2"}},
      {"name: x; name: z", 2, {"z", "", "", ""}},  // a key may repeat
      {"name:;type:  ;", 2, {"", "", "", ""}},     // empty values store nothing
      {"\r\n name: x;\ttype:y", 2, {"x", "", "y", ""}},
      {"name: x; colour: red", -10, {"x", "", "", ""}},
      {"name x", -1, {"", "", "", ""}},
      {"name: x; type", -10, {"x", "", "", ""}},
      {"", 0, {"", "", "", ""}},
      {"name: x; ", 1, {"x", "", "", ""}},  // blanks after the last pair end the text
      {"name: x;;", -9, {"x", "", "", ""}},
  };
  for (const auto& C : Cases) {
    TByteStringList Values;
    // The stale entry and the count of six make sure Parse clears old contents and sets the count
    // to the four slots.
    Values.Add(B("stale"));
    Values.SetCount(6);
    EXPECT_EQ(P.Parse(Values, B(C.Text), ':', ';'), C.Result) << C.Text;
    std::vector<std::string> Got;
    for (int32_t I = 0; I < Values.Count(); ++I) Got.emplace_back(Values[I].View());
    EXPECT_EQ(Got, C.Values) << C.Text;
  }
}

TEST(PListParser, SparseSlotsAndRegistrationOrder) {
  TPListParser P;
  P.AddKey(u"a", 0);
  P.AddKey(u"b", 3);
  P.AddKey(u"c", 4);
  TByteStringList Values;
  EXPECT_EQ(P.Parse(Values, B("a=1,b=2,c=3"), '=', ','), 3);
  // The count is the highest slot plus one, 4 + 1 = 5, although three keys are registered.
  ASSERT_EQ(Values.Count(), 5);
  EXPECT_EQ(Values[0].View(), "1");
  EXPECT_EQ(Values[3].View(), "2");
  EXPECT_EQ(Values[4].View(), "3");
  EXPECT_THROW(P.AddKey(u"d", 4), EAssertionFailed);
  TPListParser Empty;
  // With no keys registered the name at position 0 is unknown, so the result is -(0 + 1), and the
  // five earlier values are gone.
  EXPECT_EQ(Empty.Parse(Values, B("a=1"), '=', ','), -1);
  EXPECT_EQ(Values.Count(), 0);
}
