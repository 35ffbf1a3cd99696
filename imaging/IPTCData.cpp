/*
 * Reads IPTC datasets from a stream, or from the first IPTC block in a JPEG's APP13 segments, and
 * answers typed questions about them. Loading files each dataset by record number into one of nine
 * sections and keeps its raw bytes; text, numbers, dates and codes are decoded when asked for. The
 * owner's encoding flag is therefore shared state that decides how text reads at the time of the
 * call. Each section also tracks whether its tags are in ascending order, which lets a search stop
 * early.
 */
#include "imaging/IPTCData.h"

#include <algorithm>

#include "foundation/Assert.h"
#include "foundation/CodePages.h"
#include "foundation/DateText.h"
#include "foundation/NumberText.h"
#include "foundation/StringUtils.h"
#include "foundation/UTF8.h"
#include "imaging/JpegSegments.h"

namespace {

// The byte each dataset starts with; loading ends at the first other byte found in its place.
constexpr uint8_t TagMarker = 0x1C;
// Bytes a dataset header takes at the least: marker, record, dataset, size.
constexpr int64_t DatasetHeaderSize = 5;

// Record 1 (envelope) and 2 (application) datasets read here.
constexpr uint8_t EnvelopeCodedCharacterSet = 90;
constexpr uint8_t EnvelopePriority = 60;
// From here on the numbers are looked up in record 2; the two above belong to record 1.
constexpr uint8_t Urgency = 10;
constexpr uint8_t Keywords = 25;
constexpr uint8_t ContentLocationCode = 26;
constexpr uint8_t ContentLocationName = 27;
constexpr uint8_t ActionAdvised = 42;
constexpr uint8_t Byline = 80;
constexpr uint8_t BylineTitle = 85;
constexpr uint8_t ImageOrientation = 131;

// ESC % G: the coded character set UTF-8.
constexpr uint8_t UTF8Designation[3] = {0x1B, '%', 'G'};
// A priority digit's position here, plus 1, is its TIPTCPriority.
constexpr char PriorityDigits[] = "8765432190";

// Datasets whose bytes AsString reads as a big-endian number instead of text. Records 3 to 9 have
// none.
bool IsNumericDataset(uint8_t Record, uint8_t ID) {
  if (Record == 1) return ID == 0 || ID == 20 || ID == 22 || ID == 120 || ID == 122;
  return Record == 2 && ID == 0;
}

// A whole decimal number of a 1-based part of S, or -1.
int32_t DatePart(const std::u16string& S, int32_t Start, int32_t Count) {
  // The part must lie wholly inside S: the month of "2024" would need 5 - 1 + 2 = 6 characters, so
  // it gives -1. This also keeps substr from throwing on a start past the end.
  if (static_cast<int32_t>(S.size()) < Start - 1 + Count) return -1;
  return StringToIntDef(std::u16string_view(S).substr(static_cast<std::size_t>(Start - 1), Count), -1);
}

}  // namespace

// ---- TIPTCTag

TIPTCTag::TIPTCTag(TIPTCSection* Section, uint8_t ID) : FID(ID), FSection(Section) {}

void TIPTCTag::Dispose() {
  // The tag takes itself out of its section's list, so freeing a tag is all that is needed to
  // remove it. FSection is cleared first, so the link is dropped before the list changes.
  if (TIPTCSection* Section = std::exchange(FSection, nullptr)) Section->FTags->Remove(this);
  TRefObject::Dispose();
}

void TIPTCTag::LoadData(int64_t Size, TStream* Stream) {
  // Checked before the buffer is sized, so a size larger than the rest of the stream fails without
  // allocating that much.
  if (Size < 0 || Size > Stream->GetRemaining()) throw EStreamReadError();
  FData.assign(static_cast<std::size_t>(Size), 0);
  if (Size > 0 && Stream->Read(FData.data(), static_cast<int32_t>(Size) - 1, 0, static_cast<int32_t>(Size)) != Size)
    throw EStreamReadError();
  if (FSection) FSection->FModified = true;
}

