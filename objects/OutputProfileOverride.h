#pragma once
// TOutputProfileOverride: while it lives, the objects of one host convert colours into another
// output profile on the calling thread only. Mask stencils load and draw under the sRGB profile
// this way while the loader thread, with the same host, keeps the show's profile.
class TColorProfile;
class TVykSlideHost;

class TOutputProfileOverride {
 public:
  // Profile replaces Host's output profile on this thread until the destructor restores the
  // override that was in force before (overrides nest).
  TOutputProfileOverride(const TVykSlideHost* Host, TColorProfile* Profile);
  ~TOutputProfileOverride();
  TOutputProfileOverride(const TOutputProfileOverride&) = delete;
  TOutputProfileOverride& operator=(const TOutputProfileOverride&) = delete;

  // True, with Profile, when this thread has an override in force for Host.
  static bool Find(const TVykSlideHost* Host, TColorProfile*& Profile);

 private:
  const TVykSlideHost* FSavedHost;
  TColorProfile* FSavedProfile;
};
