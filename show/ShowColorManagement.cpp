/*
 * Keeps the show that plays and the shows beneath it, turns a show's setting and the command line
 * into the imaging layer's output profile, and answers requests for colour transforms.
 * ApplyColorManagement records in ProfileActive whether a chosen profile is in effect;
 * CreateShowColorTransform reads that flag and uses a packed current show's own tables only while
 * it is clear. Popping a show applies the settings of the one beneath it, whereas setting or
 * pushing a show leaves the settings as they are. Show references, settings and hook installation
 * have separate locks.
 */
#include "show/ShowColorManagement.h"

#include <atomic>
#include <mutex>
#include <vector>

#include "foundation/CaseFolding.h"
#include "foundation/Exceptions.h"
#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "imaging/ImageLoaders.h"
#include "imaging/PixelFormat.h"
#include "show/ShowDiskPath.h"
#include "show/ShowLocator.h"
#include "show/SystemColorProfile.h"

namespace {
namespace showcolor_impl {

// Guards the current show's reference while it changes hands; readers take a reference of
// their own under it and use the show without it.
std::mutex CurrentLock;
std::atomic<TVykShowLocator*> Current{nullptr};  // holds one reference
std::vector<TVykShowLocator*> Stack;             // each holds one reference
std::atomic<bool> ProfileActive{false};

// Guards the three settings below; ApplyColorManagement copies them out, so that no profile file
// is read while it is held.
std::mutex SettingsLock;
std::u16string DefaultProfileName = u"sRGB";
bool CommandLineOff = false;
TRef<TColorProfile> CommandLineProfileRef;

std::mutex HookLock;
bool HooksInstalled = false;
TCreateColorTransformFunc PreviousFactory = nullptr;
TSystemColorProfileFunc PreviousSystemProfile = nullptr;

// Makes Show (a reference taken over, nil allowed) current; the previous one is returned with
// its reference.
TVykShowLocator* ExchangeCurrent(TVykShowLocator* Show) {
  // The caller must free what comes back; doing that here could run a show's Dispose while
  // CurrentLock is held.
  std::lock_guard<std::mutex> Hold(CurrentLock);
  return Current.exchange(Show, std::memory_order_acq_rel);
}

}  // namespace showcolor_impl
}  // namespace

// ---------------------------------------------------------------------------------------
// The current show

TRef<TVykShowLocator> CurrentShow() {
  using namespace showcolor_impl;
  if (!Current.load(std::memory_order_acquire)) return nullptr;
  std::lock_guard<std::mutex> Hold(CurrentLock);
  // Read again under the lock, since the show may have changed after the quick test above.
  // ExchangeCurrent needs the same lock, so the show cannot be swapped out and released between
  // this load and the added reference.
  return ShareRef(Current.load(std::memory_order_acquire));
}

void SetCurrentShow(TVykShowLocator* Show) {
  // The new reference is taken before the old one is released, so setting the show that is already
  // current cannot drop its count to zero.
  if (Show) RefAddRef(Show);
  if (TVykShowLocator* Previous = showcolor_impl::ExchangeCurrent(Show)) Previous->Free();
}

void PushCurrentShow(TVykShowLocator* Show) {
  if (Show) RefAddRef(Show);
  TVykShowLocator* Previous = showcolor_impl::ExchangeCurrent(Show);
  // The stack takes over the reference that Current held. With no current show nothing is stacked,
  // so Stack holds no nil, and a nil Next in PopCurrentShow means the stack was empty.
  if (Previous) {
    std::lock_guard<std::mutex> Hold(showcolor_impl::CurrentLock);
    showcolor_impl::Stack.push_back(Previous);
  }
}

int32_t ShowStackCount() {
  std::lock_guard<std::mutex> Hold(showcolor_impl::CurrentLock);
  return static_cast<int32_t>(showcolor_impl::Stack.size());
}

bool PopCurrentShow() {
  using namespace showcolor_impl;
  TVykShowLocator* Next = nullptr;
  {
    std::lock_guard<std::mutex> Hold(CurrentLock);
    if (!Stack.empty()) {
      Next = Stack.back();
      Stack.pop_back();
    }
  }
  // With A and B stacked and C current, this frees C and makes B current; B's reference moves from
  // the stack to Current without being counted again.
  if (TVykShowLocator* Previous = ExchangeCurrent(Next)) Previous->Free();
  if (!Next) return false;
  ApplyColorManagement(Next);
  return true;
}

// ---------------------------------------------------------------------------------------
// Settings

std::u16string DefaultOutputProfileName() {
  std::lock_guard<std::mutex> Hold(showcolor_impl::SettingsLock);
  return showcolor_impl::DefaultProfileName;
}

