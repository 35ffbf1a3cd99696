/*
 * Expands macros in slide texts and records what the parser asks of its owner through a callback.
 * Fixed macros are looked up whole, while image macros consist of a prefix, an optional image
 * number and an ending from a table. File name endings are derived from one full path, so the
 * owner is asked for that path alone. Inserted values are never searched again, and an empty
 * result turns into a single space.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "foundation/Assert.h"
#include "foundation/Ref.h"
#include "foundation/UTF8.h"
#include "support/AssertText.h"
#include "text/MacroParser.h"

namespace macroparser_test {

// The owner's side: answers from a table and records every call.
struct TRecordingOwner {
  // The keys are the spellings in which the parser asks, not those in the text. A macro missing
  // here leaves the value empty.
  std::map<std::u16string, std::u16string> Answers;
  std::vector<std::pair<std::u16string, int32_t>> Calls;

  void Answer(const std::u16string& Macro, int32_t Number, std::u16string& Value) {
    // The parser must pass an empty string each time, or an unanswered macro would repeat the
    // value before it.
    EXPECT_TRUE(Value.empty());
    Calls.emplace_back(Macro, Number);
    auto It = Answers.find(Macro);
    if (It != Answers.end()) Value = It->second;
  }
};

// The callback keeps the address of this object's Owner, so a fixture has to stay where it was
// built. A copy would still report to the first one.
struct TParserFixture {
  TRef<TMTParser> Parser = MakeRef<TMTParser>();
  TRecordingOwner Owner;
  TParserFixture() { Parser->OnMacro = MakeMethod<&TRecordingOwner::Answer>(&Owner); }
  std::u16string Expand(std::u16string_view Text) {
    std::u16string R;
    Parser->Expand(R, Text);
    return R;
  }
};

std::string U8(std::u16string_view S) { return WideToUTF8(S); }

TEST(MacroParser, FixedMacrosIgnoreCaseAndReachTheOwnerAsSpelled) {
  TParserFixture F;
  F.Owner.Answers = {{u"<%SlideIndex%>", u"3"}, {u"<%SlidesCount%>", u"12"}};
  EXPECT_EQ(U8(F.Expand(u"Slide <%slideindex%> of <%SLIDESCOUNT%>, again <%SlideIndex%>")),
            "Slide 3 of 12, again 3");
  ASSERT_EQ(F.Owner.Calls.size(), 3u);
  EXPECT_EQ(F.Owner.Calls[0], std::make_pair(std::u16string(u"<%SlideIndex%>"), 1));
  // The repeated macro is asked for again, as answers are not kept between occurrences. Fixed
  // macros pass the number 1.
  EXPECT_EQ(F.Owner.Calls[1], std::make_pair(std::u16string(u"<%SlideIndex%>"), 1));
  EXPECT_EQ(F.Owner.Calls[2], std::make_pair(std::u16string(u"<%SlidesCount%>"), 1));
  // Something that looks like a macro but is none stays.
  EXPECT_EQ(U8(F.Expand(u"<%Slide%> <%MainImage%>")), "<%Slide%> <%MainImage%>");
}

TEST(MacroParser, FileNameEndingsDeriveFromTheFullPathWithEitherDelimiter) {
  struct TCase {
    const char16_t* Ending;
    const char* Backslashed;
    const char* Slashed;
  };
  const TCase Cases[] = {
      {u".PathNameExt%>", "C:\\Photos\\Trip\\img01.jpg", "/Photos/Trip/img01.jpg"},
      {u".FileNameExt%>", "img01.jpg", "img01.jpg"},
      {u".PathName%>", "C:\\Photos\\Trip\\img01", "/Photos/Trip/img01"},
      {u".FileName%>", "img01", "img01"},
      {u".FolderPath%>", "C:\\Photos\\Trip\\", "/Photos/Trip/"},
      {u".FolderName%>", "Trip", "Trip"},
  };
  for (const char16_t* Path : {u"C:\\Photos\\Trip\\img01.jpg", u"/Photos/Trip/img01.jpg"}) {
    const bool Back = Path[0] == u'C';
    for (const TCase& C : Cases) {
      TParserFixture F;
      // Only the full path has an answer, so the other five endings can succeed only by being cut
      // out of it.
      F.Owner.Answers = {{u".PathNameExt%>", Path}};
      const std::u16string Text = std::u16string(u"[<%MainImg") + C.Ending + u"]";
      EXPECT_EQ(U8(F.Expand(Text)), std::string("[") + (Back ? C.Backslashed : C.Slashed) + "]") << U8(C.Ending);
      ASSERT_EQ(F.Owner.Calls.size(), 1u);
      EXPECT_EQ(F.Owner.Calls[0], std::make_pair(std::u16string(u".PathNameExt%>"), -1)) << U8(C.Ending);
    }
  }
  // Every other ending asks for itself, and the number written before it reaches the owner.
  TParserFixture F;
  F.Owner.Answers = {{u".Width%>", u"640"}, {u".IPTC.City%>", u"Oslo"}};
  // The prefix and endings ignore case, and the owner sees the table's spelling. "q" is no number
  // and reaches the owner as -1, like a missing one. The unanswered height vanishes, but the space
  // before it stays.
  EXPECT_EQ(U8(F.Expand(u"<%MAINIMG2.width%> x <%MainImg.IPTC.City%> <%MainImgq.Height%>")), "640 x Oslo ");
  ASSERT_EQ(F.Owner.Calls.size(), 3u);
  EXPECT_EQ(F.Owner.Calls[0], std::make_pair(std::u16string(u".Width%>"), 2));
  EXPECT_EQ(F.Owner.Calls[1], std::make_pair(std::u16string(u".IPTC.City%>"), -1));
  EXPECT_EQ(F.Owner.Calls[2], std::make_pair(std::u16string(u".Height%>"), -1));
  // A path with a single delimiter has no folder name; a trailing delimiter is not counted.
  EXPECT_EQ(U8(DeriveMacroValue(TMTParser::meFolderName, u"Trip\\img01.jpg")), "");
  // The path ends in a delimiter, so Trip counts as the last part and its parent folder is the
  // answer.
  EXPECT_EQ(U8(DeriveMacroValue(TMTParser::meFolderName, u"C:\\Photos\\Trip\\")), "Photos");
  EXPECT_EQ(U8(DeriveMacroValue(TMTParser::meFolderPath, u"C:\\Photos\\Trip\\")), "C:\\Photos\\");
}

TEST(MacroParser, ImageNumberRule) {
  // A leading space and a sign are allowed, a trailing space is not. "$", "x" and "0x" mark
  // hexadecimal, "&" octal (17 is 8 + 7 = 15) and "%" binary (101 is 5). A digit foreign to its
  // base, a missing digit or a value beyond 32 bits gives -1.
  const std::pair<const char16_t*, int32_t> Cases[] = {
      {u"2", 2},     {u" 2", 2},    {u"+3", 3},    {u"-4", -4},   {u"$1F", 31},  {u"x1F", 31},
      {u"0x1F", 31}, {u"0X1f", 31}, {u"&17", 15},  {u"%101", 5},  {u"2 ", -1},   {u"a", -1},
      {u"", -1},     {u"$", -1},    {u"+", -1},    {u"&8", -1},   {u"%102", -1}, {u"2147483647", 2147483647},
      {u"-2147483648", INT32_MIN},  {u"2147483648", -1},            {u"99999999999999999999", -1},
  };
  for (const auto& [Text, Expected] : Cases) EXPECT_EQ(MacroImageNumber(Text), Expected) << U8(Text);
  // The number as it reaches the owner.
  TParserFixture F;
  F.Expand(u"<%MainImg$1F.Width%><%MainImg 2 .Width%>");
  ASSERT_EQ(F.Owner.Calls.size(), 2u);
  EXPECT_EQ(F.Owner.Calls[0].second, 31);
  // The blank after the 2 spoils the number, though the one before it would be accepted.
  EXPECT_EQ(F.Owner.Calls[1].second, -1);
}

TEST(MacroParser, ExifDateAndTimeSplitAtTheFirstSpace) {
  TParserFixture F;
  F.Owner.Answers = {{u".Exif.Date%>", u"2021:05:01 12:30:00"}, {u".Exif.Time%>", u"2021:05:01 12:30:00"}};
  EXPECT_EQ(U8(F.Expand(u"<%MainImg.Exif.Date%>|<%MainImg.Exif.Time%>")), "2021:05:01|12:30:00");
  // Without a space the whole value counts as the date and the time is empty.
  F.Owner.Answers = {{u".Exif.Date%>", u"2021:05:01"}, {u".Exif.Time%>", u"2021:05:01"}};
  EXPECT_EQ(U8(F.Expand(u"<%MainImg.Exif.Date%>|<%MainImg.Exif.Time%>")), "2021:05:01|");
}

TEST(MacroParser, EmptyResultsAndPrefixesWithoutEnding) {
  TParserFixture F;
  // An empty result is replaced by one space, even for empty input.
  EXPECT_EQ(U8(F.Expand(u"")), " ");
  EXPECT_EQ(U8(F.Expand(u"<%SlideIndex%>")), " ");  // the owner answers nothing
  // With no known ending after the prefix, the prefix alone is dropped and the rest stays as text.
  EXPECT_EQ(U8(F.Expand(u"a<%MainImg.Nothing%>b")), "a.Nothing%>b");
  EXPECT_EQ(U8(F.Expand(u"<%MainImg")), " ");
  // Only the prefix goes; what follows is searched again.
  F.Owner.Answers = {{u".Width%>", u"640"}};
  EXPECT_EQ(U8(F.Expand(u"<%MainImg<%MainImg.Width%>")), "640");
  EXPECT_EQ(F.Owner.Calls.back().second, -1);  // N was "<%MainImg"
}

TEST(MacroParser, InsertedValuesAreNeverExpandedAgain) {
  TParserFixture F;
  // The first answer is its own macro, so a parser that searched its output again would never
  // finish.
  F.Owner.Answers = {{u"<%SlideIndex%>", u"<%SlideIndex%>"},
                     {u"<%SlidesCount%>", u"<%MainImg.Width%>"},
                     {u".PathNameExt%>", u"C:\\x\\<%MainImg.FileName%>"},
                     {u".Width%>", u"640"}};
  EXPECT_EQ(U8(F.Expand(u"<%SlideIndex%>/<%SlidesCount%>")), "<%SlideIndex%>/<%MainImg.Width%>");
  EXPECT_EQ(U8(F.Expand(u"<%MainImg.FileNameExt%>.")), "<%MainImg.FileName%>.");
  // One call for each macro in the two texts. The ".Width%>" that the answers bring in is not
  // asked for.
  EXPECT_EQ(F.Owner.Calls.size(), 3u);
  // An ending may not reach into an inserted value.
  F.Owner.Answers = {{u"<%SlideIndex%>", u".Width%>"}, {u".Width%>", u"640"}};
  // The ending appears only after the prefix has been judged to have none, so the prefix is
  // dropped and the inserted text is left alone.
  EXPECT_EQ(U8(F.Expand(u"<%MainImg<%SlideIndex%>")), ".Width%>");
  // A long text of macros expands in one pass.
  std::u16string Long;
  // Each repetition leaves the eight characters of ".Width%>", which gives 160000 in all.
  // Searching the rest of the text anew for every prefix would be slow at this length.
  for (int I = 0; I < 20000; ++I) Long += u"<%MainImg<%SlideIndex%>";
  EXPECT_EQ(F.Expand(Long).size(), 20000u * 8);
}

TEST(MacroParser, EndingsTableAndMissingCallback) {
  TRef<TMTParser> P = MakeRef<TMTParser>();
  // The me constants serve as indexes into this table, so its order and theirs must change
  // together.
  ASSERT_EQ(P->Endings()->GetCount(), 27);
  EXPECT_EQ(U8(P->Endings()->Get(0)), ".PathNameExt%>");
  EXPECT_EQ(U8(P->Endings()->Get(TMTParser::meExifTime)), ".Exif.Time%>");
  EXPECT_EQ(U8(P->Endings()->Get(26)), ".IPTC.CaptionWriter%>");
  std::u16string R;
  // A macro that needs the owner raises an assertion when no callback is set, and is not taken as
  // an empty answer.
  EXPECT_EQ(U8(AssertTextOf([&] { P->Expand(R, u"<%SlideIndex%>"); })), "TMTParser.Expand: OnMacro is not assigned");
}

}  // namespace macroparser_test
