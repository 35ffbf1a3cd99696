#pragma once
// TMethod<R(A...)>: a method pointer, a function together with the object it runs on, held
// and called as one value. Two methods are the same when both the function and the object
// are the same, so a list of handlers can find and remove one; SameCode compares the
// function alone. MakeMethod<&TClass::Member>(Object) binds a member function.
#include <cstddef>
#include <utility>

template <class Sig>
class TMethod;

template <class R, class... A>
class TMethod<R(A...)> {
 public:
  using TCode = R (*)(void* Object, A... Args);

  TMethod() noexcept = default;
  TMethod(std::nullptr_t) noexcept {}
  TMethod(TCode Code, void* Object) noexcept : FCode(Code), FObject(Object) {}

  // Calling an unassigned method is a programming error; test with operator bool first.
  R operator()(A... Args) const { return FCode(FObject, std::forward<A>(Args)...); }
  explicit operator bool() const noexcept { return FCode != nullptr; }
  TCode Code() const noexcept { return FCode; }
  void* Object() const noexcept { return FObject; }
  bool SameCode(const TMethod& Other) const noexcept { return FCode == Other.FCode; }
  friend bool operator==(const TMethod& L, const TMethod& R2) noexcept {
    return L.FCode == R2.FCode && L.FObject == R2.FObject;
  }

 private:
  TCode FCode = nullptr;
  void* FObject = nullptr;
};

namespace MethodDetail {
// The member's type is a template argument of its own: a class with internal linkage then
// makes the binder internal too (given only as a value, it may be emitted as a shared
// symbol that two such classes of the same name in different files would collide on).
template <class TMember, TMember Member>
struct TBinder;

// One calling function per member function, so equal members give equal codes.
template <class T, class R, class... A, R (T::*Member)(A...)>
struct TBinder<R (T::*)(A...), Member> {
  using TClass = T;
  using TResult = TMethod<R(A...)>;
  static R Call(void* Object, A... Args) { return (static_cast<T*>(Object)->*Member)(std::forward<A>(Args)...); }
};
}  // namespace MethodDetail

// The method Member of Object (Object may be of a class derived from Member's class).
template <auto Member, class T>
auto MakeMethod(T* Object) noexcept {
  using B = MethodDetail::TBinder<decltype(Member), Member>;
  return typename B::TResult(&B::Call, static_cast<typename B::TClass*>(Object));
}
