/*
 * Exercises the system bitmap classes: creation through the global CreateBitmapHook, cloning,
 * copying with format conversion and premultiplication, filling, bounded pixel reads, and views
 * onto rows that belong to another bitmap. Many tests start from Numbered, whose bytes tell a
 * pixel's position, and compare rows as hex text from Row. CreateSysBitmap goes through the hook,
 * so the test that replaces the hook has to put it back before other tests run. Progress callbacks
 * receive a fraction and can stop a copy by answering false. Reference counts show whether a
 * wrapper or view holds its source.
 */
#include "imaging/SysBitmap.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/Assert.h"
#include "foundation/TextConv.h"
#include "support/AssertText.h"
#include "support/HexBytes.h"

namespace sys_bitmap_test {  // own scope: other files of the unity batch use the same helper names

namespace {

// A wrapper whose 4-byte pixel (X, Y) is (X, Y, 7, 9).
TRef<TSysBitmap> Numbered(int32_t W, int32_t H) {
  TRef<TSysBitmap> B = CreateSysBitmap(W, H, PixelFormatA8R8G8B8);
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W; ++X) B->Line32(Y)[X] = {static_cast<uint8_t>(X), static_cast<uint8_t>(Y), 7, 9};
  return B;
}

// Takes width times pixel size, so padding behind the last pixel never enters a comparison.
std::string Row(const TSysBitmap& B, int32_t Y) {
  return BytesToHex(B.ScanLine(Y), static_cast<std::size_t>(B.Width()) * B.GetBytesPerPixel());
}

}  // namespace

TEST(SysBitmap, CreateSysBitmapWrapsANewPlainBitmap) {
  TRef<TSysBitmap> B = CreateSysBitmap(4, 3, PixelFormatA8R8G8B8);
  auto* W = dynamic_cast<TSysDirectWrapper*>(B.Get());
  ASSERT_NE(W, nullptr);
  EXPECT_EQ(W->Pitch(), 0);
  EXPECT_EQ(W->Width(), 4);
  EXPECT_EQ(W->Height(), 3);
  EXPECT_TRUE(W->OwnsBitmap());
  ASSERT_NE(W->Bitmap(), nullptr);
  EXPECT_EQ(W->Bitmap()->Rows32().size(), 3u);
  for (int32_t Y = 0; Y < 3; ++Y) {
    // Equal addresses mean that the wrapper shares the inner bitmap's memory and keeps no second
    // copy of the pixels.
    EXPECT_EQ(W->ScanLine(Y), W->Bitmap()->RowAddress(Y));
    // Four pixels of four bytes: a new bitmap starts zeroed, which later tests rely on to tell
    // untouched pixels.
    EXPECT_EQ(Row(*W, Y), BytesToHex(std::string(16, '\0')));
  }
  EXPECT_EQ(W->Line24(0), nullptr);  // only the view of the format's pixel size is set
  EXPECT_NE(CreateSysBitmapOfSize({2, 5}, PixelFormatR8G8B8)->Line24(4), nullptr);
}

TEST(SysBitmap, TheBitmapClassHookServesWrappersAndPassesTheRestOn) {
  struct {
    TBitmapClass Requested;
    std::u16string Made;  // empty: nil
  } const Cases[] = {
      {nullptr, u"TSysDirectWrapper"},
      {&TBitmap::ClassInfo, u"TSysDirectWrapper"},
      {&TSysBitmap::ClassInfo, u"TSysDirectWrapper"},
      {&TSysDirectWrapper::ClassInfo, u"TSysDirectWrapper"},
      {&TDirectBitmap::ClassInfo, u"TDirectBitmap"},
      {&TRefBitmap::ClassInfo, u""},
      {&TCropBitmap::ClassInfo, u""},
  };
  for (const auto& C : Cases) {
    TRef<TBitmap> B = CreateBitmapHook(2, 2, PixelFormatA8, C.Requested, nullptr, {});
    EXPECT_EQ(B ? B->ClassName() : u"", C.Made);
  }
  // The plain bitmap's handler alone serves only classes TDirectBitmap derives from.
  EXPECT_EQ(DirectBitmapHandler(2, 2, PixelFormatA8, nullptr, nullptr, {}), nullptr);
  // Unlike the hook, which turns both a null class and TBitmap into a wrapper, this handler
  // refuses null and answers TBitmap with its own class.
  EXPECT_EQ(DirectBitmapHandler(2, 2, PixelFormatA8, &TBitmap::ClassInfo, nullptr, {})->ClassName(), u"TDirectBitmap");

  // A source is copied in, and the progress callback is kept.
  auto Src = Numbered(3, 2);
  // The callback answers false, yet the copy must be complete: pixel (2, 1) of the second row is
  // checked below. Its source bytes 2, 1, 7, 9 lose the alpha 9 on the way to three bytes.
  TRef<TBitmap> Copy = CreateBitmapHook(3, 2, PixelFormatR8G8B8, &TDirectBitmap::ClassInfo, Src.Get(),
                                        [](float) { return false; });
  auto* D = dynamic_cast<TDirectBitmap*>(Copy.Get());
  ASSERT_NE(D, nullptr);
  EXPECT_EQ(D->Rows24()[1][2], (TFColor{2, 1, 7}));
  EXPECT_FALSE(D->Progress(0.5f));
}

