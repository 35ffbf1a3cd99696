#pragma once
// The files of make_jpeg_meta.py (JPEG segments, IPTC and EXIF cases) in a temporary folder,
// opened as memory streams.
#include <gtest/gtest.h>

#include <string>

#include "foundation/MemoryStream.h"
#include "foundation/Ref.h"
#include "support/TempDir.h"
#include "support/ToolScript.h"

class JpegMetaTest : public testing::Test {
 public:
  static void SetUpTestSuite() {
    Dir = new TTempDir;
    RunToolScript("make_jpeg_meta.py", {Dir->Path()});
  }
  static void TearDownTestSuite() {
    delete Dir;
    Dir = nullptr;
  }

  static std::string Bytes(const std::string& Name) { return TTempDir::Read(Dir->File(Name)); }
  // A memory stream holding the file, at position 0.
  static TRef<TMemoryStream> Open(const std::string& Name) {
    const std::string B = Bytes(Name);
    auto S = MakeRef<TMemoryStream>();
    if (!B.empty()) S->Write(B.data(), static_cast<int32_t>(B.size()) - 1, 0, static_cast<int32_t>(B.size()));
    S->SetPosition(0);
    return S;
  }

  static inline TTempDir* Dir = nullptr;
};
