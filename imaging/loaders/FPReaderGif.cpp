/*
 * Walks a GIF stream block by block and turns its images into bitmaps. ReadFrame takes the
 * descriptor and colour table, joins the sub-blocks into FData, decodes them to palette indices
 * and has WritePixels map those to colours. ReadFirstFrame has to come first, because it resets
 * the state and reads the header and global table that ReadNextFrame builds on. SkipFrame and
 * CountFrames walk the same blocks without decoding or touching the palettes. The calls that walk
 * the stream attach the buffered input through TAttach, and the private helpers rely on that.
 */
#include "imaging/loaders/FPReaderGif.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "foundation/Assert.h"
#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "foundation/Swallowed.h"
#include "foundation/Unaligned.h"

namespace {

constexpr uint8_t BlockImage = 0x2C;
constexpr uint8_t BlockExtension = 0x21;
constexpr uint8_t BlockTrailer = 0x3B;
constexpr uint8_t LabelGraphicControl = 0xF9;
constexpr uint8_t LabelComment = 0xFE;
constexpr uint8_t LabelPlainText = 0x01;
constexpr uint8_t LabelApplication = 0xFF;

// The low three bits N stand for 2^(N+1) entries: 0 gives 2 and 7 gives 256, so a table never
// exceeds 256 entries.
constexpr int32_t TableEntries(uint8_t Packed) { return 1 << ((Packed & 7) + 1); }

bool HeaderIsGif(const TGifHeader& H) {
  return std::memcmp(H.Signature, "GIF", 3) == 0 &&
         (std::memcmp(H.Version, "87a", 3) == 0 || std::memcmp(H.Version, "89a", 3) == 0);
}

TGifHeader ParseHeader(const uint8_t* B) {
  TGifHeader H;
  std::memcpy(H.Signature, B, 3);
  std::memcpy(H.Version, B + 3, 3);
  H.ScreenWidth = PeekWord(B, 6);
  H.ScreenHeight = PeekWord(B, 8);
  H.Packed = B[10];
  H.BackgroundColor = B[11];
  H.AspectRatio = B[12];
  return H;
}

void Warn(const std::u16string& Text) { GetLog()->Log(Text); }

// Rows of an interlaced image in the order the data gives them: four passes.
struct TInterlacePass {
  uint32_t Start, Step;
};
constexpr TInterlacePass InterlacePasses[] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};

}  // namespace

// Holds what FindImage and ReadDescriptor can change, so that a look ahead can be undone. Palettes
// and FData are absent because looking ahead leaves them alone.
struct TFPReaderGif::TScanState {
  int64_t Position;
  TGifImageDescriptor Descriptor;
  TGifGraphicsControl Control;
  bool HasControl, Animated, HasNetscapeBlock;
  int32_t LoopCount;
};

class TFPReaderGif::TAttach {
 public:
  TAttach(TFPReaderGif& Reader, TStream* Stream) : FReader(Reader) {
    Reader.FInput.Attach(Stream);
    Reader.FStream = Stream;
  }
  ~TAttach() {
    // Detach moves the stream and may throw; an exception leaving a destructor would end the
    // program.
    try {
      FReader.FInput.Detach();
    } catch (...) {
      ReportSwallowedException("TFPReaderGif");
    }
    FReader.FStream = nullptr;
  }
  TAttach(const TAttach&) = delete;
  TAttach& operator=(const TAttach&) = delete;

 private:
  TFPReaderGif& FReader;
};

void TFPReaderGif::Dispose() {
  FLocalPalette = nullptr;
  FGlobalPalette = nullptr;
  FCurrentPalette = FSavedPalette = nullptr;
  FDecoder.Release();
  FData = {};
  TFPCustomImageReader::Dispose();
}

bool TFPReaderGif::CheckContents(TStream* Stream) {
  const int64_t Start = Stream->GetPosition();
  uint8_t B[13];
  const int32_t N = Stream->Read(B, sizeof B - 1, 0, sizeof B);
  // The position goes back before the length is checked, so a stream that is too short is left
  // where it was as well.
  Stream->SetPosition(Start);
  if (N != static_cast<int32_t>(sizeof B)) return false;
  FHeader = ParseHeader(B);
  return HeaderIsGif(FHeader);
}

