#pragma once
// The message part of the assertion an action fails with, for tables of failing calls.
#include <functional>
#include <string>

// EAssertionFailed::AssertText() of what F throws; "<no assertion>" when F returns.
std::u16string AssertTextOf(const std::function<void()>& F);