TEST(SysBitmap, CloneCopiesThroughTheHook) {
  auto Src = Numbered(3, 2);
  TRef<TBitmap> C = Src->Clone();
  auto* W = dynamic_cast<TSysDirectWrapper*>(C.Get());
  ASSERT_NE(W, nullptr);
  // A clone has rows of its own, so writing to it leaves the source alone.
  EXPECT_NE(W->ScanLine(0), Src->ScanLine(0));
  EXPECT_EQ(Row(*W, 1), Row(*Src, 1));
  EXPECT_EQ(W->PixelFormat(), PixelFormatA8R8G8B8);

  TRef<TBitmap> Rgb = Src->CloneAs(PixelFormatR8G8B8, nullptr, {});
  auto* R = dynamic_cast<TSysBitmap*>(Rgb.Get());
  ASSERT_NE(R, nullptr);
  EXPECT_EQ(Row(*R, 1), "00 01 07 01 01 07 02 01 07");

  auto Plain = MakeRef<TDirectBitmap>(2, 1, PixelFormatY8);
  Plain->Rows()[0][1] = 42;
  TRef<TBitmap> PlainCopy = Plain->Clone();
  // Has to be an ASSERT, because the static_cast below is valid only for this class.
  ASSERT_EQ(PlainCopy->ClassName(), u"TDirectBitmap");
  EXPECT_EQ(static_cast<TDirectBitmap*>(PlainCopy.Get())->Rows()[0][1], 42);

  // No handler serves the views.
  auto Crop = MakeRef<TCropBitmap>(TRect{0, 0, 2, 2}, Src.Get(), false);
  EXPECT_EQ(Crop->Clone(), nullptr);
  auto View = MakeRef<TRefBitmap>(TPoint{3, 2}, PixelFormatA8R8G8B8, Src->ScanLines(), 0, nullptr, false);
  EXPECT_EQ(View->Clone(), nullptr);

  // A null format or class places no demand. A given class also matches a descendant, so the crop
  // passes as TSysBitmap and as TRefBitmap but not as the wrapper class, and a given format must
  // be the bitmap's own.
  EXPECT_TRUE(Crop->IsCompatible(nullptr, &TSysBitmap::ClassInfo));
  EXPECT_TRUE(Crop->IsCompatible(PixelFormatA8R8G8B8, &TRefBitmap::ClassInfo));
  EXPECT_FALSE(Crop->IsCompatible(PixelFormatR8G8B8, nullptr));
  EXPECT_FALSE(Crop->IsCompatible(nullptr, &TSysDirectWrapper::ClassInfo));
}

TEST(SysBitmap, AHandlerThatAnswersWithAnotherClassIsAnInvalidCast) {
  // The hook is global state shared with the other tests. The checks below are EXPECTs, which do
  // not leave the test when they fail, so the line that restores it is still reached.
  const TCreateBitmapProc Saved = CreateBitmapHook;
  CreateBitmapHook = [](int32_t W, int32_t H, TPixelFormat* F, TBitmapClass, TBitmap*,
                        const TProgressEvent&) -> TRef<TBitmap> { return MakeRef<TDirectBitmap>(W, H, F); };
  EXPECT_THROW(CreateSysBitmap(2, 2, PixelFormatA8), EInvalidCast);
  CreateBitmapHook = [](int32_t, int32_t, TPixelFormat*, TBitmapClass, TBitmap*,
                        const TProgressEvent&) -> TRef<TBitmap> { return nullptr; };
  // A null answer is passed on as null; only an object of the wrong class throws.
  EXPECT_EQ(CreateSysBitmap(2, 2, PixelFormatA8), nullptr);
  CreateBitmapHook = Saved;
}

