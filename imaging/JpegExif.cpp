/*
 * Finds the APP1 segment near the start of a JPEG and turns its TIFF directories into the fields
 * of TExif. ReadFromStream locates the segment, reads the byte order and walks IFD0, which may
 * supply the offset of the Exif directory that is walked next. Both walks take 12-byte entries one
 * after another from the stream position, so each TReader method that follows an offset must put
 * the position back. The text helpers at the top turn codes and rationals into wording.
 */
#include "imaging/JpegExif.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <vector>

#include "foundation/CachedReadStream.h"
#include "foundation/CodePages.h"
#include "foundation/NumberText.h"
#include "foundation/StringUtils.h"
#include "foundation/TextConv.h"
#include "foundation/Unaligned.h"

namespace {

constexpr int32_t CacheBlockSize = 1024;
// Bytes after the start searched for the APP1 segment when it does not follow directly.
constexpr int32_t App1SearchSize = 2000;
// Position of the segment after a standard 16-byte JFIF APP0.
constexpr int64_t AfterJfifApp0 = 20;
// Longer strings are not read.
constexpr uint32_t MaxStringBytes = 10000;
// An IFD0 count of 0 is taken as this many entries.
constexpr int64_t DefaultIFD0Entries = 100;

// The two types whose value sits at the front of the 4-byte value field; Number treats other types
// as a 32-bit number.
constexpr uint16_t ttByte = 1;
constexpr uint16_t ttShort = 3;

// The tags read.
enum : uint16_t {
  tagImageDescription = 270,
  tagMake = 271,
  tagModel = 272,
  tagOrientation = 274,
  tagXResolution = 282,
  tagYResolution = 283,
  tagSoftware = 305,
  tagDateTime = 306,
  tagArtist = 315,
  tagCopyright = 33432,
  tagExposureTime = 33434,
  tagFNumber = 33437,
  tagExifIFD = 34665,
  tagExposureProgram = 34850,
  tagISOSpeedRatings = 34855,
  tagDateTimeOriginal = 36867,
  tagDateTimeDigitized = 36868,
  tagCompressedBitsPerPixel = 37122,
  tagShutterSpeedValue = 37377,
  tagApertureValue = 37378,
  tagMaxApertureValue = 37381,
  tagMeteringMode = 37383,
  tagLightSource = 37384,
  tagFlash = 37385,
  tagFocalLength = 37386,
  tagUserComment = 37510,
  tagPixelXDimension = 40962,
  tagPixelYDimension = 40963,
};

// A text table: the text of each listed value, Other for the rest.
struct TCodeText {
  uint32_t Value;
  const char16_t* Text;
};

const TCodeText OrientationTexts[] = {
    {1, u"Normal"},           {2, u"Mirrored"},         {3, u"Rotated 180"},
    {4, u"Rotated 180, mirrored"}, {5, u"Rotated 90 left, mirrored"}, {6, u"Rotated 90 right"},
    {7, u"Rotated 90 right, mirrored"}, {8, u"Rotated 90 left"}};
const TCodeText ExposureProgramTexts[] = {
    {0, u"Unknown"},           {1, u"Manual Control"},   {2, u"Normal Program"},
    {3, u"Aperture Priority"}, {4, u"Shutter Priority"}, {5, u"Creative Program"},
    {6, u"Action Program"},    {7, u"Portrait Mode"},    {8, u"Landscape Mode"}};
const TCodeText MeteringModeTexts[] = {{0, u"Unknown"}, {1, u"Average"},    {2, u"Center Weighted Average"},
                                       {3, u"Spot"},    {4, u"Multi Spot"}, {5, u"Pattern"},
                                       {6, u"Partial"}, {255, u"Other"}};
const TCodeText LightSourceTexts[] = {
    {1, u"Daylight"},          {2, u"Flourescent"},       {3, u"Tungsten"}, {10, u"Flash"},
    {17, u"Standard Light A"}, {18, u"Standard Light B"}, {19, u"Standard Light C"},
    {20, u"D55"},              {21, u"D65"},              {22, u"D75"},      {255, u"Other"}};
const TCodeText FlashTexts[] = {{1, u"Flash"}, {5, u"Flash No Strobe"}, {7, u"Flash Strobe"}, {25, u"Flash (Auto)"}};

template <std::size_t N>
std::u16string CodeText(const TCodeText (&Table)[N], uint32_t Value, const char16_t* Other = u"Unknown") {
  // A linear scan is enough for these short tables. A code without a row falls to Other, so a
  // flash value of 16 reads "No Flash" through the caller's override.
  for (const TCodeText& E : Table)
    if (E.Value == Value) return E.Text;
  return Other;
}

// Numerator / denominator written with two decimals, one trailing "0" dropped.
std::u16string DecimalText(uint32_t Num, uint32_t Den) {
  if (Den == 0) return {};
  char Buf[64];
  // 28/10 prints as "2.80" and ends as "2.8"; 4/1 prints as "4.00" and ends as "4.0", since one
  // zero at most is removed.
  std::snprintf(Buf, sizeof Buf, "%1.2f", static_cast<double>(Num) / Den);
  std::u16string S = U16(Buf);
  if (!S.empty() && S.back() == u'0') S.pop_back();
  return S;
}

// "0" for a denominator of 1000000; 1/(Den/Num) when Num divides Den; else Num/Den.
std::u16string FractionText(uint32_t Num, uint32_t Den) {
  if (Den == 1000000) return u"0";
  // The test for 0 must come first, as it guards the modulo. 10/1250 becomes 1/125, while 50/1
  // stays as it is because 50 does not divide 1.
  if (Num != 0 && Den % Num == 0) {
    Den /= Num;
    Num = 1;
  }
  return IntToStr(Num) + u"/" + IntToStr(Den);
}

// The shutter speed of an APEX value: 1/2^x seconds.
std::u16string ShutterText(uint32_t Num, uint32_t Den) {
  if (Den == 0) return {};
  const double X = static_cast<double>(Num) / Den;
  // Exponents between these two limits give no text; from 65535 up the answer is the fixed "1
  // seconds".
  if (X > 16000 && X < 65535) return {};
  if (X >= 65535) return u"1 seconds";
  // 697/100 gives 2^6.97, about 125.4, and so "1/125 seconds".
  const double Speed = std::nearbyint(std::exp2(X));
  // The limit lies just below 2^63, so the cast to int64_t cannot overflow. The negated comparison
  // rejects infinity as well.
  if (!(Speed < 9.2e18)) return {};  // no whole number
  return u"1/" + IntToStr(static_cast<int64_t>(Speed)) + u" seconds";
}

}  // namespace

