#pragma once
// TShadowGenerator: makes the shadow image a "Shadow: " name asks for: a working bitmap at a
// reduced size holding the source's alpha (or a procedural rectangle or ramp), blurred and
// shaped by a TShadowProducer. The image is white; colour, opacity and offset come at drawing.
#include <cstdint>
#include <mutex>

#include "foundation/List.h"
#include "foundation/Ref.h"
#include "foundation/RefObject.h"
#include "imaging/Image.h"
#include "imaging/Resample.h"
#include "imaging/ShadowProducer.h"
#include "imaging/SysBitmap.h"
#include "objects/Shadow.h"
#include "objects/ShadowParams.h"

class TFileAccessor;

// The largest blur, in pixels of the reduced working bitmap, a shadow is made with: larger
// sizes (read from shows unchecked) are cut to it, which keeps the blurred image within
// about 11000 x 11000 pixels.
inline constexpr float ShadowMaxBlur = 256.0f;
// The deepest mip level of a source a shadow is cast from.
inline constexpr int32_t ShadowMaxMipLevel = 28;
// The most pixels of the bitmap a source is reduced into before it is placed.
inline constexpr int64_t ShadowMaxSourcePixels = 4 * 700000;
// The most pixels the shadows of one text's line images cover together. Each is padded by its
// blur all round, so a text of many small glyphs with a large blur would cost many times the
// text itself: the blur of every line is reduced alike until they fit, and lines that still
// do not fit get no shadow.
inline constexpr double ShadowMaxTextPixels = 16000000.0;

class TShadowGenerator : public TRefObject {
 public:
  // Progress is handed to the shadow producer, which asks it during its work.
  explicit TShadowGenerator(const TResampleProgress& Progress);
  void Dispose() override;

  // The shadow of Params with its source loaded through Accessor, named ShadowImageName.
  // When the producer is stopped, the working bitmap itself (unblurred) is the image. Nil
  // only for a working size that is no finite number (logged).
  TRef<TImage> MakeShadow(const TShadowParams& Params, TFileAccessor* Accessor);
  // One shadow per line image (TImage items of LineImages), each a TShadow in a
  // TShadowList carried as a tag by the returned empty 16 x 16 "A8R8G8B8" image; together
  // within ShadowMaxTextPixels (logged when the blur is reduced or lines are left out).
  TRef<TImage> MakeTextShadow(const TShadowParams& Params, TList* LineImages);

  TRef<TShadowProducer> Producer;

 private:
  // Held while the producer is set up and runs: one generator serves the slide loader
  // thread and, for dialog slides, the GUI thread, and the producer keeps its settings.
  // Recursive, as the producer's progress may come back for another shadow.
  std::recursive_mutex FProducerLock;
  // The working bitmap of a W0 x H0 area (nil when not finite, logged) and its factor.
  TRef<TSysBitmap> NewWorkBitmap(const TShadowParams& Params, float W0, float H0, double& F);
  // The blurred image of Work under Name; Work's own image when the producer stopped.
  TRef<TImage> Blur(const TShadowParams& Params, TRef<TSysBitmap> Work, double F, const std::u16string& Name);
};

// Fills Bitmap (32 bits per pixel) with black whose alpha ramps from A to B by Kind (0 to 7
// the eight directions; 8 and any other value A everywhere), in integer arithmetic, rows from
// the bottom up; after each row the load callback is asked with Sender and may stop the fill.
void ShadowFillRamp(TSysBitmap& Bitmap, uint8_t Kind, uint8_t A, uint8_t B, void* Sender);
// Reduces the whole of View (32 bits per pixel) into Target: scaled when F is 1, else halved
// by 2 x 2 steps through bitmaps of View's size halved 1, 2, ... times, the last step into
// Target.
void ShadowReduceInto(TSysBitmap& View, TSysBitmap& Target, double F);