// APremultiply picks the divisor: 255 divides exactly, 256 shifts by eight bits, and 0 copies the
// colour as it is. For 200 at alpha 128 both give 100 (25600 / 255 = 100.39, 25600 / 256 = 100).
// They part at 255 with alpha 1, where 255 / 255 is 1 but 255 >> 8 is 0.
TEST(SysBitmap, CopyFromPremultiplies) {
  struct {
    int32_t APremultiply;
    TFColorA In, Out;
  } const Cases[] = {
      {255, {200, 100, 50, 128}, {100, 50, 25, 128}},
      {256, {200, 100, 50, 128}, {100, 50, 25, 128}},
      {255, {255, 255, 255, 1}, {1, 1, 1, 1}},  // (c * A) div 255
      {256, {255, 255, 255, 1}, {0, 0, 0, 1}},  // (c * A) shr 8
      {255, {200, 100, 50, 255}, {200, 100, 50, 255}},
      {256, {200, 100, 50, 0}, {0, 0, 0, 0}},
      {0, {200, 100, 50, 128}, {200, 100, 50, 128}},
  };
  for (const auto& C : Cases) {
    // From a system bitmap (rows read directly) and from a plain bitmap (read through GetPixels).
    TRef<TSysBitmap> Sys = CreateSysBitmap(2, 1, PixelFormatA8R8G8B8);
    // Only the second pixel is set; the first stays zero and must come out as zero.
    Sys->Line32(0)[1] = C.In;
    auto Plain = MakeRef<TDirectBitmap>(2, 1, PixelFormatA8R8G8B8);
    Plain->Rows32()[0][1] = C.In;
    // The casts give both list entries one type, without which the loop's initializer list could
    // not be deduced.
    for (TBitmap* Src : {static_cast<TBitmap*>(Sys.Get()), static_cast<TBitmap*>(Plain.Get())}) {
      TRef<TSysBitmap> Dst = CreateSysBitmap(2, 1, PixelFormatA8R8G8B8);
      Dst->CopyFrom({0, 0, 2, 1}, *Src, {0, 0}, C.APremultiply);
      EXPECT_EQ(Dst->Line32(0)[1], C.Out) << C.APremultiply << " " << int(C.In.A) << " from " << ToUtf8(Src->ClassName());
      EXPECT_EQ(Dst->Line32(0)[0], TFColorA{});
    }
  }
}

TEST(SysBitmap, PremultiplyingSkipsFormatsWithoutFourByteAlphaPixels) {
  auto Src = Numbered(2, 1);
  Src->Line32(0)[1] = {200, 100, 50, 128};
  TRef<TSysBitmap> Rgb = CreateSysBitmap(2, 1, PixelFormatR8G8B8);
  Rgb->CopyFrom({0, 0, 2, 1}, *Src, {0, 0}, 255);
  // The colour C8 64 32 is still 200, 100, 50: the factor 255 has no effect here, since the
  // destination has no alpha to go with it.
  EXPECT_EQ(Row(*Rgb, 0), "00 00 07 C8 64 32");
  // A one-byte alpha row is never read as four-byte pixels.
  TRef<TSysBitmap> Alpha = CreateSysBitmap(3, 1, PixelFormatA8);
  Alpha->CopyFrom({0, 0, 3, 1}, *Src, {0, 0}, 256);
  // The alphas 9 and 128 arrive unchanged. The third byte stays zero because the source is only
  // two pixels wide and the copy is clipped to it.
  EXPECT_EQ(Row(*Alpha, 0), "09 80 00");
}

TEST(SysBitmap, CopyFromChecksAPremultiplyBeforeCopying) {
  auto Src = Numbered(2, 2);
  TRef<TSysBitmap> Dst = CreateSysBitmap(2, 2, PixelFormatA8R8G8B8);
  int Calls = 0;
  Dst->SetOnProgress([&Calls](float) { return ++Calls, true; });
  // The values lie next to the accepted 0, 255 and 256 or between them. The check comes before any
  // work, so the rows stay zero and the callback is not asked once.
  for (int32_t Bad : {128, -1, 1, 257})
    EXPECT_EQ(AssertTextOf([&] { Dst->CopyFrom({0, 0, 2, 2}, *Src, {0, 0}, Bad); }),
              u"Invalid APremultiply parameter Value");
  EXPECT_EQ(Row(*Dst, 1), BytesToHex(std::string(8, '\0')));
  EXPECT_EQ(Calls, 0);
}

