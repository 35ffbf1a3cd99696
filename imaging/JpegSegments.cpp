/*
 * Walks the marker segments of a JPEG stream one at a time and, inside an Adobe APP13 segment, the
 * resource blocks held in its data. The parser checks the start marker when it is made; each
 * MoveNext then resumes at a remembered position, copies the data of the next wanted segment and
 * seeks past the others. A segment hands out block enumerators that share its data stream. Both
 * walkers drop their current item when a step begins, so keeping one longer takes a reference of
 * one's own.
 */
#include "imaging/JpegSegments.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/Assert.h"

namespace {

// The starts of an APP13 segment, each followed by the first block.
constexpr char Photoshop3[] = "Photoshop 3.0";  // its terminating zero belongs to it
constexpr int64_t Photoshop3Size = sizeof Photoshop3;
constexpr char Photoshop25[] = "Adobe_Photoshop2.5:";
constexpr int64_t Photoshop25Size = sizeof Photoshop25 - 1;

constexpr uint16_t IPTCBlockType = 0x0404;
// Bytes of a block without its name and data.
constexpr int64_t MinBlockSize = 12;
// Bytes searched for FF D9 in one piece when the stream is not in memory.
constexpr int32_t SearchChunk = 65536;

bool StandAlone(uint8_t Marker) { return Marker <= 0x01 || (Marker >= 0xD0 && Marker <= 0xD9); }

}  // namespace

TAdobeBlock::TAdobeBlock(TStream* Stream) : FData(MakeRef<TMemoryStream>()) {
  if (Stream) LoadFromStream(Stream);
}

void TAdobeBlock::LoadFromStream(TStream* Stream) {
  uint8_t Sig[4];
  if (Stream->Read(Sig, 3, 0, 4) != 4) throw EStreamReadError();
  FSignature = TByteString::FromBuffer(Sig, 4);
  FTypeID = Stream->ReadWordBE();
  const uint8_t NameLength = Stream->ReadByte();
  uint8_t Name[256];
  if (Stream->Read(Name, 255, 0, NameLength) != NameLength) throw EStreamReadError();
  FName = TByteString::FromBuffer(Name, NameLength);
  // With the length byte, an even name length gives an odd total: a name of 4 takes 6 bytes with
  // its pad byte, one of 3 takes 4 without.
  if ((NameLength & 1) == 0) Stream->ReadByte();  // length byte and name padded to an even size
  uint32_t Size = Stream->ReadUInt32BE();
  if (Size > static_cast<uint32_t>(INT32_MAX)) Size = 0;
  FData->Clear();
  // Never more than the stream still holds.
  const int64_t Copied = FData->CopyFrom(Stream, std::min<int64_t>(Size, std::max<int64_t>(Stream->GetRemaining(), 0)));
  FData->SetPosition(0);
  // Odd data has a pad byte, so 5 data bytes advance the stream by 6; data cut short has none to
  // skip.
  if (Copied == Size && (Size & 1)) Stream->SetPosition(Stream->GetPosition() + 1);
}

void TAdobeBlock::SaveToStream(TStream*) { VYK_FAIL("Writing Adobe blocks is not supported"); }

void TAdobeBlock::SetSignature(const TByteString& Value) { FSignature = Value.Copy(0, 4); }

bool TAdobeBlock::IsIPTCBlock() const {
  return FTypeID == IPTCBlockType && FData->GetSize() > 4 && FData->Memory()[0] == 0x1C;
}

TAdobeApp13Enumerator::TAdobeApp13Enumerator(TMemoryStream* Source, int64_t Start)
    : FSource(ShareRef(Source)), FNextPos(Start) {}

bool TAdobeApp13Enumerator::MoveNext() {
  FCurrent = nullptr;
  // The 12 bytes are signature 4, type 2, empty name 2 and size 4. In 100 bytes of data a block
  // may start at 87 but not at 88.
  if (FNextPos >= FSource->GetSize() - MinBlockSize) return false;
  FSource->SetPosition(FNextPos);
  FCurrent = MakeRef<TAdobeBlock>(FSource.Get());
  FNextPos = FSource->GetPosition();
  return true;
}

TUserJPEGSegment::TUserJPEGSegment(uint8_t MarkerNum, TAdobeBlock* Source)
    : FData(MakeRef<TMemoryStream>()), FMarkerNum(MarkerNum) {
  if (Source) {
    Source->SaveToStream(FData.Get());
    FData->SetPosition(0);
  }
}

bool TUserJPEGSegment::IsAdobeApp13() {
  const int64_t Size = FData->GetSize();
  // More than 19 bytes cover both comparisons below, which read 14 and 19.
  if (FMarkerNum != jmAPP13 || Size <= Photoshop25Size) return false;
  const uint8_t* P = FData->Memory();
  if (std::memcmp(P, Photoshop3, Photoshop3Size) == 0) {
    FFirstBlock = Photoshop3Size;
    return true;
  }
  if (std::memcmp(P, Photoshop25, Photoshop25Size) == 0) {
    FFirstBlock = Photoshop25Size;
    return true;
  }
  return false;
}

