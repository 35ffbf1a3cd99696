#pragma once
// TIPTCData: the IPTC-IIM records of an image, as picture agencies and editing programs store
// them in the IPTC-NAA resource (type 0x0404) of a JPEG's Adobe APP13 segment. Each record
// number 1 to 9 has a section of tags (datasets) in file order; repeated datasets (keywords,
// by-lines) stay separate tags. Values come out as texts, lists, dates and small enumerations;
// a missing dataset gives an empty text or 0. Texts are UTF-8 when the envelope's coded
// character set (1:90) says ESC % G, else in the default code page.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/DynArrays.h"
#include "foundation/Exceptions.h"
#include "foundation/List.h"
#include "foundation/Ref.h"
#include "foundation/Stream.h"
#include "foundation/StringList.h"
#include "foundation/SystemTime.h"

// A record number or size field IPTC does not have.
class EInvalidIPTCData : public Exception {
 public:
  using Exception::Exception;
};

enum TIPTCPriority : uint8_t {
  ipTagMissing,
  ipLowest,
  ipVeryLow,
  ipLow,
  ipNormal,
  ipNormalHigh,
  ipHigh,
  ipVeryHigh,
  ipHighest,
  ipUserDefined,
  ipReserved
};
// Values 1 to 99 come through as they are; 0 for none.
enum TIPTCActionAdvised : uint8_t { iaTagMissing, iaObjectKill, iaObjectReplace, iaObjectAppend, iaObjectReference };
// The character of the value in upper case; 0 for none.
enum TIPTCImageOrientation : uint8_t { ioTagMissing = 0, ioLandscape = 'L', ioPortrait = 'P', ioSquare = 'S' };

class TIPTCData;
class TIPTCSection;

// One dataset: its number and bytes.
class TIPTCTag : public TRefObject {
 public:
  TIPTCTag(TIPTCSection* Section, uint8_t ID);
  // Takes the tag out of its section's list.
  void Dispose() override;

  // Reads Size bytes of Stream into Data and marks the section modified. A size larger than
  // the stream still holds raises EStreamReadError before anything is allocated.
  void LoadData(int64_t Size, TStream* Stream);
  // The decimal value of the numeric datasets (1:00, 1:20, 1:22, 1:120, 1:122, 2:00 of 1, 2
  // or 4 bytes); else the bytes as text (UTF-8 or the default code page, by the owner).
  std::u16string AsString() const;

  uint8_t ID() const { return FID; }
  const TByteDynArray& Data() const { return FData; }
  int32_t DataSize() const { return static_cast<int32_t>(FData.size()); }
  TIPTCSection* Section() const { return FSection; }

 private:
  friend class TIPTCSection;
  TByteDynArray FData;
  uint8_t FID;
  TIPTCSection* FSection;  // nil once taken out
};

// Walks the tags of a section.
class TEnumerator1 : public TRefObject {
 public:
  explicit TEnumerator1(TIPTCSection* Section) : FSection(Section) {}
  bool MoveNext();
  TIPTCTag* GetCurrent() const;

 private:
  TIPTCSection* FSection;
  int32_t FIndex = -1;
};

// The tags of one record, owned, in file order.
class TIPTCSection : public TRefObject {
 public:
  TIPTCSection(TIPTCData* Owner, uint8_t RecordNum);
  void Dispose() override;

  // The first tag with that dataset number, or nil.
  TIPTCTag* Find(uint8_t ID) const;
  // A new empty tag at the end.
  TIPTCTag* Add(uint8_t ID);
  // A new empty tag at Index (0 .. Count, asserted); the section becomes modified.
  TIPTCTag* Insert(int32_t Index, uint8_t ID);
  // Frees the tag at Index; the section becomes modified.
  void Delete(int32_t Index);
  void Clear();

  int32_t Count() const { return FTags->Count(); }
  TIPTCTag* Tags(int32_t Index) const { return static_cast<TIPTCTag*>(FTags->Get(Index)); }
  TRef<TEnumerator1> GetEnumerator() { return MakeRef<TEnumerator1>(this); }

  uint8_t RecordNum() const { return FRecordNum; }
  TIPTCData* Owner() const { return FOwner; }
  // The tags are in ascending dataset order (Find may then stop early).
  bool Sorted() const { return FSorted; }
  bool Modified() const { return FModified; }
  void SetModified(bool Value) { FModified = Value; }

 private:
  friend class TIPTCTag;
  friend class TIPTCData;
  bool FSorted = true;
  uint8_t FRecordNum;
  bool FModified = false;
  TIPTCData* FOwner;
  TRef<TList> FTags;
};

class TIPTCData : public TRefObject {
 public:
  TIPTCData();
  void Dispose() override;

  // Removes every tag.
  void Clear();
  bool IsEmpty() const;
  // Loads the first IPTC block of the JPEG's APP13 segments (cleared when there is none). A
  // stream that is not a JPEG raises EInvalidJPEGHeader.
  void LoadFromJPEG(TStream* Stream);
  // Loads datasets from Stream's position up to the first byte that is not the tag marker
  // 0x1C. Raises EInvalidIPTCData for a record number outside 1..9 or a bad extended size,
  // and the stream's read error for a dataset cut short; tags read before stay.
  void LoadFromStream(TStream* Stream);

  // Record 2 (application): the text of the first tag with that number, or all of them.
  std::u16string GetApplicationString(uint8_t ID) const;
  std::vector<std::u16string> GetApplicationValues(uint8_t ID) const;
  // Record 1 (envelope).
  std::u16string GetEnvelopeString(uint8_t ID) const;
  // Clear List, then add the 2:25 keywords.
  void GetKeywords(TStringList& List) const;
  // Clear List, then add "<by-line>=<by-line title>" for each 2:80 (titles 2:85 by position).
  void GetBylineValues(TStringList& List) const;
  // Clear List, then add "<code>=<name>" of 2:26 and 2:27 by position, missing values empty.
  void GetContentLocationValues(TStringList& List) const;
  // The date of an eight-digit text CCYYMMDD; all zero when it is none.
  TSystemTime GetDate(uint8_t Record, uint8_t ID) const;
  TIPTCActionAdvised GetActionAdvised() const;
  TIPTCImageOrientation GetImageOrientation() const;
  TIPTCPriority GetEnvelopePriority() const;
  TIPTCPriority GetUrgency() const;

  // The section of a record number 1 to 9 (asserted).
  TIPTCSection* Sections(int32_t RecordNum) const;
  // The encoding assumed while loading: UTF-8 when true.
  bool AssumeUTF8 = false;
  bool UTF8Encoded() const { return FUTF8Encoded; }
  void SetUTF8Encoded(bool Value) { FUTF8Encoded = Value; }

 private:
  TIPTCPriority GetPriority(uint8_t Record, uint8_t ID) const;
  std::u16string GetString(uint8_t Record, uint8_t ID) const;
  std::vector<std::u16string> GetValues(uint8_t Record, uint8_t ID) const;
  void GetPairs(TStringList& List, uint8_t NameID, uint8_t ValueID, bool ByNames) const;

  bool FUTF8Encoded = true;
  TRef<TIPTCSection> FSections[9];
};
