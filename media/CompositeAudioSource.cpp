/*
 * Mixes sound files placed on a timeline into one stream of 16-bit samples. CreateCompositeSource
 * builds the items from a text description, and AddSource keeps them sorted by begin position. For
 * each block GetBlock moves the items that begin in it to a linked list of active ones, has each
 * write its samples into a shared buffer, and sums and clips them. An item opens its file at its
 * first read and applies its volume lists to what it reads; once it ends or fails it is unlinked
 * for good. Positions are bytes, on the mix's timeline for items and from the item's begin for
 * volume points.
 */
#include "media/CompositeAudioSource.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>

#include "foundation/Log.h"
#include "media/AudioSourceFactory.h"
#include "media/CompositeParams.h"

namespace {
namespace composite_source {

// Length of the ramp put where an item enters or leaves a file in mid-sound, where an abrupt edge
// would click.
constexpr double FadeMs = 10.0;

// Volume as 16.16 fixed point: 1.0 is 65536 and 0.5 is 32768. NaN becomes 0, since casting it to
// an integer is undefined.
int32_t FixedOf(double Volume) {
  const double F = std::nearbyint(Volume * 65536.0);
  if (!(F == F)) return 0;
  return static_cast<int32_t>(std::clamp(F, -2147483648.0, 2147483647.0));
}

// S x F / 65536, truncated toward zero and clipped to 16 bits.
inline int16_t ScaleSample(int16_t S, int32_t F) {
  // The product needs 64 bits. A sample of 30000 at volume 2.0 (F = 131072) gives 60000, which is
  // then clipped to 32767.
  const int64_t V = static_cast<int64_t>(S) * F / 65536;
  return static_cast<int16_t>(std::clamp<int64_t>(V, -32768, 32767));
}

void ScaleRange(int16_t* S, int32_t Count, int32_t F) {
  for (int32_t I = 0; I < Count; ++I) S[I] = ScaleSample(S[I], F);
}

double Interpolate(const TVolumePoint& P1, const TVolumePoint& P2, int64_t Pos) {
  // Points at the same position are caught here, before the division by their distance. Between
  // points at 0 and 1000 with volumes 1 and 0, Pos 250 gives 0.75.
  if (P2.Pos - P1.Pos <= 0 || P1.Pos >= Pos) return P1.Volume;
  if (Pos >= P2.Pos) return P2.Volume;
  return P1.Volume + (static_cast<double>(P2.Volume) - P1.Volume) * static_cast<double>(Pos - P1.Pos) /
                         static_cast<double>(P2.Pos - P1.Pos);
}

}  // namespace composite_source
}  // namespace

// ---- TVolumeList

void TVolumeList::SetPoints(const std::pair<float, float>* Points, int32_t High, int32_t MaxCount) {
  FPoints.clear();
  FLastIndex = 0;
  if (!FOwner || !FOwner->Owner()) return;
  const int32_t N = std::min(High + 1, MaxCount);
  for (int32_t I = 0; I < N; ++I) {
    // Times in ms become byte positions in the mix's format, the unit in which Apply is given Pos.
    const int32_t At = AddPoint(FOwner->Owner()->BytesOf(Points[I].first));
    FPoints[static_cast<size_t>(At)].Volume = Points[I].second;
  }
  FLastIndex = 0;
}

int32_t TVolumeList::AddPoint(int64_t Pos) {
  if (FPoints.size() == FPoints.capacity()) FPoints.reserve(std::max<size_t>(16, FPoints.size() * 2));
  // upper_bound puts a point after those already at the same position, so two points at one place
  // keep their order and form a jump in volume.
  auto It = std::upper_bound(FPoints.begin(), FPoints.end(), Pos,
                        [](int64_t P, const TVolumePoint& Pt) { return P < Pt.Pos; });
  It = FPoints.insert(It, TVolumePoint{Pos, 1.0f});
  return static_cast<int32_t>(It - FPoints.begin());
}