TEST(SysBitmap, ProgressIsAskedOncePerRowAndAtTheEnd) {
  auto Src = Numbered(2, 4);
  struct {
    bool GoOn;
    TRect Rect;
    std::vector<float> Calls;
    int32_t RowsCopied;
  } const Cases[] = {
      {true, {0, 0, 2, 4}, {0, 0.25f, 0.5f, 0.75f, 1}, 4},
      {false, {0, 0, 2, 4}, {0, 1}, 0},  // stopped at once: nothing copied, still the final 1.0
      {true, {5, 0, 7, 4}, {1}, 0},      // clipped away
  };
  for (const auto& C : Cases) {
    TRef<TSysBitmap> Dst = CreateSysBitmap(2, 4, PixelFormatA8R8G8B8);
    std::vector<float> Calls;
    Dst->SetOnProgress([&Calls, &C](float F) {
      Calls.push_back(F);
      return C.GoOn;
    });
    Dst->CopyFrom(C.Rect, *Src, {0, 0}, 0);
    EXPECT_EQ(Calls, C.Calls);
    // Compares two truths: rows below RowsCopied must match and the others must differ. Numbered
    // puts 7 and 9 into each pixel, so a row left at zero cannot match by chance.
    for (int32_t Y = 0; Y < 4; ++Y) EXPECT_EQ(Row(*Dst, Y) == Row(*Src, Y), Y < C.RowsCopied) << Y;
  }
}

TEST(SysBitmap, CopyFromConvertsFromEveryKindOfSource) {
  auto Src = Numbered(3, 2);
  TRef<TSysBitmap> Rgb = CreateSysBitmap(3, 2, PixelFormatR8G8B8);
  // Cutting column -1 off the target moves the source start from (0, 1) to (1, 1), so row 0
  // receives source pixels (1, 1) and (2, 1). The third column lies outside the rectangle and
  // stays zero.
  Rgb->CopyFrom({-1, 0, 2, 2}, *Src, {0, 1}, 0);  // clipped: source position moves right
  EXPECT_EQ(Row(*Rgb, 0), "01 01 07 02 01 07 00 00 00");
  auto Plain = MakeRef<TDirectBitmap>(3, 2, PixelFormatR8G8B8);
  Plain->Rows24()[1][2] = {1, 2, 3};
  TRef<TSysBitmap> Argb = CreateSysBitmap(3, 2, PixelFormatA8R8G8B8);
  Argb->AssignFrom(*Plain);
  // A source without alpha yields opaque pixels, black ones included.
  EXPECT_EQ(Row(*Argb, 1), "00 00 00 FF 00 00 00 FF 01 02 03 FF");
  Rgb->AssignFrom(*Plain);  // same format from a plain bitmap
  EXPECT_EQ(Row(*Rgb, 1), "00 00 00 00 00 00 01 02 03");
}

