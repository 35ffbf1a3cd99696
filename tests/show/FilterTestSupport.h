#pragma once
// Helpers of the filter and modifier tests: blocks of a key frame built in memory, a
// translator hook that records what it is asked, and lookup bitmaps.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "foundation/IniFile.h"
#include "imaging/PixelFormat.h"
#include "imaging/SysBitmap.h"
#include "show/Local.h"

namespace filtertest {

// A detached block "object Name:Type" holding the given keys.
inline TRef<TIniObject> Block(const std::string& Name, std::initializer_list<std::pair<std::u16string, std::u16string>> Keys = {},
                              const std::string& Type = "Filter") {
  auto B = MakeRef<TIniObject>(TByteString::FromString(Name), TByteString::FromString(Type));
  for (const auto& [Key, Value] : Keys) TIniItem::SetString(B->ForceItem(Key), Value);
  return B;
}

inline std::u16string ValueOf(const TIniList* List, std::u16string_view Key) {
  const TIniItem* Item = TIniList::FindItem(List, Key);
  return Item ? TIniItem::GetString(Item) : u"<none>";
}

// Installs a translator hook for the test's lifetime: it records each request as
// "Section|Key|Default" and answers the default (or a text the test gave for Section|Key).
class TRecordingTranslator {
 public:
  TRecordingTranslator() {
    Saved = TranslatorHook;
    TranslatorHook = [this](std::u16string_view S, std::u16string_view K, std::u16string_view D) {
      const std::u16string Request = std::u16string(S) + u"|" + std::u16string(K);
      Calls.push_back(Request + u"|" + std::u16string(D));
      for (const auto& [Asked, Answer] : Answers)
        if (Asked == Request) return Answer;
      return std::u16string(D);
    };
  }
  ~TRecordingTranslator() { TranslatorHook = Saved; }
  bool Asked(const std::u16string& Call) const {
    for (const auto& C : Calls)
      if (C == Call) return true;
    return false;
  }
  std::vector<std::u16string> Calls;
  std::vector<std::pair<std::u16string, std::u16string>> Answers;

 private:
  TTranslatorHook Saved;
};

// A 256 × Rows lookup bitmap: row 0 the identity ramp (grey level x at column x, alpha 0), the
// other rows filled with Fill.
inline TRef<TSysBitmap> IdentityRamp(int32_t Rows = 4, uint8_t Fill = 7) {
  TRef<TSysBitmap> B = CreateSysBitmap(256, Rows, PixelFormatA8R8G8B8);
  for (int32_t Y = 0; Y < Rows; ++Y) {
    uint8_t* P = B->ScanLine(Y);
    for (int32_t X = 0; X < 256; ++X, P += 4) {
      const auto V = static_cast<uint8_t>(Y == 0 ? X : Fill);
      P[0] = P[1] = P[2] = V;
      P[3] = Y == 0 ? 0 : Fill;
    }
  }
  return B;
}

// The bytes blue, green, red, alpha of a pixel.
struct TPixel {
  int B, G, R, A;
  bool operator==(const TPixel&) const = default;
};
inline std::ostream& operator<<(std::ostream& S, const TPixel& P) {
  return S << "(b" << P.B << " g" << P.G << " r" << P.R << " a" << P.A << ")";
}
inline TPixel PixelAt(const TSysBitmap& B, int32_t X, int32_t Y) {
  const uint8_t* P = B.ScanLine(Y) + static_cast<size_t>(X) * 4;
  return {P[0], P[1], P[2], P[3]};
}
inline void SetPixel(TSysBitmap& B, int32_t X, int32_t Y, int R, int G, int Bl) {
  uint8_t* P = B.ScanLine(Y) + static_cast<size_t>(X) * 4;
  P[0] = static_cast<uint8_t>(Bl);
  P[1] = static_cast<uint8_t>(G);
  P[2] = static_cast<uint8_t>(R);
  P[3] = 0;
}

}  // namespace filtertest