// Index of the last point at or before Pos, or -1 before the first. The search starts from the
// last hit, which makes forward reading cheap, but works in both directions. With points at 0,
// 100, 100 and 200, Pos 100 gives index 2, the later of the equal pair.
int32_t TVolumeList::FindSegment(int64_t Pos) {
  const int32_t N = Count();
  if (N == 0) return -1;
  int32_t I = std::min(FLastIndex, N - 1);
  while (I >= 0 && Pos < FPoints[static_cast<size_t>(I)].Pos) --I;
  if (I < 0) return -1;
  while (I + 1 < N && FPoints[static_cast<size_t>(I + 1)].Pos <= Pos) ++I;
  FLastIndex = I;
  return I;
}

// Describes the volume from Pos up to the next point or for MaxBytes, whichever is shorter, so
// that one run never crosses a point. Before the first point and after the last, the volume of
// that point holds.
TVolumeRun TVolumeList::GetRun(int64_t Pos, int64_t MaxBytes) {
  using namespace composite_source;
  TVolumeRun Run;
  Run.Bytes = MaxBytes;
  const int32_t N = Count();
  if (N == 0) return Run;
  const int32_t I = FindSegment(Pos);
  if (I < 0) {
    Run.Volume = FPoints[0].Volume;
    Run.Bytes = std::min(FPoints[0].Pos - Pos, MaxBytes);
    return Run;
  }
  if (I == N - 1) {
    Run.Volume = FPoints[static_cast<size_t>(I)].Volume;
    return Run;
  }
  const TVolumePoint& P1 = FPoints[static_cast<size_t>(I)];
  const TVolumePoint& P2 = FPoints[static_cast<size_t>(I + 1)];
  Run.Volume = Interpolate(P1, P2, Pos);
  const int64_t End = std::min(P2.Pos, Pos + MaxBytes);
  Run.Bytes = End - Pos;
  if (Run.Bytes > 1) {
    const double EndVolume = Interpolate(P1, P2, End);
    // A change that rounds to less than one 16.16 unit over the whole run is treated as constant,
    // which spares the per-frame ramp. Step is the change per byte.
    if (std::abs(std::nearbyint((EndVolume - Run.Volume) * 65536.0)) >= 1) {
      Run.Step = (EndVolume - Run.Volume) / static_cast<double>(Run.Bytes);
      Run.Constant = false;
    }
  }
  return Run;
}

// Pos is in bytes from the item's begin, while Count is in samples across all channels; hence the
// factors of 2 below.
void TVolumeList::Apply(int16_t* Samples, int64_t Pos, int32_t Count) {
  using namespace composite_source;
  const int32_t N = this->Count();
  if (N == 0 || Count <= 0) return;
  if (N == 1) {
    const int32_t F = FixedOf(FPoints[0].Volume);
    if (F != 65536) ScaleRange(Samples, Count, F);
    return;
  }
  const int32_t Channels = std::max(FOwner->Owner()->Format().Channels, 1);
  const int64_t FrameBytes = int64_t{Channels} * 2;
  const int64_t Total = int64_t{Count} * 2;
  int64_t Done = 0;
  while (Done < Total) {
    TVolumeRun Run = GetRun(Pos + Done, Total - Done);
    if (Run.Bytes <= 0) Run.Bytes = Total - Done;  // never stall on a degenerate run
    int16_t* S = Samples + Done / 2;
    if (Run.Constant) {
      const int32_t F = FixedOf(Run.Volume);
      if (F != 65536) ScaleRange(S, static_cast<int32_t>(Run.Bytes / 2), F);
    } else {
      // The volume runs in 16.16 with 16 more bits of fraction, so that the per-frame step
      // adds up without drift; each frame takes it rounded to 16.16.
      int64_t Acc = static_cast<int64_t>(std::nearbyint(std::clamp(Run.Volume, -32768.0, 32767.0) * 4294967296.0));
      const int64_t Step = static_cast<int64_t>(
          std::nearbyint(std::clamp(static_cast<double>(FrameBytes) * Run.Step, -32768.0, 32767.0) * 4294967296.0));
      const int64_t Frames = Run.Bytes / FrameBytes;
      for (int64_t Fr = 0; Fr < Frames; ++Fr) {
        // Adding 32768, half of the 16 bits shifted out, rounds to nearest. All channels of a
        // frame share one F, so the balance between them does not move during a ramp.
        const auto F = static_cast<int32_t>((Acc + 32768) >> 16);
        for (int32_t C = 0; C < Channels; ++C, ++S) *S = ScaleSample(*S, F);
        Acc += Step;
      }
    }
    Done += Run.Bytes;
  }
}