// The colour has red 51, green 102, blue 153 and alpha 128, stored blue first as 99 66 33 80. The
// premultiplied format scales each channel, for blue 153 * 128 / 255 = 76 (4C). For 16 bits the
// channels shrink to 6, 25 and 19, which pack to 0x3333.
TEST(SysBitmap, FillRectConvertsTheColourOnceAndCopiesRuns) {
  const uint32_t Color = MakeARGB(51, 102, 153, 128);
  struct {
    TPixelFormat* const* Format;
    const char* Pixel;
  } const Cases[] = {
      {&PixelFormatA8R8G8B8, "99 66 33 80"},
      {&PixelFormatA8r8g8b8, "4C 33 19 80"},
      {&PixelFormatR8G8B8, "99 66 33"},
      {&PixelFormatB5G6R5, "33 33"},
  };
  for (const auto& C : Cases) {
    TRef<TSysBitmap> B = CreateSysBitmap(3, 2, *C.Format);
    int Calls = 0;
    // Adds one only for the closing report of 1.0, so Calls counts finished fills however many
    // rows are reported in between.
    B->SetOnProgress([&Calls](float F) { return Calls += F == 1.0f, true; });
    // Clipped to the bitmap, this leaves pixels 1 and 2 of the second row. The checks read the
    // last of them, then the first row and pixel 0, which must stay zero.
    B->FillRect({1, 1, 9, 9}, Color);
    EXPECT_EQ(BytesToHex(B->ScanLine(1) + 2 * B->GetBytesPerPixel(), static_cast<std::size_t>(B->GetBytesPerPixel())),
              C.Pixel);
    EXPECT_EQ(Row(*B, 0), BytesToHex(std::string(3u * B->GetBytesPerPixel(), '\0')));
    EXPECT_EQ(BytesToHex(B->ScanLine(1), static_cast<std::size_t>(B->GetBytesPerPixel())),
              BytesToHex(std::string(static_cast<std::size_t>(B->GetBytesPerPixel()), '\0')));
    // An empty rectangle paints nothing but still sends the closing report, which brings the count
    // to two.
    B->FillRect({0, 0, 0, 2}, Color);
    EXPECT_EQ(Calls, 2);
  }
  // Wider than one run: every pixel of the rectangle, and nothing beside it.
  TRef<TSysBitmap> Wide = CreateSysBitmap(2000, 2, PixelFormatA8R8G8B8);
  Wide->FillRect({1, 0, 1999, 1}, Color);
  for (int32_t X = 0; X < 2000; ++X)
    ASSERT_EQ(Wide->Line32(0)[X], X >= 1 && X < 1999 ? (TFColorA{153, 102, 51, 128}) : TFColorA{}) << X;
  EXPECT_EQ(Wide->Line32(1)[5], TFColorA{});

  // A pixel larger than the run buffer still fills whole pixels.
  TRef<TSysBitmap> Huge = CreateSysBitmap(3, 1, FindPixelFormat(u"A8X32760"));
  // 8 + 32760 bits make 4096 bytes. The offsets below are built on that size, so a mismatch has to
  // end the test here.
  ASSERT_EQ(Huge->GetBytesPerPixel(), 4096);
  Huge->FillRect({0, 0, 3, 1}, Color);
  for (int32_t X = 0; X < 3; ++X) {
    // The alpha 128 sits in the pixel's last byte, so finding it at each 4096-byte step shows that
    // whole pixels were written.
    EXPECT_EQ(Huge->ScanLine(0)[X * 4096 + 4095], 0x80) << X;
    EXPECT_EQ(Huge->ScanLine(0)[X * 4096], 0) << X;
  }
}

TEST(SysBitmap, ReadsStayInsideTheBitmapAndTheBuffer) {
  auto B = Numbered(4, 2);
  std::vector<uint8_t> Bytes(10);
  // The result is a byte count, and the smallest limit wins: five pixels are asked for, three
  // remain in the row from column 1, and ten bytes hold two, hence 8.
  EXPECT_EQ(B->GetPixels(Bytes, 0, 1, 1, 5), 8);  // the buffer holds two whole pixels
  EXPECT_EQ(BytesToHex(Bytes.data(), 8), "01 01 07 09 02 01 07 09");
  EXPECT_EQ(B->GetPixels(Bytes, 0, 3, 0, 5), 4);  // the row holds one more
  std::vector<TFColorA> Pixels(2);
  // The second argument is an offset in buffer elements. Starting at 1 in a buffer of two leaves
  // room for one pixel, so four bytes are returned.
  EXPECT_EQ(B->GetPixels32(Pixels, 1, 0, 1, 4), 4);
  EXPECT_EQ(Pixels[1], (TFColorA{0, 1, 7, 9}));
  EXPECT_EQ(AssertTextOf([&] { B->GetPixels(Bytes, 0, 4, 0, 1); }), u"TSysDirectWrapper.GetPixels (X,Y) out of Bitmap.Size");
  EXPECT_EQ(AssertTextOf([&] { B->GetPixels(Bytes, 0, 0, -1, 1); }), u"TSysDirectWrapper.GetPixels (X,Y) out of Bitmap.Size");
  EXPECT_EQ(AssertTextOf([&] { B->GetPixels32(Pixels, 3, 0, 0, 1); }), u"TSysDirectWrapper.GetPixels - Offset out of Bounds");
  std::vector<TFColor> Colors(2);
  EXPECT_EQ(AssertTextOf([&] { B->GetPixels24(Colors, 0, 0, 0, 1); }), u"Assertion failed");
}

