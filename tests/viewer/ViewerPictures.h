#pragma once
// Frames read back from the headless GL device, written as PNG for a look when
// VYK_VIEWER_PICTURES names a folder (through ImageMagick's convert).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "support/scene/SceneGLSupport.h"

namespace viewer_pictures {

// Writes I to $VYK_VIEWER_PICTURES/Name.png (and the .ppm it is made from); nothing when unset.
inline void WriteViewerFramePng(const scenegl_support::TImage& I, const std::string& Name) {
  const char* Dir = std::getenv("VYK_VIEWER_PICTURES");
  if (!Dir) return;
  const std::string Ppm = std::string(Dir) + "/" + Name + ".ppm";
  std::ofstream F(Ppm, std::ios::binary);
  F << "P6\n" << I.W << " " << I.H << "\n255\n";
  for (uint32_t P : I.Px) F << static_cast<char>(P >> 16) << static_cast<char>(P >> 8) << static_cast<char>(P);
  F.close();
  const std::string Cmd = "convert '" + Ppm + "' '" + std::string(Dir) + "/" + Name + ".png'";
  EXPECT_EQ(std::system(Cmd.c_str()), 0);
}

}  // namespace viewer_pictures
