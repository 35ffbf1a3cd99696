#include "objects/OutputProfileOverride.h"

namespace {

// The calling thread's override: the host it applies to (nil: none) and its profile.
thread_local const TVykSlideHost* OverrideHost = nullptr;
thread_local TColorProfile* OverrideProfile = nullptr;

}  // namespace

TOutputProfileOverride::TOutputProfileOverride(const TVykSlideHost* Host, TColorProfile* Profile)
    : FSavedHost(OverrideHost), FSavedProfile(OverrideProfile) {
  OverrideHost = Host;
  OverrideProfile = Profile;
}

TOutputProfileOverride::~TOutputProfileOverride() {
  OverrideHost = FSavedHost;
  OverrideProfile = FSavedProfile;
}

bool TOutputProfileOverride::Find(const TVykSlideHost* Host, TColorProfile*& Profile) {
  if (!Host || OverrideHost != Host) return false;
  Profile = OverrideProfile;
  return true;
}
