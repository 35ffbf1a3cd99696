#include "objects/OutputProfileOverride.h"

namespace {

// The calling thread's innermost override (nil: none); each links to the one outside it.
thread_local TOutputProfileOverride* InnermostOverride = nullptr;

}  // namespace

TOutputProfileOverride::TOutputProfileOverride(const TVykSlideHost* Host, TColorProfile* Profile)
    : FHost(Host), FProfile(Profile), FOuter(InnermostOverride) {
  InnermostOverride = this;
}

TOutputProfileOverride::~TOutputProfileOverride() { InnermostOverride = FOuter; }

bool TOutputProfileOverride::Find(const TVykSlideHost* Host, TColorProfile*& Profile) {
  if (!Host) return false;
  for (const TOutputProfileOverride* O = InnermostOverride; O; O = O->FOuter)
    if (O->FHost == Host) {
      Profile = O->FProfile;
      return true;
    }
  return false;
}