// One directory entry with its numbers already decoded. Value keeps the raw bytes because their
// meaning depends on Type and Count: the data itself, or an offset to it.
struct TExif::TEntry {
  uint16_t Tag;
  uint16_t Type;
  uint32_t Count;
  uint8_t Value[4];
};

// Reads the TIFF structure in its byte order.
class TExif::TReader {
 public:
  TReader(TStream* Stream, int64_t TiffStart, bool Motorola)
      : S(Stream), FTiffStart(TiffStart), FMotorola(Motorola) {}

  TStream* S;

  uint16_t Word(const uint8_t* P) const { return FMotorola ? PeekWordBE(P) : PeekWord(P); }
  uint32_t Long(const uint8_t* P) const { return FMotorola ? PeekUInt32BE(P) : PeekUInt32(P); }
  uint16_t ReadWord() { return FMotorola ? S->ReadWordBE() : S->ReadWord(); }
  // Offsets in the structure count from the TIFF header, not from the start of the file.
  void Seek(uint32_t Offset) { S->SetPosition(FTiffStart + Offset); }

  TEntry ReadEntry() {
    uint8_t B[12];
    // Read takes the buffer's last index, a start index and a count, hence 11, 0, 12. A short
    // entry raises and so ends the whole read.
    if (S->Read(B, 11, 0, 12) != 12) throw EStreamReadError();
    TEntry E;
    E.Tag = Word(B);
    E.Type = Word(B + 2);
    E.Count = Long(B + 4);
    std::memcpy(E.Value, B + 8, 4);
    return E;
  }

