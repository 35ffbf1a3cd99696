/*
 * Turns a thrown EAssertionFailed into its text; other exceptions pass through.
 */
#include "support/AssertText.h"

#include "foundation/Assert.h"

std::u16string AssertTextOf(const std::function<void()>& F) {
  try {
    F();
  } catch (const EAssertionFailed& E) {
    return E.AssertText();
  }
  return u"<no assertion>";
}