// ---- TSourceItem

TSourceItem::TSourceItem(TCompositeAudioSource* Owner, std::u16string FileName, double BeginTime, double Offset,
                         double Duration)
    : FOwner(Owner), FFileName(std::move(FileName)), FBeginTime(BeginTime), FOffset(Offset), FDuration(Duration) {
  FBeginPos = Owner->BytesOf(BeginTime);
}

void TSourceItem::Dispose() {
  FSource = nullptr;
  FVolumeLists.clear();
  TRefObject::Dispose();
}

TVolumeList* TSourceItem::AddVolumeList(const std::pair<float, float>* Points, int32_t High, int32_t MaxCount) {
  auto List = MakeRef<TVolumeList>(this);
  List->SetPoints(Points, High, MaxCount);
  if (FVolumeLists.size() == FVolumeLists.capacity())
    FVolumeLists.reserve(std::max<size_t>(4, FVolumeLists.size() * 2));
  FVolumeLists.push_back(std::move(List));
  // The list stays owned by FVolumeLists; the pointer returned is borrowed.
  return FVolumeLists.back().Get();
}

void TSourceItem::Close() {
  FSource = nullptr;
  // FDone makes closing final: Open then refuses, so a failed or finished item is not opened again
  // at the next block.
  FDone = true;
}

// Called at every read, it does its work only once. If the mix starts inside the item, the file is
// entered correspondingly later: begin 5000, offset 2000, duration 10000 and mix position 8000
// give Late = 3000, Start = 5000 and Len = 7000.
bool TSourceItem::Open() {
  using namespace composite_source;
  if (FSource) return true;
  if (FDone) return false;
  double Start = FOffset, Len = FDuration;
  if (FOwner->Position() > FBeginPos) {
    const double Late = FOwner->GetPositionMs() - FBeginTime;
    Start += Late;
    Len -= Late;
  }
  if (Len <= 0) {
    FDone = true;
    return false;
  }
  TRef<TAudioSource> Source = FOwner->OpenSource(FFileName, Start);
  // A source positioned at or past its own end has nothing to play and is handled like one that
  // failed to open.
  if (Source && Source->Position() >= Source->Size()) Source = nullptr;
  if (Source) {
    try {
      Source = ConvertAudioSource(std::move(Source), FOwner->Format());
    } catch (const std::exception& E) {
      DebugOut(u"Composite item not converted: " + FFileName);
      Source = nullptr;
    }
  }
  if (!Source) {
    DebugOut(u"Composite item cannot be opened, it stays silent: " + FFileName);
    FDone = true;
    return false;
  }
  // What the file offers from FOffset on, measured from the item's begin: a file of 8000 ms with
  // offset 2000 gives 6000.
  double D = Source->Duration() - FOffset;
  // A file shorter than its place on the track (cut or damaged since): silence follows it.
  if (D < FDuration - TAudioSource::EarlyEndMs) LogEarlyEnd(FFileName, Source->Duration(), FOffset + FDuration);
  double FadeOut = 0;
  // Only a file that is cut off before its end gets a fade-out; one that runs out by itself keeps
  // its own ending.
  if (D > FDuration) {
    D = FDuration;
    FadeOut = FadeMs;
  }
  if (D <= 0) {
    Close();
    return false;
  }
  FSource = std::move(Source);
  // Taken as the difference of two timeline positions instead of BytesOf(D), so the end is rounded
  // like any begin: an item placed at FBeginTime + D starts on the very frame where this one
  // stops.
  FLength = FOwner->BytesOf(FBeginTime + D) - FBeginPos;
  double FadeIn = Start > 0 ? FadeMs : 0;
  if (FadeIn == 0 && FadeOut == 0) return true;
  const double Entered = Start - FOffset;
  // Limits each fade to half of what is left to play, so the two cannot overlap: a 12 ms piece
  // fades in for 6 ms and out for 6 ms.
  const double Half = (D - Entered) * 0.5;
  FadeIn = std::min(FadeIn, Half);
  FadeOut = std::min(FadeOut, Half);
  // Times count from the item's begin, not from the entry into the file. Entered 3000 and D 10000
  // with both fades give points at 3000, 3010, 9990 and 10000.
  const std::pair<float, float> Points[4] = {
      {static_cast<float>(Entered), 0.0f},
      {static_cast<float>(Entered + FadeIn), 1.0f},
      {static_cast<float>(D - FadeOut), 1.0f},
      {static_cast<float>(D), 0.0f},
  };
  // Joins the lists from the description; ReadInto applies them one after another, so their
  // volumes multiply.
  AddVolumeList(Points, 3, 4);
  return true;
}

