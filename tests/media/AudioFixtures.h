#pragma once
// The audio fixtures made by tests/tools/make_audio.py, and helpers of the decoder tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/MemoryStream.h"
#include "foundation/Ref.h"
#include "media/AudioSource.h"
#include "support/TempDir.h"
#include "support/ToolScript.h"

namespace audiotest {

inline std::string AudioFixture(const std::string& Name) { return ToolScriptOutput("make_audio.py") + "/" + Name; }

inline std::string AudioFixtureBytes(const std::string& Name) {
  std::string B = TTempDir::Read(AudioFixture(Name));
  EXPECT_FALSE(B.empty()) << Name;
  return B;
}

// A fixture's bytes as a program stream.
inline TRef<TMemoryStream> AudioStream(const std::string& Name) {
  const std::string B = AudioFixtureBytes(Name);
  return MakeRef<TMemoryStream>(std::vector<uint8_t>(B.begin(), B.end()));
}

// Every byte Source gives through Read, to its end.
inline std::string ReadToEnd(TAudioSource& Source) {
  std::string Out, Buf(16384, '\0');
  for (;;) {
    const int32_t N = Source.Read(Buf.data(), static_cast<int32_t>(Buf.size()) - 1, static_cast<int32_t>(Buf.size()));
    if (N <= 0) return Out;
    Out.append(Buf, 0, static_cast<size_t>(N));
  }
}

inline std::vector<int16_t> AsSamples(const std::string& Bytes) {
  std::vector<int16_t> S(Bytes.size() / 2);
  for (size_t I = 0; I < S.size(); ++I)
    S[I] = static_cast<int16_t>(static_cast<uint8_t>(Bytes[2 * I]) | (static_cast<uint8_t>(Bytes[2 * I + 1]) << 8));
  return S;
}

}  // namespace audiotest