TRef<TAdobeApp13Enumerator> TUserJPEGSegment::GetAdobeApp13Enumerator() {
  // The condition runs first and sets FFirstBlock. INT32_MAX lies beyond the at most 65535 bytes
  // of a found segment, so the walk ends at once.
  return MakeRef<TAdobeApp13Enumerator>(FData.Get(), IsAdobeApp13() ? FFirstBlock : int64_t{INT32_MAX});
}

TFoundJPEGSegment::TFoundJPEGSegment(uint8_t MarkerNum, int64_t Offset, bool HasLength)
    : TUserJPEGSegment(MarkerNum), FOffset(Offset), FHasLength(HasLength) {}

TJPEGHeaderParser::TJPEGHeaderParser(TStream* Stream, const TJPEGMarkers& Markers, bool OwnsStream)
    : FMarkers(Markers), FStream(Stream), FOwnsStream(OwnsStream) {
  FBasePos = Stream->GetPosition();
  uint8_t Head[2] = {};
  if (Stream->Read(Head, 1, 0, 2) != 2 || Head[0] != 0xFF || Head[1] != jmSOI)
    throw EInvalidJPEGHeader(u"JPEG header is not valid");  // the caller keeps its stream
  FNextPos = FBasePos + 2;
}

void TJPEGHeaderParser::ReleaseStream() {
  // Clearing the field first lets Dispose call this again after MoveNext has already released the
  // stream.
  TStream* Stream = std::exchange(FStream, nullptr);
  if (FOwnsStream && Stream) Stream->Free();
}

void TJPEGHeaderParser::Dispose() {
  FCurrent = nullptr;
  ReleaseStream();
  TRefObject::Dispose();
}

bool TJPEGHeaderParser::MoveNext() {
  FCurrent = nullptr;
  if (!FStream || FLastMarker == jmEOI) return false;
  TStream* S = FStream;
  S->SetPosition(FNextPos);
  // Set when the walk stops at a byte that starts no marker: the image data.
  bool AtData = false;
  for (;;) {
    uint8_t B = 0;
    if (S->Read(&B, 0, 0, 1) != 1) break;
    if (B != 0xFF) {
      AtData = true;
      break;
    }
    uint8_t Marker = 0xFF;
    while (Marker == 0xFF) Marker = S->ReadByte();
    FLastMarker = Marker;
    // Counts from the last 0xFF before the marker: for FF FF E1 at 100 the position is now 103 and
    // the offset 101, leaving out the fill byte.
    const int64_t Offset = S->GetPosition() - 2;
    const bool HasLength = !StandAlone(Marker);
    // The length counts its own 2 bytes, so 16 means 14 of data. The cast wraps lengths 0 and 1 to
    // 65534 and 65535 instead of going negative.
    const int64_t DataSize = HasLength ? static_cast<uint16_t>(S->ReadWordBE() - 2) : 0;
    if (FMarkers[Marker]) {
      auto Segment = MakeRef<TFoundJPEGSegment>(Marker, Offset, HasLength);
      Segment->GetData()->CopyFrom(S, DataSize);
      Segment->GetData()->SetPosition(0);
      FCurrent = std::move(Segment);
      FNextPos = S->GetPosition();
      return true;
    }
    if (Marker == jmEOI) break;
    S->SetPosition(S->GetPosition() + DataSize);
  }
  // FLastMarker is a field because SOS may have been yielded by the previous call, in which case
  // this call starts right at the image data.
  if (AtData && FLastMarker == jmSOS && FMarkers[jmEOI]) {
    S->SetPosition(S->GetPosition() - 1);  // back to the data byte
    if (FindEOI()) return true;
  }
  if (FOwnsStream) ReleaseStream();
  return false;
}

bool TJPEGHeaderParser::FindEOI() {
  TStream* S = FStream;
  int64_t Base = S->GetPosition();
  // Recording EOI as the last marker makes the next MoveNext return false without reading on.
  auto Found = [this, S](int64_t At) {
    FCurrent = MakeRef<TFoundJPEGSegment>(jmEOI, At, false);
    FLastMarker = jmEOI;
    FNextPos = At + 2;
    S->SetPosition(FNextPos);
    return true;
  };
  if (auto* Memory = dynamic_cast<TMemoryStream*>(S)) {
    const uint8_t* P = Memory->Memory();
    for (int64_t I = Base; I + 1 < Memory->GetSize(); ++I)
      if (P[I] == 0xFF && P[I + 1] == jmEOI) return Found(I);
    S->SetPosition(S->GetSize());
    return false;
  }
  // Piece by piece, each piece starting with the last byte of the one before.
  std::vector<uint8_t> Piece(SearchChunk);
  for (;;) {
    S->SetPosition(Base);
    const int32_t Got = S->Read(Piece.data(), SearchChunk - 1, 0, SearchChunk);
    for (int32_t I = 0; I + 1 < Got; ++I)
      if (Piece[I] == 0xFF && Piece[I + 1] == jmEOI) return Found(Base + I);
    if (Got < SearchChunk) return false;
    // Stepping back one byte catches a pair split between pieces: with FF at 65535 and D9 at
    // 65536, the second piece starts at 65535.
    Base += Got - 1;
  }
}

TRef<TJPEGHeaderParser> JPEGHeader(TStream* Stream, const TJPEGMarkers& Markers, bool OwnsStream) {
  return MakeRef<TJPEGHeaderParser>(Stream, Markers, OwnsStream);
}
