/*
 * Pins down how JSON text becomes a tree of items, including the lenient syntax and the exact
 * failure messages. Most tests pass text to ParseJSON and inspect the returned root by kind, text
 * or dotted path; others drive TJSONBuilder and TJSONParser directly to check the order of calls
 * and the state left after a failure. Path-name helpers, the global XML entity table and the dump
 * program are covered at the end. The entity table has to be initialized before use and is
 * finalized by the test that uses it.
 */
#include "foundation/JSONReader.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "foundation/PathNames.h"
#include "foundation/TextConv.h"
#include "foundation/XMLEntity.h"
#include "support/AssertText.h"
#include "support/ChildProcess.h"
#include "support/HexBytes.h"
#include "support/TempDir.h"

namespace json_reader_test {  // own scope: other files of the unity batch use the same helper names

namespace {

TByteString B(std::string_view S) { return TByteString::FromString(S); }

// The built-in default of the text animations.
constexpr char TextAnimationDefault[] =
    "{mod:3,in:{ord:1,effstl:\"Linear_Dissolve\",dur:30,glstl:\"Fade\",gl:{g1:{dir:0,time:100}}},"
    "out:{effstl:\".eq\",dur:30}}";

}  // namespace

TEST(JSONReader, TextsAndTheirResults) {
  // Either the root's kind and text, or the exact failure message.
  struct {
    const char* Text;
    // An int rather than the uint8_t of the item kinds, so that -1 can stand beside them.
    int Kind;  // -1: fails
    const char* Result;
  } const Cases[] = {
      {"", -1, ""},
      {"   ", -1, "Wait for Value"},
      {"5", jkInteger, "5"},
      {"NULL", jkNull, ""},
      {"True", jkBool, "1"},
      {"fAlSe", jkBool, "0"},
      {"{a:1,}", jkObject, ""},
      {"[1,2,]", jkArray, ""},
      {"[]", jkArray, ""},
      {".5", jkFloat, "0.5"},
      {"5.", jkFloat, "5"},
      {"-.25e1", jkFloat, "-2.5"},
      {"abc", -1, "Invaliv Value"},
      {"nullx", -1, "Invaliv Value"},
      {"[,1]", -1, "Wait for Ident"},
      {"{1:2}", -1, "Wait for Ident"},
      {"{a 1}", -1, "Wait for \":\""},
      {"[1 2]", -1, "Wait for \",\" or \"]\""},
      {"[1}", -1, "Wait for \",\" or \"]\""},
      {"{a:1", -1, "Wait for \",\" or \"}\""},
      {"{", -1, "Wait for Ident or \"}\""},
      {"{a:1,", -1, "Wait for Ident or \"}\""},
      {"[", -1, "Wait for Value or \"]\""},
      {"{a:", -1, "Wait for Value"},
      {"{\"a:1}", -1, "Wait Ident"},
      {"-", -1, "Wait for Number"},
      {".", -1, "Wait for Number"},
      {"1e", -1, "Wait for Exponent"},
      {"1e+", -1, "Wait for Exponent"},
      {"#", -1, "Wait for Ident"},
      {"\"abc", -1, "Unterminated String"},
      {"\"abc\\\"", -1, "Unterminated String"},
      {"\"abc\\", -1, "Wait for Escaped Char"},
      {"\"a\\u00e9b\"", jkString, "a\xC3\xA9" "b"},
      {"\"\\q\"", jkString, "q"},
      {"\"\\u12\"", jkString, "12"},
      {"+007", jkInteger, "7"},
      {"-0", jkInteger, "0"},
      {"-2147483648", jkInteger, "-2147483648"},
      {"2147483648", jkInteger, "0"},  // outside the 32-bit range
      {"99999999999999999999", jkInteger, "0"},
      {"3.14159265358979", jkFloat, "3.14159265"},
      {"1e3", jkFloat, "1000"},
      {"{a:1} tail", jkObject, ""},  // text after the first value is ignored
      {"7 8", jkInteger, "7"},
  };
  for (const auto& C : Cases) {
    // Starts non-empty so that each parse has to overwrite it: success must leave it empty, and so
    // must the empty input, which fails without a message.
    std::u16string Error = u"(not cleared)";
    const TRef<TJSONItem> R = ParseJSON(B(C.Text), &Error);
    if (C.Kind < 0) {
      EXPECT_FALSE(R) << C.Text;
      EXPECT_EQ(ToUtf8(Error), C.Result) << C.Text;
    } else {
      // Ends the test on a null result, because the next checks dereference R.
      ASSERT_TRUE(R) << C.Text << ": " << ToUtf8(Error);
      EXPECT_EQ(R->GetKind(), C.Kind) << C.Text;
      EXPECT_EQ(R->Text().View(), C.Result) << C.Text;
      EXPECT_TRUE(Error.empty()) << C.Text;
    }
  }
}

// Reads a realistic nested text with unquoted keys. The root count of 3 covers mod, in and out
// only; nested members belong to their own lists.
TEST(JSONReader, TheTextAnimationDefaultReads) {
  const TRef<TJSONItem> R = ParseJSON(B(TextAnimationDefault));
  ASSERT_TRUE(R);
  TJSONItem* Root = R.Get();
  EXPECT_EQ(TJSONItem::GetInt(TJSONItem::FindPath(Root, u"mod"), 0), 3);
  EXPECT_EQ(TJSONItem::GetString(TJSONItem::FindPath(Root, u"in.effstl")), u"Linear_Dissolve");
  EXPECT_EQ(TJSONItem::GetString(TJSONItem::FindPath(Root, u"out.effstl")), u".eq");
  EXPECT_EQ(TJSONItem::GetInt(TJSONItem::FindPath(Root, u"in.gl.g1.time"), 0), 100);
  EXPECT_EQ(TJSONItem::GetInt(TJSONItem::FindPath(Root, u"out.dur"), 0), 30);
  EXPECT_EQ(TJSONList::Count(Root->GetList()), 3);
}

TEST(JSONReader, EscapesAndBytes) {
  struct {
    const char* Text;  // inside the quotes
    const char* Hex;   // the value's bytes
  } const Cases[] = {
      {R"(\0\a\b\t\n\v\f\r\e)", "00 07 08 09 0A 0B 0C 0D 1B"},
      {R"(\/\\\")", "2F 5C 22"},
      {R"(\u0041\u00E9\u20ac)", "41 C3 A9 E2 82 AC"},
      // A surrogate pair stays two units, each in its own three-byte form.
      {R"(\uD83D\uDE00)", "ED A0 BD ED B8 80"},
      {R"(\u00g9)", "09"},  // a byte that is no hexadecimal digit counts as 0
      {"a\tb\nc", "61 09 62 0A 63"},  // control bytes inside quotes are content
      {"\xC3\xA9", "C3 A9"},
  };
  for (const auto& C : Cases) {
    // The raw strings hold a backslash and a letter or digit, not the finished byte, so even the
    // zero byte of \0 is made by the reader and does not cut the C string short.
    const TRef<TJSONItem> R = ParseJSON(B(std::string("\"") + C.Text + "\""));
    ASSERT_TRUE(R) << C.Text;
    EXPECT_EQ(BytesToHex(R->Text().View()), C.Hex) << C.Text;
  }
}

TEST(JSONReader, UnquotedKeys) {
  // An unquoted key may start with $, an underscore or a non-ASCII letter, but not with a digit:
  // {1:2} fails in the table above. Hence "9" is quoted here, while A9 shows that digits may
  // follow the first character.
  const TRef<TJSONItem> R = ParseJSON(B("{$a_1:1, _:2, \xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87:3, \"9\":4, A9:5}"));
  ASSERT_TRUE(R);
  TJSONList* L = R->GetList();
  EXPECT_EQ(TJSONList::IndexOfName(L, u"$a_1"), 0);
  EXPECT_EQ(TJSONList::IndexOfName(L, u"_"), 1);
  EXPECT_EQ(TJSONList::IndexOfName(L, u"\u043a\u043b\u044e\u0447"), 2);
  EXPECT_EQ(TJSONList::IndexOfName(L, u"9"), 3);
  EXPECT_EQ(TJSONList::IndexOfName(L, u"A9"), 4);
}

TEST(JSONReader, NestingIsLimited) {
  // Repeats Open and Close Depth times around a single 1; depth 2 with brackets gives [[1]].
  auto Nested = [](int Depth, const char* Open, const char* Close) {
    std::string S;
    for (int I = 0; I < Depth; ++I) S += Open;
    S += "1";
    for (int I = 0; I < Depth; ++I) S += Close;
    return S;
  };
  std::u16string Error;
  // Exactly MaxJSONDepth levels still parse, for arrays and objects alike; one more is the first
  // depth refused.
  EXPECT_TRUE(ParseJSON(B(Nested(MaxJSONDepth, "[", "]")), &Error));
  EXPECT_TRUE(ParseJSON(B(Nested(MaxJSONDepth, "{a:", "}")), &Error));
  for (const int Depth : {MaxJSONDepth + 1, 1000000}) {
    // The last pair opens an array and an object per repetition, so it nests twice as deep as
    // Depth says and checks that both kinds count towards one limit.
    for (const auto& Pair : {std::pair{"[", "]"}, std::pair{"{a:", "}"}, std::pair{"[{\"k\":", "}]"}}) {
      EXPECT_FALSE(ParseJSON(B(Nested(Depth, Pair.first, Pair.second)), &Error)) << Depth << Pair.first;
      EXPECT_EQ(Error, u"Nesting Too Deep");
    }
  }
  // Unclosed lists fail the same way, before the text ends.
  EXPECT_FALSE(ParseJSON(B(std::string(500000, '[')), &Error));
  EXPECT_EQ(Error, u"Nesting Too Deep");
}

// Walks the builder through its states. A value added with no list open becomes the root, after
// which neither a second value nor a list may start, and EndList asserts because nothing is open.
TEST(JSONReader, TheBuilderBuildsOneRoot) {
  auto Builder = MakeRef<TJSONBuilder>();
  Builder->AddValue(TByteString(), B("1"), jkInteger);
  EXPECT_EQ(AssertTextOf([&] { Builder->AddValue(TByteString(), B("2"), jkInteger); }), u"Duplicate JSON Item");
  EXPECT_EQ(AssertTextOf([&] { Builder->BeginList(TByteString(), true); }), u"Duplicate JSON List Item");
  EXPECT_EQ(AssertTextOf([&] { Builder->EndList(); }), u"Assertion failed");
  // Drops the finished root so that the same builder can start another tree.
  Builder->Reset();
  EXPECT_EQ(Builder->BeginList(TByteString(), true), 0);
  // The list inside the root returns 1 where the root list returned 0. Its flag is false as its
  // value has no name, whereas the root is opened with true and takes named members.
  EXPECT_EQ(Builder->BeginList(B("in"), false), 1);
  Builder->AddValue(TByteString(), B("x"), jkString);
  Builder->EndList();
  Builder->AddValue(B("n"), B("1.123456789"), jkFloat);
  // An unknown kind asserts and leaves the root list open, so the EndList that follows still has a
  // list to close before TakeRoot.
  EXPECT_EQ(AssertTextOf([&] { Builder->AddValue(TByteString(), TByteString(), 9); }), u"Assertion failed");
  Builder->EndList();
  const TRef<TJSONItem> Root = Builder->TakeRoot();
  EXPECT_EQ(TJSONItem::GetString(TJSONList::Items(TJSONItem::FindPath(Root.Get(), u"in")->GetList(), 0)), u"x");
  // Float text is cut to nine significant digits: 1.123456789 is kept as 1.12345679.
  EXPECT_EQ(TJSONItem::GetText(TJSONItem::FindPath(Root.Get(), u"n")).View(), "1.12345679");
}

TEST(JSONReader, TheParserLetsGoOfItsBuilder) {
  // A builder that fails part-way: the parser no longer refers to it afterwards.
  class TThrowingBuilder : public TCustomJSONBuilder {
   public:
    int32_t BeginList(const TByteString&, bool) override { return 0; }
    void EndList() override {}
    // Reached by the 1 in [1], after BeginList has succeeded, so the exception leaves the parser
    // in the middle of an open list.
    void AddValue(const TByteString&, const TByteString&, uint8_t) override { throw std::runtime_error("full"); }
  };
  auto Builder = MakeRef<TThrowingBuilder>();
  TJSONParser P;
  P.Init(B("[1]"));
  EXPECT_THROW(P.Parse(Builder.Get()), std::runtime_error);
  // The reference must be cleared on the exception path too, or a parser that outlives the builder
  // would keep pointing at it.
  EXPECT_EQ(P.Builder, nullptr);
  EXPECT_EQ(AssertTextOf([&] { P.Parse(nullptr); }), u"TJSONParser.Parse: Builder not Assigned");
}

TEST(JSONReader, LastNameOfAPath) {
  struct {
    const char16_t* Path;
    const char16_t* Last;
    // StripKeep is the result with the separator before the last name kept, Strip the result
    // without it. One trailing separator does not count as an empty name: a/b/ has the last name b
    // and leaves a/ or a. Slash and backslash both separate, and the remaining ones are not
    // converted.
    const char16_t* StripKeep;
    const char16_t* Strip;
  } const Cases[] = {
      {u"a/b/", u"b", u"a/", u"a"},
      {u"a\\b", u"b", u"a\\", u"a"},
      {u"b", u"b", u"", u""},
      {u"a/b/c", u"c", u"a/b/", u"a/b"},
      {u"a\\b/c", u"c", u"a\\b/", u"a\\b"},
      {u"", u"", u"", u""},
      {u"/", u"", u"", u""},
      {u"/x", u"x", u"/", u""},
  };
  for (const auto& C : Cases) {
    EXPECT_EQ(ExtractLastName(C.Path), C.Last) << ToUtf8(C.Path);
    EXPECT_EQ(StripLastName(C.Path, true), C.StripKeep) << ToUtf8(C.Path);
    EXPECT_EQ(StripLastName(C.Path, false), C.Strip) << ToUtf8(C.Path);
  }
}

TEST(JSONReader, EntityTable) {
  InitializeXMLEntities();
  TEntityStorage* E = XMLEntities();
  ASSERT_NE(E, nullptr);
  // Looks up a name with its & and semicolon included. Requiring exactly one item under the key
  // means that a registration which added a second item instead of replacing the first would show
  // up as (missing).
  auto TextOf = [&](const char16_t* Name) {
    TKeyItem* K = nullptr;
    if (!E->TryGet(Name, K) || K->Count() != 1) return std::u16string(u"(missing)");
    return static_cast<TXMLEntity*>(K->First())->Text;
  };
  EXPECT_EQ(TextOf(u"&lt;"), u"<");
  EXPECT_EQ(TextOf(u"&gt;"), u">");
  EXPECT_EQ(TextOf(u"&amp;"), u"&");
  EXPECT_EQ(TextOf(u"&apos;"), u"'");
  EXPECT_EQ(TextOf(u"&quot;"), u"\"");
  E->Register(u"&lt;", u"less");  // a second registration replaces the text
  EXPECT_EQ(TextOf(u"&lt;"), u"less");
  // The table is shared by the whole process, so it is taken down here, after which XMLEntities()
  // gives null again.
  FinalizeXMLEntities();
  EXPECT_EQ(XMLEntities(), nullptr);
}

TEST(JSONReader, DumpTool) {
  TTempDir Dir;
  // Starts at -1 so that the 0 expected below has to come from the run itself.
  int Status = -1;
  // The raw string puts a backslash and t into the file. The reader turns them into a real tab,
  // and the dump escapes it again, which keeps the tab-separated columns of path, kind and text
  // intact. The root has an empty path, and the member with the empty name is shown by its index,
  // 2.
  const std::string Good = Dir.Write("good.json", R"({name:"a\tb", list:[1, 2.5, null, {x:true}], "":7})");
  EXPECT_EQ(RunProgram({VYK_JSONDUMP, Good}, Status),
            "\tobject\t\n"
            "name\tstring\ta\\tb\n"
            "list\tarray\t\n"
            "list.0\tinteger\t1\n"
            "list.1\tfloat\t2.5\n"
            "list.2\tnull\t\n"
            "list.3\tobject\t\n"
            "list.3.x\tbool\t1\n"
            "2\tinteger\t7\n");
  EXPECT_EQ(Status, 0);
  // A failed parse prints only the reader's message and a line break, and the exit status becomes
  // 1.
  EXPECT_EQ(RunProgram({VYK_JSONDUMP, Dir.Write("bad.json", "[1 2]")}, Status), "Wait for \",\" or \"]\"\n");
  EXPECT_EQ(Status, 1);
}
}  // namespace json_reader_test