std::u16string TIPTCTag::AsString() const {
  const int32_t N = DataSize();
  const uint8_t* P = FData.data();
  // Two bytes 01 02 read as 1 << 8 | 2 = 258. A numeric dataset of another length, such as 3
  // bytes, falls through and is read as text.
  if (FSection && IsNumericDataset(FSection->RecordNum(), FID)) {
    if (N == 1) return IntToStr(P[0]);
    if (N == 2) return IntToStr(P[0] << 8 | P[1]);
    if (N == 4)
      return IntToStr(static_cast<int32_t>(static_cast<uint32_t>(P[0]) << 24 | P[1] << 16 | P[2] << 8 | P[3]));
  }
  if (N == 0) return {};
  // A tag without a section or owner has no flag to ask and is taken as UTF-8.
  const bool UTF8 = !FSection || !FSection->Owner() || FSection->Owner()->UTF8Encoded();
  return UTF8 ? UTF8BufToWideReplace(P, N, 0, N) : CodePageToWide(P, N, 0, N, CP_ACP);
}

// ---- TEnumerator1

bool TEnumerator1::MoveNext() {
  // The index stops at Count, so calls after the end keep answering false as long as no tag is
  // added.
  if (FIndex >= FSection->Count()) return false;
  return ++FIndex < FSection->Count();
}

TIPTCTag* TEnumerator1::GetCurrent() const { return FSection->Tags(FIndex); }

// ---- TIPTCSection

TIPTCSection::TIPTCSection(TIPTCData* Owner, uint8_t RecordNum)
    : FRecordNum(RecordNum), FOwner(Owner), FTags(MakeRef<TList>()) {}

void TIPTCSection::Dispose() {
  Clear();
  TRefObject::Dispose();
}

// Gives the first tag of that number; repeated datasets have to be walked by index, as GetValues
// does. The early exit is valid only while FSorted holds, otherwise the whole list is searched.
TIPTCTag* TIPTCSection::Find(uint8_t ID) const {
  for (int32_t I = 0; I < Count(); ++I) {
    TIPTCTag* Tag = Tags(I);
    if (Tag->ID() == ID) return Tag;
    if (FSorted && Tag->ID() > ID) break;
  }
  return nullptr;
}

TIPTCTag* TIPTCSection::Add(uint8_t ID) {
  // A smaller number after larger ones ends the order Find relies on.
  if (Count() > 0 && Tags(Count() - 1)->ID() > ID) FSorted = false;
  auto* Tag = new TIPTCTag(this, ID);
  FTags->Add(Tag);
  return Tag;
}

// The new tag goes before the one at Index, or to the end when Index equals Count. Both neighbours
// are checked: 30 between 25 and 80 keeps the order, 90 there ends it. Equal numbers keep it.
TIPTCTag* TIPTCSection::Insert(int32_t Index, uint8_t ID) {
  VYK_ASSERT(Index >= 0 && Index <= Count(), "");
  if (FSorted && Index < Count() && Tags(Index)->ID() < ID) FSorted = false;
  if (FSorted && Index > 0 && Tags(Index - 1)->ID() > ID) FSorted = false;
  auto* Tag = new TIPTCTag(this, ID);
  FTags->Insert(Index, Tag);
  FModified = true;
  return Tag;
}

void TIPTCSection::Delete(int32_t Index) {
  // Freeing the tag also removes it from FTags, through TIPTCTag::Dispose.
  if (TIPTCTag* Tag = Tags(Index)) Tag->Free();
  FModified = true;
  // One tag or none is in order again, whatever came before.
  if (Count() <= 1) FSorted = true;
}

void TIPTCSection::Clear() {
  // Backwards, because each deletion shortens the list; the indexes still to come stay valid.
  for (int32_t I = Count() - 1; I >= 0; --I) Delete(I);
}

// ---- TIPTCData

TIPTCData::TIPTCData() {
  for (int32_t R = 0; R < 9; ++R) FSections[R] = MakeRef<TIPTCSection>(this, static_cast<uint8_t>(R + 1));
}

void TIPTCData::Dispose() {
  for (TRef<TIPTCSection>& S : FSections) S = nullptr;
  TRefObject::Dispose();
}

TIPTCSection* TIPTCData::Sections(int32_t RecordNum) const {
  // Record numbers count from 1, the array from 0. Callers that take a record number from outside
  // must check it first, as LoadFromStream and GetDate do.
  VYK_ASSERT(RecordNum >= 1 && RecordNum <= 9, "");
  return FSections[RecordNum - 1].Get();
}

void TIPTCData::Clear() {
  for (const TRef<TIPTCSection>& S : FSections) S->Clear();
}

bool TIPTCData::IsEmpty() const {
  return std::all_of(std::begin(FSections), std::end(FSections),
                     [](const TRef<TIPTCSection>& S) { return S->Count() == 0; });
}

