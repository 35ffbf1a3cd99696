#pragma once
// The files of make_jpeg_meta.py (JPEG segments, IPTC and EXIF cases) in the fixture cache,
// opened as memory streams.
#include <gtest/gtest.h>

#include <string>

#include "foundation/MemoryStream.h"
#include "foundation/Ref.h"
#include "support/TempDir.h"
#include "support/ToolScript.h"

class JpegMetaTest : public testing::Test {
 public:
  static void SetUpTestSuite() { Folder = ToolScriptOutput("make_jpeg_meta.py"); }

  static std::string Bytes(const std::string& Name) { return TTempDir::Read(Folder + "/" + Name); }
  // A memory stream holding the file, at position 0.
  static TRef<TMemoryStream> Open(const std::string& Name) {
    const std::string B = Bytes(Name);
    auto S = MakeRef<TMemoryStream>();
    if (!B.empty()) S->Write(B.data(), static_cast<int32_t>(B.size()) - 1, 0, static_cast<int32_t>(B.size()));
    S->SetPosition(0);
    return S;
  }

  static inline std::string Folder;
};