void SetDefaultOutputProfileName(const std::u16string& Name) {
  std::lock_guard<std::mutex> Hold(showcolor_impl::SettingsLock);
  showcolor_impl::DefaultProfileName = Name;
}

bool CommandLineColorOff() {
  std::lock_guard<std::mutex> Hold(showcolor_impl::SettingsLock);
  return showcolor_impl::CommandLineOff;
}

void SetCommandLineColorOff(bool Off) {
  std::lock_guard<std::mutex> Hold(showcolor_impl::SettingsLock);
  showcolor_impl::CommandLineOff = Off;
}

TColorProfile* CommandLineProfile() {
  std::lock_guard<std::mutex> Hold(showcolor_impl::SettingsLock);
  return showcolor_impl::CommandLineProfileRef.Get();
}

void SetCommandLineProfile(TColorProfile* Profile) {
  // Declared before the guard, so the old profile is released only after SettingsLock is let go.
  TRef<TColorProfile> Previous;
  std::lock_guard<std::mutex> Hold(showcolor_impl::SettingsLock);
  Previous = std::move(showcolor_impl::CommandLineProfileRef);
  showcolor_impl::CommandLineProfileRef = ShareRef(Profile);
}

bool OutputProfileActive() { return showcolor_impl::ProfileActive.load(std::memory_order_acquire); }

// ---------------------------------------------------------------------------------------
// Choosing the output profile

void ApplyColorManagement(TVykShowLocator* Locator) {
  using namespace showcolor_impl;
  // Cleared first: the "off" and "*" returns below rely on it and do not touch the flag again.
  ProfileActive.store(false, std::memory_order_release);
  std::u16string S;
  if (Locator && Locator->Project()) S = Locator->Project()->ReadString(u"Main", u"ColorManagement", u"");
  bool Off = false;
  TRef<TColorProfile> Forced;
  std::u16string DefaultName;
  {
    std::lock_guard<std::mutex> Hold(SettingsLock);
    Off = CommandLineOff;
    Forced = CommandLineProfileRef;
    DefaultName = DefaultProfileName;
  }
  // An empty setting switches colour management off even when the command line gives a profile.
  if (Off || S.empty()) {
    SetColorManagementOff(true);
    return;
  }
  SetColorManagementOff(false);
  // This case leaves ProfileActive clear, so a packed show's stored tables stay in use. A
  // command-line profile takes precedence over "*".
  if (S == u"*" && !Forced) {
    SetOutputColorProfile(ColorProfileFunkyRGB, false);
    return;
  }
  if (Forced) {
    SetOutputColorProfile(Forced.Get(), false);
    ProfileActive.store(true, std::memory_order_release);
    return;
  }
  // Replaced before the name tests, so a default of "adobergb" picks the built-in profile and a
  // name that is not built in is tried as a file.
  if (S == u"?") S = DefaultName;
  TRef<TColorProfile> Profile;
  if (SameTextFolded(S, u"sRGB"))
    Profile = ShareRef(ColorProfileSRGB);
  else if (SameTextFolded(S, u"AdobeRGB"))
    Profile = ShareRef(ColorProfileAdobeRGB);
  else if (SameTextFolded(S, u"FunkyRGB"))
    Profile = ShareRef(ColorProfileFunkyRGB);
  else
    Profile = LoadColorProfileFile(S);
  if (!Profile) Profile = ShareRef(ColorProfileSRGB);
  // Compared by pointer: a profile loaded from a file counts as active whatever it contains, while
  // the sRGB fallback for an unreadable file does not.
  const bool Active = Profile.Get() != ColorProfileSRGB;
  SetOutputColorProfile(Profile.Detach(), true);
  ProfileActive.store(Active, std::memory_order_release);
}

TRef<TColorProfile> LoadColorProfileFile(const std::u16string& FileName) {
  if (FileName.empty()) return nullptr;
  // Only a regular file is read, and only up to a size a profile can have: the name comes from
  // the show, and a FIFO would block and a huge file exhaust memory.
  TRef<TFileStream> File = OpenShowDiskFile(FileName);
  if (!File) return nullptr;
  try {
    const int64_t Size = File->GetSize();
    if (Size <= 0 || Size > MaxColorProfileFileSize) {
      GetLog()->Log(u"Colour profile \"" + FileName + u"\" refused: " + IntToStr(Size) + u" bytes");
      return nullptr;
    }
    std::vector<uint8_t> Data(static_cast<size_t>(Size));
    // The size limit of 16 << 20 = 16777216 bytes keeps both casts to int32_t in range.
    File->ReadBuf(Data.data(), static_cast<int32_t>(Size) - 1, static_cast<int32_t>(Size));
    return ColorProfileFromICC(Data, FileName);
  } catch (const Exception& E) {
    GetLog()->Log(u"Colour profile \"" + FileName + u"\" not read: " + E.Message());
    return nullptr;
  }
}

