#pragma once
// TOutputProfileOverride: while it lives, the objects of one host convert colours into another
// output profile on the calling thread only. Mask stencils load and draw under the sRGB profile
// this way while the loader thread, with the same host, keeps the show's profile.
class TColorProfile;
class TVykSlideHost;

class TOutputProfileOverride {
 public:
  // Profile replaces Host's output profile on this thread until the destructor; overrides nest,
  // and one for another host leaves those in force for other hosts as they are.
  TOutputProfileOverride(const TVykSlideHost* Host, TColorProfile* Profile);
  ~TOutputProfileOverride();
  TOutputProfileOverride(const TOutputProfileOverride&) = delete;
  TOutputProfileOverride& operator=(const TOutputProfileOverride&) = delete;

  // True, with Profile, when this thread has an override in force for Host (the innermost).
  static bool Find(const TVykSlideHost* Host, TColorProfile*& Profile);

 private:
  const TVykSlideHost* FHost;
  TColorProfile* FProfile;
  // The override that was innermost on this thread before this one.
  TOutputProfileOverride* FOuter;
};
