#pragma once
// The message of the exception a piece of code raises, for checking exact error texts.
#include <functional>
#include <string>

// The Message() of the E that F raises; "(nothing raised)" when F returns. Exceptions of
// other types pass through.
template <class E>
std::u16string MessageOf(const std::function<void()>& F) {
  try {
    F();
  } catch (const E& Ex) {
    return Ex.Message();
  }
  return u"(nothing raised)";
}
