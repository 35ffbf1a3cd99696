#pragma once
// Runs one step of a fuzz target: an exception of one of the types Errors (the failures the
// code under test documents) ends the step quietly; any other exception ends the run, so
// that libFuzzer reports it.
template <class Error, class... More, class F>
void Expect(F&& Run) {
  try {
    if constexpr (sizeof...(More) == 0) Run();
    else Expect<More...>(Run);
  } catch (const Error&) {
  }
}
