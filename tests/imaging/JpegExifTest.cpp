/*
 * Checks the text and number fields that TExif fills from a JPEG stream, using files generated for
 * the fixture. Most checks go through Read, which parses a file into a new TExif, and compare the
 * fields with tables that pair a member pointer with its expected text. The last test also reuses
 * one TExif for several streams, because a failed or empty read must not leave the previous
 * picture's values behind.
 */
#include "imaging/JpegExif.h"

#include <vector>

#include "JpegMetaFixture.h"
#include "foundation/NumberText.h"
#include "foundation/StringStream.h"

namespace {

TExif Read(const std::string& File) {
  TExif Exif;
  // The temporary reference returned by Open lasts until the end of this statement, so the stream
  // stays alive for the whole read and is let go afterwards.
  Exif.ReadFromStream(JpegMetaTest::Open(File).Get());
  return Exif;
}

}  // namespace

TEST_F(JpegMetaTest, ExifFieldsInEitherByteOrder) {
  struct TField {
    const char* Name;
    // A pointer to member lets one loop check many fields; F.Text is applied to the parsed object
    // with E.*F.Text.
    std::u16string TExif::*Text;
    std::u16string Expected;
  };
  const TField Texts[] = {
      {"ImageDescription", &TExif::ImageDescription, u"Harbour at dusk"},
      {"Make (held in the value field)", &TExif::Make, u"Cam"},
      {"Model", &TExif::Model, u"Model X1"},
      {"OrientationText", &TExif::OrientationText, u"Rotated 90 right"},
      {"Software", &TExif::Software, u"Editor 2.0"},
      {"DateTime", &TExif::DateTime, u"2024:02:29 10:11:12"},
      {"Artist (UTF-8)", &TExif::Artist, u"Jos\u00e9 Ruiz"},
      {"Copyright (trailing blanks dropped)", &TExif::Copyright, u"(c) 2024"},
      {"ExposureTime", &TExif::ExposureTime, u"1/60 seconds"},
      {"FNumber", &TExif::FNumber, u"2.8"},
      {"ExposureProgramText", &TExif::ExposureProgramText, u"Aperture Priority"},
      {"DateTimeOriginal", &TExif::DateTimeOriginal, u"2024:02:28 09:00:00"},
      {"DateTimeDigitized", &TExif::DateTimeDigitized, u"2024:02:28 09:00:01"},
      {"CompressedBitsPerPixel", &TExif::CompressedBitsPerPixel, u"2.5"},
      {"ShutterSpeedValue", &TExif::ShutterSpeedValue, u"1/64 seconds"},
      {"ApertureValue", &TExif::ApertureValue, u"2.97"},
      {"MaxApertureValue", &TExif::MaxApertureValue, u"4.0"},
      {"MeteringModeText", &TExif::MeteringModeText, u"Pattern"},
      {"LightSourceText", &TExif::LightSourceText, u"Other"},
      {"FlashText", &TExif::FlashText, u"Flash (Auto)"},
      {"FocalLength", &TExif::FocalLength, u"50/1 mm"},
      {"UserComment (8-byte code dropped)", &TExif::UserComment, u"Holiday"},
  };
  // Both byte orders must give identical values, so one table serves both files and only the
  // Motorola flag differs.
  for (const char* File : {"exif-full-ii.jpg", "exif-full-mm.jpg"}) {
    SCOPED_TRACE(File);
    const TExif E = Read(File);
    EXPECT_TRUE(E.Found);
    EXPECT_EQ(E.Motorola, std::string(File) == "exif-full-mm.jpg");
    for (const TField& F : Texts) EXPECT_EQ(E.*F.Text, F.Expected) << F.Name;
    EXPECT_EQ(E.Orientation, 6);
    EXPECT_EQ(E.ExposureProgram, 3);
    EXPECT_EQ(E.MeteringMode, 5);
    EXPECT_EQ(E.LightSource, 255);
    // 25 is binary 11001: bit 0 says the flash fired and bits 3 and 4 together say auto mode,
    // hence "Flash (Auto)" above.
    EXPECT_EQ(E.Flash, 25);
    EXPECT_EQ(E.ISOSpeedRatings, 400);
    EXPECT_EQ(E.XResolution, 72);
    EXPECT_EQ(E.YResolution, 300);
    // 640 stored as SHORT, 480 as LONG: both whole.
    EXPECT_EQ(E.PixelXDimension, 640);
    EXPECT_EQ(E.PixelYDimension, 480);
    // Only the presence of the offset is checked, since its value depends on the layout of the
    // file.
    EXPECT_NE(E.ExifIFDOffset, 0);
  }

  // As exiftool writes them.
  for (const char* File : {"exiftool-ii.jpg", "exiftool-mm.jpg"}) {
    SCOPED_TRACE(File);
    const TExif E = Read(File);
    EXPECT_EQ(E.Motorola, std::string(File) == "exiftool-mm.jpg");
    EXPECT_EQ(E.Make, u"Canon");
    EXPECT_EQ(E.Model, u"EOS 5D");
    EXPECT_EQ(E.ImageDescription, u"A view");
    EXPECT_EQ(E.OrientationText, u"Rotated 90 right");
    EXPECT_EQ(E.ExposureTime, u"1/60 seconds");
    EXPECT_EQ(E.FNumber, u"2.8");
    EXPECT_EQ(E.FocalLength, u"50/1 mm");
    EXPECT_EQ(E.ShutterSpeedValue, u"1/64 seconds");
    EXPECT_EQ(E.ISOSpeedRatings, 400);
    EXPECT_EQ(E.UserComment, u"Holiday");
    EXPECT_EQ(E.DateTimeOriginal, u"2024:02:29 10:11:12");
  }
}