// ---------------------------------------------------------------------------------------
// The factory

TEmbededColorTransform::TEmbededColorTransform(TColorProfile* Source, TColorProfile* Destination, TImage* Image,
                                               bool OwnsImage)
    : TColorTransform(Source, Destination) {
  using namespace showcolor_impl;
  // Without ownership a reference is added, so Held has exactly one to release in either case.
  TRef<TImage> Held = OwnsImage ? TRef<TImage>(Image) : ShareRef(Image);
  TBitmap* Bitmap = Held ? Held->GetBitmap() : nullptr;
  // Without a bitmap FLookup stays nil, and Transform then leaves its target untouched.
  if (!Bitmap) return;
  FLookup = CreateSysBitmap(Bitmap->Width(), Bitmap->Height(), PixelFormatR8G8B8);
  FLookup->AssignFrom(*Bitmap);
  // Grid index 31 adds 31 * 8 + 31 div 4 = 255, so a stored byte of 10 becomes 265 - 256 = 9.
  AddIdentityTable24(*FLookup);
}

void TEmbededColorTransform::Dispose() {
  FLookup = nullptr;
  TColorTransform::Dispose();
}

void TEmbededColorTransform::Transform(TSysBitmap& Bitmap) {
  if (FLookup) Bitmap.AssignFrom(*FLookup);
}

TRef<TColorTransform> CreateShowColorTransform(TColorProfile* Source, TColorProfile* Destination) {
  using namespace showcolor_impl;
  // The plain load avoids the lock when no show plays; Show is tested again below because the
  // current show can change before the reference is taken.
  if (!OutputProfileActive() && Current.load(std::memory_order_acquire)) {
    TRef<TVykShowLocator> Show = CurrentShow();
    if (Show && Show->Packed()) {
      // A source profile named "sRGB" asks for "ColorSpaceExe_sRGB].XQGFX".
      const std::u16string Name = u"ColorSpaceExe_" + (Source ? Source->Name() : std::u16string()) + u"].XQGFX";
      TRef<TStream> Stream;
      try {
        Stream = Show->Accessor()->OpenStream(Name);
      } catch (const Exception& E) {
        GetLog()->Log(u"Colour table \"" + Name + u"\" not opened: " + E.Message());
      }
      // An open that raised ends here just like a missing table. A table that opens but yields no
      // bitmap gives nil instead; neither case goes on to the previous factory.
      if (!Stream) return GetIdentityColorTransform();
      TRef<TImage> Image;
      try {
        Image = LoadImage(Stream.Detach(), Name, true);
      } catch (const Exception& E) {
        GetLog()->Log(u"Colour table \"" + Name + u"\" not loaded: " + E.Message());
      }
      if (!Image || !Image->GetBitmap()) return nullptr;
      return MakeRef<TEmbededColorTransform>(Source, Destination, Image.Detach(), true);
    }
  }
  return PreviousFactory ? PreviousFactory(Source, Destination) : nullptr;
}

// ---------------------------------------------------------------------------------------
// Start-up and shutdown

void InitializeShowColorManagement() {
  using namespace showcolor_impl;
  std::lock_guard<std::mutex> Hold(HookLock);
  // A second installation would save this factory as its own predecessor, and
  // CreateShowColorTransform would then call itself without end.
  if (HooksInstalled) return;
  PreviousFactory = CreateColorTransformHook;
  CreateColorTransformHook = CreateShowColorTransform;
  PreviousSystemProfile = GetSystemColorProfilePathHook;
  GetSystemColorProfilePathHook = GetSystemColorProfilePath;
  HooksInstalled = true;
}

void FinalizeShowColorManagement() {
  using namespace showcolor_impl;
  // With two shows stacked, the first two calls return true and the third releases the last show
  // and returns false.
  while (PopCurrentShow()) {
  }
  SetCommandLineProfile(nullptr);
  std::lock_guard<std::mutex> Hold(HookLock);
  if (!HooksInstalled) return;
  // Put back only while the function installed here is still in place, so a hook set later by
  // other code is kept.
  if (CreateColorTransformHook == CreateShowColorTransform) CreateColorTransformHook = PreviousFactory;
  if (GetSystemColorProfilePathHook == GetSystemColorProfilePath) GetSystemColorProfilePathHook = PreviousSystemProfile;
  HooksInstalled = false;
}
