/*
 * Converts colours between ICC profiles through an installed factory, and single colours through a
 * sampled colour cube that a profile builds at most once. InitializeColorProfiles comes first,
 * since CreateColorTransform falls back on the built-in sRGB object and GetLookup converts from
 * it. ConvertColor asks the profile for its lookup, GetLookup fills an identity grid and lets a
 * transform rewrite it in place, and Interpolate reads between the cells. Profiles are compared by
 * address, not by content. Nil from CreateColorTransform means that the pixels stay as they are.
 */
#include "imaging/ColorProfile.h"

#include <algorithm>
#include <mutex>
#include <string_view>

#include "imaging/IccProfileData.h"

TCreateColorTransformFunc CreateColorTransformHook = nullptr;
TSystemColorProfileFunc GetSystemColorProfilePathHook = nullptr;
TColorProfile* ColorProfileSRGB = nullptr;
TColorProfile* ColorProfileYUVsRGB = nullptr;
TColorProfile* ColorProfileAdobeRGB = nullptr;
TColorProfile* ColorProfileFunkyRGB = nullptr;

namespace {

// The text that marks an ICC profile as the standard sRGB one, and how far in it may lie.
constexpr std::string_view SRGBDescription = "sRGB IEC61966-2.1";
constexpr std::size_t SRGBDescriptionWithin = 512;

// Owns one reference to its profile; nil means none was set.
std::atomic<TColorProfile*> OutputProfile{nullptr};
TColorTransform* IdentityColorTransform = nullptr;
// Guards the building of lookups; recursive, as a transform factory may convert colours itself.
std::recursive_mutex LookupLock;
std::vector<TLoaderItem> ProfileReaders;


// A + ((B - A) * Fraction + 32767) div 65536, the division truncating toward zero.
uint8_t Blend(uint8_t A, uint8_t B, int32_t Fraction) {
  // The rounding depends on direction: at Fraction 32768, 10 toward 20 gives 10 + 360447 / 65536 =
  // 15, but 20 toward 10 gives 20 - 294913 / 65536 = 16.
  return static_cast<uint8_t>(A + ((B - A) * Fraction + 32767) / 65536);
}

TFColor BlendColor(TFColor A, TFColor B, int32_t Fraction) {
  if (Fraction == 0) return A;
  // Blend would stop short of a lower end: from 255 to 0 at 65535 it gives 255 - 254 = 1.
  if (Fraction == 65535) return B;
  return {Blend(A.B, B.B, Fraction), Blend(A.G, B.G, Fraction), Blend(A.R, B.R, Fraction)};
}

// Where byte C falls in the grid: the lower coordinate (0 to 30) and the 16-bit fraction
// toward the next one (255 gives 30 and 65535).
void GridPosition(uint8_t C, int32_t& Index, int32_t& Fraction) {
  // For 128 the product is 1019776 = 15 * 65536 + 36736, so Index is 15 and Fraction 36751. Adding
  // Index lifts the top end to the full fraction: 255 leaves 65505, and 65505 + 30 = 65535.
  const int32_t V = C * 7967;
  Index = V >> 16;
  Fraction = (V & 65535) + Index;
}

// Trilinear interpolation: along red within a row, then along green between adjacent rows, then
// along blue between rows 32 apart, rounded to bytes after each axis.
TFColor Interpolate(TSysBitmap& Lookup, TFColor Src) {
  int32_t I0, F0, I1, F1, I2, F2;
  GridPosition(Src.B, I0, F0);
  GridPosition(Src.G, I1, F1);
  GridPosition(Src.R, I2, F2);
  auto AlongRed = [&Lookup, I2, F2](int32_t Row) {
    const TFColor* P = Lookup.Line24(Row);
    return BlendColor(P[I2], P[I2 + 1], F2);
  };
  auto AlongGreen = [&AlongRed, F1](int32_t Row) {
    return F1 == 0 ? AlongRed(Row) : F1 == 65535 ? AlongRed(Row + 1) : BlendColor(AlongRed(Row), AlongRed(Row + 1), F1);
  };
  // At most 32 * 30 + 30 = 990, so the farthest row read, Row + 33, is 1023, the last one.
  const int32_t Row = 32 * I0 + I1;
  if (F0 == 0) return AlongGreen(Row);
  if (F0 == 65535) return AlongGreen(Row + 32);
  return BlendColor(AlongGreen(Row), AlongGreen(Row + 32), F0);
}

}  // namespace

