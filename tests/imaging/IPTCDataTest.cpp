/*
 * Tests how TIPTCData reads IPTC datasets from raw streams and JPEG files, and how its sections
 * keep track of tag order. Each test loads a fixture file into a TIPTCData, then compares what the
 * typed getters return with literal values. Small helpers turn lists and dates into vectors, so
 * that one comparison covers contents, order and length. Text without a UTF-8 declaration depends
 * on the process-wide ANSI code page, so the fixture class sets that page before each test and
 * restores it afterwards.
 */
#include "imaging/IPTCData.h"

#include <functional>
#include <vector>

#include "JpegMetaFixture.h"
#include "foundation/CodePages.h"
#include "foundation/StringStream.h"
#include "imaging/JpegSegments.h"
#include "support/AssertText.h"
#include "support/Raises.h"

namespace {

std::vector<std::u16string> Lines(TStringList& List) {
  std::vector<std::u16string> Out;
  for (int32_t I = 0; I < List.GetCount(); ++I) Out.push_back(List.Get(I));
  return Out;
}

// Starts from a fresh list on each call, so keywords of an earlier load cannot show up in the
// result.
std::vector<std::u16string> Keywords(const TIPTCData& D) {
  auto L = MakeRef<TStringList>();
  D.GetKeywords(*L);
  return Lines(*L);
}

// Year, month, day and day of the week.
std::vector<int> DateOf(const TIPTCData& D, uint8_t Record, uint8_t ID) {
  // A missing part or an impossible date is expected as four zeros. Weekdays count from Sunday as
  // 0, so Thursday 29 February 2024 gives {2024, 2, 29, 4}.
  const TSystemTime T = D.GetDate(Record, ID);
  return {T.Year, T.Month, T.Day, T.DayOfWeek};
}

class IPTCTest : public JpegMetaTest {
 protected:
  void SetUp() override {
    // Must be read before the next line changes it, or TearDown would restore 1252 instead of the
    // earlier page.
    FSavedCodePage = DefaultAnsiCodePage();
    // A failed ASSERT here skips the test body, but TearDown still runs.
    ASSERT_TRUE(SetDefaultAnsiCodePage(1252));
  }
  void TearDown() override { SetDefaultAnsiCodePage(FSavedCodePage); }

  // The data loaded from iptc-<Name>.iptc.
  static TRef<TIPTCData> LoadRaw(const std::string& Name) {
    auto D = MakeRef<TIPTCData>();
    // The temporary returned by Open lives until the end of this statement, so the stream outlasts
    // the load.
    D->LoadFromStream(Open("iptc-" + Name + ".iptc").Get());
    return D;
  }

 private:
  int FSavedCodePage = 0;
};

}  // namespace