void TIPTCData::LoadFromJPEG(TStream* Stream) {
  TJPEGMarkers Markers;
  Markers.set(jmAPP13);
  TRef<TJPEGHeaderParser> Parser = JPEGHeader(Stream, Markers, false);
  // Only the first IPTC block is loaded. Without one the old tags are cleared, so data of an
  // earlier image does not linger.
  while (Parser->MoveNext()) {
    TRef<TAdobeApp13Enumerator> Blocks = Parser->GetCurrent()->GetAdobeApp13Enumerator();
    while (Blocks->MoveNext()) {
      if (Blocks->GetCurrent()->IsIPTCBlock()) {
        LoadFromStream(Blocks->GetCurrent()->GetData());
        return;
      }
    }
  }
  Clear();
}

void TIPTCData::LoadFromStream(TStream* Stream) {
  Clear();
  // Kept so that a load which reads no dataset leaves the encoding as it was.
  const bool KeptUTF8 = FUTF8Encoded;
  FUTF8Encoded = AssumeUTF8;
  bool Loaded = false;
  // Runs on every way out, an error included: the tags read so far stay usable.
  auto Finish = [&] {
    if (!Loaded) FUTF8Encoded = KeptUTF8;
    for (const TRef<TIPTCSection>& S : FSections) {
      // Add and LoadData touch these flags while loading. Freshly read tags count as unmodified,
      // and the order is worked out anew from neighbouring pairs: 25, 25, 80 is sorted, 80, 25 is
      // not.
      S->FModified = false;
      S->FSorted = true;
      for (int32_t I = 1; I < S->Count(); ++I)
        if (S->Tags(I - 1)->ID() > S->Tags(I)->ID()) S->FSorted = false;
    }
  };
  try {
    while (Stream->GetPosition() <= Stream->GetSize() - DatasetHeaderSize) {
      if (Stream->ReadByte() != TagMarker) {
        // Steps back so the stream is left at the byte that is not a dataset.
        Stream->SetPosition(Stream->GetPosition() - 1);
        break;
      }
      const uint8_t Record = Stream->ReadByte();
      if (Record == 0 || Record > 9)
        throw EInvalidIPTCData(u"Invalid IPTC record number (" + IntToStr(Record) + u")");
      const uint8_t ID = Stream->ReadByte();
      int64_t Size = Stream->ReadWordBE();
      // With the top bit set, the low 15 bits count the bytes of the real size that follows:
      // 0x8004 means that the next four bytes hold it. Without the bit the word is the size
      // itself, at most 32767.
      if (Size & 0x8000) {
        const int64_t Octets = Size & 0x7FFF;
        switch (Octets) {
          case 1:
            Size = Stream->ReadByte();
            break;
          case 2:
            Size = Stream->ReadWordBE();
            break;
          case 4:
            Size = Stream->ReadUInt32BE();
            break;
          default:
            throw EInvalidIPTCData(u"Invalid IPTC tag size field (" + IntToStr(Octets) + u")");
        }
      }
      TIPTCTag* Tag = Sections(Record)->Add(ID);
      try {
        Tag->LoadData(Size, Stream);
      } catch (...) {
        // The tag is already in its section; freeing it takes it out, so a dataset that failed to
        // load is not kept while earlier ones are.
        Tag->Free();
        throw;
      }
      Loaded = true;
      // Text is decoded on request, so this applies to all tags of the object, those read before
      // it included.
      if (Record == 1 && ID == EnvelopeCodedCharacterSet && Tag->DataSize() == 3 &&
          std::equal(Tag->Data().begin(), Tag->Data().end(), UTF8Designation))
        FUTF8Encoded = true;
    }
  } catch (...) {
    Finish();
    throw;
  }
  Finish();
}

std::u16string TIPTCData::GetString(uint8_t Record, uint8_t ID) const {
  const TIPTCTag* Tag = Sections(Record)->Find(ID);
  return Tag ? Tag->AsString() : std::u16string();
}

std::vector<std::u16string> TIPTCData::GetValues(uint8_t Record, uint8_t ID) const {
  std::vector<std::u16string> Values;
  const TIPTCSection* S = Sections(Record);
  for (int32_t I = 0; I < S->Count(); ++I)
    if (S->Tags(I)->ID() == ID) Values.push_back(S->Tags(I)->AsString());
  return Values;
}

