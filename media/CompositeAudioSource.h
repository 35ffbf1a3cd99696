#pragma once
// TCompositeAudioSource: plays a composite description: several files placed on one
// timeline, each opened only while it sounds, converted to 16-bit stereo, shaped by its
// volume envelopes and summed with clipping. TSourceItem: one file on the timeline.
// TVolumeList: one piecewise-linear envelope of an item.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/Ref.h"
#include "media/AudioSource.h"

class TCompositeAudioSource;
class TSourceItem;

// Opens FileName positioned at StartMs; nil when it cannot.
using TOpenSourceMethod = std::function<TRef<TAudioSource>(const std::u16string& FileName, double StartMs)>;

// One point of an envelope: bytes from the item's begin and a volume (1.0 unchanged).
struct TVolumePoint {
  int64_t Pos = 0;
  float Volume = 1.0f;
};

// A stretch of bytes over which an envelope is constant or changes by Step per byte.
struct TVolumeRun {
  int64_t Bytes = 0;
  double Volume = 1.0;
  double Step = 0.0;
  bool Constant = true;
};

// One envelope of an item, evaluated in runs and applied in 16.16 fixed point.
class TVolumeList : public TRefObject {
 public:
  explicit TVolumeList(TSourceItem* Owner) : FOwner(Owner) {}
  // Replaces the points with the first min(High + 1, MaxCount) (time ms, volume) pairs.
  void SetPoints(const std::pair<float, float>* Points, int32_t High, int32_t MaxCount);
  // Inserts a point at Pos after the points with an equal Pos; gives its index.
  int32_t AddPoint(int64_t Pos);
  // The point whose segment holds Pos, -1 before the first point.
  int32_t FindSegment(int64_t Pos);
  // The run starting at Pos, at most MaxBytes long.
  TVolumeRun GetRun(int64_t Pos, int64_t MaxBytes);
  // Scales Count 16-bit samples whose first byte lies at Pos bytes from the item's begin.
  void Apply(int16_t* Samples, int64_t Pos, int32_t Count);

  int32_t Count() const { return static_cast<int32_t>(FPoints.size()); }
  const TVolumePoint& Point(int32_t I) const { return FPoints[static_cast<size_t>(I)]; }

 private:
  TSourceItem* FOwner;
  std::vector<TVolumePoint> FPoints;
  int32_t FLastIndex = 0;
};

// One file on the composite's timeline.
class TSourceItem : public TRefObject {
 public:
  TSourceItem(TCompositeAudioSource* Owner, std::u16string FileName, double BeginTime, double Offset,
              double Duration);
  void Dispose() override;
  TVolumeList* AddVolumeList(const std::pair<float, float>* Points, int32_t High, int32_t MaxCount);
  // Opens the file on first use; false once closed or when it cannot be opened. A file shorter
  // than the item's place on the track is logged (LogEarlyEnd).
  bool Open();
  // Mixes nothing: writes the item's bytes of the block at the owner's Position into Out
  // (BlockBytes bytes, silence where the item does not sound); false once it is finished.
  bool ReadInto(int16_t* Out, int32_t BlockBytes);
  // Frees the source; the item is never reopened.
  void Close();

  TCompositeAudioSource* Owner() const { return FOwner; }
  const std::u16string& FileName() const { return FFileName; }
  int64_t BeginPos() const { return FBeginPos; }
  int64_t Length() const { return FLength; }
  bool Done() const { return FDone; }
  int32_t VolumeListCount() const { return static_cast<int32_t>(FVolumeLists.size()); }
  TVolumeList* GetVolumeList(int32_t I) const { return FVolumeLists[static_cast<size_t>(I)].Get(); }

 private:
  friend class TCompositeAudioSource;
  TCompositeAudioSource* FOwner;
  std::u16string FFileName;
  double FBeginTime;
  double FOffset;
  double FDuration;
  TRef<TAudioSource> FSource;
  int64_t FBeginPos = 0;
  int64_t FLength = 0;
  TSourceItem* FNext = nullptr;
  bool FDone = false;
  std::vector<TRef<TVolumeList>> FVolumeLists;
};

// The mixed composite: 16-bit stereo at the rate given at creation, in blocks of 16384 frames.
// It never ends by itself; its consumer stops at its Size.
class TCompositeAudioSource : public TBlockAudioSource {
 public:
  static constexpr int32_t BlockFrames = 16384;
  TCompositeAudioSource(double Duration, double StartMs, int32_t SampleRate);
  void Dispose() override;
  // A new item, or nil when it ends at or before the current position.
  TSourceItem* AddSource(const std::u16string& FileName, double BeginTime, double Offset, double Duration);
  // The file opened through OnOpenSource or CreateAudioSourceFromFile (nil when neither can).
  TRef<TAudioSource> OpenSource(const std::u16string& FileName, double StartMs);

  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  TSourceItem* GetItem(int32_t I) const { return FItems[static_cast<size_t>(I)].Get(); }
  int32_t BlockBytes() const { return FBlockBytes; }
  TOpenSourceMethod OnOpenSource;

 protected:
  int32_t GetBlock(const uint8_t*& Data) override;

 private:
  std::vector<TRef<TSourceItem>> FItems;
  int32_t FNextIndex = 0;
  int32_t FBlockBytes = 0;
  int32_t FSampleCount = 0;
  std::vector<int16_t> FOut;
  std::vector<int32_t> FMix;
  TSourceItem* FActive = nullptr;
};

// The source of a composite description (nil unless Text is a loadable description and
// StartMs lies before its end), its items opened through OpenMethod.
TRef<TAudioSource> CreateCompositeSource(std::u16string_view Text, double StartMs, int32_t SampleRate,
                                         TOpenSourceMethod OpenMethod);
