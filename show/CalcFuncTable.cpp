/*
 * Holds the functions expressions can call in a small hash table of linked chains and supplies the
 * built-in math routines. The first lookup or registration enters the built-ins under the lock;
 * after that, lookups walk the chains without it. New entries go to the head of their chain, so of
 * two functions with the same name the later one is found. FinalizeCalcFuncs empties the table and
 * puts it back into its initial state.
 */
#include "show/CalcFuncTable.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>

#include "foundation/ByteStringUtils.h"
#include "foundation/Random.h"

namespace {
namespace calcfunctable {

// Has to stay a power of two, because a bucket is picked by masking the hash with BucketCount - 1.
constexpr int BucketCount = 16;

// Chains are only ever extended at the head, so a reader that loads a head sees a complete
// chain behind it without taking the lock.
std::atomic<TMathFunc*> Buckets[BucketCount];
std::mutex TableLock;
// Read and written only under TableLock; the check made without the lock uses BuiltInsReady.
bool BuiltInsRegistered = false;

constexpr double MinInt64AsDouble = -9223372036854775808.0;
constexpr int64_t MinInt64 = INT64_MIN;

// A whole double as a signed 64-bit integer; outside that range, and for a NaN, the smallest
// one (as the processor's conversion answers).
int64_t WholeToInt64(double W) {
  // Written as a negated range test so that a NaN, which fails every comparison, also takes this
  // exit. The upper bound is 2^63 itself, excluded, because the largest int64_t has no exact
  // double.
  if (!(W >= MinInt64AsDouble && W < -MinInt64AsDouble)) return MinInt64;
  return static_cast<int64_t>(W);
}

double CalcSin(double X) { return std::sin(X); }
double CalcCos(double X) { return std::cos(X); }
double CalcTan(double X) {
  double S, C;
  ::sincos(X, &S, &C);
  return S / C;
}
double CalcCotan(double X) {
  double S, C;
  ::sincos(X, &S, &C);
  return C / S;
}
// The product (1 + X) * (1 - X) keeps digits near 1 and -1 that 1 - X * X would lose. Outside
// -1..1 the root, and so the result, is NaN.
double CalcArcSin(double X) { return std::atan2(X, std::sqrt((1.0 + X) * (1.0 - X))); }
double CalcArcCos(double X) { return std::atan2(std::sqrt((1.0 - X) * (1.0 + X)), X); }
double CalcArcTan(double X) { return std::atan(X); }
double CalcArcTan2(double Y, double X) { return std::atan2(Y, X); }
// Dividing by the larger side first keeps the squares from overflowing. For 3 and 4, Q = 0.75, the
// root is 1.25 and the result 5. The test for N = 0 also avoids 0 / 0 when both are zero.
double CalcHypot(double A, double B) {
  double N = std::fabs(A), M = std::fabs(B);
  if (N > M) std::swap(N, M);
  if (N == 0.0) return M;
  const double Q = N / M;
  return M * std::sqrt(1.0 + Q * Q);
}
double CalcSqrt(double X) { return std::sqrt(X); }
double CalcSqr(double X) { return X * X; }
double CalcAbs(double X) {
  uint64_t Bits;
  std::memcpy(&Bits, &X, sizeof Bits);
  Bits &= ~(uint64_t{1} << 63);
  std::memcpy(&X, &Bits, sizeof Bits);
  return X;
}
double CalcFrac(double X) { return X - std::trunc(X); }
// Ties to even: the default rounding mode, never changed by the program.
double CalcRound(double X) { return static_cast<double>(WholeToInt64(std::nearbyint(X))); }
double CalcTrunc(double X) { return static_cast<double>(WholeToInt64(std::trunc(X))); }
// Truncation already rounds negative values up, so only a positive fraction adds one: 2.25 gives 3
// and -2.25 gives -2. The result is the low 32 bits read as a signed number.
double CalcCeil(double X) {
  uint64_t T = static_cast<uint64_t>(WholeToInt64(std::trunc(X)));
  if (X - std::trunc(X) > 0.0) ++T;
  return static_cast<double>(static_cast<int32_t>(static_cast<uint32_t>(T)));
}
// T is not limited to 0..1: from 10 to 20, T = 1.5 gives 25.
double CalcLerp(double A, double B, double T) { return (B - A) * T + A; }
double CalcRnd() { return RandomInt(2147483647) * (1.0 / 2147483646.0); }
// With a NaN on either side the comparison is false and B is returned; CalcMax does the same.
double CalcMin(double A, double B) { return A < B ? A : B; }
double CalcMax(double A, double B) { return A > B ? A : B; }

// Under TableLock.
void EnterFunction(TMathFunc* F) {
  std::atomic<TMathFunc*>& Head = Buckets[F->Name.HashIgnoreCase() & (BucketCount - 1)];
  TMathFunc* Old = Head.load(std::memory_order_acquire);
  for (;;) {
    // Next has to be set before F becomes the head, since readers may follow it at once. A failed
    // exchange reloads Old, so the link is set again on each try.
    F->Next = Old;
    if (Head.compare_exchange_strong(Old, F, std::memory_order_release, std::memory_order_acquire)) return;
    std::this_thread::yield();
  }
}

// Under TableLock.
void RegisterBuiltIns() {
  if (BuiltInsRegistered) return;
  BuiltInsRegistered = true;
  EnterFunction(new TMathConst(u"Pi", 3.141592653589793));
  EnterFunction(new TMathWrapper1Ext(u"Sin", CalcSin, true));
  EnterFunction(new TMathWrapper1Ext(u"Cos", CalcCos, true));
  EnterFunction(new TMathWrapper1Ext(u"Tan", CalcTan, true));
  EnterFunction(new TMathWrapper1Ext(u"Cotan", CalcCotan, true));
  EnterFunction(new TMathWrapper1Ext(u"ArcSin", CalcArcSin, true));
  EnterFunction(new TMathWrapper1Ext(u"ArcCos", CalcArcCos, true));
  EnterFunction(new TMathWrapper1Ext(u"ArcTan", CalcArcTan, true));
  EnterFunction(new TMathWrapper2Ext(u"ArcTan2", CalcArcTan2, true));
  EnterFunction(new TMathWrapper2Ext(u"Hypot", CalcHypot, true));
  EnterFunction(new TMathWrapper1Ext(u"Sqrt", CalcSqrt, true));
  EnterFunction(new TPowerOptFunc(u"Power"));
  // A second object rather than a shared one, because the name and the chain link are part of the
  // function.
  EnterFunction(new TPowerOptFunc(u"Pow"));
  EnterFunction(new TMathWrapper1(u"Sqr", CalcSqr, true));
  EnterFunction(new TMathWrapper1(u"Abs", CalcAbs, true));
  EnterFunction(new TMathWrapper1Ext(u"Frac", CalcFrac, true));
  EnterFunction(new TMathWrapper1(u"Round", CalcRound, true));
  EnterFunction(new TMathWrapper1(u"Trunc", CalcTrunc, true));
  EnterFunction(new TMathWrapper1(u"Ceil", CalcCeil, true));
  EnterFunction(new TMathWrapper3(u"Lerp", CalcLerp, true));
  // The only built-in that is not foldable: evaluating it at compile time would freeze one random
  // number into the expression.
  EnterFunction(new TMathWrapper0(u"Rnd", CalcRnd, false));
  EnterFunction(new TMathWrapper2(u"Min", CalcMin, true));
  EnterFunction(new TMathWrapper2(u"Max", CalcMax, true));
}

std::atomic<bool> BuiltInsReady{false};

void EnsureBuiltIns() {
  if (BuiltInsReady.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> G(TableLock);
  RegisterBuiltIns();
  // Set only after the last built-in is entered, so a thread that sees true without the lock also
  // sees the full chains.
  BuiltInsReady.store(true, std::memory_order_release);
}

// Hash has to agree with HashIgnoreCase of the stored name, which chose the bucket; a different
// hash for the same name would search the wrong chain.
template <class Matches>
TRef<TCalcFunc> FindInBucket(uint32_t Hash, Matches&& Match) {
  EnsureBuiltIns();
  for (TMathFunc* F = Buckets[Hash & (BucketCount - 1)].load(std::memory_order_acquire); F; F = F->Next)
    if (Match(F)) return ShareRef<TCalcFunc>(F);
  return nullptr;
}

}  // namespace calcfunctable
}  // namespace

void RegisterCalcFunc(TRef<TMathFunc> Function) {
  using namespace calcfunctable;
  if (!Function || Function->Name.IsEmpty()) return;
  std::lock_guard<std::mutex> G(TableLock);
  // The built-ins go in first, so a function registered under one of their names lands ahead of
  // the built-in and hides it.
  RegisterBuiltIns();
  BuiltInsReady.store(true, std::memory_order_release);
  EnterFunction(Function.Detach());
}

TRef<TCalcFunc> FindCalcFunc(std::u16string_view Name) {
  return calcfunctable::FindInBucket(HashUnicodeIgnoreCase(Name),
                                     [&](TMathFunc* F) { return F->Name.CompareText(Name) == 0; });
}

TRef<TCalcFunc> FindCalcFunc(const TByteString& Text, int32_t Start, int32_t Length) {
  const int32_t From = Start < 0 ? 0 : (Start > Text.Length() ? Text.Length() : Start);
  const int32_t Count = Text.RangeCount(From, Length);
  // An empty range gives an empty name, which matches nothing because no function is entered
  // without a name.
  const TByteString Name = Count > 0 ? TByteString::FromBuffer(Text.Data() + From, Count) : TByteString();
  return calcfunctable::FindInBucket(Name.HashIgnoreCase(),
                                     [&](TMathFunc* F) { return F->Name.CompareTextWith(Name) == 0; });
}

// Lookups do not take the lock while walking a chain, so none may be running during this call.
// With both flags cleared, the next lookup enters the built-ins again, but functions added through
// RegisterCalcFunc have to be registered anew.
void FinalizeCalcFuncs() {
  using namespace calcfunctable;
  std::lock_guard<std::mutex> G(TableLock);
  for (auto& Head : Buckets) {
    TMathFunc* F = Head.exchange(nullptr, std::memory_order_acq_rel);
    while (F) {
      // Read before Free, after which F may no longer exist.
      TMathFunc* Next = F->Next;
      F->Next = nullptr;
      F->Free();
      F = Next;
    }
  }
  BuiltInsRegistered = false;
  BuiltInsReady.store(false, std::memory_order_release);
}