// Each case loads its own file into a new object, so no case sees datasets of another.
TEST_F(IPTCTest, DatasetValues) {
  struct TCase {
    const char* File;
    std::function<void(TIPTCData&)> Check;
  };
  const TCase Cases[] = {
      {"ansi",
       [](TIPTCData& D) {
         EXPECT_EQ(D.GetApplicationString(90), u"Z\u00fcrich");
         EXPECT_FALSE(D.UTF8Encoded());
       }},
      {"ansi-utf8bytes", [](TIPTCData& D) { EXPECT_EQ(D.GetApplicationString(90), u"Z\u00c3\u00bcrich"); }},
      {"utf8",
       [](TIPTCData& D) {
         // UTF-8 writes U+00FC as the bytes C3 BC. Here they become one character because the data
         // declares its character set; in the case above, without that declaration, code page 1252
         // turns them into two.
         EXPECT_EQ(D.GetApplicationString(90), u"Z\u00fcrich");
         EXPECT_TRUE(D.UTF8Encoded());
       }},
      {"keywords",
       [](TIPTCData& D) {
         // A repeated dataset yields all its values in file order, through the keyword getter and
         // the general one alike.
         EXPECT_EQ(Keywords(D), (std::vector<std::u16string>{u"sea", u"sand", u"sun"}));
         EXPECT_EQ(D.GetApplicationValues(25), (std::vector<std::u16string>{u"sea", u"sand", u"sun"}));
         // Out of dataset order: a lookup must not stop early.
         EXPECT_FALSE(D.Sections(2)->Sorted());
         EXPECT_EQ(D.GetApplicationString(5), u"Title");
       }},
      {"bylines",
       [](TIPTCData& D) {
         auto L = MakeRef<TStringList>();
         D.GetBylineValues(*L);
         // Names and titles are paired by "="; a name without a title keeps the sign with nothing
         // behind it.
         EXPECT_EQ(Lines(*L), (std::vector<std::u16string>{u"N1=T", u"N2="}));
       }},
      {"locations",
       [](TIPTCData& D) {
         auto L = MakeRef<TStringList>();
         D.GetContentLocationValues(*L);
         // The same pairing as for bylines, here with the left half missing in the second pair.
         EXPECT_EQ(Lines(*L), (std::vector<std::u16string>{u"C1=L1", u"=L2"}));
       }},
      {"urgency5", [](TIPTCData& D) { EXPECT_EQ(D.GetUrgency(), ipNormal); }},
      {"urgency1", [](TIPTCData& D) { EXPECT_EQ(D.GetUrgency(), ipHighest); }},
      {"urgency9", [](TIPTCData& D) { EXPECT_EQ(D.GetUrgency(), ipUserDefined); }},
      {"urgencyX", [](TIPTCData& D) { EXPECT_EQ(D.GetUrgency(), ipTagMissing); }},
      {"urgency55", [](TIPTCData& D) { EXPECT_EQ(D.GetUrgency(), ipTagMissing); }},
      {"envelope8",
       [](TIPTCData& D) {
         // Envelope priority and urgency are separate datasets of different records: the one does
         // not stand in for the other.
         EXPECT_EQ(D.GetEnvelopePriority(), ipLowest);
         EXPECT_EQ(D.GetUrgency(), ipTagMissing);
       }},
      {"date-month13", [](TIPTCData& D) { EXPECT_EQ(DateOf(D, 2, 55), (std::vector<int>{0, 0, 0, 0})); }},
      {"date-leap2024", [](TIPTCData& D) { EXPECT_EQ(DateOf(D, 2, 55), (std::vector<int>{2024, 2, 29, 4})); }},
      {"date-leap2023", [](TIPTCData& D) { EXPECT_EQ(DateOf(D, 2, 55), (std::vector<int>{0, 0, 0, 0})); }},
      {"date-short", [](TIPTCData& D) { EXPECT_EQ(DateOf(D, 2, 55), (std::vector<int>{0, 0, 0, 0})); }},
      {"action", [](TIPTCData& D) { EXPECT_EQ(D.GetActionAdvised(), iaObjectAppend); }},
      {"action100", [](TIPTCData& D) { EXPECT_EQ(D.GetActionAdvised(), iaTagMissing); }},
      {"orientation", [](TIPTCData& D) { EXPECT_EQ(D.GetImageOrientation(), ioPortrait); }},
      {"orientation2", [](TIPTCData& D) { EXPECT_EQ(D.GetImageOrientation(), ioTagMissing); }},
      {"numeric",
       [](TIPTCData& D) {
         // The IPTC standard stores these three datasets as binary numbers. They come back as
         // decimal text, and -2 shows that the sign is kept.
         EXPECT_EQ(D.GetEnvelopeString(0), u"4");
         EXPECT_EQ(D.GetEnvelopeString(20), u"-2");
         EXPECT_EQ(D.GetApplicationString(0), u"7");
       }},
      {"extended", [](TIPTCData& D) { EXPECT_EQ(D.GetApplicationString(120), u"hello"); }},
      {"trailing",
       [](TIPTCData& D) {
         // Unlike the errors in the next test, this end of the data raises nothing, and the title
         // read before it stays.
         EXPECT_EQ(D.GetApplicationString(5), u"Name");
         EXPECT_TRUE(Keywords(D).empty());  // loading stops at the byte that is no tag marker
       }},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.File);
    TRef<TIPTCData> D = LoadRaw(C.File);
    C.Check(*D);
    EXPECT_EQ(D->GetApplicationString(200), u"");  // missing datasets are empty
  }
}

// An exception out of LoadFromStream does not empty the object: datasets completed before the
// error stay readable.
TEST_F(IPTCTest, BadDatasetsStopLoadingAndKeepWhatWasRead) {
  struct TCase {
    const char* File;
    std::u16string Error;
    std::u16string Kept;  // 2:05 read before the error
  };
  const TCase Cases[] = {
      {"record10", u"EInvalidIPTCData: Invalid IPTC record number (10)", u"Kept"},
      {"extended3", u"EInvalidIPTCData: Invalid IPTC tag size field (3)", u""},
      // A size far beyond the data is refused before anything is allocated.
      {"extended-huge", u"EStreamReadError", u""},
      {"cutshort", u"EStreamReadError", u"Kept"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.File);
    auto D = MakeRef<TIPTCData>();
    // Stays in place if the load does not raise, so the comparison below fails with a readable
    // text.
    std::u16string Raised = u"(nothing raised)";
    try {
      D->LoadFromStream(Open("iptc-" + std::string(C.File) + ".iptc").Get());
    } catch (const Exception& E) {
      Raised = E.ClassName();
      // The message is compared for format errors only; for a stream error the class name is
      // enough.
      if (dynamic_cast<const EInvalidIPTCData*>(&E)) Raised += u": " + E.Message();
    }
    EXPECT_EQ(Raised, C.Error);
    EXPECT_EQ(D->GetApplicationString(5), C.Kept);
    // The count also shows that the dataset that failed leaves no partly read tag behind.
    EXPECT_EQ(D->Sections(2)->Count(), C.Kept.empty() ? 0 : 1);
    EXPECT_TRUE(Keywords(*D).empty());
  }
}

