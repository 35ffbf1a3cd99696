#include "appframe/wnd/XftDpi.h"

#include <cstddef>

namespace {
namespace xftdpi_impl {

std::string_view XftTrim(std::string_view S) {
  while (!S.empty() && (S.front() == ' ' || S.front() == '\t')) S.remove_prefix(1);
  while (!S.empty() && (S.back() == ' ' || S.back() == '\t' || S.back() == '\r')) S.remove_suffix(1);
  return S;
}

// A decimal number: digits, optionally a point and more digits (at least one digit in all).
bool XftNumber(std::string_view S, double& Value) {
  double V = 0, Scale = 0;
  bool Digits = false;
  for (const char C : S) {
    if (C == '.' && Scale == 0) {
      Scale = 1;
    } else if (C >= '0' && C <= '9') {
      Digits = true;
      // Past the highest density taken the rest of the digits change no answer.
      if (V > 1e6) continue;
      if (Scale == 0) {
        V = V * 10 + (C - '0');
      } else {
        Scale /= 10;
        V += (C - '0') * Scale;
      }
    } else {
      return false;
    }
  }
  Value = V;
  return Digits;
}

}  // namespace xftdpi_impl
}  // namespace

using namespace xftdpi_impl;

TXftDpi XftDpiOfResources(std::string_view Resources, float& Dpi) {
  // The value of a tight "Xft.dpi" outranks a loose "Xft*dpi", wherever each stands.
  std::string_view Tight, Loose;
  bool HasTight = false, HasLoose = false;
  while (!Resources.empty()) {
    const size_t End = Resources.find('\n');
    const std::string_view Line = Resources.substr(0, End);
    Resources = End == std::string_view::npos ? std::string_view() : Resources.substr(End + 1);
    const size_t Colon = Line.find(':');
    if (Colon == std::string_view::npos) continue;
    const std::string_view Name = XftTrim(Line.substr(0, Colon));
    if (Name == "Xft.dpi") {
      Tight = XftTrim(Line.substr(Colon + 1));
      HasTight = true;
    } else if (Name == "Xft*dpi") {
      Loose = XftTrim(Line.substr(Colon + 1));
      HasLoose = true;
    }
  }
  if (!HasTight && !HasLoose) return TXftDpi::Unset;
  double Value = 0;
  if (!XftNumber(HasTight ? Tight : Loose, Value) || Value < XftDpiLowest || Value > XftDpiHighest)
    return TXftDpi::Refused;
  Dpi = static_cast<float>(Value);
  return TXftDpi::Taken;
}
