#include "foundation/StdStreamAdapter.h"

#include <algorithm>

#include "foundation/Assert.h"

TStdStreamAdapter::TStdStreamAdapter(TStream* Source) : TStdStreamAdapter(TRef<TStream>(Source)) {}

TStdStreamAdapter::TStdStreamAdapter(TRef<TStream> Source) : FSource(std::move(Source)) {
  VYK_ASSERT(FSource, "");
}

void TStdStreamAdapter::DropHeld() {
  if (gptr() != egptr()) FSource->SetPosition(FSource->GetPosition() - (egptr() - gptr()));
  setg(nullptr, nullptr, nullptr);
}

int64_t TStdStreamAdapter::Position() { return FSource->GetPosition() - (egptr() - gptr()); }

void TStdStreamAdapter::SetPosition(int64_t P) {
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
  if (N > 0 && gptr() != egptr()) {
    *S = *gptr();
    gbump(1);
    Done = 1;
  }
  while (Done < N) {
    const int32_t Want = static_cast<int32_t>(std::min<std::streamsize>(N - Done, MaxInt32));
    const int32_t Got = FSource->Read(S + Done, Want - 1, 0, Want);
    if (Got <= 0) break;
    Done += Got;
  }
  return Done;
}

std::streamsize TStdStreamAdapter::xsputn(const char* S, std::streamsize N) {
  DropHeld();
  std::streamsize Done = 0;
  while (Done < N) {
    const int32_t Want = static_cast<int32_t>(std::min<std::streamsize>(N - Done, MaxInt32));
    const int32_t Put = FSource->Write(S + Done, Want - 1, 0, Want);
    if (Put <= 0) break;
    Done += Put;
  }
  return Done;
}

TStdStreamAdapter::int_type TStdStreamAdapter::underflow() {
  if (gptr() != egptr()) return traits_type::to_int_type(*gptr());
  if (FSource->Read(&FHeld, 0, 0, 1) != 1) return traits_type::eof();
  setg(&FHeld, &FHeld, &FHeld + 1);
  return traits_type::to_int_type(FHeld);
}

TStdStreamAdapter::int_type TStdStreamAdapter::overflow(int_type C) {
  if (traits_type::eq_int_type(C, traits_type::eof())) return traits_type::not_eof(C);
  const char Ch = traits_type::to_char_type(C);
  return xsputn(&Ch, 1) == 1 ? C : traits_type::eof();
}

std::streamsize TStdStreamAdapter::showmanyc() {
  const int64_t Size = FSource->GetSize();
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
  if (Off != 0 || Dir != std::ios_base::cur) SetPosition(Base + Off);
  return pos_type(off_type(Position()));
}

TStdStreamAdapter::pos_type TStdStreamAdapter::seekpos(pos_type Pos, std::ios_base::openmode Which) {
  return seekoff(off_type(Pos), std::ios_base::beg, Which);
}