// Fills a whole block for the item; false means it is over or cannot play, and GetBlock then
// unlinks it.
bool TSourceItem::ReadInto(int16_t* Out, int32_t BlockBytes) {
  if (!Open()) return false;
  const int64_t P = FOwner->Position();
  const int64_t Remain = FBeginPos + FLength - P;
  if (Remain <= 0) return false;
  auto* Bytes = reinterpret_cast<uint8_t*>(Out);
  // Silence before an item that begins inside this block; 0 once the mix has reached its begin.
  int32_t Lead = static_cast<int32_t>(std::clamp<int64_t>(FBeginPos - P, 0, BlockBytes));
  std::memset(Bytes, 0, static_cast<size_t>(Lead));
  const int32_t N = static_cast<int32_t>(std::min<int64_t>(BlockBytes - Lead, Remain));
  int32_t Got = N > 0 ? FSource->Read(Bytes + Lead, BlockBytes - Lead - 1, N) : 0;
  if (Got > 0) {
    // Drops an odd last byte, since volumes are applied to whole 2-byte samples.
    Got &= ~1;
    for (auto& List : FVolumeLists)
      List->Apply(reinterpret_cast<int16_t*>(Bytes + Lead), P + Lead - FBeginPos, Got / 2);
    Lead += Got;
  }
  // When the file runs dry early, the rest is silence and the item still returns true; it stays
  // active until its length has passed.
  std::memset(Bytes + Lead, 0, static_cast<size_t>(BlockBytes - Lead));
  return true;
}

// ---- TCompositeAudioSource

TCompositeAudioSource::TCompositeAudioSource(double Duration, double StartMs, int32_t SampleRate)
    : TBlockAudioSource(StdAudioFormat(SampleRate), Duration, StartMs) {
  FBlockBytes = BlockAlign() * BlockFrames;
  FSampleCount = FBlockBytes * 8 / FFormat.BitsPerSample;
  FOut.assign(static_cast<size_t>(FSampleCount), 0);
  FMix.assign(static_cast<size_t>(FSampleCount), 0);
}

void TCompositeAudioSource::Dispose() {
  FActive = nullptr;
  FItems.clear();
  TBlockAudioSource::Dispose();
}

TSourceItem* TCompositeAudioSource::AddSource(const std::u16string& FileName, double BeginTime, double Offset,
                                              double Duration) {
  // An item that ends at or before the mix's start position would never be heard.
  if (BytesOf(BeginTime + Duration) <= Position()) return nullptr;
  auto Item = MakeRef<TSourceItem>(this, FileName, BeginTime, Offset, Duration);
  auto It = std::upper_bound(FItems.begin(), FItems.end(), Item->FBeginPos,
                             [](int64_t P, const TRef<TSourceItem>& S) { return P < S->FBeginPos; });
  const auto Index = static_cast<int32_t>(It - FItems.begin());
  if (FItems.size() == FItems.capacity()) FItems.reserve(std::max<size_t>(4, FItems.size() * 2));
  TSourceItem* Raw = Item.Get();
  FItems.insert(FItems.begin() + Index, std::move(Item));
  // An item that lands among those already activated must become active here. The index moves up
  // with the shifted elements; otherwise GetBlock would link an already active item a second time
  // and miss this one.
  if (Index < FNextIndex) {
    Raw->FNext = FActive;
    FActive = Raw;
    ++FNextIndex;
  }
  return Raw;
}

TRef<TAudioSource> TCompositeAudioSource::OpenSource(const std::u16string& FileName, double StartMs) {
  try {
    // A set OnOpenSource replaces the default factory entirely: its nil is returned as it is, and
    // the item stays silent.
    if (OnOpenSource) return OnOpenSource(FileName, StartMs);
    return CreateAudioSourceFromFile(FileName, StartMs);
  } catch (const std::exception&) {
    DebugOut(u"Composite item failed to open: " + FileName);
    return nullptr;
  }
}