bool TFPReaderGif::ReportProgress(TFPImgProgressStage Stage, int32_t Percent, const TRect& Rect) {
  if (!OnProgress) return true;
  bool Continue = true;
  Progress(Stage, Percent, false, Rect, u"", Continue);
  return Continue;
}

static int32_t PercentOf(TStream* Stream, int64_t Position) {
  const int64_t Size = Stream->GetSize();
  return Size > 0 ? static_cast<int32_t>(std::clamp<int64_t>(Position * 100 / Size, 0, 100)) : 0;
}

void TFPReaderGif::ReadFirstFrame(TStream* Stream, TRef<TDirectBitmap>& Bitmap) {
  Bitmap = nullptr;
  // The buffer is matched to its stream by pointer and position only, so bytes kept from an
  // earlier file could otherwise be taken for this one's.
  FInput.Forget();
  TAttach Attached(*this, Stream);
  FAnimated = false;
  FLoopCount = 1;
  FHasNetscapeBlock = false;
  FHasControl = false;
  FTransparent = false;
  FControl = {};
  FDescriptor = {};
  if (!FLocalPalette) FLocalPalette = MakeRef<TFPPalette>();
  if (!FGlobalPalette) FGlobalPalette = MakeRef<TFPPalette>();
  FLocalPalette->Clear();
  FGlobalPalette->Clear();
  FCurrentPalette = FSavedPalette = nullptr;
  FData.clear();

  if (!ReportProgress(psStarting, 0, {})) return;
  FInput.Seek(0);
  uint8_t B[13];
  if (!FInput.ReadExact(B, sizeof B)) return;
  FHeader = ParseHeader(B);
  if (!ReportProgress(psRunning, PercentOf(Stream, FInput.Position()), {})) return;
  if ((FHeader.Packed & 0x80) && !ReadColorTable(*FGlobalPalette, TableEntries(FHeader.Packed))) return;

  if (!FindImage()) return;
  ReadFrame(Bitmap);
  if (!Bitmap) return;

  if (!FAnimated) {
    // A second image makes the file an animation; the blocks in front of it belong to the
    // next frame and are read again then.
    const TScanState Saved = SaveScanState();
    // The restore below also undoes a looping block met on the way. With a NETSCAPE2.0 block of 3
    // loops between the first two images, FAnimated ends up true but FLoopCount stays 1 until
    // ReadNextFrame reads that block again.
    const bool Second = FindImage();
    RestoreScanState(Saved);
    FAnimated = FAnimated || Second;
  }
  ReportProgress(psEnding, 100, {0, 0, static_cast<int32_t>(FFrameWidth), static_cast<int32_t>(FFrameHeight)});
}

void TFPReaderGif::ReadNextFrame(TStream* Stream, TRef<TDirectBitmap>& Bitmap) {
  Bitmap = nullptr;
  TAttach Attached(*this, Stream);
  // The next frame may use the same global palette, where the last frame's transparent colour
  // still has its alpha cleared. This must run before PrepareFrame overwrites FSavedColor.
  RestorePaletteEntry();
  // Only the flag is reset: FControl keeps the old delay and disposal for a frame without a
  // control block.
  FHasControl = false;
  if (!FindImage()) return;
  ReadFrame(Bitmap);
}

bool TFPReaderGif::SkipFrame(TStream* Stream) {
  TAttach Attached(*this, Stream);
  FHasControl = false;
  return SkipToPixelData() && SkipPixelData();
}

int32_t TFPReaderGif::CountFrames(TStream* Stream, int32_t Limit) {
  TAttach Attached(*this, Stream);
  const TScanState Saved = SaveScanState();
  int32_t Count = 0;
  while (Count < Limit) {
    FHasControl = false;
    if (!SkipToPixelData()) break;
    ++Count;  // read as a frame even when its data is cut short
    if (!SkipPixelData()) break;
  }
  // Runs while the input is still attached, so the guard's Detach then leaves the stream at the
  // restored position.
  RestoreScanState(Saved);
  return Count;
}

bool TFPReaderGif::SkipToPixelData() {
  if (!FindImage() || !ReadDescriptor()) return false;
  if (!(FDescriptor.Packed & 0x80)) return true;
  const int32_t Bytes = 3 * TableEntries(FDescriptor.Packed);
  // The table is passed over rather than loaded, which keeps the palette of the frame last read. A
  // Packed of 0x82 means 8 entries, so 24 bytes.
  return FInput.Read(nullptr, Bytes) == Bytes;
}

