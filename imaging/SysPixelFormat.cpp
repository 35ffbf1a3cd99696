/*
 * Keeps one registered format object per name and, on each source format, a list of converters to
 * other formats. A name is parsed into channels when it is first looked up; later lookups find the
 * same object in its hash bucket, so registered formats can be compared by address. Buckets and
 * converter lists are searched without a lock and grow only at the head, under a mutex.
 * InitializeSysPixelFormat installs the lookup hooks, fills the global formats and registers the
 * built-in converters; other pairs get a generic converter on first request.
 */
#include "imaging/SysPixelFormat.h"

#include <algorithm>
#include <mutex>
#include <string_view>

#include "foundation/Assert.h"

namespace {

// Must stay a power of two, because FindPixelFormatBytes masks the hash with BucketCount - 1.
constexpr int BucketCount = 16;
std::atomic<TCommonPixelFormat*> Buckets[BucketCount];
// Serialises additions to the buckets; the first search of a lookup does not take it.
std::mutex RegistryLock;

// Formats whose channels are stored in the order they are named (blue at bit 0).
constexpr std::string_view InOrderNames[] = {"B5G6R5", "B5G5R5X1"};

[[noreturn]] void MalformedName(const TByteString& Name) {
  AssertFail(u"Invalid pixel format name \"" + Name.ToUnicode() + u"\"", __FILE__, __LINE__);
}

// The channel list of a name: letters with their widths, the channel named last at bit 0.
TConvertFormat ParseFormatName(const TByteString& Name) {
  TConvertFormat F;
  F.Parts.reserve(std::max(Name.Length(), 16));
  TPixelPart Part;
  bool HasLetter = false;
  int32_t I = 0;
  const int32_t N = Name.Length();
  while (I < N) {
    uint8_t C = Name.ByteAt(I);
    if (C >= '0' && C <= '9') {
      if (!HasLetter) MalformedName(Name);
      int64_t Bits = 0;
      for (; I < N && Name.ByteAt(I) >= '0' && Name.ByteAt(I) <= '9'; ++I) {
        Bits = Bits * 10 + (Name.ByteAt(I) - '0');
        // Tested after every digit, so the 64-bit value is stopped long before it could overflow.
        if (Bits > INT32_MAX) MalformedName(Name);
      }
      // Widths of at least one bit keep BitsPerPixel positive, which the rounding in the
      // constructor relies on.
      if (Bits == 0) MalformedName(Name);
      Part.Bits = static_cast<int32_t>(Bits);
      F.Parts.push_back(Part);
      HasLetter = false;
      continue;
    }
    // A fresh part, so that the Premultiplied mark of a lower-case letter does not carry over to
    // the next channel.
    Part = TPixelPart{};
    Part.Letter = C;
    // Only C is raised for the switch; Part.Letter keeps the case of the name. Lower-case a and x
    // are not raised and end in MalformedName.
    if (C == 'b' || C == 'g' || C == 'r' || C == 'y') {
      Part.Premultiplied = 1;
      C = static_cast<uint8_t>(C - 'a' + 'A');
    }
    switch (C) {
      case 'A':
      case 'Y': Part.Kind = TPixelPart::AlphaOrGrey; break;
      case 'B': Part.Kind = TPixelPart::Blue; break;
      case 'G': Part.Kind = TPixelPart::Green; break;
      case 'R': Part.Kind = TPixelPart::Red; break;
      case 'X': Part.Kind = TPixelPart::Unused; break;
      default: MalformedName(Name);
    }
    HasLetter = true;
    ++I;
  }
  if (F.Parts.empty()) MalformedName(Name);
  // "A8R8G8B8" is read as A, R, G, B and reversed to B, G, R, A, which puts blue in the lowest
  // bits. "B5G6R5" already starts with blue and keeps its order.
  if (std::find(std::begin(InOrderNames), std::end(InOrderNames), Name.View()) == std::end(InOrderNames))
    std::reverse(F.Parts.begin(), F.Parts.end());
  return F;
}

// The static cast holds because CommonPixelFormat returns nil, an object that passed its
// dynamic_cast, or a registry entry.
TCommonPixelFormat* AsCommon(TPixelFormat* Format) {
  return static_cast<TCommonPixelFormat*>(CommonPixelFormat(Format));
}

TPixelFormat* SysFindPixelFormat(std::u16string_view Name) {
  return FindPixelFormatBytes(TByteString::FromUnicode(Name));
}

// A converter made when a pair is first asked for.
TRef<TConvertOperator> MakeConverter(TCommonPixelFormat& Dst, TCommonPixelFormat& Src) {
  // Tested first, so a bit-packed format converted to itself also gets the converter that needs
  // only the pixel size.
  if (&Dst == &Src) return MakeRef<TDirectConvertor>(Src.BytesPerPixel);
  if (Src.BitPacked || Dst.BitPacked) return MakeRef<TBitConvertor>(Src, Src.Format(), Dst, Dst.Format());
  return MakeRef<TByteConvertor>(Src, Src.Format(), Dst, Dst.Format());
}

// The built-in converters: source, destination and the converter for the pair.
struct TBuiltInConverter {
  const char16_t* Src;
  const char16_t* Dst;
  // The source comes first here, while MakeConverter and RegisterPixelConverter take the
  // destination first. Both have the same type, so the compiler does not notice a swap.
  TRef<TConvertOperator> (*Make)(TCommonPixelFormat& Src, TCommonPixelFormat& Dst);
};

template <class T>
TRef<TConvertOperator> MakeFixed(TCommonPixelFormat&, TCommonPixelFormat&) {
  // The formats are ignored: such a converter is written for one fixed layout and needs no channel
  // lists.
  return MakeRef<T>();
}
// Grey or alpha packed into the three colour fields of a 16-bit format.
TRef<TConvertOperator> MakeGreyTo16(TCommonPixelFormat& Src, TCommonPixelFormat& Dst) {
  return MakeRef<TBitConvertor>(Src, Src.Format(), Dst, Dst.Format(), true);
}

// One class can serve both colour orders: from "B8G8R8" to "A8B8G8R8" and from "R8G8B8" to
// "A8R8G8B8" the colours keep their places and alpha is added as the last byte.
const TBuiltInConverter BuiltInConverters[] = {
    {u"A8", u"B8G8R8", MakeFixed<TAYtoRGBConvertor>},
    {u"A8", u"R8G8B8", MakeFixed<TAYtoRGBConvertor>},
    {u"Y8", u"B8G8R8", MakeFixed<TAYtoRGBConvertor>},
    {u"Y8", u"R8G8B8", MakeFixed<TAYtoRGBConvertor>},
    {u"A8", u"B5G6R5", MakeGreyTo16},
    {u"A8", u"B5G5R5X1", MakeGreyTo16},
    {u"Y8", u"B5G6R5", MakeGreyTo16},
    {u"Y8", u"B5G5R5X1", MakeGreyTo16},
    {u"B8G8R8", u"A8B8G8R8", MakeFixed<TRGBToRGBA>},
    {u"B8G8R8", u"A8b8g8r8", MakeFixed<TRGBToRGBA>},
    {u"R8G8B8", u"A8R8G8B8", MakeFixed<TRGBToRGBA>},
    {u"R8G8B8", u"A8r8g8b8", MakeFixed<TRGBToRGBA>},
    {u"A8B8G8R8", u"B8G8R8", MakeFixed<TRGBAToRGB>},
    {u"A8R8G8B8", u"R8G8B8", MakeFixed<TRGBAToRGB>},
    {u"R5G6B5", u"R8G8B8", MakeFixed<TR5G6B5ToBGR8>},
    {u"X1R5G5B5", u"R8G8B8", MakeFixed<TX1R5G5B5ToBGR8>},
    {u"A8R8G8B8", u"A8r8g8b8", MakeFixed<TBGRAToPremulBGRA>},
    {u"A8B8G8R8", u"A8b8g8r8", MakeFixed<TBGRAToPremulBGRA>},
    {u"A8r8g8b8", u"A8R8G8B8", MakeFixed<TPremulBGRAToBGRA>},
    {u"A8b8g8r8", u"A8B8G8R8", MakeFixed<TPremulBGRAToBGRA>},
};

// The named formats in the order they are looked up.
const struct {
  const char16_t* Name;
  TPixelFormat** Global;
} NamedFormats[] = {
    {u"Y8", &PixelFormatY8},
    {u"A8", &PixelFormatA8},
    {u"R8G8B8", &PixelFormatR8G8B8},
    {u"A8R8G8B8", &PixelFormatA8R8G8B8},
    {u"A16R16G16B16", &PixelFormatA16R16G16B16},
    {u"B8G8R8", &PixelFormatB8G8R8},
    {u"A8B8G8R8", &PixelFormatA8B8G8R8},
    {u"B5G6R5", &PixelFormatB5G6R5},
    {u"B5G5R5X1", &PixelFormatB5G5R5X1},
    {u"X8B8G8R8", &PixelFormatX8B8G8R8},
    {u"A8r8g8b8", &PixelFormatA8r8g8b8},
    {u"A8b8g8r8", &PixelFormatA8b8g8r8},
};

}  // namespace

