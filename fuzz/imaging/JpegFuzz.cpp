// Any bytes as a JPEG file: the segment walk with its Adobe blocks, the IPTC reader (from the
// JPEG and from the bytes themselves), the EXIF reader, the profile search, and the loader
// with a decode at the level (0 to 3: full size to 1/8) that the input's first byte picks
// (its bit 2: the loader is handed a stream of its own, whose bytes it takes over and decodes
// after the stream has gone); the rest of the input is the file. Besides crashes, leaks, hangs and undefined behaviour it
// checks that the readers fail only with the errors they document.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/Assert.h"
#include "foundation/StringStream.h"
#include "fuzz/imaging/Expect.h"
#include "imaging/IPTCData.h"
#include "imaging/Imaging.h"
#include "imaging/JpegExif.h"
#include "imaging/JpegSegments.h"
#include "imaging/loaders/SysJpegLoader.h"

namespace {

// Runs F; the errors the readers document are expected, anything else ends the run.
template <class F>
void Documented(F&& Run) {
  Expect<EStreamError, EInvalidJPEGHeader, EInvalidIPTCData>(Run);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Initialized = [] {
    InitializeImaging();
    return true;
  }();
  (void)Initialized;
  if (Size < 1) return 0;
  const int32_t Level = Data[0] & 3;
  TRef<TStream> S(new TStringStream(std::string(reinterpret_cast<const char*>(Data) + 1, Size - 1)));

  Documented([&] {
    TJPEGMarkers All;
    All.set();
    TRef<TJPEGHeaderParser> Parser = JPEGHeader(S.Get(), All, false);
    while (Parser->MoveNext()) {
      TRef<TAdobeApp13Enumerator> Blocks = Parser->GetCurrent()->GetAdobeApp13Enumerator();
      while (Blocks->MoveNext()) Blocks->GetCurrent()->IsIPTCBlock();
    }
  });
  Documented([&] {
    S->SetPosition(0);
    auto Iptc = MakeRef<TIPTCData>();
    Iptc->LoadFromJPEG(S.Get());
    Iptc->GetApplicationValues(25);
  });
  Documented([&] {
    S->SetPosition(0);
    auto Iptc = MakeRef<TIPTCData>();
    Iptc->LoadFromStream(S.Get());
    Iptc->GetDate(2, 55);
  });
  Documented([&] {
    TExif Exif;
    Exif.ReadFromStream(S.Get());
  });
  S->SetPosition(0);
  ReadJpegICCBytes(S.Get());

  S->SetPosition(0);
  TRef<TBitmapStore> Store;
  if (Data[0] & 4) {
    // The loader takes over the reference it is given when it makes a store, and the stream's
    // bytes with it; else the stream stays the caller's.
    TRef<TStream> Own(new TStringStream(std::string(reinterpret_cast<const char*>(Data) + 1, Size - 1)));
    RefAddRef(Own.Get());
    Store = LoadJpeg(Own.Get(), u"fuzz.jpg", true, nullptr);
    if (Store) {
      if (Own->GetSize() != 0) std::abort();  // the bytes were taken, not copied
    } else {
      RefRelease(Own.Get());
    }
  } else {
    Store = LoadJpeg(S.Get(), u"fuzz.jpg", false, nullptr);
  }
  // Levels of more than 16 Mpixels are skipped for speed (the loader's own limit is larger).
  if (Store && (int64_t{Store->Params().Size.X} >> Level) * (Store->Params().Size.Y >> Level) <= 16 << 20) {
    try {
      Store->GetLevelBitmap(Level, nullptr, nullptr);
    } catch (const EAssertionFailed& E) {
      if (E.AssertText().rfind(u"JPEG error #", 0) != 0) std::abort();
    }
  }
  return 0;
}
