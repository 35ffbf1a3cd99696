#pragma once
// Custom transitions made of slide objects: an effect slide whose images show the outgoing and
// the incoming slide, animated by key frames like any slide. The transition factory asks
// CreateSlideEffectFilter for them; TRealSlideFilter plays the effect slide while the drawer
// renders the two real slides into its buffers.
#include <cstdint>
#include <utility>
#include <vector>

#include "foundation/Ref.h"
#include "imaging/Image.h"
#include "scene/DrawItem.h"

class TCustomTexture;
class TIniSection;
class TSlideProducer;
class TVykSlide;

// The filter of an effect-slide transition; the base's EffectSlide is the slide it plays and
// its CaptureFirstLayers the effect's "TransparentBg".
class TRealSlideFilter : public TSlideEffFilter {
 public:
  // Reads "TransparentBg" (default false) and "CustomEffBg" (default 0) of EffectNode.
  explicit TRealSlideFilter(TIniSection* EffectNode);
  // Gives back what is still bound, then releases the effect slide and the producer.
  void Dispose() override;
  // Nothing: the drawer draws the effect slide itself.
  void Draw(TEffController* Controller) override;
  // The effect slide's AfterDraw.
  void AfterDraw() override;
  // The outgoing slide's buffer (the effecter's target 0) attached to the pictures of the
  // effect slide's objects of exactly TVykImage with ReplaceWithEffectBuffer 1, the incoming
  // one's (target 1) to those with 2.
  void BindSlideBuffers(TCustom3DEffecter* Effecter) override;
  // Takes the bound buffers off the pictures again (they stay the effecter's), and lets go of
  // the slides' objects the background lists took.
  void UnbindSlideBuffers() override;
  // The effect slide's Preload with the drawer the incoming slide was last preloaded for.
  void Preload() override;
  // The effect slide at start + Progress x (end - start); Progress kept.
  void SetProgress(float Progress) override;
  // The effect slide's backgrounds from the two slides by CustomEffBg: 1 the outgoing one's,
  // 2 the incoming one's, 3 the outgoing one's with the incoming one's fading in at Progress;
  // 0 and any other value keep the effect slide's own.
  void SetSlides(TDrawItem* Outgoing, TDrawItem* Incoming) override;

  // The effect slide as a slide (nil without one).
  TVykSlide* Slide() const;

  // Fields, in the order of the filter record (TransparentBg and the effect slide are the
  // base's).
  int32_t CustomEffBg = 0;
  float Progress = 0;
  TRef<TSlideProducer> Producer;
  // The slide the transition leads into (plain link: it holds this filter).
  TVykSlide* Incoming = nullptr;

 private:
  // The pictures that got a buffer and the buffer each got.
  std::vector<std::pair<TRef<TImage>, TCustomTexture*>> FBound;
};

// The transition hook for effect slides (Slide: the incoming TVykSlide, Node: the effect's
// section): a cross-fade without a node; else a TRealSlideFilter playing the effect slide a
// producer of its own made from Node on Slide's source and host.
TRef<TDrawFilter> CreateSlideEffectFilter(TDrawItem* Slide, TIniSection* Node, double Duration);
// Puts CreateSlideEffectFilter into SlideEffectFilterHook.
void InstallSlideEffectFilter();
