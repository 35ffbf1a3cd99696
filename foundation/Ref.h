#pragma once
// TRef<T>: holds one reference to a TRefObject and gives it back on every path.
// A raw pointer given to the constructor is adopted (its reference now belongs to the TRef);
// ShareRef(p) takes an extra reference instead.
#include <cstddef>
#include <type_traits>
#include <utility>

#include "foundation/RefObject.h"
#include "foundation/Swallowed.h"

template <class T>
class TRef {
 public:
  TRef() noexcept = default;
  TRef(std::nullptr_t) noexcept {}
  explicit TRef(T* Adopted) noexcept : FPtr(Adopted) {}
  TRef(const TRef& Other) noexcept : FPtr(Other.FPtr) { RefAddRef(Base()); }
  TRef(TRef&& Other) noexcept : FPtr(std::exchange(Other.FPtr, nullptr)) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  TRef(const TRef<U>& Other) noexcept : FPtr(Other.Get()) {
    RefAddRef(Base());
  }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  TRef(TRef<U>&& Other) noexcept : FPtr(Other.Detach()) {}
  ~TRef() { Release(); }

  TRef& operator=(const TRef& Other) noexcept {
    TRef(Other).Swap(*this);
    return *this;
  }
  TRef& operator=(TRef&& Other) noexcept {
    TRef(std::move(Other)).Swap(*this);
    return *this;
  }
  TRef& operator=(std::nullptr_t) noexcept {
    Reset();
    return *this;
  }

  T* Get() const noexcept { return FPtr; }
  T* operator->() const noexcept { return FPtr; }
  T& operator*() const noexcept { return *FPtr; }
  explicit operator bool() const noexcept { return FPtr != nullptr; }

  // Gives up the reference without releasing it; the caller now holds it.
  T* Detach() noexcept { return std::exchange(FPtr, nullptr); }
  // Releases the held reference and adopts Adopted.
  void Reset(T* Adopted = nullptr) noexcept { TRef(Adopted).Swap(*this); }
  void Swap(TRef& Other) noexcept { std::swap(FPtr, Other.FPtr); }

 private:
  TRefObject* Base() const noexcept { return FPtr; }
  void Release() noexcept {
    if (T* P = std::exchange(FPtr, nullptr)) {
      try {
        RefRelease(P);
      } catch (...) {
        ReportSwallowedException("TRef release");
      }
    }
  }
  T* FPtr = nullptr;
};

template <class T, class U>
bool operator==(const TRef<T>& A, const TRef<U>& B) noexcept { return A.Get() == B.Get(); }
template <class T>
bool operator==(const TRef<T>& A, std::nullptr_t) noexcept { return A.Get() == nullptr; }

// A new T, its creation reference held by the result.
template <class T, class... Args>
TRef<T> MakeRef(Args&&... A) {
  return TRef<T>(new T(std::forward<Args>(A)...));
}

// An extra reference to an object someone else holds.
template <class T>
TRef<T> ShareRef(T* P) noexcept {
  RefAddRef(P);
  return TRef<T>(P);
}

// Downcast that keeps the reference: null when P is not a U.
template <class U, class T>
TRef<U> RefCast(const TRef<T>& P) noexcept {
  return ShareRef(dynamic_cast<U*>(P.Get()));
}