bool TFPReaderGif::SkipPixelData() {
  uint8_t CodeSize;
  // The code size byte has to be taken first, or it would be read as the length of a sub-block.
  return FInput.ReadByte(CodeSize) && SkipSubBlocks();
}

TFPReaderGif::TScanState TFPReaderGif::SaveScanState() const {
  // The values are matched to the fields of TScanState by order, so both lists must change
  // together.
  return {FInput.Position(), FDescriptor, FControl, FHasControl, FAnimated, FHasNetscapeBlock, FLoopCount};
}

void TFPReaderGif::RestoreScanState(const TScanState& S) {
  FInput.Seek(S.Position);
  FDescriptor = S.Descriptor;
  FControl = S.Control;
  FHasControl = S.HasControl;
  FAnimated = S.Animated;
  FHasNetscapeBlock = S.HasNetscapeBlock;
  FLoopCount = S.LoopCount;
}

uint8_t TFPReaderGif::NextBlock() {
  uint8_t B = 0;
  do {
    // The end of the data counts as a trailer, so FindImage needs no separate case for a file
    // without one.
    if (!FInput.ReadByte(B)) return BlockTrailer;
  } while (B == 0);
  if (B == BlockExtension) ReadExtension();
  return B;
}

bool TFPReaderGif::FindImage() {
  for (;;) {
    const int64_t At = FInput.Position();
    const uint8_t B = NextBlock();
    if (B == BlockImage) return true;
    if (B == BlockTrailer) {
      // Stay in front of the trailer, so that every later call finds it again.
      if (FInput.Position() > At) FInput.Seek(FInput.Position() - 1);
      return false;
    }
  }
}

void TFPReaderGif::ReadExtension() {
  uint8_t Label;
  if (!FInput.ReadByte(Label)) return;
  switch (Label) {
    case LabelGraphicControl: {
      uint8_t B[6];
      // The six bytes are the size, four bytes of data and the terminator. FControl is assigned
      // only once all have come, so a cut block leaves the old values.
      if (!FInput.ReadExact(B, sizeof B)) return;
      FControl = {B[0], B[1], PeekWord(B, 2), B[4], B[5]};
      FHasControl = true;
      return;
    }
    case LabelComment:
    case LabelPlainText: SkipSubBlocks(); return;
    case LabelApplication: {
      bool Netscape = false;
      for (;;) {
        uint8_t Size;
        if (!FInput.ReadByte(Size) || Size == 0) return;
        uint8_t B[255];
        if (!FInput.ReadExact(B, Size)) return;
        if (Size == 11) {
          Netscape = std::memcmp(B, "NETSCAPE2.0", 11) == 0;
          // The identifier alone sets this flag; FAnimated also needs the loop sub-block that
          // follows it.
          if (Netscape) FHasNetscapeBlock = true;
        } else if (Size == 3 && Netscape && B[0] == 1) {
          FAnimated = true;
          const uint16_t Loops = PeekWord(B, 1);
          // Both 0 and 65535 end up as 0, which repeats forever; other counts are kept as they
          // are.
          FLoopCount = Loops == 65535 ? 0 : Loops;
        }
      }
    }
    default: return;  // nothing more is read of an unknown extension
  }
}

bool TFPReaderGif::SkipSubBlocks() {
  for (;;) {
    uint8_t Size;
    if (!FInput.ReadByte(Size)) return false;
    if (Size == 0) return true;
    if (FInput.Read(nullptr, Size) != Size) return false;
  }
}

bool TFPReaderGif::ReadColorTable(TFPPalette& Palette, int32_t Entries) {
  // Room for the largest table, 256 entries of three bytes; Entries comes from TableEntries and
  // cannot exceed that.
  uint8_t B[3 * 256];
  Palette.Clear();
  const bool Complete = FInput.ReadExact(B, 3 * Entries);
  for (int32_t I = 0; I < Entries; ++I)
    Palette.Add(0xFF000000u | uint32_t{B[3 * I]} << 16 | uint32_t{B[3 * I + 1]} << 8 | B[3 * I + 2]);
  // Any byte is a valid index: the entries past the table are transparent black.
  if (Palette.Colors().size() < 256) Palette.Colors().resize(256, 0);
  return Complete;
}

