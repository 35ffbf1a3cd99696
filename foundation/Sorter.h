#pragma once
// Sorting and searching by index.
// TSorter<TValue>: abstract base of everything that sorts or searches its items by index
// through virtual comparisons (the string list, TListSorter2); TValue is what Find looks for.
// The callback sorts order any indexable data through a record of two callbacks.
#include <cstdint>
#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>

#include "foundation/RefObject.h"

namespace SortDetail {

// One partition pass of the pivot-index quicksort over L..R (L < R). The pivot is an index
// that follows its item through exchanges. On return J < I; L..J sort at or before the
// pivot and I..R at or after it. The scans also stop at the range ends, so a comparison
// that contradicts itself can misorder items but never leave L..R.
template <class TCompare, class TExchange>
inline void PartitionByPivot(TCompare& Compare, TExchange& Exchange, int32_t L, int32_t R, int32_t& I,
                             int32_t& J) {
  I = L;
  J = R;
  int32_t P = L + (R - L) / 2;
  do {
    while (Compare(I, P) < 0 && I < R) ++I;
    while (Compare(J, P) > 0 && J > L) --J;
    if (I <= J) {
      Exchange(I, J);
      if (P == I) P = J;
      else if (P == J) P = I;
      ++I;
      --J;
    }
  } while (I <= J);
}

// The quicksort of TSorter: partition, then sort both parts. The parts are disjoint, so the
// order they are sorted in changes neither the result nor the number of calls; the smaller
// one recurses and the larger one loops, which keeps the stack depth logarithmic.
template <class TCompare, class TExchange>
void PivotQuickSort(TCompare& Compare, TExchange& Exchange, int32_t L, int32_t R) {
  while (L < R) {
    int32_t I, J;
    PartitionByPivot(Compare, Exchange, L, R, I, J);
    if (J - L < R - I) {
      if (L < J) PivotQuickSort(Compare, Exchange, L, J);
      L = I;
    } else {
      if (I < R) PivotQuickSort(Compare, Exchange, I, R);
      R = J;
    }
  }
}

// Ranges below this many items more than one are left to the selection sort of the callback
// sort; deeper than IntroDepth partitions it turns to the heap sort.
constexpr int32_t SelectionLimit = 16;
constexpr int32_t IntroDepth = 32;

template <class TCompare, class TExchange>
void SelectionSort(TCompare& Compare, TExchange& Exchange, int32_t L, int32_t R) {
  for (int32_t A = R; A > L; --A) {
    int32_t B = A;
    for (int32_t I = L; I < A; ++I)
      if (Compare(B, I) < 0) B = I;
    if (B != A) Exchange(B, A);
  }
}

template <class TCompare, class TExchange>
void SiftDown(TCompare& Compare, TExchange& Exchange, int32_t Base, int32_t Node, int32_t Last) {
  int32_t D = 2 * Node - Base + 1;
  while (D <= Last) {
    if (D < Last && Compare(D, D + 1) < 0) ++D;
    if (Compare(Node, D) >= 0) return;
    Exchange(Node, D);
    Node = D;
    D = 2 * Node - Base + 1;
  }
}

template <class TCompare, class TExchange>
void HeapSort(TCompare& Compare, TExchange& Exchange, int32_t A, int32_t B) {
  for (int32_t I = A + (B - A - 1) / 2; I >= A; --I) SiftDown(Compare, Exchange, A, I, B);
  while (B > A) {
    Exchange(A, B);
    --B;
    SiftDown(Compare, Exchange, A, A, B);
  }
}

template <class TCompare, class TExchange>
void IntroSort(TCompare& Compare, TExchange& Exchange, int32_t L, int32_t R, int32_t Depth) {
  do {
    int32_t I, J;
    PartitionByPivot(Compare, Exchange, L, R, I, J);
    if (J - L < SelectionLimit) SelectionSort(Compare, Exchange, L, J);
    else if (Depth > 0) IntroSort(Compare, Exchange, L, J, Depth - 1);
    else HeapSort(Compare, Exchange, L, J);
    L = I;
  } while (L < R);
}

}  // namespace SortDetail

template <class TValue>
class TSorter : public TRefObject {
 public:
  virtual int32_t GetCount() = 0;
  // Negative when item I sorts before item J.
  virtual int32_t Compare(int32_t I, int32_t J) = 0;
  // Negative when Value sorts before item I.
  virtual int32_t CompareWith(const TValue& Value, int32_t I) = 0;
  virtual void Exchange(int32_t I, int32_t J) = 0;

  virtual void Sort() {
    const int32_t N = GetCount();
    if (N >= 2) QuickSort(0, N - 1);
  }
  virtual void SortRange(int32_t L, int32_t R) {
    if (L < R) QuickSort(L, R);
  }
  // Search by halves over the sorted items. On a miss Index is where Value would be
  // inserted to keep the order; among equal items any one may be found.
  virtual bool Find(const TValue& Value, int32_t& Index) { return BinarySearch(Value, 0, GetCount() - 1, Index); }
  virtual bool FindInRange(const TValue& Value, int32_t Lo, int32_t Hi, int32_t& Index) {
    return BinarySearch(Value, Lo, Hi, Index);
  }

 protected:
  void QuickSort(int32_t L, int32_t R) {
    auto Cmp = [this](int32_t A, int32_t B) { return Compare(A, B); };
    auto Xch = [this](int32_t A, int32_t B) { Exchange(A, B); };
    SortDetail::PivotQuickSort(Cmp, Xch, L, R);
  }