TEST(SysBitmap, CropViewsWriteIntoTheirSource) {
  TRef<TSysBitmap> Src = CreateSysBitmap(20, 20, PixelFormatA8R8G8B8);
  // The rectangle is cut to the source, so -5 to 10 becomes 0 to 10. The view knows its owner even
  // though it holds no reference.
  auto Whole = MakeRef<TCropBitmap>(TRect{-5, -5, 10, 10}, Src.Get(), false);
  EXPECT_EQ(Whole->Width(), 10);
  EXPECT_EQ(Whole->Height(), 10);
  EXPECT_EQ(Whole->ScanLine(0), Src->ScanLine(0));
  EXPECT_EQ(Whole->Owner(), Src.Get());

  auto Part = MakeRef<TCropBitmap>(TRect{2, 3, 25, 6}, Src.Get(), false);
  EXPECT_EQ(Part->Width(), 18);
  EXPECT_EQ(Part->Height(), 3);
  // Two columns of four bytes put the view's first pixel 8 bytes into source row 3. Column 0 of
  // the view is therefore column 2 of the source, where the fill below shows up.
  EXPECT_EQ(Part->ScanLine(0), Src->ScanLine(3) + 8);
  Part->FillRect({0, 0, 1, 1}, 0xFF010203);
  EXPECT_EQ(Src->Line32(3)[2], (TFColorA{3, 2, 1, 255}));

  EXPECT_EQ(AssertTextOf([&] { MakeRef<TCropBitmap>(TRect{20, 0, 30, 10}, Src.Get(), false); }),
            u"TCropBitmap.Create - Bitmap is Empty");
  EXPECT_EQ(AssertTextOf([&] { MakeRef<TCropBitmap>(TRect{5, 5, 5, 9}, Src.Get(), false); }),
            u"TCropBitmap.Create - Bitmap is Empty");
  EXPECT_EQ(AssertTextOf([] { MakeRef<TCropBitmap>(TRect{0, 0, 1, 1}, nullptr, false); }),
            u"TCropBitmap.Create - Bitmap not Assigned");

  // An owning view holds the source until it goes.
  TSysBitmap* Raw = Src.Get();
  {
    // ShareRef takes an extra reference and Detach hands it to the view, which gives it back when
    // it goes. Passing the bare pointer with true would release a reference that Src still counts
    // on. Whole and Part are still alive here but do not add to the count.
    auto Owning = MakeRef<TCropBitmap>(TRect{0, 0, 1, 1}, ShareRef(Raw).Detach(), true);
    EXPECT_EQ(Raw->RefCount(), 2);
  }
  EXPECT_EQ(Raw->RefCount(), 1);
}

TEST(SysBitmap, WrapperAndRowViewChecks) {
  EXPECT_EQ(AssertTextOf([] { MakeRef<TSysDirectWrapper>(nullptr, false); }),
            u"TSysDirectWrapper.Create - Bitmap not Assigned");
  auto Plain = MakeRef<TDirectBitmap>(2, 2, PixelFormatA8);
  { auto W = MakeRef<TSysDirectWrapper>(Plain.Get(), false); }
  EXPECT_EQ(Plain->RefCount(), 1);  // not owned: left alone

  TScanLines Lines{Plain->RowAddress(0), Plain->RowAddress(1)};
  // Two row addresses cannot serve a height of three; the next line tries a negative width.
  EXPECT_EQ(AssertTextOf([&] { MakeRef<TSysBitmap>(TPoint{2, 3}, PixelFormatA8, Lines, 2); }), u"Assertion failed");
  EXPECT_EQ(AssertTextOf([&] { MakeRef<TSysBitmap>(TPoint{-1, 2}, PixelFormatA8, Lines, 2); }), u"Assertion failed");
  auto Owner = MakeRef<TDirectBitmap>(1, 1, PixelFormatA8);
  {
    // The rows belong to Plain, while Owner is an unrelated object that the view merely keeps
    // alive. Plain must therefore outlive the view by itself, and the write through the view lands
    // in Plain.
    auto View = MakeRef<TRefBitmap>(TPoint{2, 2}, PixelFormatA8, Lines, 0, ShareRef(Owner.Get()).Detach(), true);
    View->ScanLine(1)[1] = 5;
    EXPECT_EQ(Owner->RefCount(), 2);
  }
  EXPECT_EQ(Owner->RefCount(), 1);
  EXPECT_EQ(Plain->Rows()[1][1], 5);
}
}  // namespace sys_bitmap_test