TEST_F(JpegMetaTest, ExifCodedAndRationalTexts) {
  // Indexed by the stored orientation number. EXIF defines 1 to 8, so 0 and 9 are the values just
  // outside and both read as "Unknown".
  const char16_t* Orientations[] = {u"Unknown",
                                    u"Normal",
                                    u"Mirrored",
                                    u"Rotated 180",
                                    u"Rotated 180, mirrored",
                                    u"Rotated 90 left, mirrored",
                                    u"Rotated 90 right",
                                    u"Rotated 90 right, mirrored",
                                    u"Rotated 90 left",
                                    u"Unknown"};
  for (int V = 0; V < 10; ++V) {
    const TExif E = Read("exif-orient-" + std::to_string(V) + ".jpg");
    // The number is kept as stored even when it has no meaning: 9 stays 9 while its text is
    // "Unknown".
    EXPECT_EQ(E.Orientation, V);
    EXPECT_EQ(E.OrientationText, Orientations[V]) << V;
  }

  struct TCase {
    // Only the middle of the file name: "fnumber-4" opens exif-fnumber-4.jpg.
    const char* File;
    std::u16string TExif::*Field;
    std::u16string Expected;
  };
  // Exposure times are reduced to a 1/n form where possible, whole seconds keep "/1", and a value
  // that can't be expressed leaves an empty text, not a zero.
  const TCase Cases[] = {
      {"exposure-1250", &TExif::ExposureTime, u"1/125 seconds"},
      {"exposure-3-10", &TExif::ExposureTime, u"3/10 seconds"},
      {"exposure-50", &TExif::ExposureTime, u"50/1 seconds"},
      {"exposure-micro", &TExif::ExposureTime, u"0 seconds"},
      {"fnumber-4", &TExif::FNumber, u"4.0"},
      {"fnumber-zero", &TExif::FNumber, u""},
      {"shutter-big", &TExif::ShutterSpeedValue, u"1 seconds"},
      {"shutter-gap", &TExif::ShutterSpeedValue, u""},
      {"shutter-zero", &TExif::ShutterSpeedValue, u""},
      {"comment-ifd0", &TExif::UserComment, u"In IFD0"},
      {"comment-blank", &TExif::UserComment, u""},
  };
  for (const TCase& C : Cases) EXPECT_EQ(Read("exif-" + std::string(C.File) + ".jpg").*C.Field, C.Expected) << C.File;
}

TEST_F(JpegMetaTest, ExifBlockIsLookedForNearTheStart) {
  struct TCase {
    const char* File;
    bool Found;
    std::u16string Make;
  };
  const TCase Cases[] = {
      {"exif-no-app0.jpg", true, u"Maker"},       // right after the start
      {"exif-big-app0.jpg", true, u"Maker"},      // found by searching
      {"exif-far.jpg", false, u""},               // more than 2000 bytes on
      {"exif-no-exif.jpg", false, u""},
      {"exif-ifd0-entries0.jpg", true, u"Ab"},    // an entry count of 0 read as 100
      {"walk.jpg", true, u"Maker"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.File);
    const TExif E = Read(C.File);
    EXPECT_EQ(E.Found, C.Found);
    EXPECT_EQ(E.Make, C.Make);
  }

  // One object serves all the reads below, so their order matters: each starts with what the one
  // before left.
  TExif E;
  TRef<TStream> NotJpeg(new TStringStream("\xFF\xE1 not a JPEG"));
  // The data opens with an APP1 marker but lacks the FF D8 start, which must end in Found being
  // false without an exception.
  E.ReadFromStream(NotJpeg.Get());
  EXPECT_FALSE(E.Found);
  // A directory cut short raises; what was read stays, and the next read starts clean.
  EXPECT_THROW(E.ReadFromStream(Open("exif-cut.jpg").Get()), EStreamReadError);
  EXPECT_TRUE(E.Found);
  EXPECT_EQ(E.Make, u"Cam");
  // This file has no EXIF block, so "Cam" from the cut file would still show here if the read
  // didn't clear the fields first.
  E.ReadFromStream(Open("exif-no-exif.jpg").Get());
  EXPECT_FALSE(E.Found);
  EXPECT_EQ(E.Make, u"");
}
