/*
 * Gives the PNG exception classes their default messages. The texts are constants private to this
 * file, and each default constructor passes one of them to the Exception base. The zlib error
 * instead joins a fixed start with the text for a result code at run time. Constructors that take
 * a message are defined in the header and bypass these constants.
 */
#include "imaging/loaders/PngErrors.h"

#include "foundation/ZLib.h"

namespace {

// The messages, one per exception class.
constexpr const char16_t* TextInvalidFileHeader =
    u"The file being readed is not a valid \"Portable Network Graphics\" image because it contains an invalid "
    u"header. This file may be corruped, try obtaining it again.";
constexpr const char16_t* TextUnexpectedEnd =
    u"This \"Portable Network Graphics\" image is invalid because the decoder found an unexpected end of the file.";
constexpr const char16_t* TextIHDRNotFirst =
    u"This \"Portable Network Graphics\" image is not supported or it might be invalid.\r\n"
    u"(IHDR chunk is not the first)";
constexpr const char16_t* TextUnknownCriticalChunk =
    u"This \"Portable Network Graphics\" image contains an unknown critical part which could not be decoded.";
constexpr const char16_t* TextNoImageData = u"This \"Portable Network Graphics\" image contains no data.";
// Adjacent literals are joined with nothing between them, so the space that ends the first piece
// keeps "(ihdr)" and "might" apart.
constexpr const char16_t* TextInvalidIHDR =
    u"The \"Portable Network Graphics\" image could not be loaded because one of its main piece of data (ihdr) "
    u"might be corrupted";
// The limit of 65535 is only quoted in this text; constructing the exception checks no size.
constexpr const char16_t* TextSizeExceeds =
    u"This \"Portable Network Graphics\" image is not supported because either it's width or height exceeds the "
    u"maximum size, which is 65535 pixels length.";
constexpr const char16_t* TextUnknownCompression =
    u"This \"Portable Network Graphics\" image is encoded with an unknown compression scheme which could not be "
    u"decoded.";
constexpr const char16_t* TextUnknownInterlace =
    u"This \"Portable Network Graphics\" image uses an unknown interlace scheme which could not be decoded.";
constexpr const char16_t* TextInvalidPalette = u"The \"Portable Network Graphics\" image contains an invalid palette.";
constexpr const char16_t* TextMissingMultipleIDAT =
    u"This \"Portable Network Graphics\" image is invalid because it has missing image parts.";
// Ends in a colon and a space because the constructor appends the zlib text directly.
constexpr const char16_t* TextZLIBError =
    u"Could not decompress the image because it contains invalid compressed data.\r\n Description: ";
constexpr const char16_t* TextHeaderNotPresent =
    u"This operation is not valid because the current image contains no valid header.";
// Despite the general name of its class, this default text speaks of a palette entry; another
// failure needs the constructor that takes a message.
constexpr const char16_t* TextError = u"There is no such palette entry.";

}  // namespace

EPNGInvalidFileHeader::EPNGInvalidFileHeader() : Exception(TextInvalidFileHeader) {}
EPngUnexpectedEnd::EPngUnexpectedEnd() : Exception(TextUnexpectedEnd) {}
EPNGIHDRNotFirst::EPNGIHDRNotFirst() : Exception(TextIHDRNotFirst) {}
EPNGUnknownCriticalChunk::EPNGUnknownCriticalChunk() : Exception(TextUnknownCriticalChunk) {}
EPNGNoImageData::EPNGNoImageData() : Exception(TextNoImageData) {}
EPngInvalidIHDR::EPngInvalidIHDR() : Exception(TextInvalidIHDR) {}
EPNGSizeExceeds::EPNGSizeExceeds() : Exception(TextSizeExceeds) {}
EPNGUnknownCompression::EPNGUnknownCompression() : Exception(TextUnknownCompression) {}
EPNGUnknownInterlace::EPNGUnknownInterlace() : Exception(TextUnknownInterlace) {}
EPNGInvalidPalette::EPNGInvalidPalette() : Exception(TextInvalidPalette) {}
EPNGMissingMultipleIDAT::EPNGMissingMultipleIDAT() : Exception(TextMissingMultipleIDAT) {}
EPNGHeaderNotPresent::EPNGHeaderNotPresent() : Exception(TextHeaderNotPresent) {}
EPngError::EPngError() : Exception(TextError) {}

// ZErrorText has to return a string object for this +, since two plain character pointers cannot
// be added.
EPNGZLIBError::EPNGZLIBError(int ZLibCode) : Exception(TextZLIBError + ZErrorText(ZLibCode)) {}
