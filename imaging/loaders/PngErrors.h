#pragma once
// The exceptions of the PNG decoder, each with its one fixed English message. They derive
// straight from the general exception class; the image loader turns every one of them into
// a failed load, so no text reaches the user.
#include <string>

#include "foundation/Exceptions.h"

#define VYK_PNG_EXCEPTION(Name)                       \
  class Name : public Exception {                     \
   public:                                            \
    Name();                                           \
    explicit Name(std::u16string Message)             \
        : Exception(std::move(Message)) {}            \
  };

VYK_PNG_EXCEPTION(EPNGInvalidFileHeader)
VYK_PNG_EXCEPTION(EPngUnexpectedEnd)
VYK_PNG_EXCEPTION(EPNGIHDRNotFirst)
VYK_PNG_EXCEPTION(EPNGUnknownCriticalChunk)
VYK_PNG_EXCEPTION(EPNGNoImageData)
VYK_PNG_EXCEPTION(EPngInvalidIHDR)
VYK_PNG_EXCEPTION(EPNGSizeExceeds)
VYK_PNG_EXCEPTION(EPNGUnknownCompression)
VYK_PNG_EXCEPTION(EPNGUnknownInterlace)
VYK_PNG_EXCEPTION(EPNGInvalidPalette)
VYK_PNG_EXCEPTION(EPNGMissingMultipleIDAT)
VYK_PNG_EXCEPTION(EPNGHeaderNotPresent)
VYK_PNG_EXCEPTION(EPngError)

#undef VYK_PNG_EXCEPTION

// Invalid compressed image data: the fixed text, then CR LF, " Description: " and zlib's
// text for its result code.
class EPNGZLIBError : public Exception {
 public:
  explicit EPNGZLIBError(int ZLibCode);
  explicit EPNGZLIBError(std::u16string Message) : Exception(std::move(Message)) {}
};
