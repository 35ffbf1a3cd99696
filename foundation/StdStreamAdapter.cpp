/*
 * Lets standard stream code read and write a TStream through a get area of at most one byte,
 * FHeld, which underflow fills. While that byte is unread, the source stands one byte past the
 * reader, so Position subtracts it and DropHeld moves the source back before a write or resize.
 * Block reads and writes bypass the get area and go to the source in chunks.
 */
#include "foundation/StdStreamAdapter.h"

#include <algorithm>

#include "foundation/Assert.h"

namespace {

// Moves bytes Done .. N-1 through Move(At, Count) in calls of at most MaxInt32 bytes; stops at
// a call that moves nothing. Returns the bytes done.
template <class TMove>
std::streamsize MoveAll(std::streamsize Done, std::streamsize N, TMove Move) {
  while (Done < N) {
    const int32_t Got = Move(Done, static_cast<int32_t>(std::min<std::streamsize>(N - Done, MaxInt32)));
    if (Got <= 0) break;
    Done += Got;
  }
  return Done;
}

}  // namespace

TStdStreamAdapter::TStdStreamAdapter(TStream* Source) : TStdStreamAdapter(TRef<TStream>(Source)) {}

TStdStreamAdapter::TStdStreamAdapter(TRef<TStream> Source) : FSource(std::move(Source)) {
  VYK_ASSERT(FSource, "");
}

void TStdStreamAdapter::DropHeld() {
  // With the source at 11 and one byte held, the source returns to 10, so that byte is not
  // skipped.
  if (gptr() != egptr()) FSource->SetPosition(FSource->GetPosition() - (egptr() - gptr()));
  setg(nullptr, nullptr, nullptr);
}

int64_t TStdStreamAdapter::Position() { return FSource->GetPosition() - (egptr() - gptr()); }

void TStdStreamAdapter::SetPosition(int64_t P) {
  // The new position is absolute, so the held byte is discarded without first moving the source
  // back.
  setg(nullptr, nullptr, nullptr);
  FSource->SetPosition(P);
}

int64_t TStdStreamAdapter::Size() { return FSource->GetSize(); }

void TStdStreamAdapter::SetSize(int64_t N) {
  DropHeld();
  FSource->SetSize(N);
}

std::streamsize TStdStreamAdapter::xsgetn(char* S, std::streamsize N) {
  std::streamsize Done = 0;
  // The source is already past the held byte, so it must be delivered before anything read from
  // there.
  if (N > 0 && gptr() != egptr()) {
    *S = *gptr();
    gbump(1);
    Done = 1;
  }
  return MoveAll(Done, N, [&](std::streamsize At, int32_t Want) { return FSource->Read(S + At, Want - 1, 0, Want); });
}

std::streamsize TStdStreamAdapter::xsputn(const char* S, std::streamsize N) {
  DropHeld();
  return MoveAll(0, N, [&](std::streamsize At, int32_t Want) { return FSource->Write(S + At, Want - 1, 0, Want); });
}

TStdStreamAdapter::int_type TStdStreamAdapter::underflow() {
  if (gptr() != egptr()) return traits_type::to_int_type(*gptr());
  if (FSource->Read(&FHeld, 0, 0, 1) != 1) return traits_type::eof();
  setg(&FHeld, &FHeld, &FHeld + 1);
  return traits_type::to_int_type(FHeld);
}

TStdStreamAdapter::int_type TStdStreamAdapter::overflow(int_type C) {
  // There is no character to write here; not_eof turns the argument into a value that signals
  // success.
  if (traits_type::eq_int_type(C, traits_type::eof())) return traits_type::not_eof(C);
  const char Ch = traits_type::to_char_type(C);
  return xsputn(&Ch, 1) == 1 ? C : traits_type::eof();
}

std::streamsize TStdStreamAdapter::showmanyc() {
  const int64_t Size = FSource->GetSize();
  // An unknown size answers 0, no estimate, while -1 below says that the end is reached.
  if (Size < 0) return 0;
  const int64_t Left = Size - Position();
  return Left > 0 ? Left : -1;
}

TStdStreamAdapter::pos_type TStdStreamAdapter::seekoff(off_type Off, std::ios_base::seekdir Dir,
                                                      std::ios_base::openmode) {
  int64_t Base;
  if (Dir == std::ios_base::beg) Base = 0;
  else if (Dir == std::ios_base::cur) Base = Position();
  else if (Dir == std::ios_base::end) Base = FSource->GetSize();
  else return pos_type(off_type(-1));
  // A pure position query, offset 0 from cur, leaves the source and the held byte untouched.
  if (Off != 0 || Dir != std::ios_base::cur) SetPosition(Base + Off);
  return pos_type(off_type(Position()));
}

TStdStreamAdapter::pos_type TStdStreamAdapter::seekpos(pos_type Pos, std::ios_base::openmode Which) {
  return seekoff(off_type(Pos), std::ios_base::beg, Which);
}
