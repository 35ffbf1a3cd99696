#pragma once
// TExif: the EXIF block of a JPEG file (the TIFF structure an APP1 segment carries) turned
// into text fields a user can read: descriptions, camera, dates, exposure data with their
// usual wording. Only the tags listed with the fields are read; a file without EXIF leaves
// every field empty.
#include <cstdint>
#include <string>

#include "foundation/Ref.h"
#include "foundation/Stream.h"

class TExif {
 public:
  // ImageDescription (270), IFD0.
  std::u16string ImageDescription;
  std::u16string Make;   // 271
  std::u16string Model;  // 272
  uint8_t Orientation = 0;  // 274
  std::u16string OrientationText;
  std::u16string Copyright;  // 33432
  // An APP1 segment was found.
  bool Found = false;
  std::u16string DateTime;           // 306, IFD0
  std::u16string DateTimeOriginal;   // 36867, Exif IFD
  std::u16string DateTimeDigitized;  // 36868, Exif IFD
  // 37510 of the Exif IFD, or of IFD0 while still empty; the 8-byte code "ASCII" dropped.
  std::u16string UserComment;
  std::u16string ExposureTime;  // 33434: "<fraction> seconds"
  std::u16string FocalLength;   // 37386: "<fraction> mm"
  std::u16string FNumber;       // 33437: decimal text
  std::u16string ShutterSpeedValue;  // 37377: "1/<2^value> seconds"
  std::u16string ApertureValue;      // 37378: decimal text
  std::u16string MaxApertureValue;   // 37381: decimal text
  uint8_t ExposureProgram = 0;       // 34850
  std::u16string ExposureProgramText;
  int32_t PixelXDimension = 0;  // 40962
  int32_t PixelYDimension = 0;  // 40963
  int32_t XResolution = 0;      // 282, the rational's numerator
  int32_t YResolution = 0;      // 283
  uint8_t MeteringMode = 0;     // 37383
  std::u16string MeteringModeText;
  uint8_t LightSource = 0;  // 37384
  std::u16string LightSourceText;
  uint8_t Flash = 0;  // 37385
  std::u16string FlashText;
  int16_t ISOSpeedRatings = 0;  // 34855
  std::u16string Software;      // 305
  std::u16string Artist;        // 315
  std::u16string CompressedBitsPerPixel;  // 37122: decimal text
  int32_t ExifIFDOffset = 0;  // 34665, IFD0
  // The TIFF byte order is "MM" (big-endian).
  bool Motorola = false;

  // Every field cleared.
  void Clear();
  // Reads the EXIF block of the JPEG that Stream holds from position 0 (through a cache of
  // 1024-byte blocks; Stream is left at some position). A stream that is not a JPEG, or whose
  // APP1 segment is not within about 2000 bytes of the start, leaves every field cleared. A
  // directory cut short raises the stream's read error; the fields read so far stay.
  void ReadFromStream(TStream* Stream);

 private:
  struct TEntry;
  class TReader;
  void ReadIFD0(TReader& R, int64_t Count);
  void ReadExifIFD(TReader& R, int64_t Count);
};
