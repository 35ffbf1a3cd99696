#pragma once
// Drawings read back from the headless device, written as PNG to look at when asked.
#include <cstdlib>
#include <fstream>
#include <string>

#include "objects/ImageFixtures.h"
#include "support/scene/DrawerGLFixture.h"

namespace objects_fixtures {

// With VYK_TEST_PNG_DIR set, Pixels as <Name>.png there.
inline void WritePngIfAsked(const scenegl_support::TImage& Pixels, const std::string& Name) {
  const char* Folder = std::getenv("VYK_TEST_PNG_DIR");
  if (!Folder) return;
  const std::string Raw = std::string(Folder) + "/" + Name + ".bgra";
  std::ofstream(Raw, std::ios::binary)
      .write(reinterpret_cast<const char*>(Pixels.Px.data()), static_cast<std::streamsize>(Pixels.Px.size() * 4));
  image_fixtures::Convert({"-size", std::to_string(Pixels.W) + "x" + std::to_string(Pixels.H), "-depth", "8",
                           "bgra:" + Raw, std::string(Folder) + "/" + Name + ".png"});
}

}  // namespace objects_fixtures