TCommonPixelFormat::TCommonPixelFormat(const TByteString& FormatName) : FFormat(ParseFormatName(FormatName)) {
  Name = FormatName;
  int64_t Bits = 0;
  for (const TPixelPart& P : FFormat.Parts) {
    VYK_ASSERT(P.Kind <= TPixelPart::AlphaOrGrey, "");
    if (P.Premultiplied) Premultiplied = true;
    if (P.Bits % 8 != 0) BitPacked = true;
    // The range test counts on the enumeration placing green, and no non-colour kind, between red
    // and blue.
    if (P.Kind >= TPixelPart::Red && P.Kind <= TPixelPart::Blue) HasColor = true;
    else if (P.Kind == TPixelPart::AlphaOrGrey) (P.Letter == 'A' ? HasAlpha : HasGrey) = true;
    Bits += P.Bits;
  }
  if (Bits > INT32_MAX) MalformedName(FormatName);
  BitsPerPixel = static_cast<int32_t>(Bits);
  // Rounds up to whole bytes: 16 bits give 15 / 8 + 1 = 2, and 17 bits give 16 / 8 + 1 = 3.
  BytesPerPixel = (BitsPerPixel - 1) / 8 + 1;
}

void TCommonPixelFormat::Dispose() {
  TConvertOperator* C = FConverters.exchange(nullptr);
  while (C) {
    // Read before Free, after which C may no longer exist.
    TConvertOperator* Following = C->Next;
    C->Free();
    C = Following;
  }
  // Released one by one so that a long bucket chain does not recurse.
  TCommonPixelFormat* F = std::exchange(Next, nullptr);
  while (F) {
    // With its Next emptied first, F finds no chain to walk in its own Dispose.
    TCommonPixelFormat* Following = std::exchange(F->Next, nullptr);
    F->Free();
    F = Following;
  }
  TPixelFormat::Dispose();
}