bool TFPReaderGif::ReadDescriptor() {
  uint8_t B[9];
  if (!FInput.ReadExact(B, sizeof B)) return false;
  FDescriptor = {PeekWord(B), PeekWord(B, 2), PeekWord(B, 4), PeekWord(B, 6), B[8]};
  return true;
}

void TFPReaderGif::PrepareFrame() {
  // ReadFirstFrame parses the header without judging it, so this is where a wrong signature stops
  // the reading of a frame.
  if (!HeaderIsGif(FHeader)) VYK_FAIL("Unknown/Unsupported GIF image type");
  FFrameWidth = FDescriptor.Width;
  FFrameHeight = FDescriptor.Height;
  FInterlaced = (FDescriptor.Packed & 0x40) != 0;
  // A frame without a colour table of its own or a global one reads transparent black.
  std::vector<uint32_t>& Colors = FCurrentPalette->Colors();
  // WritePixels copies 256 entries and the transparent index may be any byte, so both depend on
  // this size.
  if (Colors.size() < 256) Colors.resize(256, 0);
  // FControl may still hold an earlier frame's values; FHasControl tells whether this frame
  // brought its own.
  FTransparent = FHasControl && (FControl.Packed & 1);
  if (FTransparent) {
    FTransparentIndex = FControl.TransparentColor;
    FSavedPalette = FCurrentPalette;
    FSavedColor = Colors[FTransparentIndex];
    // Only the alpha goes, so 0xFF123456 becomes 0x00123456. The full colour has to be saved
    // before this.
    Colors[FTransparentIndex] &= 0x00FFFFFFu;
  }
}

void TFPReaderGif::RestorePaletteEntry() {
  if (FTransparent && FSavedPalette && FTransparentIndex < FSavedPalette->Count())
    FSavedPalette->Colors()[FTransparentIndex] = FSavedColor;
  // With the flag cleared, a second call changes nothing.
  FTransparent = false;
}

void TFPReaderGif::ReadFrame(TRef<TDirectBitmap>& Bitmap) {
  if (!ReadDescriptor()) return;
  if (FDescriptor.Packed & 0x80) {
    if (!ReadColorTable(*FLocalPalette, TableEntries(FDescriptor.Packed))) return;
    FCurrentPalette = FLocalPalette.Get();
  } else {
    FCurrentPalette = FGlobalPalette.Get();
  }
  PrepareFrame();
  // Computed in 64 bits, since 65535 x 65535 is 4294836225 and does not fit an int32_t.
  const int64_t Pixels = int64_t{FFrameWidth} * FFrameHeight;
  if (Pixels > MaxFramePixels) {
    Warn(u"GIF Warning: a frame of " + IntToStr(FFrameWidth) + u" x " + IntToStr(FFrameHeight) +
         u" pixels is too large to read");
    // Even a refused frame has its data passed over, so that the next FindImage starts behind it
    // and not inside its pixels.
    SkipPixelData();
    return;
  }
  // An empty frame shows nothing: one transparent pixel keeps its place in the animation.
  if (Pixels == 0) {
    Bitmap = MakeRef<TDirectBitmap>(1, 1, PixelFormatA8R8G8B8);
    SkipPixelData();
    return;
  }
  // The part of the frame kept: all of it, or what lies on the screen.
  int32_t KeptWidth = FFrameWidth, KeptHeight = FFrameHeight;
  if (ClipToScreen) {
    // On a screen 100 wide, a frame 50 wide at Left 80 keeps 20 columns. At Left 120 the
    // difference is -20, which clamps to 0 and gives the single pixel below.
    KeptWidth = std::clamp<int32_t>(int32_t{FHeader.ScreenWidth} - FDescriptor.Left, 0, KeptWidth);
    KeptHeight = std::clamp<int32_t>(int32_t{FHeader.ScreenHeight} - FDescriptor.Top, 0, KeptHeight);
    if (KeptWidth == 0 || KeptHeight == 0) {
      Bitmap = MakeRef<TDirectBitmap>(1, 1, PixelFormatA8R8G8B8);
      SkipPixelData();
      return;
    }
  }
  // The data comes first: a frame larger than its data could fill is never paid for.
  uint8_t MinCodeSize = 0;
  const bool HasCodeSize = FInput.ReadByte(MinCodeSize);
  // The result is not needed here: data cut short is still tried, and the size test and the
  // decoder decide what becomes of it.
  if (HasCodeSize) GatherData();
  else FData.clear();
  // The whole frame is measured, not the kept part, because clipped pixels are decoded too.
  if (Pixels > static_cast<int64_t>(TGifLzwDecoder::MaxIndicesFor(FData.size()))) {
    Warn(u"GIF Warning: a frame of " + IntToStr(FFrameWidth) + u" x " + IntToStr(FFrameHeight) +
         u" pixels has " + IntToStr(static_cast<int64_t>(FData.size())) + u" bytes of data, too few to fill it");
    ReportProgress(psRunning, PercentOf(FStream, FInput.Position()), {});
    return;
  }
  // Made before decoding, so a frame whose data proves broken still returns a bitmap, left
  // unwritten.
  Bitmap = MakeRef<TDirectBitmap>(KeptWidth, KeptHeight, PixelFormatA8R8G8B8);
  if (HasCodeSize && DecodeIndices(MinCodeSize)) WritePixels(*Bitmap);
  else if (!HasCodeSize) ReportProgress(psRunning, PercentOf(FStream, FInput.Position()), {});
}

