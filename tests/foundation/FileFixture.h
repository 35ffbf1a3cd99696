#pragma once
// Tests of the file layer: the layer installed and a fresh temporary folder, with paths as
// the program's UTF-16 text.
#include <gtest/gtest.h>

#include <string>

#include "foundation/FileAPI.h"
#include "foundation/FileStream.h"
#include "foundation/TextConv.h"
#include "support/TempDir.h"

class FileLayerTest : public ::testing::Test {
 protected:
  void SetUp() override { InitializeFileStreams(); }
  // Path of Name inside the temporary folder.
  std::u16string Path(const std::string& Name) const { return FromUtf8(Dir.File(Name)); }
  std::u16string Root() const { return FromUtf8(Dir.Path()); }

  TTempDir Dir;
};

// Installs a file API for the lifetime of the object and puts the POSIX one back after.
class TFileAPIOverride {
 public:
  explicit TFileAPIOverride(TRef<TFileAPI> Api) { SetFileAPI(std::move(Api)); }
  ~TFileAPIOverride() { SetFileAPI(MakeRef<TFileAPI>()); }
  TFileAPIOverride(const TFileAPIOverride&) = delete;
  TFileAPIOverride& operator=(const TFileAPIOverride&) = delete;
};
