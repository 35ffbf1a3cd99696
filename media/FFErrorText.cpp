/*
 * Turns an FFmpeg or C error code into a readable line, optionally led by a name. FFmpegErrorText
 * scans one combined table whose rows say where their text comes from: a string stored in the row,
 * the C library, or av_strerror. Table builds that list on first use from the constant arrays
 * above it, and later calls share it read-only. A code outside the table still yields a generic
 * sentence with its number.
 */
#include "media/FFErrorText.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "foundation/TextConv.h"
#include "media/FFBindings.h"

namespace {
namespace fferrortext_impl {

// How a row's text is found.
enum class TSource : uint8_t { Fixed, CError, FFmpegTag };

struct TErrorItem {
  int32_t Code;
  TSource Source;
  const char* Text;  // Fixed: the text; CError: nothing; FFmpegTag: nothing
};

constexpr const char* UnknownError = "Unknown error";

// Socket error codes 10004 ... (negated) and the C error each stands for.
struct TSocketCode {
  int32_t Code;
  int Errno;
};
// The right-hand numbers are the platform's own errno values, so -10060 leads to ETIMEDOUT, which
// is 110 on Linux. Negating the code alone would therefore not find the text.
constexpr TSocketCode SocketCErrors[41] = {
    {-10004, EINTR},        {-10009, EBADF},        {-10013, EACCES},          {-10014, EFAULT},
    {-10022, EINVAL},       {-10024, EMFILE},       {-10063, ENAMETOOLONG},    {-10066, ENOTEMPTY},
    {-10062, ELOOP},        {-10071, EREMOTE},      {-10068, EUSERS},          {-10038, ENOTSOCK},
    {-10039, EDESTADDRREQ}, {-10040, EMSGSIZE},     {-10041, EPROTOTYPE},      {-10042, ENOPROTOOPT},
    {-10043, EPROTONOSUPPORT}, {-10044, ESOCKTNOSUPPORT}, {-10045, EOPNOTSUPP}, {-10046, EPFNOSUPPORT},
    {-10047, EAFNOSUPPORT}, {-10048, EADDRINUSE},   {-10049, EADDRNOTAVAIL},   {-10050, ENETDOWN},
    {-10051, ENETUNREACH},  {-10052, ENETRESET},    {-10053, ECONNABORTED},    {-10054, ECONNRESET},
    {-10055, ENOBUFS},      {-10056, EISCONN},      {-10057, ENOTCONN},        {-10058, ESHUTDOWN},
    {-10059, ETOOMANYREFS}, {-10060, ETIMEDOUT},    {-10061, ECONNREFUSED},    {-10064, EHOSTDOWN},
    {-10065, EHOSTUNREACH}, {-10037, EALREADY},     {-10036, EINPROGRESS},     {-10070, ESTALE},
    {-10069, EDQUOT},
};
// Serves two tables: in SocketNames the string is a symbolic name shown as it is, in FixedCTexts a
// finished message.
struct TNamedCode {
  int32_t Code;
  const char* Name;
};
constexpr TNamedCode SocketNames[21] = {
    {-10035, "WSAEWOULDBLOCK"},       {-10067, "WSAEPROCLIM"},        {-10101, "WSAEDISCON"},
    {-10091, "WSASYSNOTREADY"},       {-10092, "WSAVERNOTSUPPORTED"}, {-10093, "WSANOTINITIALISED"},
    {-11001, "WSAHOST_NOT_FOUND"},    {-11002, "WSATRY_AGAIN"},       {-11003, "WSANO_RECOVERY"},
    {-11004, "WSANO_DATA"},           {-10102, "WSAENOMORE"},         {-10103, "WSAECANCELLED"},
    {-10104, "WSAEINVALIDPROCTABLE"}, {-10105, "WSAEINVALIDPROVIDER"}, {-10106, "WSAEPROVIDERFAILEDINIT"},
    {-10107, "WSASYSCALLFAILURE"},    {-10108, "WSASERVICE_NOT_FOUND"}, {-10109, "WSATYPE_NOT_FOUND"},
    {-10110, "WSA_E_NO_MORE"},        {-10111, "WSA_E_CANCELLED"},    {-10112, "WSAEREFUSED"},
};
constexpr int32_t FFmpegTags[27] = {
    AVERROR_BSF_NOT_FOUND,   AVERROR_BUG,                AVERROR_BUG2,              AVERROR_BUFFER_TOO_SMALL,
    AVERROR_DECODER_NOT_FOUND, AVERROR_DEMUXER_NOT_FOUND, AVERROR_ENCODER_NOT_FOUND, AVERROR_EOF,
    AVERROR_EXIT,            AVERROR_EXTERNAL,           AVERROR_FILTER_NOT_FOUND,  AVERROR_INVALIDDATA,
    AVERROR_MUXER_NOT_FOUND, AVERROR_OPTION_NOT_FOUND,   AVERROR_PATCHWELCOME,      AVERROR_PROTOCOL_NOT_FOUND,
    AVERROR_STREAM_NOT_FOUND, AVERROR_UNKNOWN,           AVERROR_EXPERIMENTAL,      AVERROR_INPUT_CHANGED,
    AVERROR_OUTPUT_CHANGED,  AVERROR_HTTP_BAD_REQUEST,   AVERROR_HTTP_UNAUTHORIZED, AVERROR_HTTP_FORBIDDEN,
    AVERROR_HTTP_NOT_FOUND,  AVERROR_HTTP_OTHER_4XX,     AVERROR_HTTP_SERVER_ERROR,
};
// The C error rows, negated numbers in table order.
constexpr int32_t CErrors[85] = {
    -2,   -3,   -4,   -5,   -6,   -7,   -8,   -9,   -10,  -11,  -12,  -13,  -14,  -15,  -16,  -17,  -18,
    -19,  -20,  -21,  -22,  -23,  -24,  -25,  -26,  -27,  -28,  -29,  -30,  -31,  -32,  -33,  -34,  -36,
    -38,  -39,  -40,  -41,  -114, -91,  -90,  -99,  -96,  -101, -98,  -71,  -97,  -134, -95,  -94,  -132,
    -42,  -68,  -128, -109, -115, -136, -123, -135, -44,  -130, -46,  -102, -100, -101, -116, -118, -117,
    -106, -108, -119, -113, -126, -58,  -59,  -138, -107, -64,  -110, -103, -112, -70,  -105, -133, -44,
};
// C rows whose texts are given as they stand rather than taken from the C library.
constexpr TNamedCode FixedCTexts[] = {
    {-2, "No such file or directory"},
    {-11, "Resource temporarily unavailable / Try again"},
    {-12, "Not enough space / Out of memory"},
    {-22, "Invalid argument / Invalid data found when processing input"},
    {-32, "Broken pipe"},
    {-44, UnknownError},
    {-101, UnknownError},
};

// Rows are appended as socket codes, socket names, FFmpeg tags and C numbers, and that order
// decides which row wins when a code occurs twice, as -44 does. The static local is initialised
// once, even if several threads arrive together.
const std::vector<TErrorItem>& Table() {
  static const std::vector<TErrorItem> Items = [] {
    std::vector<TErrorItem> T;
    // 41 + 21 + 27 + 85 rows, so the vector does not reallocate while it is filled.
    T.reserve(174);
    for (const TSocketCode& S : SocketCErrors) {
      const char* Text = S.Code == -10004 ? "Interrupted function call" : nullptr;
      T.push_back({S.Code, Text ? TSource::Fixed : TSource::CError, Text});
    }
    for (const TNamedCode& S : SocketNames) T.push_back({S.Code, TSource::Fixed, S.Name});
    for (int32_t Tag : FFmpegTags) {
      const char* Text = Tag == AVERROR_EOF           ? "End of file"
                         : Tag == AVERROR_INVALIDDATA ? "Invalid data found when processing input"
                                                      : nullptr;
      T.push_back({Tag, Text ? TSource::Fixed : TSource::FFmpegTag, Text});
    }
    for (int32_t C : CErrors) {
      const char* Text = nullptr;
      // A code found in FixedCTexts becomes a Fixed row, so -32 gives "Broken pipe" from here; -5
      // is not listed there and is left to the C library.
      for (const TNamedCode& F : FixedCTexts)
        if (F.Code == C) Text = F.Name;
      T.push_back({C, Text ? TSource::Fixed : TSource::CError, Text});
    }
    return T;
  }();
  return Items;
}

// The C library's text of a socket row's or a C row's error; "Unknown error" without one.
std::string CErrorText(int32_t Code) {
  // For a C row the negated code is already the errno: -5 gives 5. A socket row such as -10054
  // would give 10054, which is no errno, so the loop swaps in ECONNRESET.
  int Errno = -Code;
  for (const TSocketCode& S : SocketCErrors)
    if (S.Code == Code) Errno = S.Errno;
  // glibc's strerrordesc_np returns an untranslated constant string, or null for a number it does
  // not know, so there is nothing to free.
  const char* D = strerrordesc_np(Errno);
  return D ? D : UnknownError;
}

std::string TagText(int32_t Code) {
  char Buf[AV_ERROR_MAX_STRING_SIZE] = {};
  // The pointer is null until the FFmpeg libraries are bound, so an error reported before that
  // falls back to the unknown text instead of calling through null.
  if (ff::av_strerror && ff::av_strerror(Code, Buf, sizeof Buf) == 0) return Buf;
  return UnknownError;
}

}  // namespace fferrortext_impl
}  // namespace

std::u16string FFmpegErrorText(const std::u16string& Name, int32_t Code) {
  using namespace fferrortext_impl;
  // This text stands unless a row matches: -35 has no row and gives "Error number -35 occurred".
  std::string Text = "Error number " + std::to_string(Code) + " occurred";
  for (const TErrorItem& I : Table()) {
    if (I.Code != Code) continue;
    switch (I.Source) {
      case TSource::Fixed: Text = I.Text; break;
      case TSource::CError: Text = CErrorText(Code); break;
      case TSource::FFmpegTag: Text = TagText(Code); break;
    }
    break;
  }
  return Name.empty() ? FromUtf8(Text) : Name + u": " + FromUtf8(Text);
}