  // A BYTE or SHORT value is the first one stored in the value field; any other the field as
  // a 32-bit number.
  uint32_t Number(const TEntry& E) const {
    if (E.Type == ttByte) return E.Value[0];
    // Must not be read as 32 bits: a big-endian SHORT 6 is stored as 00 06 00 00, which would come
    // out as 393216.
    if (E.Type == ttShort) return Word(E.Value);
    return Long(E.Value);
  }

  // The 32-bit number at the value's offset; the directory position is kept.
  uint32_t LongAt(const TEntry& E) {
    const int64_t Back = S->GetPosition();
    Seek(Long(E.Value));
    // Four bytes are only the first half of a rational, its numerator: a resolution of 720/10
    // yields 720.
    uint8_t B[4];
    const int32_t Got = S->Read(B, 3, 0, 4);
    S->SetPosition(Back);
    if (Got != 4) throw EStreamReadError();
    return Long(B);
  }

  // The rational at the value's offset; false when it cannot be read whole.
  bool Rational(const TEntry& E, uint32_t& Num, uint32_t& Den) {
    const int64_t Back = S->GetPosition();
    Seek(Long(E.Value));
    uint8_t B[8];
    const int32_t Got = S->Read(B, 7, 0, 8);
    // Restored before the length check, so a failed read leaves the directory walk intact and
    // merely gives an empty text.
    S->SetPosition(Back);
    if (Got != 8) return false;
    Num = Long(B);
    Den = Long(B + 4);
    return true;
  }

  // An ASCII value: UTF-8 when its bytes are, else the default code page; trailing zero bytes
  // and blanks dropped.
  std::u16string String(const TEntry& E) {
    if (E.Count > MaxStringBytes) return {};
    std::vector<uint8_t> Bytes;
    // Up to 4 bytes are stored in the entry itself; "HP" with its zero byte has Count 3 and needs
    // no seek. Longer text lies at the offset held in Value.
    if (E.Count <= 4) {
      Bytes.assign(E.Value, E.Value + E.Count);
    } else {
      const int64_t Back = S->GetPosition();
      Seek(Long(E.Value));
      // Never more than the stream still holds.
      Bytes.resize(static_cast<std::size_t>(std::clamp<int64_t>(S->GetRemaining(), 0, E.Count)));
      const auto N = static_cast<int32_t>(Bytes.size());
      // Cuts the buffer to what was really read; a negative result counts as nothing.
      if (N > 0) Bytes.resize(static_cast<std::size_t>(std::max(S->Read(Bytes.data(), N - 1, 0, N), 0)));
      S->SetPosition(Back);
    }
    while (!Bytes.empty() && Bytes.back() == 0) Bytes.pop_back();
    const auto N = static_cast<int32_t>(Bytes.size());
    return TrimRightBlanks(UnmarkedTextToWide(Bytes.data(), N, 0, N, CP_ACP));
  }

  // A user comment: a string whose 8-byte character code "ASCII" is dropped.
  std::u16string Comment(const TEntry& E) {
    std::u16string S = String(E);
    // "ASCII", three zero bytes and "Nice day" give "Nice day". A comment with the code alone has
    // already lost its trailing zeros in String and arrives as 5 characters, so the size test
    // keeps substr from starting past the end.
    if (S.size() >= 5 && S.compare(0, 5, u"ASCII") == 0) S = TrimSpaces(S.size() > 8 ? S.substr(8) : u"");
    return TrimRightBlanks(S);
  }

