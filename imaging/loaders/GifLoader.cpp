#include "imaging/loaders/GifLoader.h"

#include <algorithm>
#include <exception>

#include "foundation/ByteStringBuilder.h"
#include "foundation/Exceptions.h"
#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "foundation/Swallowed.h"
#include "imaging/DirectBitmap.h"
#include "imaging/ImageLoaders.h"
#include "imaging/ImageTags.h"
#include "imaging/PixFmtHasAlpha.h"
#include "imaging/SysBitmapStore.h"
#include "imaging/loaders/FPReaderGif.h"

namespace {

void LogFailure(const std::u16string& FileName, const std::u16string& What) {
  GetLog()->Log(u"GIF " + FileName + u": " + What + u": " + ExceptionText(std::current_exception()));
}

// Builds the atlas cell by cell, in frame order: each frame is drawn into its own cell
// (clipped to it), then the pixels it left transparent are filled from an earlier cell as
// the previous frame's disposal method asks: 0 or 1 (keep) from the cell before; 2 (restore
// the background) from the cell before except inside the previous frame's rectangle; 3
// (restore) from the cell of the last frame that was kept.
class TAtlasComposer {
 public:
  TAtlasComposer(TDirectBitmap& Atlas, int32_t CellWidth, int32_t CellHeight)
      : FAtlas(Atlas), FW(CellWidth), FH(CellHeight) {}

  int32_t Count() const { return FCount; }

  void Add(TBitmap& Frame, const TGifImageDescriptor& D, const TGifGraphicsControl& C) {
    const int32_t Cell = FCount, X0 = Cell * FW;
    const int32_t Left = X0 + D.Left, Top = D.Top;
    const TRect Dst{Left, Top, std::min(Left + Frame.Width(), X0 + FW), std::min(Top + Frame.Height(), FH)};
    if (Dst.Left < Dst.Right && Dst.Top < Dst.Bottom) FAtlas.CopyFrom(Dst, Frame, {0, 0});

    switch (FPrev) {
      case 0:
      case 1: FillFrom(Cell, Cell - 1, nullptr); break;
      case 2: FillFrom(Cell, Cell - 1, &FPrevRect); break;
      case 3:
        if (FRestore >= 0) FillFrom(Cell, FRestore, nullptr);
        break;
      default: break;  // the first frame, or reserved methods: nothing
    }

    FPrevRect = {D.Left, D.Top, D.Left + D.Width, D.Top + D.Height};
    FPrev = C.Packed >> 2;  // reserved bits set give a value above 3
    if (FPrev == 1) FKeep = Cell;
    if (FPrev == 3) FRestore = FKeep;
    ++FCount;
  }

 private:
  // The transparent pixels of cell Cell take the pixel at the same place of cell From;
  // with Except, not those inside that rectangle.
  void FillFrom(int32_t Cell, int32_t From, const TRect* Except) {
    const bool Skip = Except && Except->Left < Except->Right && Except->Top < Except->Bottom;
    const int32_t ExLeft = Skip ? std::clamp(Except->Left, 0, FW) : 0;
    const int32_t ExRight = Skip ? std::clamp(Except->Right, 0, FW) : 0;
    for (int32_t Y = 0; Y < FH; ++Y) {
      TFColorA* Row = FAtlas.Rows32()[Y].data();
      TFColorA* Dst = Row + static_cast<std::size_t>(Cell) * FW;
      const TFColorA* Src = Row + static_cast<std::size_t>(From) * FW;
      const bool InRows = Skip && Y >= Except->Top && Y < Except->Bottom;
      for (int32_t X = 0; X < FW; ++X) {
        if (InRows && X == ExLeft) {
          X = ExRight - 1;
          continue;
        }
        if (Dst[X].A == 0) Dst[X] = Src[X];
      }
    }
  }

  TDirectBitmap& FAtlas;
  const int32_t FW, FH;
  int32_t FCount = 0;
  int32_t FPrev = -1;  // none yet
  TRect FPrevRect{};
  int32_t FKeep = -1;
  int32_t FRestore = -1;
};

// What the atlas tag tells of the frames.
struct TAtlasTiming {
  int64_t TotalTime = 0;
  TByteStringBuilder Times;
};

// Every frame that fits, from First on, composed into one bitmap of W x H cells. The frames
// after the first are counted first, so the atlas is made once at its size and each frame
// is drawn into it as soon as it is read.
TRef<TDirectBitmap> BuildAtlas(TFPReaderGif& Reader, TStream* Stream, TRef<TDirectBitmap>& First, int32_t W,
                               int32_t H, const std::u16string& FileName, TAtlasTiming& Timing) {
  const int64_t CellPixels = int64_t{W} * H;
  const int32_t MaxCells = static_cast<int32_t>(std::max<int64_t>(GifAtlasMaxPixels / CellPixels, 1));
  const int32_t Cells = 1 + Reader.CountFrames(Stream, MaxCells - 1);
  auto Atlas = MakeRef<TDirectBitmap>(Cells * W, H, PixelFormatA8R8G8B8);
  TAtlasComposer Composer(*Atlas, W, H);
  auto Add = [&](TRef<TDirectBitmap>& Frame) {
    Composer.Add(*Frame, Reader.Descriptor(), Reader.Control());
    Frame = nullptr;
    const int32_t Time = GifFrameTime(Reader.Control().Delay);
    Timing.TotalTime += Time;
    if (Timing.Times.Length() > 0) Timing.Times.AppendByte(',');
    Timing.Times.InsertInt(-1, Time);
  };
  Add(First);
  // Each cell shows only the screen: the later frames need not be read beyond it.
  Reader.ClipToScreen = true;
  while (Composer.Count() < Cells) {
    TRef<TDirectBitmap> Frame;
    try {
      Reader.ReadNextFrame(Stream, Frame);
    } catch (...) {
      LogFailure(FileName, u"frame " + IntToStr(Composer.Count()));
      break;
    }
    if (!Frame) break;
    Add(Frame);
  }
  if (Composer.Count() < Cells) {
    // Fewer frames could be read than were found: the atlas is cut to those read.
    auto Fitted = MakeRef<TDirectBitmap>(Composer.Count() * W, H, PixelFormatA8R8G8B8);
    Fitted->AssignFrom(*Atlas);
    Atlas = Fitted;
  }
  return Atlas;
}

}  // namespace

