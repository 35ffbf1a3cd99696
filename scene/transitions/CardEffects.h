#pragma once
// Two transitions that move whole slides as cards in depth, drawn tile by tile with
// per-vertex depth on a black background: the overturn (the area turns over about its middle
// line) and the two slides (one slide moves back and aside while the other comes forward).
#include <array>
#include <cstdint>

#include "imaging/Colors.h"
#include "scene/transitions/DrawFilter.h"
#include "scene/transitions/TriController.h"

// 2x^2 below 0.5, else 1 - 2(1 - x)^2.
float EaseInOut(float X);
// Opaque black for the three vertices of a background triangle.
extern const std::array<TFColorA, 3> CardBackgroundColors;
// Fills every tile of the controller's grid with opaque black.
void FillCardBackground(TEffController* Controller);

// Turns the area over (the card is OutRect; the background fills the controller's grid): the
// outgoing slide turns away in the first half, the incoming one turns in during the second
// (the caller hands over the slide at half time).
class TOverturnEffect : public TDrawFilter {
 public:
  // Direction 1..4 (2 and 1 about the vertical middle line, 4 and 3 about the horizontal
  // one); Centered adds 4: the card turns about its middle in depth instead of about its
  // nearer edge.
  TOverturnEffect(int32_t ADirection, float ADepthScale, bool Centered, bool AEase);
  // A direction outside 1..8 is an assertion failure (after the background is drawn).
  void Draw(TEffController* Controller) override;

  // The card's corners at angle A over Bounds: P0, P1 on one edge, P2, P3 on the other.
  std::array<T3DPointInfo, 4> CardCorners(float A, const TRect& Bounds) const;
  // The turning angle at the current time.
  float CurrentAngle() const;

  int32_t Direction;
  bool Ease;
  float DepthScale;
  TEffTile* DrawTile = nullptr;  // only while Draw runs
};

// Pushes one slide back and aside while the other comes forward, both cards of OutRect's
// size; Draw runs twice per frame, once per slide, and the first call of a frame fills the
// background.
class TTwoSlidesEffect : public TDrawFilter {
 public:
  // Direction 1..4 (1 and 2 horizontal with a reflection below, 3 and 4 vertical); the tilt
  // is given in degrees.
  TTwoSlidesEffect(int32_t ADirection, float ADepthScale, float ASideScale, float TiltDegrees);
  // A direction outside 1..4 is an assertion failure.
  void Draw(TEffController* Controller) override;

  int32_t Direction;
  float DepthScale;
  float SideScale;
  float TiltAngle;  // radians
  // Counts the calls; only its parity matters, so it may wrap.
  uint32_t DrawCount = 0;
  TEffTile* DrawTile = nullptr;  // only while Draw runs
};