// Searches from Head up to but not including Stop; a nil Stop means the whole list.
TConvertOperator* TCommonPixelFormat::FindConverter(TConvertOperator* Head, TConvertOperator* Stop,
                                                    TPixelFormat* Dst) {
  for (TConvertOperator* C = Head; C != Stop; C = C->Next)
    if (C->DstFormat == Dst) return C;
  return nullptr;
}

TPixelFormat* FindPixelFormatBytes(const TByteString& Name) {
  std::atomic<TCommonPixelFormat*>& Bucket = Buckets[Name.Hash() & (BucketCount - 1)];
  auto Find = [&Name](TCommonPixelFormat* Head, TCommonPixelFormat* Stop) -> TCommonPixelFormat* {
    for (TCommonPixelFormat* F = Head; F != Stop; F = F->Next)
      if (F->Name.View() == Name.View()) return F;
    return nullptr;
  };
  TCommonPixelFormat* Seen = Bucket.load(std::memory_order_acquire);
  if (TCommonPixelFormat* F = Find(Seen, nullptr)) return F;
  std::lock_guard<std::mutex> Guard(RegistryLock);
  TCommonPixelFormat* Head = Bucket.load(std::memory_order_acquire);
  // Another thread may have added the name while this one waited for the lock. Entries from Seen
  // onward were already searched, so only newer ones are compared.
  if (TCommonPixelFormat* F = Find(Head, Seen)) return F;
  auto* F = new TCommonPixelFormat(Name);
  // Next is set before the release store, so a reader that loads the new head sees a complete
  // entry with the chain behind it.
  F->Next = Head;
  Bucket.store(F, std::memory_order_release);
  return F;
}

