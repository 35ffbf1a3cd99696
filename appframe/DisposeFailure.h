#pragma once
// A consistency failure found while an object is torn down. The teardown of an object turns
// any exception that leaves Dispose into its own generic assertion, so the specific text is
// written to the log before it is raised. Call it after the object released what it owns.
#include <string_view>

[[noreturn]] void DisposeFailure(std::u16string_view Text, const char* File, int Line);

#define VYK_DISPOSE_FAIL(Text) ::DisposeFailure((Text), __FILE__, __LINE__)