TColorProfile::TColorProfile(std::u16string Name, TByteDynArray Data) : FName(std::move(Name)), FData(std::move(Data)) {}

void TColorProfile::Dispose() {
  FLookup = nullptr;
  TRefObject::Dispose();
}

TSysBitmap* TColorProfile::GetLookup() {
  if (!FLookupDone.load(std::memory_order_acquire)) {
    std::lock_guard<std::recursive_mutex> Guard(LookupLock);
    // Another thread may have built the lookup while this one waited for the lock.
    if (!FLookupDone.load(std::memory_order_relaxed)) {
      TRef<TColorTransform> Transform = CreateColorTransform(ColorProfileSRGB, this);
      if (Transform) {
        TRef<TSysBitmap> Lookup = CreateSysBitmap(ColorLookupWidth, ColorLookupHeight, PixelFormatR8G8B8);
        if (Lookup) {
          FillIdentityColorLookup(*Lookup);
          Transform->Transform(*Lookup);
          FLookup = std::move(Lookup);
        }
      }
      // Set even when no lookup came out, so the outcome is final: a factory installed later is
      // not asked again for this profile. The store follows the write to FLookup, so a reader that
      // sees true also sees the finished pointer.
      FLookupDone.store(true, std::memory_order_release);
    }
  }
  return FLookup.Get();
}

TColorTransform::TColorTransform(TColorProfile* Source, TColorProfile* Destination)
    : FSource(ShareRef(Source)), FDestination(ShareRef(Destination)) {}

void TColorTransform::Dispose() {
  FSource = nullptr;
  FDestination = nullptr;
  TRefObject::Dispose();
}

TRef<TColorProfile> CreateProfileFromData(std::span<const uint8_t> Data, std::u16string Name) {
  return MakeRef<TColorProfile>(std::move(Name), TByteDynArray(Data.begin(), Data.end()));
}

TRef<TColorProfile> ColorProfileFromICC(std::span<const uint8_t> Data, std::u16string Name) {
  if (Data.empty()) return nullptr;
  if (ColorProfileSRGB) {
    const std::string_view Head(reinterpret_cast<const char*>(Data.data()),
                                std::min(Data.size(), SRGBDescriptionWithin));
    // Sharing the one sRGB object, with Name dropped, lets CreateColorTransform recognise such an
    // image by address and skip the conversion.
    if (Head.find(SRGBDescription) != std::string_view::npos) return ShareRef(ColorProfileSRGB);
  }
  return CreateProfileFromData(Data, std::move(Name));
}

TColorProfile* GetOutputColorProfile() {
  TColorProfile* Profile = OutputProfile.load(std::memory_order_acquire);
  return Profile ? Profile : ColorProfileSRGB;
}

void SetOutputColorProfile(TColorProfile* Profile, bool TakeOver) {
  // The new reference is taken before the old one is released, so setting the current profile
  // again cannot destroy it in between.
  if (!TakeOver) RefAddRef(Profile);
  if (TColorProfile* Previous = OutputProfile.exchange(Profile, std::memory_order_acq_rel)) Previous->Free();
}

TRef<TColorTransform> GetIdentityColorTransform() {
  if (IdentityColorTransform) return ShareRef(IdentityColorTransform);
  return MakeRef<TEmptyColorTransform>();
}

TRef<TColorTransform> CreateColorTransform(TColorProfile* Source, TColorProfile* Destination) {
  if (!CreateColorTransformHook) return nullptr;
  if (!Source) Source = ColorProfileSRGB;
  if (!Source) return nullptr;
  if (!Destination) Destination = OutputProfile.load(std::memory_order_acquire);
  if (!Destination) Destination = ColorProfileSRGB;
  // Tested after the defaults are filled in, so nil on both sides with no output profile set also
  // ends here.
  if (!Destination || Destination == Source) return nullptr;
  TRef<TColorTransform> Transform = CreateColorTransformHook(Source, Destination);
  // A do-nothing transform from the factory becomes nil, so callers have one case to test for.
  if (dynamic_cast<TEmptyColorTransform*>(Transform.Get())) return nullptr;
  return Transform;
}