std::u16string TIPTCData::GetApplicationString(uint8_t ID) const { return GetString(2, ID); }
std::vector<std::u16string> TIPTCData::GetApplicationValues(uint8_t ID) const { return GetValues(2, ID); }
std::u16string TIPTCData::GetEnvelopeString(uint8_t ID) const { return GetString(1, ID); }

void TIPTCData::GetKeywords(TStringList& List) const {
  List.Clear();
  for (const std::u16string& K : GetApplicationValues(Keywords)) List.Add(K);
}

void TIPTCData::GetPairs(TStringList& List, uint8_t NameID, uint8_t ValueID, bool ByNames) const {
  List.Clear();
  const std::vector<std::u16string> Names = GetApplicationValues(NameID), Values = GetApplicationValues(ValueID);
  // With two names and three values, ByNames gives two lines and drops the third value; otherwise
  // a third line "=value" follows. A name without a value gives "name=" in both cases.
  const std::size_t Lines = ByNames ? Names.size() : std::max(Names.size(), Values.size());
  for (std::size_t I = 0; I < Lines; ++I)
    List.Add((I < Names.size() ? Names[I] : u"") + u"=" + (I < Values.size() ? Values[I] : u""));
}

void TIPTCData::GetBylineValues(TStringList& List) const { GetPairs(List, Byline, BylineTitle, true); }

void TIPTCData::GetContentLocationValues(TStringList& List) const {
  GetPairs(List, ContentLocationCode, ContentLocationName, false);
}

TSystemTime TIPTCData::GetDate(uint8_t Record, uint8_t ID) const {
  // Answers an empty date for a bad record number, which Sections would assert on.
  if (Record < 1 || Record > 9) return {};
  const std::u16string S = GetString(Record, ID);
  // "20240229" splits into 2024, 02 and 29. A missing or unreadable part is -1 and fails the range
  // checks below.
  const int32_t Year = DatePart(S, 1, 4), Month = DatePart(S, 5, 2), Day = DatePart(S, 7, 2);
  static constexpr int32_t MonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1) return {};
  // February gets its 29th day here: 20240229 passes, 20230229 gives an empty date.
  if (Day > MonthDays[Month - 1] + (Month == 2 && IsLeapYear(Year) ? 1 : 0)) return {};
  TSystemTime T;
  T.Year = static_cast<uint16_t>(Year);
  T.Month = static_cast<uint16_t>(Month);
  T.Day = static_cast<uint16_t>(Day);
  // Worked out last, since it is computed from the fields set above.
  T.DayOfWeek = static_cast<uint16_t>(DayOfWeek(T));
  return T;
}

TIPTCActionAdvised TIPTCData::GetActionAdvised() const {
  // Text that is no number and numbers outside 1 to 99 both end as 0; "01" gives 1.
  const int32_t V = StringToIntDef(GetApplicationString(ActionAdvised), 0);
  return static_cast<TIPTCActionAdvised>(V >= 1 && V <= 99 ? V : 0);
}

TIPTCImageOrientation TIPTCData::GetImageOrientation() const {
  const TIPTCTag* Tag = Sections(2)->Find(ImageOrientation);
  if (!Tag || Tag->DataSize() != 1) return ioTagMissing;
  uint8_t C = Tag->Data()[0];
  // Lower case is folded, so 'l' and 'L' give the same result; the enum value is the letter's own
  // code.
  if (C >= 'a' && C <= 'z') C = static_cast<uint8_t>(C - 'a' + 'A');
  return static_cast<TIPTCImageOrientation>(C);
}

TIPTCPriority TIPTCData::GetPriority(uint8_t Record, uint8_t ID) const {
  const TIPTCTag* Tag = Sections(Record)->Find(ID);
  if (!Tag || Tag->DataSize() != 1) return ipTagMissing;
  // Looks up the digit's place: '5' stands at index 3 and gives 4, '1' at index 7 gives 8. A byte
  // that is not in the list counts as a missing tag.
  for (int32_t I = 0; PriorityDigits[I]; ++I)
    if (static_cast<uint8_t>(PriorityDigits[I]) == Tag->Data()[0]) return static_cast<TIPTCPriority>(I + 1);
  return ipTagMissing;
}

TIPTCPriority TIPTCData::GetEnvelopePriority() const { return GetPriority(1, EnvelopePriority); }
TIPTCPriority TIPTCData::GetUrgency() const { return GetPriority(2, Urgency); }