bool TFPReaderGif::GatherData() {
  FData.clear();
  FDataTerminated = false;
  for (;;) {
    uint8_t Size;
    if (!FInput.ReadByte(Size)) return false;
    if (Size == 0) {
      FDataTerminated = true;
      return true;
    }
    // The bytes that did come before a short read stay in FData.
    if (FInput.Read(&FData, Size) != Size) {
      Warn(u"GIFWarning: OutOfData! ");
      return false;
    }
  }
}

bool TFPReaderGif::DecodeIndices(uint8_t MinCodeSize) {
  bool Ok = false;
  FDecoder.Prepare(static_cast<std::size_t>(FFrameWidth) * FFrameHeight);
  switch (FDecoder.Decode(FData.data(), FData.size(), MinCodeSize)) {
    case TGifLzwResult::Complete: Ok = true; break;
    case TGifLzwResult::NoBits:
      // Without the zero block the data was cut off, and GatherData has already warned if that
      // happened inside a sub-block.
      if (FDataTerminated) Warn(u"GIFWarning: DecodeTooFewBits! ");
      break;
    case TGifLzwResult::EndCode:
    case TGifLzwResult::BadCode: break;
  }
  if (!Ok) ReportProgress(psRunning, PercentOf(FStream, FInput.Position()), {});
  return Ok;
}

bool TFPReaderGif::WritePixels(TDirectBitmap& Bitmap) {
  const uint32_t W = FFrameWidth, H = FFrameHeight;
  const auto KeptW = static_cast<uint32_t>(Bitmap.Width()), KeptH = static_cast<uint32_t>(Bitmap.Height());
  // WriteRow steps through the indices by whole frame rows, so their count must be exactly W x H,
  // even for a smaller bitmap.
  if (!FCurrentPalette || KeptW > W || KeptH > H || FDecoder.Count() != static_cast<std::size_t>(W) * H ||
      Bitmap.PixelFormat()->BytesPerPixel != 4)
    return false;
  std::array<TFColorA, 256> Palette;
  std::memcpy(Palette.data(), FCurrentPalette->Colors().data(), sizeof Palette);
  const uint8_t* Index = FDecoder.Indices();
  auto WriteRow = [&](uint32_t Y) {
    if (Y < KeptH) {
      TFColorA* Row = Bitmap.Rows32()[Y].data();
      for (uint32_t X = 0; X < KeptW; ++X) Row[X] = Palette[Index[X]];
    }
    // Advances for rows below the kept part and by the full width, or later rows of an interlaced
    // frame would read the wrong indices.
    Index += W;
  };
  if (!FInterlaced) {
    for (uint32_t Y = 0; Y < H; ++Y) WriteRow(Y);
  } else {
    // For 10 rows the data fills 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9. A pass that starts
    // beyond the last row writes nothing.
    for (const TInterlacePass& Pass : InterlacePasses)
      for (uint32_t Y = Pass.Start; Y < H; Y += Pass.Step) WriteRow(Y);
  }
  return true;
}
