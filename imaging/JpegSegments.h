#pragma once
// The marker segments of a JPEG file, walked without decoding the image, and the image-resource
// blocks of Adobe's APP13 segment ("Photoshop 3.0"), where the IPTC data of a JPEG lives.
// Reading only. Segment layout: 0xFF (fill 0xFF bytes may repeat) and a marker byte; markers
// 0x00, 0x01 and 0xD0-0xD9 stand alone, every other is followed by a big-endian 16-bit length
// counting itself and the data (a length of 0 or 1 counts as 65536 or 65537).
#include <bitset>
#include <cstdint>

#include "foundation/ByteString.h"
#include "foundation/Exceptions.h"
#include "foundation/MemoryStream.h"
#include "foundation/Ref.h"
#include "foundation/RefObject.h"

// The stream does not start with the JPEG start-of-image marker.
class EInvalidJPEGHeader : public Exception {
 public:
  using Exception::Exception;
};

constexpr uint8_t jmSOI = 0xD8;
constexpr uint8_t jmEOI = 0xD9;
constexpr uint8_t jmSOS = 0xDA;
constexpr uint8_t jmAPP0 = 0xE0;
constexpr uint8_t jmAPP1 = 0xE1;
constexpr uint8_t jmAPP2 = 0xE2;
constexpr uint8_t jmAPP13 = 0xED;

// A set of marker bytes.
using TJPEGMarkers = std::bitset<256>;

// One image-resource block: big-endian signature (4 bytes), type ID (2), name (a length byte
// and the name, padded to an even size), data size (4), data (padded to an even size).
class TAdobeBlock : public TRefObject {
 public:
  // Loads from Stream when it is given.
  explicit TAdobeBlock(TStream* Stream = nullptr);

  // Reads one block at Stream's position. A short read of a fixed-size field raises the
  // stream's read error; the data is cut where the stream ends; a data size of 2^31 or more
  // counts as 0.
  void LoadFromStream(TStream* Stream);
  // Writing blocks is not supported: an assertion failure.
  void SaveToStream(TStream* Stream);

  const TByteString& GetSignature() const { return FSignature; }
  // Keeps at most the first 4 bytes.
  void SetSignature(const TByteString& Value);
  uint16_t GetTypeID() const { return FTypeID; }
  void SetTypeID(uint16_t Value) { FTypeID = Value; }
  const TByteString& GetName() const { return FName; }
  void SetName(const TByteString& Value) { FName = Value; }
  TMemoryStream* GetData() const { return FData.Get(); }
  // Type 0x0404 (IPTC-NAA) with more than 4 bytes of data starting with 0x1C.
  bool IsIPTCBlock() const;

 private:
  TByteString FSignature;
  uint16_t FTypeID = 0;
  TByteString FName;
  TRef<TMemoryStream> FData;
};

// Walks the Adobe blocks of a segment's data, in file order.
class TAdobeApp13Enumerator : public TRefObject {
 public:
  // From offset Start of Source (shared).
  TAdobeApp13Enumerator(TMemoryStream* Source, int64_t Start);
  // The next block, true while one starts below the data size - 12.
  bool MoveNext();
  TAdobeBlock* GetCurrent() const { return FCurrent.Get(); }

 private:
  TRef<TMemoryStream> FSource;
  int64_t FNextPos;
  TRef<TAdobeBlock> FCurrent;
};

// A segment: its marker and its data.
class TUserJPEGSegment : public TRefObject {
 public:
  // With Source, the block saves itself into the data (which blocks do not support).
  explicit TUserJPEGSegment(uint8_t MarkerNum, TAdobeBlock* Source = nullptr);

  TMemoryStream* GetData() const { return FData.Get(); }
  uint8_t GetMarkerNum() const { return FMarkerNum; }
  // APP13 whose data (more than 19 bytes) starts with "Photoshop 3.0" and its zero, or with
  // "Adobe_Photoshop2.5:"; remembers where the first block starts.
  bool IsAdobeApp13();
  // A new enumerator of the Adobe blocks; one that yields nothing unless IsAdobeApp13.
  TRef<TAdobeApp13Enumerator> GetAdobeApp13Enumerator();

 private:
  int64_t FFirstBlock = 0;
  TRef<TMemoryStream> FData;
  uint8_t FMarkerNum;
};

// A segment found in a stream.
class TFoundJPEGSegment : public TUserJPEGSegment {
 public:
  TFoundJPEGSegment(uint8_t MarkerNum, int64_t Offset, bool HasLength);
  // Position of the segment's 0xFF byte.
  int64_t GetOffset() const { return FOffset; }
  int64_t GetOffsetOfData() const { return FOffset + 4; }
  // The data size + 4 for a segment with a length, + 2 for a stand-alone marker.
  int64_t GetTotalSize() const { return GetData()->GetSize() + (FHasLength ? 4 : 2); }

 private:
  int64_t FOffset;
  bool FHasLength;
};

// Walks the segments of the JPEG at a stream's position and yields those whose markers are
// in a set. The walk ends at the entropy-coded data after the start-of-scan segment, unless
// EOI is asked for: then the rest of the stream is searched for FF D9.
class TJPEGHeaderParser : public TRefObject {
 public:
  // Requires FF D8 at Stream's position (else EInvalidJPEGHeader "JPEG header is not valid").
  // With OwnsStream it takes over the caller's reference to Stream.
  TJPEGHeaderParser(TStream* Stream, const TJPEGMarkers& Markers, bool OwnsStream);
  void Dispose() override;

  // The next segment of the set, false at the end (an owned stream is then released).
  bool MoveNext();
  // The segment of the last MoveNext, or nil.
  TFoundJPEGSegment* GetCurrent() const { return FCurrent.Get(); }

 private:
  void ReleaseStream();
  // Searches from the position for FF D9; true with Current an EOI segment.
  bool FindEOI();

  TRef<TFoundJPEGSegment> FCurrent;
  uint8_t FLastMarker = 0;
  TJPEGMarkers FMarkers;
  int64_t FNextPos = 0;
  int64_t FBasePos = 0;
  TStream* FStream;
  bool FOwnsStream;
};

// A new parser over Stream (see TJPEGHeaderParser).
TRef<TJPEGHeaderParser> JPEGHeader(TStream* Stream, const TJPEGMarkers& Markers, bool OwnsStream);
