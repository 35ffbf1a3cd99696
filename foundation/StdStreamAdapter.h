#pragma once
// TStdStreamAdapter: a TStream seen through the standard library's stream-buffer interface,
// for code written against std::streambuf (the ZIP reader). Owns the stream it wraps.
// Reads and writes go straight to the stream; only single-character reads use a one-byte
// holding place.
#include <cstdint>
#include <streambuf>

#include "foundation/Ref.h"
#include "foundation/Stream.h"

class TStdStreamAdapter : public std::streambuf {
 public:
  // Takes over the caller's reference to Source, which must not be nil (assertion failure).
  explicit TStdStreamAdapter(TStream* Source);
  explicit TStdStreamAdapter(TRef<TStream> Source);

  TStream* Source() const { return FSource.Get(); }
  // The position (a character held for reading counted as read), the size, and their setters.
  int64_t Position();
  void SetPosition(int64_t P);
  int64_t Size();
  void SetSize(int64_t N);

 protected:
  std::streamsize xsgetn(char* S, std::streamsize N) override;
  std::streamsize xsputn(const char* S, std::streamsize N) override;
  int_type underflow() override;
  int_type overflow(int_type C) override;
  std::streamsize showmanyc() override;
  // Offsets from the start, the current position or the end; gives the new position, or -1
  // for an origin it does not know.
  pos_type seekoff(off_type Off, std::ios_base::seekdir Dir, std::ios_base::openmode Which) override;
  pos_type seekpos(pos_type Pos, std::ios_base::openmode Which) override;

 private:
  // Gives a held character back to the stream's position.
  void DropHeld();

  TRef<TStream> FSource;
  char FHeld = 0;
};
