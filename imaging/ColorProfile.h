#pragma once
// Colour management: every image may carry a colour profile, the display has one output
// profile, and what is drawn is converted from the one to the other. TColorProfile holds an
// ICC profile as bytes; TColorTransform converts bitmaps between two profiles and is made
// through the chained CreateColorTransformHook (without an engine behind it no transform is
// made and colours pass unchanged). Here too: the four built-in profiles, the output profile,
// single colours converted through a per-profile lookup, and the readers of profiles embedded
// in image files.
#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "foundation/DynArrays.h"
#include "foundation/Ref.h"
#include "foundation/Stream.h"
#include "imaging/SysBitmap.h"

// An ICC profile held as bytes (empty for a profile that only carries a name), with the
// lookup through which single colours are converted into it.
class TColorProfile : public TRefObject {
 public:
  TColorProfile(std::u16string Name, TByteDynArray Data);
  void Dispose() override;

  const std::u16string& Name() const { return FName; }
  const TByteDynArray& Data() const { return FData; }
  // True once the lookup has been attempted (whether or not a transform applied).
  bool LookupDone() const { return FLookupDone.load(std::memory_order_acquire); }
  // The lookup from sRGB into this profile, built on first use; nil when no transform applies.
  TSysBitmap* GetLookup();

 private:
  std::u16string FName;
  TByteDynArray FData;
  std::atomic<bool> FLookupDone{false};
  TRef<TSysBitmap> FLookup;  // written once, under the lookup lock, before FLookupDone
};

// Converts bitmaps from Source to Destination in place. Holds a reference to each profile.
class TColorTransform : public TRefObject {
 public:
  TColorTransform(TColorProfile* Source, TColorProfile* Destination);
  void Dispose() override;

  TColorProfile* Source() const { return FSource.Get(); }
  TColorProfile* Destination() const { return FDestination.Get(); }
  virtual void Transform(TSysBitmap& Bitmap) = 0;

 private:
  TRef<TColorProfile> FSource;
  TRef<TColorProfile> FDestination;
};

// No conversion needed: no profiles, and Transform does nothing.
class TEmptyColorTransform : public TColorTransform {
 public:
  TEmptyColorTransform() : TColorTransform(nullptr, nullptr) {}
  void Transform(TSysBitmap&) override {}
};

// The transform factory: a new transform or nil. Each installer keeps the one it found and
// asks it first (or last) for the cases it does not serve itself.
using TCreateColorTransformFunc = TRef<TColorTransform> (*)(TColorProfile* Source, TColorProfile* Destination);
extern TCreateColorTransformFunc CreateColorTransformHook;

// The colour-management-off switch: set when a show turns colour management off (by its
// options or the command line); images and drawn colours then stay as they are.
bool ColorManagementOff();
void SetColorManagementOff(bool Off);

// The path of the system's profile for a colour space (0: the display), empty when there is
// none. Nil until the show model installs its lookup.
using TSystemColorProfileFunc = std::u16string (*)(int32_t ColorSpace);
extern TSystemColorProfileFunc GetSystemColorProfilePathHook;

// The built-in profiles, made by InitializeColorProfiles from data the program carries:
// "sRGB" and "YUVsRGB" (two objects over the same sRGB data), "AdobeRGB" and "FunkyRGB" (the
// primaries of sRGB taken one channel round, so converted colours visibly change).
extern TColorProfile* ColorProfileSRGB;
extern TColorProfile* ColorProfileYUVsRGB;
extern TColorProfile* ColorProfileAdobeRGB;
extern TColorProfile* ColorProfileFunkyRGB;

// A new profile holding a copy of Data.
TRef<TColorProfile> CreateProfileFromData(std::span<const uint8_t> Data, std::u16string Name);
// Nil for empty Data; the shared "sRGB" profile when Data holds the 8-bit text
// "sRGB IEC61966-2.1" within its first 512 bytes; otherwise a new profile.
TRef<TColorProfile> ColorProfileFromICC(std::span<const uint8_t> Data, std::u16string Name);
// The output profile, or "sRGB" when none is set; no reference added.
TColorProfile* GetOutputColorProfile();
// Stores Profile (nil allowed) as the output profile, taking over the caller's reference when
// TakeOver is true and adding one otherwise; the previous one is released. Set at start-up.
void SetOutputColorProfile(TColorProfile* Profile, bool TakeOver);
// The shared do-nothing transform.
TRef<TColorTransform> GetIdentityColorTransform();
// A transform from Source (nil: sRGB) to Destination (nil: the output profile, else sRGB);
// nil without a factory, for the same profile on both sides, or when none is needed.
TRef<TColorTransform> CreateColorTransform(TColorProfile* Source, TColorProfile* Destination);
// Dst = Src converted from sRGB into Profile (nil: the output profile; with none set either,
// Src unchanged), interpolated in the profile's lookup.
void ConvertColor(TColorProfile* Profile, TFColor& Dst, TFColor Src);

// The colour lookup: a 32 x 1024 "R8G8B8" bitmap holding a 32 x 32 x 32 grid. Grid
// coordinate n stands for the byte 8n + n div 4; column k of row 32i + j holds the colour of
// blue i, green j and red k. Filled as the identity; transforming it gives the conversion.
constexpr int32_t ColorLookupWidth = 32;
constexpr int32_t ColorLookupHeight = 1024;
// The byte grid coordinate N (0 .. 31) stands for.
inline uint8_t ColorLookupLevel(int32_t N) { return static_cast<uint8_t>(8 * N + N / 4); }
void FillIdentityColorLookup(TSysBitmap& Lookup);
// The same grid in a 32 x 1024 bitmap of 4 bytes a pixel (blue, green, red, alpha 255).
void FillIdentityTable32(TSysBitmap& Lookup);
// Turns a table of differences into an absolute one: adds the identity grid byte by byte,
// modulo 256, to an "R8G8B8" bitmap (row Y and column X stand for the grid cell of row
// Y mod 1024 and column X mod 32, so any size is filled).
void AddIdentityTable24(TSysBitmap& Lookup);

// Reads the profile embedded in an image file; nil when there is none.
using TColorProfileReader = TRef<TColorProfile> (*)(TStream* Stream, const std::u16string& FileName);
struct TLoaderItem {
  TColorProfileReader Reader = nullptr;
  std::vector<std::u16string> Extensions;  // as given
};
void RegisterColorProfileReader(TColorProfileReader Reader, std::vector<std::u16string> Extensions);
// The readers in registration order.
const std::vector<TLoaderItem>& ColorProfileReaders();

// Makes the built-in profiles and the identity transform. Runs once.
void InitializeColorProfiles();