TRef<TBitmapStore> LoadGifImage(TStream* Stream, const std::u16string& FileName, bool OwnsStream,
                                const TLevelHookFactory& LevelHookFactory, bool Atlas) {
  int64_t Start = 0;
  try {
    Start = Stream->GetPosition();
    auto Reader = MakeRef<TFPReaderGif>();
    if (!Reader->CheckContents(Stream)) return nullptr;
    TRef<TDirectBitmap> First;
    try {
      Reader->ReadFirstFrame(Stream, First);
    } catch (...) {
      LogFailure(FileName, u"first frame");
    }
    const int32_t W = Reader->Header().ScreenWidth, H = Reader->Header().ScreenHeight;
    const bool MakeAtlas = Atlas && Reader->Animated() && First && W > 0 && H > 0 &&
                           int64_t{W} * H <= Reader->MaxFramePixels;
    TRef<TBitmap> Image;
    TAtlasTiming Timing;
    int32_t Frames = 0;
    if (MakeAtlas) {
      TRef<TDirectBitmap> Sheet = BuildAtlas(*Reader, Stream, First, W, H, FileName, Timing);
      Frames = Sheet->Width() / W;
      Image = Sheet;
    } else {
      Image = First;
    }
    if (!Image) {
      Stream->SetPosition(Start);
      return nullptr;
    }
    TRef<TBitmapStore> Store(new TWrapperBitmapStore(FileName, Image.Detach(), true, LevelHookFactory));
    if (MakeAtlas) {
      auto* Tag = new TTilesTag(Store.Get());  // the store's tag list holds it
      Tag->Columns = Tag->Count = Frames;
      Tag->Rows = 1;
      Tag->TileWidth = W;
      Tag->TileHeight = H;
      Tag->TotalTime = static_cast<int32_t>(std::min<int64_t>(Timing.TotalTime, INT32_MAX));
      Tag->FrameTime = Tag->TotalTime / Frames;
      Tag->FrameTimes = Timing.Times.Finish();
      Tag->LoopCount = Reader->LoopCount();
    }
    if (OwnsStream) RefRelease(Stream);
    return Store;
  } catch (...) {
    LogFailure(FileName, u"not loaded");
    try {
      Stream->SetPosition(Start);
    } catch (...) {
      ReportSwallowedException("LoadGifImage");
    }
    return nullptr;
  }
}

TRef<TBitmapStore> LoadGif(TStream* Stream, const std::u16string& FileName, bool OwnsStream,
                           const TLevelHookFactory& LevelHookFactory) {
  return LoadGifImage(Stream, FileName, OwnsStream, LevelHookFactory, false);
}

TRef<TBitmapStore> LoadGifFirstFrame(TStream* Stream, const std::u16string& FileName, bool OwnsStream,
                                     const TLevelHookFactory& LevelHookFactory) {
  return LoadGifImage(Stream, FileName, OwnsStream, LevelHookFactory, false);
}

TRef<TBitmapStore> LoadGifAtlas(TStream* Stream, const std::u16string& FileName, bool OwnsStream,
                                const TLevelHookFactory& LevelHookFactory) {
  return LoadGifImage(Stream, FileName, OwnsStream, LevelHookFactory, true);
}

bool ReuseOrCreateSizedBitmap(TRef<TSysBitmap>& Bitmap, const TSizedBitmapInfo& Info) {
  if (Info.Width <= 0 || Info.Height <= 0) {
    Bitmap = nullptr;
    return false;
  }
  if (Bitmap && Bitmap->Width() == Info.Width && Bitmap->Height() == Info.Height) return true;
  Bitmap = nullptr;
  Bitmap = CreateSysBitmap(Info.Width, Info.Height,
                           PixFmtHasAlpha(Info.PixFmt) ? PixelFormatA8R8G8B8 : PixelFormatR8G8B8);
  return Bitmap != nullptr;
}

void InitializeGifLoader() {
  RegisterImageLoader(LoadGif, {u".gif"});
  RegisterImageLoader(LoadGifFirstFrame, {u".gif_first_frame"});
  RegisterImageLoader(LoadGifAtlas, {u".gif|framesatlas"});
}
