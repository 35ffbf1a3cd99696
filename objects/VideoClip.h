#pragma once
// TVideoClip2: a video clip of the project's "Tracks" section, shared by the video objects that
// name its GUID. Its file and timing come from the clip's node, and every change a video object
// makes through it is written back to that node in the project tree held in memory (never to
// the show's file).
#include <cstdint>
#include <string>

#include "foundation/Ref.h"
#include "foundation/RefObject.h"

class TExtractorWrapper;
class TFrameSource;
class TIniObject;
class TVykSlideHost;

// The duration of Source in ms: frame count / frame rate x 1000; 0 without a source, or with a
// rate that is not above 0 or not finite.
double VideoSourceDuration(const TFrameSource* Source);

// A clip of the project's tracks.
class TVideoClip2 : public TRefObject {
 public:
  // Adds the clip to Wrapper's Clips (a plain link) and reads it from the project.
  TVideoClip2(TExtractorWrapper* AWrapper, TVykSlideHost* AHost);
  // Takes the clip out of its wrapper's list.
  void Dispose() override;

  // Reads the clip's node (the "VideoClip" of "Tracks" whose "ClipGUID" is the wrapper's
  // Guid); nothing is changed when there is none.
  void Load();
  // Each applies its change and writes the node back.
  // The wrapper's file, then the start and duration checked against the new source.
  void SetFileName(const std::u16string& Name);
  void SetLoadFromDisk(bool Value);
  // D outside 0 .. the source's duration becomes the source's duration.
  void SetDuration(double D);
  // S outside 0 .. the source's duration becomes 0.
  void SetStartVideoTime(double S);
  // Writes the clip's keys into its node.
  void Save();
  // The clip's node; nil when the project has none.
  TIniObject* FindNode() const;

  // Fields, in order.
  TVykSlideHost* Host = nullptr;
  // Holds one reference; the wrapper's list holds none back.
  TRef<TExtractorWrapper> Wrapper;
  double Duration = 0;
  double StartVykTime = 0;
  double StartVideoTime = 0;
  double FpsMultiplier = 1;
  bool Mute = false;
  std::u16string ClipCaption;
  std::u16string MasterID;
  int32_t StartSlideIdx = 0;
  // The start time of the slide where the clip begins (ms).
  double SlideStart = 0;
};
