#pragma once
// TPresentLead: how long the engine's frames take from the moment their show time is taken to
// the moment they reach the screen (the rest of the step, the draw, the wait for the frame
// interval and the present), measured frame by frame, so that each frame is drawn for the
// moment it will be seen, in step with the sound heard then.
#include <array>
#include <cstdint>

class TPresentLead {
 public:
  // The recent delays the lead is taken from.
  static constexpr int32_t Samples = 32;
  // Delays measured before the lead follows them: the first frames of play often wait for
  // more than their present (the first use of a shader, a video's first frames).
  static constexpr int32_t FirstSamples = 3;
  // A delay more than this many times the median is a stall (a window moved, a slide made,
  // the machine swapping), not the pace of the frames, and is left out.
  static constexpr uint32_t StallFactor = 3;
  // The longest lead: a show whose frames take longer to reach the screen is no show to keep
  // in step.
  static constexpr double MaxLeadMs = 500;

  // A frame whose show time was taken at TakenAt (ms of the screen's pacing clock) has been
  // drawn and waits for its present; one drawn before it and never presented is forgotten.
  void Drawn(uint32_t TakenAt);
  // The screen's last present ended at PresentedAt (its LastPresent). A new value with a drawn
  // frame waiting gives that frame's delay; the same value again (nothing presented since)
  // gives nothing.
  void PresentSeen(uint32_t PresentedAt);
  // The lead to draw the next frame with (ms): the delay four in five recent frames kept to,
  // stalls left out (a frame seen a little early keeps step with its sound, one seen late
  // loses it at once), at most MaxLeadMs; 0 before FirstSamples delays came.
  double Lead() const;
  // Forgets the delays (another screen).
  void Reset();
  // Delays measured so far, up to Samples.
  int32_t Count() const { return FCount; }

 private:
  std::array<uint32_t, Samples> FDelays{};
  int32_t FCount = 0;
  int32_t FNext = 0;
  bool FWaiting = false;
  uint32_t FTakenAt = 0;
  bool FSeen = false;
  uint32_t FLastPresent = 0;
};