TEST_F(IPTCTest, FromJpegFiles) {
  // exiftool's IPTC in either byte order of its EXIF; UTF-8 by the coded character set.
  for (const char* File : {"exiftool-ii.jpg", "exiftool-mm.jpg"}) {
    SCOPED_TRACE(File);
    auto D = MakeRef<TIPTCData>();
    D->LoadFromJPEG(Open(File).Get());
    EXPECT_EQ(Keywords(*D), (std::vector<std::u16string>{u"sea", u"sand", u"sun"}));
    auto L = MakeRef<TStringList>();
    D->GetBylineValues(*L);
    EXPECT_EQ(Lines(*L), (std::vector<std::u16string>{u"N1=T", u"N2="}));
    EXPECT_EQ(D->GetUrgency(), ipNormal);
    EXPECT_EQ(D->GetApplicationString(90), u"Z\u00fcrich");
    // The same date as in the raw file date-leap2024, now reached through the JPEG segments.
    EXPECT_EQ(DateOf(*D, 2, 55), (std::vector<int>{2024, 2, 29, 4}));
  }

  // One object serves the next loads in turn, so each must replace what the one before it left.
  auto D = MakeRef<TIPTCData>();
  D->LoadFromJPEG(Open("iptc-twoapp13.jpg").Get());
  EXPECT_EQ(D->GetApplicationString(5), u"First");
  // The data of the two APP13 segments is not merged: the title comes from the first and no
  // keywords are added.
  EXPECT_TRUE(Keywords(*D).empty());
  // The first block that is IPTC, past a 0x0404 block that is not.
  D->LoadFromJPEG(Open("blocks.jpg").Get());
  EXPECT_EQ(D->GetApplicationString(5), u"Name");
  // No IPTC: emptied.
  D->LoadFromJPEG(Open("exif-full-ii.jpg").Get());
  // Before this load the object still held "Name", so being empty shows that the load cleared it.
  EXPECT_TRUE(D->IsEmpty());

  // Starts with the IPTC tag marker 0x1C instead of the JPEG start bytes FF D8, so the header
  // check refuses it.
  TRef<TStream> NotJpeg(new TStringStream("\x1C\x02\x05\x00\x01x"));
  EXPECT_EQ(MessageOf<EInvalidJPEGHeader>([&] { D->LoadFromJPEG(NotJpeg.Get()); }), u"JPEG header is not valid");
}

TEST_F(IPTCTest, SectionsKeepTheirOrderFlag) {
  TRef<TIPTCData> D = LoadRaw("unsorted");
  TIPTCSection* S = D->Sections(2);
  // Loading records whether the IDs came in ascending order, but does not count as a modification.
  EXPECT_FALSE(S->Sorted());
  EXPECT_FALSE(S->Modified());
  EXPECT_EQ(D->GetApplicationString(5), u"Name");
  S->Delete(0);
  // Deleting works out the flag anew: without the first tag the rest is in order.
  EXPECT_TRUE(S->Sorted());
  EXPECT_TRUE(S->Modified());
  S->Insert(0, 90);
  S->Insert(2, 10);
  EXPECT_FALSE(S->Sorted());
  // Tag 90 now stands in front of tag 10. A search that trusted the order would give up at 90 and
  // miss it.
  EXPECT_NE(S->Find(10), nullptr);
  // An insert position past the end of the list is refused by an assertion.
  EXPECT_EQ(AssertTextOf([&] { S->Insert(4, 1); }), u"Assertion failed");
  // Tags added after loading in a lower order still turn up.
  TRef<TIPTCData> Sorted = LoadRaw("keywords");
  Sorted->Sections(2)->Clear();
  Sorted->Sections(2)->Add(50);
  // Gives tag 20 one byte of data, while tag 50 stays without; the enumeration below has to visit
  // both.
  Sorted->Sections(2)->Add(20)->LoadData(1, Open("iptc-urgency5.iptc").Get());
  EXPECT_NE(Sorted->Sections(2)->Find(20), nullptr);
  int Count = 0;
  // The enumerator starts in front of the first tag, so MoveNext has to come before each
  // GetCurrent.
  for (TRef<TEnumerator1> E = Sorted->Sections(2)->GetEnumerator(); E->MoveNext();) Count += E->GetCurrent() != nullptr;
  EXPECT_EQ(Count, 2);
}