  bool BinarySearch(const TValue& Value, int32_t Lo, int32_t Hi, int32_t& Index) {
    for (;;) {
      if (Hi < Lo) {
        Index = Lo;
        return false;
      }
      if (Lo == Hi) {
        const int32_t C = CompareWith(Value, Lo);
        Index = C > 0 ? Lo + 1 : Lo;
        return C == 0;
      }
      if (Hi == Lo + 1) {
        const int32_t C = CompareWith(Value, Lo);
        if (C > 0) {
          const int32_t C2 = CompareWith(Value, Hi);
          Index = C2 > 0 ? Hi + 1 : Hi;
          return C2 == 0;
        }
        Index = Lo;
        return C == 0;
      }
      const int32_t Mid = Lo + (Hi - Lo) / 2;
      const int32_t C = CompareWith(Value, Mid);
      if (C == 0) {
        Index = Mid;
        return true;
      }
      if (C < 0) Hi = Mid - 1;
      else Lo = Mid + 1;
    }
  }
};

// One callback of the callback sorts. It owns a copy of any callable of its signature, as
// std::function does (copied with it; calling an empty one throws std::bad_function_call),
// but is called through a plain function pointer and the callable's address: a sort's loop
// pays one indirect call with its arguments in registers and no emptiness check.
template <class TSignature>
class TSortCallback;

template <class TResult, class... TArgs>
class TSortCallback<TResult(TArgs...)> {
 public:
  // What the sort loops call: the function and its target, held by value.
  struct TView {
    TResult (*Call)(void* Target, TArgs... Args);
    void* Target;
    TResult operator()(TArgs... Args) const { return Call(Target, Args...); }
  };

  TSortCallback() = default;
  TSortCallback(std::nullptr_t) {}
  template <class TFn, class TStored = std::decay_t<TFn>,
            class = std::enable_if_t<!std::is_same_v<TStored, TSortCallback> &&
                                     std::is_invocable_r_v<TResult, TStored&, TArgs...>>>
  TSortCallback(TFn&& Fn) {
    // A null function pointer or an empty std::function makes an empty callback, as it makes
    // an empty std::function (calling the null pointer would crash instead of throwing).
    if constexpr (std::is_pointer_v<TStored> || std::is_member_pointer_v<TStored> || IsStdFunction<TStored>::value)
      if (Fn == nullptr) return;
    FTarget = new TStored(std::forward<TFn>(Fn));
    FCall = &CallStored<TStored>;
    FOps = &OpsOf<TStored>;
  }
  TSortCallback(const TSortCallback& Other)
      : FTarget(Other.FOps ? Other.FOps->Clone(Other.FTarget) : nullptr), FCall(Other.FCall), FOps(Other.FOps) {}
  TSortCallback(TSortCallback&& Other) noexcept : FTarget(Other.FTarget), FCall(Other.FCall), FOps(Other.FOps) {
    Other.FTarget = nullptr;
    Other.FCall = &CallEmpty;
    Other.FOps = nullptr;
  }
  TSortCallback& operator=(TSortCallback Other) noexcept {
    std::swap(FTarget, Other.FTarget);
    std::swap(FCall, Other.FCall);
    std::swap(FOps, Other.FOps);
    return *this;
  }
  ~TSortCallback() {
    if (FOps) FOps->Destroy(FTarget);
  }

  TResult operator()(TArgs... Args) const { return FCall(FTarget, Args...); }
  explicit operator bool() const { return FOps != nullptr; }
  TView View() const { return TView{FCall, FTarget}; }

 private:
  template <class T>
  struct IsStdFunction : std::false_type {};
  template <class T>
  struct IsStdFunction<std::function<T>> : std::true_type {};
  struct TOps {
    void* (*Clone)(const void* Target);
    void (*Destroy)(void* Target);
  };
  template <class TStored>
  static TResult CallStored(void* Target, TArgs... Args) {
    return static_cast<TResult>((*static_cast<TStored*>(Target))(Args...));
  }
  static TResult CallEmpty(void*, TArgs...) { throw std::bad_function_call(); }
  template <class TStored>
  static constexpr TOps OpsOf{[](const void* T) -> void* { return new TStored(*static_cast<const TStored*>(T)); },
                              [](void* T) { delete static_cast<TStored*>(T); }};

  void* FTarget = nullptr;
  TResult (*FCall)(void*, TArgs...) = &CallEmpty;
  const TOps* FOps = nullptr;
};

// The two callbacks through which the callback sorts see the data.
struct TSortCallbacks {
  TSortCallback<int32_t(int32_t I, int32_t J)> Compare;
  TSortCallback<void(int32_t I, int32_t J)> Exchange;
};

TSortCallbacks MakeSortCallbacks(TSortCallback<int32_t(int32_t, int32_t)> Compare,
                                 TSortCallback<void(int32_t, int32_t)> Exchange);
// Sorts L..R: selection sort while R - L < 16 (so up to 16 items), else the introspective
// quicksort (depth budget 32, heap sort below it). Not stable.
void SortWithCallbacks(const TSortCallbacks& Callbacks, int32_t L, int32_t R);
// The same sort, with the same calls in the same order, through callables the compiler can
// see (a comparison in the loop is then no call through a pointer).
template <class TCompare, class TExchange>
void SortWithCallbacks(TCompare&& Compare, TExchange&& Exchange, int32_t L, int32_t R) {
  if (R - L < SortDetail::SelectionLimit) SortDetail::SelectionSort(Compare, Exchange, L, R);
  else SortDetail::IntroSort(Compare, Exchange, L, R, SortDetail::IntroDepth);
}
// Stable shaker sort of L..R; returns the number of exchanges (0 for sorted input).
int32_t BubbleSortWithCallbacks(const TSortCallbacks& Callbacks, int32_t L, int32_t R);
