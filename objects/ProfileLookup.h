#pragma once
// The colour lookup that takes an image's pixels from the profile embedded in it into the
// output profile, applied by the drawer as the image's colour grade.
#include "foundation/Ref.h"
#include "imaging/SysBitmap.h"

class TColorProfile;

// A new 32 x 1024 "R8G8B8" identity lookup transformed from Embedded (nil: sRGB) into Output
// (nil: the output profile); nil when colour management is off or no transform is needed.
TRef<TSysBitmap> MakeProfileLookup(TColorProfile* Embedded, TColorProfile* Output);
