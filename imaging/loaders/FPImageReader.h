#pragma once
// The base of the frame-by-frame image readers: a colour palette and the abstract reader with
// its progress callback.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Method.h"
#include "foundation/Rect.h"
#include "foundation/Ref.h"
#include "foundation/RefObject.h"
#include "foundation/Stream.h"
#include "imaging/DirectBitmap.h"

// A colour palette: colours 0xAARRGGBB (in memory blue, green, red, alpha). Count colours
// were added; the array may be longer.
class TFPPalette : public TRefObject {
 public:
  std::vector<uint32_t>& Colors() { return FColors; }
  const std::vector<uint32_t>& Colors() const { return FColors; }
  int32_t Count() const { return FCount; }

  // Empties the array; Count 0.
  virtual void Clear();
  // Appends Color; a full array grows to 16 entries, then doubles.
  virtual void Add(uint32_t Color);

 private:
  std::vector<uint32_t> FColors;
  int32_t FCount = 0;
};

enum TFPImgProgressStage : int32_t { psStarting = 0, psRunning = 1, psEnding = 2 };

class TFPCustomImageReader;
// Told how far a read has come; clearing Continue stops the read.
using TFPImgProgressEvent =
    TMethod<void(TFPCustomImageReader* Sender, TFPImgProgressStage Stage, int32_t Percent, bool RedrawNow,
                 const TRect& Rect, const std::u16string& Message, bool& Continue)>;

// A reader that turns an image file into bitmaps, frame by frame.
class TFPCustomImageReader : public TRefObject {
 public:
  TFPImgProgressEvent OnProgress;

  // Calls OnProgress when one is set.
  virtual void Progress(TFPImgProgressStage Stage, int32_t Percent, bool RedrawNow, const TRect& Rect,
                        const std::u16string& Message, bool& Continue);
  // Starts the file and reads its first frame into Bitmap (nil when there is none).
  virtual void ReadFirstFrame(TStream* Stream, TRef<TDirectBitmap>& Bitmap) = 0;
  // True when the stream, from its position, holds a file of this reader's kind; the
  // position is kept.
  virtual bool CheckContents(TStream* Stream) = 0;
};
