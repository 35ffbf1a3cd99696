#pragma once
// The slide of ten objects the slide benchmarks produce: four 4000 x 3000 JPEG photos (two
// with shadows), a PNG with alpha loaded as a mask, two gradient boxes with shadows, a sprite
// sheet, a GIF and a frame holding one of the photos. Its pictures are written once with
// ImageMagick into a temporary folder.
#include <stdlib.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace tenobjectslide {

// The pictures of the slide.
struct TSlideFiles {
  std::string Folder;
  std::vector<std::string> Photos;
  std::string Mask, Sheet, Gif;
  std::vector<std::string> All() const {
    std::vector<std::string> Files = Photos;
    Files.insert(Files.end(), {Mask, Sheet, Gif});
    return Files;
  }
};

inline void RunConvert(const std::string& Args) {
  const std::string Command = "convert " + Args + " >/dev/null 2>&1";
  if (std::system(Command.c_str()) != 0) throw std::runtime_error("ImageMagick failed: " + Command);
}

// Writes the pictures into a new folder named after Prefix (throws when it cannot).
inline TSlideFiles WriteSlideFiles(const std::string& Prefix) {
  std::string Template = "/tmp/" + Prefix + "_XXXXXX";
  if (!mkdtemp(Template.data())) throw std::runtime_error("no temporary folder");
  TSlideFiles F;
  F.Folder = Template;
  for (int I = 0; I < 4; ++I) {
    F.Photos.push_back(F.Folder + "/photo" + std::to_string(I) + ".jpg");
    RunConvert("-size 500x375 -seed " + std::to_string(I + 1) + " plasma:red-blue -resize 4000x3000! -quality 90 " +
               F.Photos.back());
  }
  F.Mask = F.Folder + "/mask.png";
  RunConvert("-size 800x600 radial-gradient:white-none png32:" + F.Mask);
  // Eight 128 x 128 cells, four by two.
  F.Sheet = F.Folder + "/sheet.png";
  RunConvert("-size 128x128 \\( xc:red xc:lime xc:blue xc:yellow +append \\) \\( xc:cyan xc:magenta xc:white "
             "xc:gray50 +append \\) -append png32:" + F.Sheet);
  F.Gif = F.Folder + "/anim.gif";
  RunConvert("-delay 10 -size 320x240 xc:red xc:green xc:blue xc:orange -loop 0 " + F.Gif);
  return F;
}

inline std::string SlideObject(const std::string& Name, const std::string& Type, const std::string& Lines) {
  return "object " + Name + ":" + Type + "\nGUID={" + Name + "}\n" + Lines + "end\n";
}

// The ten objects over the pictures F, each name followed by Suffix (objects of several
// slides of one show stay apart).
inline std::string SlideObjects(const TSlideFiles& F, const std::string& Suffix = "") {
  const std::string Shadow = "ShadowEnable=1\nShadowSize=24\nShadowDistance=20\n";
  std::string Objects;
  for (int I = 0; I < 3; ++I)
    Objects += SlideObject("Photo" + std::to_string(I) + Suffix, "Image",
                           "ImageName=" + F.Photos[I] + "\n" + (I < 2 ? Shadow : std::string()));
  Objects += SlideObject("Mask" + Suffix, "Image", "ImageName=" + F.Mask + "\nRestoreAlpha=1\n");
  for (int I = 0; I < 2; ++I)
    Objects += SlideObject("Box" + std::to_string(I) + Suffix, "Box",
                           "Size=600,300\nFillMode=5\nColor1=255,0,0\nColor2=0,0,255\nAlpha1=255\nAlpha2=128\n" + Shadow);
  Objects += SlideObject("Sheet" + Suffix, "Image",
                         "ImageName=" + F.Sheet +
                             "\nAnimEnable=1\nAnimColumns=4\nAnimRows=2\nAnimCount=8\nAnimInterval=100\n");
  Objects += SlideObject("Gif" + Suffix, "Image", "ImageName=" + F.Gif + "\nAnimEnable=1\n");
  Objects += SlideObject("Frame" + Suffix, "Frame",
                         SlideObject("Photo3" + Suffix, "Image", "ImageName=" + F.Photos[3] + "\n"));
  return Objects;
}

}  // namespace tenobjectslide
