#pragma once
// TVykVideo: the slide object of a video file or of a clip of the project's tracks, shown in
// step with the show clock. It maps the slide time to a video time and takes the decoded frame
// of that time from the frame extractor of its TExtractorWrapper, which the slide host keeps
// by name so that the video objects of one file on one slide share it. The frame is drawn as
// a video texture with its border, crop, aspect, rotation, deinterlacing and chroma key.
#include <cstdint>
#include <string>

#include "foundation/Ref.h"
#include "objects/ColorGradeWrapper.h"
#include "objects/ExtractorWrapper.h"
#include "objects/Shadow.h"
#include "objects/VideoClip.h"
#include "objects/VideoFrameMath.h"
#include "objects/VykImage.h"
#include "objects/VykObject.h"

class TImage;

// The frame a video object took for one draw pass.
struct TVideoHeldFrame {
  TYUVImage* Texture = nullptr;  // the wrapper's, not counted
  int32_t Wanted = -2;
  int32_t Shown = -2;
};

// A video on a slide.
class TVykVideo : public TVykObject {
 public:
  // ---- Overrides, in slot order
  // Releases the extractor, the placeholder and the shadow.
  void Dispose() override;
  // Gives the held frame back; LayoutChanged (Changed here) while the decoder lags.
  void AfterDraw() override;
  // DrawContent whatever the object's visibility (the extractor stays fed), the commit, then
  // the children.
  void Draw(T3DDrawer* Drawer) override;
  // With an extractor and a duration: its buffers, and a seek to the video time of RawTime
  // (a clip) or Time, waiting for the frame.
  void PrepareDraw(T3DDrawer* Drawer, double Time, double RawTime) override;
  void DrawContent(T3DDrawer* Drawer) override;
  // The shared video table (RGB, or YUV of the source's matrix and range) for the host's
  // output profile.
  TSysBitmap* GetProfileLookup() override;
  void LoadProps(TVykObjectProps* Node) override;
  // Marks the object changed when Time is not its current absolute time.
  void Animate(double Time, bool Recursive) override;
  void SetDefaults(bool Flag) override;
  // The source's frame size; (0, 0) without a source.
  TPoint GetImageSize() override;
  int32_t GetLoadState(T3DDrawer* Drawer, double Time) override;

  // ---- Setters (through the clip when there is one)
  void SetFileName(const std::u16string& Name);
  void SetLoadFromDisk(bool Value);
  void SetDuration(double D);
  void SetStartVideoTime(double S);

  // The effective timing (the clip's when there is one).
  double EffDuration() const;
  double EffStartVykTime() const;
  double EffStartVideoTime() const;
  double EffFpsMultiplier() const;
  // The video time at T (ms on the object's slide).
  double VideoTimeAt(double T);
  // The video time of the object's current local time.
  double CurrentVideoTime();
  // The wrapper's source; nil when none.
  TFrameSource* Source() const;
  // The wrapper's file name (the clip's when there is one).
  std::u16string FileName() const;
  // The frame geometry: pixel aspect, frame rectangle, drawn size and border offset.
  void RecomputeFrame();
  // Finds or makes the wrapper of the object's key (and the clip with a GUID).
  void AttachWrapper();
  // The name the wrapper of this object has: the slide's loop index, ":" and the key.
  std::u16string WrapperName();

  // Fields, in order.
  TRef<TVideoClip2> Clip;
  std::u16string ClipGUID;
  double Duration = 10000;
  double StartVykTime = 0;
  double StartVideoTime = 0;
  double FpsMultiplier = 1;
  bool Mute = false;
  bool AutoRotate = false;
  TRef<TExtractorWrapper> Extractor;
  double DisplayRate = 60.0;
  TRef<TShadow> ShadowImage;
  uint8_t Deinterlace = diAuto;
  bool Antialiased = true;
  TVideoChroma Chroma;
  int32_t ImageIndex = ImageIndexNone;
  TVideoHeldFrame HeldFrame;
  TRef<TImage> PlaceholderImage;
  double PixelAspect = 1.0;
  bool WaitForConvert = false;

 private:
  // Recomputes the frame geometry of the objects of the slide that show the same clip or the
  // same image index.
  void RecomputeSharing();
  // The rotation of the source that AutoRotate follows (0 without AutoRotate or source).
  int32_t AppliedRotation() const;
  void PrepareShadow();
  // Drops Extractor; the last user also takes the wrapper out of the host's list.
  void LetGoOfWrapper();

  // The shared video table GetProfileLookup answered, held while it is in use.
  TRef<TSysBitmap> FProfileTable;
  // Converts the frames of an object without a grade of its key frames, and the table it was
  // made with.
  TRef<TColorGradeWrapper> FPlainGrade;
  TRef<TSysBitmap> FPlainGradeTable;
};

// Kind 8 (pot_Video) makes a TVykVideo; every other kind goes to the factory InstallVideoObjects
// found.
TRef<TVykObject> CreateVideoObject(TVykObjectType Kind, TVykObject* Parent, TVykObjectProps* Props);
// Once per process: puts CreateVideoObject in front of ObjectFactoryHook and the video answers
// in front of the two main-image lookups; each keeps the value it finds and passes on what it
// does not handle.
void InstallVideoObjects();