int32_t TCompositeAudioSource::GetBlock(const uint8_t*& Data) {
  const int64_t P = Position();
  // Items are sorted by begin, so the loop may stop at the first that starts later. One that
  // begins exactly at the block's end waits for the next block.
  while (FNextIndex < Count() && FItems[static_cast<size_t>(FNextIndex)]->FBeginPos < P + FBlockBytes) {
    TSourceItem* Item = FItems[static_cast<size_t>(FNextIndex++)].Get();
    Item->FNext = FActive;
    FActive = Item;
  }
  int32_t K = 0;
  // Link addresses the pointer that leads to the current item, so the head and the inner items are
  // unlinked in the same way.
  TSourceItem** Link = &FActive;
  while (TSourceItem* Item = *Link) {
    // The sum is started only when a second item comes up. A single sound therefore stays in FOut
    // and skips the mixing buffer.
    if (K == 1)
      for (int32_t I = 0; I < FSampleCount; ++I) FMix[static_cast<size_t>(I)] = FOut[static_cast<size_t>(I)];
    bool Ok = false;
    try {
      Ok = Item->ReadInto(FOut.data(), FBlockBytes);
    } catch (const std::exception&) {
      DebugOut(u"Composite item failed while playing, it stops: " + Item->FileName());
      Ok = false;
    }
    if (Ok) {
      if (K > 0)
        for (int32_t I = 0; I < FSampleCount; ++I) FMix[static_cast<size_t>(I)] += FOut[static_cast<size_t>(I)];
      ++K;
      Link = &Item->FNext;
    } else {
      *Link = Item->FNext;
      Item->FNext = nullptr;
      Item->Close();
      if (K == 1) {
        // A failed read may have written into Out: restore the first item's samples.
        for (int32_t I = 0; I < FSampleCount; ++I)
          FOut[static_cast<size_t>(I)] = static_cast<int16_t>(FMix[static_cast<size_t>(I)]);
      }
    }
  }
  if (K > 1) {
    // Clipping waits until all items are summed: 30000 + 10000 - 15000 gives 25000, where clipping
    // after each addition would give 17767.
    for (int32_t I = 0; I < FSampleCount; ++I)
      FOut[static_cast<size_t>(I)] = static_cast<int16_t>(std::clamp(FMix[static_cast<size_t>(I)], -32768, 32767));
  } else if (K == 0) {
    std::fill(FOut.begin(), FOut.end(), int16_t{0});
  }
  Data = reinterpret_cast<const uint8_t*>(FOut.data());
  // A full block is returned even when no item plays, so gaps in the timeline are silence, not an
  // end.
  return FBlockBytes;
}

TRef<TAudioSource> CreateCompositeSource(std::u16string_view Text, double StartMs, int32_t SampleRate,
                                         TOpenSourceMethod OpenMethod) {
  if (!IsCompositeText(Text)) return nullptr;
  if (SampleRate <= 0 || SampleRate > 1000000) return nullptr;
  auto Params = MakeRef<TCompositeParams>();
  if (!Params->LoadFromText(Text)) return nullptr;
  // Written as a negation so that a NaN on either side is refused too.
  if (!(StartMs < Params->Duration)) return nullptr;
  auto Source = MakeRef<TCompositeAudioSource>(Params->Duration, StartMs, SampleRate);
  Source->OnOpenSource = std::move(OpenMethod);
  std::vector<std::pair<float, float>> Points;
  for (int32_t I = 0; I < Params->Count(); ++I) {
    const TCompositeItem* C = Params->GetItem(I);
    // TimeLine is the place in the mix and BeginTime the offset into the file. No file is opened
    // yet, so OpenMethod is first used while the mix is read.
    TSourceItem* Item = Source->AddSource(C->FileName, C->TimeLine, C->BeginTime, C->Duration);
    if (!Item) continue;
    for (int32_t J = 0; J < C->Fades->Count(); ++J) {
      C->Fades->GetParams(J)->GetPoints(Points, 1000);
      if (!Points.empty())
        Item->AddVolumeList(Points.data(), static_cast<int32_t>(Points.size()) - 1, static_cast<int32_t>(Points.size()));
    }
  }
  return Source;
}