void ConvertColor(TColorProfile* Profile, TFColor& Dst, TFColor Src) {
  if (!Profile) Profile = OutputProfile.load(std::memory_order_acquire);
  // The sRGB profile gets no lookup, being its own source, so its colours come back unchanged.
  TSysBitmap* Lookup = Profile ? Profile->GetLookup() : nullptr;
  Dst = Lookup ? Interpolate(*Lookup, Src) : Src;
}

// Needs 24-bit rows. Cell I = 1, J = 2, K = 31 lies in row 34, column 31 and holds blue 8, green
// 16, red 255.
void FillIdentityColorLookup(TSysBitmap& Lookup) {
  for (int32_t I = 0; I < 32; ++I) {
    for (int32_t J = 0; J < 32; ++J) {
      TFColor* Row = Lookup.Line24(32 * I + J);
      for (int32_t K = 0; K < 32; ++K) Row[K] = {ColorLookupLevel(I), ColorLookupLevel(J), ColorLookupLevel(K)};
    }
  }
}

void FillIdentityTable32(TSysBitmap& Lookup) {
  for (int32_t I = 0; I < 32; ++I) {
    for (int32_t J = 0; J < 32; ++J) {
      TFColorA* Row = Lookup.Line32(32 * I + J);
      for (int32_t K = 0; K < 32; ++K) Row[K] = {ColorLookupLevel(I), ColorLookupLevel(J), ColorLookupLevel(K), 255};
    }
  }
}

// The wrap lets a byte stand for a negative difference: 250 acts as -6, so on level 16 it gives
// 266 - 256 = 10.
void AddIdentityTable24(TSysBitmap& Lookup) {
  for (int32_t Y = 0; Y < Lookup.Height(); ++Y) {
    uint8_t* Row = Lookup.ScanLine(Y);
    const uint8_t First = ColorLookupLevel((Y / 32) % 32);
    const uint8_t Second = ColorLookupLevel(Y % 32);
    for (int32_t X = 0; X < Lookup.Width(); ++X) {
      Row[3 * X] = static_cast<uint8_t>(Row[3 * X] + First);
      Row[3 * X + 1] = static_cast<uint8_t>(Row[3 * X + 1] + Second);
      Row[3 * X + 2] = static_cast<uint8_t>(Row[3 * X + 2] + ColorLookupLevel(X % 32));
    }
  }
}

// Appending may move the items, so iterators from ColorProfileReaders must not be kept across a
// registration. No lock is taken.
void RegisterColorProfileReader(TColorProfileReader Reader, std::vector<std::u16string> Extensions) {
  ProfileReaders.push_back({Reader, std::move(Extensions)});
}

const std::vector<TLoaderItem>& ColorProfileReaders() { return ProfileReaders; }

void InitializeColorProfiles() {
  static std::once_flag Once;
  std::call_once(Once, [] {
    ProfileReaders.reserve(8);
    auto Make = [](std::span<const uint8_t> Data, const char16_t* Name) {
      // Detach passes the reference to the global pointer, which keeps the profile alive.
      return CreateProfileFromData(Data, Name).Detach();
    };
    ColorProfileSRGB = Make(SRGBProfileData(), u"sRGB");
    ColorProfileYUVsRGB = Make(SRGBProfileData(), u"YUVsRGB");
    ColorProfileAdobeRGB = Make(AdobeRGBProfileData(), u"AdobeRGB");
    ColorProfileFunkyRGB = Make(FunkyRGBProfileData(), u"FunkyRGB");
    IdentityColorTransform = new TEmptyColorTransform;
  });
}

namespace {
namespace colorprofile_off_impl {
std::atomic<bool> Off{false};
}  // namespace colorprofile_off_impl
}  // namespace

// Neither CreateColorTransform nor ConvertColor reads this switch; code that wants colours left
// alone tests it before calling them.
bool ColorManagementOff() { return colorprofile_off_impl::Off.load(std::memory_order_acquire); }

void SetColorManagementOff(bool Off) { colorprofile_off_impl::Off.store(Off, std::memory_order_release); }