  std::u16string Decimal(const TEntry& E) {
    uint32_t Num, Den;
    return Rational(E, Num, Den) ? DecimalText(Num, Den) : std::u16string();
  }
  std::u16string Fraction(const TEntry& E, const char16_t* Unit) {
    uint32_t Num, Den;
    return Rational(E, Num, Den) ? FractionText(Num, Den) + Unit : std::u16string();
  }
  std::u16string Shutter(const TEntry& E) {
    uint32_t Num, Den;
    return Rational(E, Num, Den) ? ShutterText(Num, Den) : std::u16string();
  }

 private:
  int64_t FTiffStart;
  bool FMotorola;
};

// Assigning a fresh object resets each field to its initialiser in the header, so a newly added
// field needs no line here.
void TExif::Clear() { *this = TExif(); }

void TExif::ReadFromStream(TStream* Stream) {
  Clear();
  TRef<TCachedReadStream> Cache(new TCachedReadStream(Stream, false, CacheBlockSize));
  TStream* S = Cache.Get();
  S->SetPosition(0);
  uint8_t Head[9] = {};
  // Anything not starting with the JPEG marker FF D8 leaves the fields cleared.
  if (S->Read(Head, 1, 0, 2) != 2 || Head[0] != 0xFF || Head[1] != 0xD8) return;

  auto Read9 = [S, &Head] {
    // Read's result is not checked, so the buffer is zeroed first; otherwise a short read could
    // leave the previous marker in place and be taken for a segment.
    std::memset(Head, 0, sizeof Head);
    S->Read(Head, 8, 0, 9);
  };
  auto IsApp1 = [&Head] { return Head[0] == 0xFF && Head[1] == 0xE1; };
  Read9();
  if (Head[0] == 0xFF && Head[1] == 0xE0) {
    // 20 is the 2-byte start marker, the 2-byte APP0 marker and a 16-byte segment.
    S->SetPosition(AfterJfifApp0);
    Read9();
  }
  if (!IsApp1()) {
    // The search begins after the 9 bytes just read: at 11, or at 29 when an APP0 was skipped.
    const int64_t From = S->GetPosition();
    std::vector<uint8_t> Near(App1SearchSize);
    const int32_t Got = S->Read(Near.data(), App1SearchSize - 1, 0, App1SearchSize);
    for (int32_t I = 0; I <= Got - 3; ++I) {
      if (Near[I] == 0xFF && Near[I + 1] == 0xE1) {
        // Rereading from the marker leaves the stream 9 bytes past it, just as when APP1 follows
        // directly; the offsets below rely on that.
        S->SetPosition(From + I);
        Read9();
        break;
      }
    }
  }
  if (!IsApp1()) return;
  Found = true;
  // After the marker, the length, "Exif" and its two zero bytes.
  const int64_t TiffStart = S->GetPosition() + 1;

  uint8_t Header[11];
  if (S->Read(Header, 10, 0, 11) != 11) throw EStreamReadError();
  // Header[0] is the second zero byte. The byte order follows at 1, the directory offset at 5 and,
  // if the directory comes straight after the 8-byte TIFF header, its entry count at 9.
  Motorola = Header[1] == 'M' && Header[2] == 'M';
  TReader R(S, TiffStart, Motorola);
  const uint32_t IFD0Offset = R.Long(Header + 5);
  int64_t Count = R.Word(Header + 9);
  // With offset 8 the count is already in Header and the stream stands at the first entry. Any
  // other offset needs a seek, and the count is read there.
  if (IFD0Offset != 8) {
    R.Seek(IFD0Offset);
    Count = R.ReadWord();
  }
  // With the substituted count, the walk relies on an entry with tag 0 to stop it early.
  ReadIFD0(R, Count == 0 ? DefaultIFD0Entries : Count);
  if (ExifIFDOffset != 0) {
    // The offset is kept as int32_t in the public field; casting back restores values above 2^31.
    R.Seek(static_cast<uint32_t>(ExifIFDOffset));
    ReadExifIFD(R, R.ReadWord());
  }
}

