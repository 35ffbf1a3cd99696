#pragma once
// While it lives, the ALSA library (which SDL loads to probe sound cards) writes none of its
// errors to standard error: with no sound server and no card, opening the output would
// otherwise print a dozen lines of the library's own. The reason for having no sound goes to
// the log instead. Nothing happens where the library is not installed.
class TAlsaErrorsHeld {
 public:
  TAlsaErrorsHeld();
  ~TAlsaErrorsHeld();
  TAlsaErrorsHeld(const TAlsaErrorsHeld&) = delete;
  TAlsaErrorsHeld& operator=(const TAlsaErrorsHeld&) = delete;

 private:
  void* FLibrary = nullptr;
  void* FSetHandler = nullptr;
};
