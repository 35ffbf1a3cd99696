#pragma once
// The pixel-format registry: TCommonPixelFormat (a format parsed from its name, with the
// cache of converters from it), the sixteen-bucket interning table and the converter
// cache. Lookups run without locks on any thread; a new format or converter is built under a
// lock and published at the head of its list, so the same entry is never made twice.
#include <atomic>
#include <mutex>

#include "foundation/Ref.h"
#include "imaging/PixelConverters.h"
#include "imaging/PixelFormat.h"

class TCommonPixelFormat : public TPixelFormat {
 public:
  // Parses Name; a malformed name is an assertion failure.
  explicit TCommonPixelFormat(const TByteString& Name);
  // Releases the converters and the rest of the bucket chain.
  void Dispose() override;

  const TConvertFormat& Format() const { return FFormat; }

  TCommonPixelFormat* Next = nullptr;  // next format of the same bucket (owned)

 private:
  friend TPixelConverter* SysGetPixelConverter(TPixelFormat* DstFormat, TPixelFormat* SrcFormat);
  friend void RegisterPixelConverter(TPixelFormat* DstFormat, TPixelFormat* SrcFormat,
                                     TRef<TConvertOperator> Converter);
  // The converter to Dst among the list from Head down to (not including) Stop.
  static TConvertOperator* FindConverter(TConvertOperator* Head, TConvertOperator* Stop, TPixelFormat* Dst);

  TConvertFormat FFormat;
  std::mutex FLock;  // guards adding to FConverters
  std::atomic<TConvertOperator*> FConverters{nullptr};
};

// The registry's format of that name (the UTF-8 bytes of the hook's text), made on first use.
TPixelFormat* FindPixelFormatBytes(const TByteString& Name);
// The implementation behind GetPixelConverterHook.
TPixelConverter* SysGetPixelConverter(TPixelFormat* DstFormat, TPixelFormat* SrcFormat);
// Puts a ready converter at the head of the source format's list, keyed by the destination
// format, and takes it over. The converter must not be registered already.
void RegisterPixelConverter(TPixelFormat* DstFormat, TPixelFormat* SrcFormat, TRef<TConvertOperator> Converter);
// Installs the two hooks, looks up the named formats and registers the built-in converters.
void InitializeSysPixelFormat();