void TExif::ReadIFD0(TReader& R, int64_t Count) {
  for (int64_t I = 0; I < Count; ++I) {
    // Each turn expects the stream at the next entry, which holds because the value readers
    // restore the position.
    const TEntry E = R.ReadEntry();
    switch (E.Tag) {
      case 0:
        return;
      case tagImageDescription:
        ImageDescription = R.String(E);
        break;
      case tagMake:
        Make = R.String(E);
        break;
      case tagModel:
        Model = R.String(E);
        break;
      case tagSoftware:
        Software = R.String(E);
        break;
      case tagDateTime:
        DateTime = R.String(E);
        break;
      case tagArtist:
        Artist = R.String(E);
        break;
      case tagCopyright:
        Copyright = R.String(E);
        break;
      case tagOrientation:
        // Narrowed before the lookup, so the text matches the stored number.
        Orientation = static_cast<uint8_t>(R.Number(E));
        OrientationText = CodeText(OrientationTexts, Orientation);
        break;
      case tagXResolution:
        XResolution = static_cast<int32_t>(R.LongAt(E));
        break;
      case tagYResolution:
        YResolution = static_cast<int32_t>(R.LongAt(E));
        break;
      case tagExifIFD:
        ExifIFDOffset = static_cast<int32_t>(R.Long(E.Value));
        break;
      case tagUserComment:
        // The first non-empty comment in IFD0 wins here; one in the Exif directory, read later,
        // replaces it.
        if (UserComment.empty()) UserComment = R.Comment(E);
        break;
      default:
        break;
    }
  }
}

void TExif::ReadExifIFD(TReader& R, int64_t Count) {
  for (int64_t I = 0; I < Count; ++I) {
    const TEntry E = R.ReadEntry();
    switch (E.Tag) {
      // Tag 0 ends this directory too, before Count is reached.
      case 0:
        return;
      case tagDateTimeOriginal:
        DateTimeOriginal = R.String(E);
        break;
      case tagDateTimeDigitized:
        DateTimeDigitized = R.String(E);
        break;
      case tagUserComment:
        UserComment = R.Comment(E);
        break;
      case tagExposureTime:
        // A rational that cannot be read gives an empty text without the unit.
        ExposureTime = R.Fraction(E, u" seconds");
        break;
      case tagFocalLength:
        FocalLength = R.Fraction(E, u" mm");
        break;
      case tagFNumber:
        FNumber = R.Decimal(E);
        break;
      case tagCompressedBitsPerPixel:
        CompressedBitsPerPixel = R.Decimal(E);
        break;
      case tagApertureValue:
        ApertureValue = R.Decimal(E);
        break;
      case tagMaxApertureValue:
        MaxApertureValue = R.Decimal(E);
        break;
      case tagShutterSpeedValue:
        ShutterSpeedValue = R.Shutter(E);
        break;
      case tagExposureProgram:
        ExposureProgram = static_cast<uint8_t>(R.Number(E));
        ExposureProgramText = CodeText(ExposureProgramTexts, ExposureProgram);
        break;
      case tagMeteringMode:
        MeteringMode = static_cast<uint8_t>(R.Number(E));
        MeteringModeText = CodeText(MeteringModeTexts, MeteringMode);
        break;
      case tagLightSource:
        LightSource = static_cast<uint8_t>(R.Number(E));
        LightSourceText = CodeText(LightSourceTexts, LightSource);
        break;
      case tagFlash:
        Flash = static_cast<uint8_t>(R.Number(E));
        FlashText = CodeText(FlashTexts, Flash, u"No Flash");
        break;
      case tagISOSpeedRatings:
        ISOSpeedRatings = static_cast<int16_t>(R.Number(E));
        break;
      case tagPixelXDimension:
        PixelXDimension = static_cast<int32_t>(R.Number(E));
        break;
      case tagPixelYDimension:
        PixelYDimension = static_cast<int32_t>(R.Number(E));
        break;
      default:
        break;
    }
  }
}
