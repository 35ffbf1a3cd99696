#pragma once
// TExtractorWrapper: the frame source and frame extractor of one video file, shared by the
// video objects of one slide that show it and kept by the slide host under its name. It
// hands one frame to every object drawn in a pass and takes it back when the last let go.
#include <cstdint>
#include <string>

#include "foundation/List.h"
#include "foundation/Ref.h"
#include "media/FrameSource.h"
#include "objects/VykSlideHost.h"
#include "objects/VykVideoExtractor.h"

class T3DDrawer;

// Frame readiness answers of FrameState.
enum : int32_t { fsNotReady = 0, fsFrameReady = 1, fsNextReady = 2 };

// The video textures of a wrapper. A video on a slide not shown yet keeps two: its first frame
// and the next. One being drawn has four: the one drawn and three the frames of the next draws
// are decoded into ahead, which carry the draws over a decode as long as three draws (a key
// frame, a busy machine) without showing an old frame.
constexpr int32_t WaitingFrameTextures = 2;
constexpr int32_t VideoFrameTextures = 4;

class TExtractorWrapper : public TAbstractExtractorWrapper {
 public:
  // Name: the slide number, ":" and the clip GUID or the object's task key.
  TExtractorWrapper(TVykSlideHost* Host, const std::u16string& Name);
  // Stops and frees the extractor, leaves the host's list and frees Clips.
  void Dispose() override;
  // Opens Name and makes its source and extractor; Error tells why there is none.
  void SetFileName(const std::u16string& Name);

  // With an extractor and a source: video textures of the frame size (RGBA when the source
  // delivers RGB frames) made through Drawer and given to the extractor until it has Count.
  void PrepareBuffers(T3DDrawer* Drawer, int32_t Count = WaitingFrameTextures);
  // Seeks the extractor to Time (waiting with Force) on the first call, or with Force.
  void SeekTo(double Time, bool Force);
  // Hands out the frame held for this pass (taken first when none is held) and counts the
  // user; false, Out empty, when no frame can be given this pass.
  bool GetFrame(TVideoFrameItem& Out, double Time, double DisplayRate);
  // One user is done with the held frame; the last one gives it back to the extractor.
  void ReleaseFrame();
  // 2: the frame of Time and the next are decoded (or that frame past the end); 1: only that
  // frame; 0: neither. Requests what is missing.
  int32_t FrameState(double Time);
  // Stops and frees the extractor; the held frame is let go of.
  void DropExtractor();

  TVykSlideHost* Host = nullptr;
  TRef<TVykVideoExtractor> Extractor;
  TRef<TFrameSource> Source;
  std::u16string FileName;
  bool LoadFromDisk = false;
  uint8_t Error = 0;  // 0 none, 1 no playable video, 2 missing file
  TVideoFrameItem CurrentFrame;
  int32_t UseCount = 0;
  bool Prepared = false;
  int32_t TextureCount = 0;  // the textures made
  bool Seeked = false;
  TRef<TList> Clips;  // the TVideoClip2 items of this file
  std::u16string Guid;
};