// A format object of another class is replaced by the registry's format of the same name, which is
// created if needed.
TPixelFormat* CommonPixelFormat(TPixelFormat* Format) {
  if (!Format) return nullptr;
  if (dynamic_cast<TCommonPixelFormat*>(Format)) return Format;
  return FindPixelFormatBytes(Format->Name);
}

TPixelConverter* SysGetPixelConverter(TPixelFormat* DstFormat, TPixelFormat* SrcFormat) {
  if (!DstFormat || !SrcFormat) return nullptr;
  TCommonPixelFormat* Dst = AsCommon(DstFormat);
  TCommonPixelFormat* Src = AsCommon(SrcFormat);
  TConvertOperator* Seen = Src->FConverters.load(std::memory_order_acquire);
  if (TConvertOperator* C = TCommonPixelFormat::FindConverter(Seen, nullptr, Dst)) return C;
  std::lock_guard<std::mutex> Guard(Src->FLock);
  TConvertOperator* Head = Src->FConverters.load(std::memory_order_acquire);
  if (TConvertOperator* C = TCommonPixelFormat::FindConverter(Head, Seen, Dst)) return C;
  // Detach hands the reference to the list, which frees it in the source format's Dispose.
  TConvertOperator* C = MakeConverter(*Dst, *Src).Detach();
  C->DstFormat = Dst;
  C->Next = Head;
  Src->FConverters.store(C, std::memory_order_release);
  return C;
}

// The new converter goes to the head, so later searches find it before an older one for the same
// pair. The older one stays in the list, and pointers already given out remain valid.
void RegisterPixelConverter(TPixelFormat* DstFormat, TPixelFormat* SrcFormat, TRef<TConvertOperator> Converter) {
  VYK_ASSERT(Converter && !Converter->DstFormat, "RegisterPixelConverter: the converter is nil or registered");
  TCommonPixelFormat* Dst = AsCommon(DstFormat);
  TCommonPixelFormat* Src = AsCommon(SrcFormat);
  VYK_ASSERT(Dst && Src, "RegisterPixelConverter: a format is nil");
  std::lock_guard<std::mutex> Guard(Src->FLock);
  TConvertOperator* C = Converter.Detach();
  C->DstFormat = Dst;
  C->Next = Src->FConverters.load(std::memory_order_acquire);
  Src->FConverters.store(C, std::memory_order_release);
}

void InitializeSysPixelFormat() {
  FindPixelFormatHook = SysFindPixelFormat;
  GetPixelConverterHook = SysGetPixelConverter;
  // Since the registry keeps one object per name, a later lookup of "A8" yields the same pointer
  // as PixelFormatA8.
  for (const auto& F : NamedFormats) *F.Global = FindPixelFormat(F.Name);
  for (const TBuiltInConverter& B : BuiltInConverters) {
    TCommonPixelFormat* Src = AsCommon(FindPixelFormat(B.Src));
    TCommonPixelFormat* Dst = AsCommon(FindPixelFormat(B.Dst));
    RegisterPixelConverter(Dst, Src, B.Make(*Src, *Dst));
  }
}
