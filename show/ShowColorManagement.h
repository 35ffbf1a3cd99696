#pragma once
// Colour management of the show that plays, and the current show. The output profile comes
// from the show's "Main" / "ColorManagement" and the command line; a packed show may carry
// ready-made lookup tables ("ColorSpaceExe_<profile>].XQGFX") that the colour-transform
// factory installed here uses while no other output profile is active. The current show and
// the shows that opened it are kept here because that factory must know which show plays.
#include <cstdint>
#include <string>

#include "foundation/Ref.h"
#include "imaging/ColorProfile.h"
#include "imaging/Image.h"
#include "imaging/SysBitmap.h"

class TVykShowLocator;

// A transform that copies a show's stored lookup table instead of computing one.
class TEmbededColorTransform : public TColorTransform {
 public:
  // The lookup is Image's bitmap in three bytes per pixel with the identity grid (8n + n div
  // 4 for grid index n) added to every byte, wrapping at 256. With OwnsImage the transform
  // takes over the caller's reference to Image.
  TEmbededColorTransform(TColorProfile* Source, TColorProfile* Destination, TImage* Image, bool OwnsImage);
  void Dispose() override;
  // Copies the stored lookup over Bitmap.
  void Transform(TSysBitmap& Bitmap) override;
  TSysBitmap* Lookup() const { return FLookup.Get(); }

 private:
  TRef<TSysBitmap> FLookup;
};

// The current show (nil when none), with a reference for the caller.
TRef<TVykShowLocator> CurrentShow();
// Makes Show current; the previous current show is released.
void SetCurrentShow(TVykShowLocator* Show);
// Makes Show current and keeps the previous current show on the show stack.
void PushCurrentShow(TVykShowLocator* Show);
// The number of shows on the stack.
int32_t ShowStackCount();
// Releases the current show; the last show of the stack becomes current and gets its colour
// management back. Whether a current show exists afterwards.
bool PopCurrentShow();

// The profile "?" stands for: initially "sRGB"; the viewer stores the display's profile there.
std::u16string DefaultOutputProfileName();
void SetDefaultOutputProfileName(const std::u16string& Name);
// The command line's switch ("noicc") and output profile ("icc", nil when none; a reference is
// added).
bool CommandLineColorOff();
void SetCommandLineColorOff(bool Off);
TColorProfile* CommandLineProfile();
void SetCommandLineProfile(TColorProfile* Profile);
// An output profile other than the built-in sRGB is in effect.
bool OutputProfileActive();

// Chooses the output profile for Locator's show from its "Main" / "ColorManagement" and the
// command line: empty or switched off -> the imaging layer's off switch; "*" -> FunkyRGB; a
// command-line profile -> that one (active); "?" -> DefaultOutputProfileName; a built-in name
// -> that profile; else the profile file (sRGB when it cannot be read).
void ApplyColorManagement(TVykShowLocator* Locator);
// A profile from a regular file of at most MaxColorProfileFileSize bytes, named FileName; nil
// for anything else (a missing file, a folder, a FIFO, a larger file).
TRef<TColorProfile> LoadColorProfileFile(const std::u16string& FileName);
// The colour-transform factory installed over the previous one: a packed current show's stored
// lookup while no other output profile is active (the identity transform when the show has
// none for Source's profile), else the previous factory's transform.
TRef<TColorTransform> CreateShowColorTransform(TColorProfile* Source, TColorProfile* Destination);

// The largest profile file LoadColorProfileFile reads.
inline constexpr int64_t MaxColorProfileFileSize = int64_t{16} << 20;

// Installs the factory and the system-profile lookup (once).
void InitializeShowColorManagement();
// Pops every current show, frees the stack and the command-line profile, and puts the
// previous factory and lookup back.
void FinalizeShowColorManagement();
