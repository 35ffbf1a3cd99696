// The values of the text macros over a slide of pictures: the slide's number and the slide
// count, a picture found with or without its number, its path and size, and the EXIF and IPTC
// of a JPEG written by exiftool and read back by it as the reference.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/TextConv.h"
#include "objects/ImageFixtures.h"
#include "objects/ObjectFactory.h"
#include "objects/TextMacros.h"
#include "objects/VykSlideHost.h"
#include "support/ChildProcess.h"

namespace textmacros_test {

using namespace image_fixtures;

class TTextMacros : public TImageTest<> {
 protected:
  void SetUp() override {
    TImageTest<>::SetUp();
    ObjectFactoryHook = &CreateSlideObject;
  }
  // Runs exiftool with Args; its output without the last line break.
  static std::string ExifTool(const std::vector<std::string>& Args) {
    std::vector<std::string> Argv{"/usr/bin/env", "exiftool"};
    Argv.insert(Argv.end(), Args.begin(), Args.end());
    int Status = -1;
    std::string Out = RunProgram(Argv, Status);
    EXPECT_EQ(Status, 0) << Out;
    while (!Out.empty() && (Out.back() == '\n' || Out.back() == '\r')) Out.pop_back();
    return Out;
  }
};

TEST_F(TTextMacros, ValuesOfTheSlideAndItsPictures) {
  // A photo without a capture date but with a digitising date, two by-lines and a city.
  const std::string Photo = Dir.File("photo.jpg");
  Convert({"-size", "64x48", "xc:teal", Photo});
  ExifTool({"-overwrite_original", "-DateTimeOriginal=", "-CreateDate=2021:03:04 05:06:07",
            "-ModifyDate=2001:01:01 00:00:00", "-IPTC:By-line=Ann Author ", "-IPTC:By-line=Bob Second",
            "-IPTC:City=  Brno  ", "-UserComment=  a comment ", Photo});
  const std::u16string Created = U16(ExifTool({"-s3", "-CreateDate", Photo}));
  const std::u16string FirstByline = U16(ExifTool({"-s3", "-listItem", "0", "-IPTC:By-line", Photo}));
  ASSERT_EQ(ExifTool({"-s3", "-DateTimeOriginal", Photo}), "");
  ASSERT_EQ(Created, u"2021:03:04 05:06:07");
  ASSERT_EQ(FirstByline, u"Ann Author");
  const std::string Plain = Solid("plain.png", 30, 20, "red");
  const std::string Other = Solid("other.png", 40, 10, "blue");
  // The photo cut inside its EXIF block (which ends past byte 200): the readers stop on the
  // damaged block and give nothing.
  const std::string Cut = Dir.File("cut.jpg");
  std::filesystem::copy_file(Photo, Cut);
  std::filesystem::resize_file(Cut, 120);

  // The first picture has no number: the one without a number is the second.
  Tree.Build(Pic("Plain", "ImageName=" + Plain + "\n") + Pic("Photo", "ImageName=" + Photo + "\nImageIndex=1\n") +
             Pic("Other", "ImageName=" + Other + "\nImageIndex=5\n") +
             Obj("Button", "ImageName=" + Photo + "\nImageIndex=3\n", "Button") +
             Pic("Made", "ImageName=Button: 0:100:0:0:0:Aqua\nImageIndex=6\n") +
             Pic("Missing", "ImageName=" + Dir.File("missing.jpg") + "\nImageIndex=4\n") + Obj("Host", "") +
             Pic("Cut", "ImageName=" + Cut + "\nImageIndex=7\n"));
  Tree.Slide->SlideNumber = 2;
  Tree.Host.Host->SlideCount = 7;
  Tree.Slide->SetTime(0, true);
  TVykObject* Owner = Tree.Slide->GetChild(6);
  ASSERT_NE(Owner, nullptr);
  TRef<TMTParser> Parser = CreateMacroParser(Owner);

  const struct {
    std::u16string Line;
    std::u16string Expected;
  } Cases[] = {
      {u"Slide <%SlideIndex%> of <%slidescount%>", u"Slide 3 of 7"},
      {u"<%MainImg.Width%>x<%MainImg.Height%>", u"64x48"},
      {u"<%MainImg0.Width%>", u"64"},
      {u"<%MainImg5.Width%>x<%MainImg5.Height%>", u"40x10"},
      {u"<%MainImg1.PathNameExt%>", U16(Photo)},
      {u"<%MainImg.FileNameExt%>", u"photo.jpg"},
      {u"<%MainImg2.PathNameExt%>", u" "},
      {u"<%MainImg.Exif.Date%>", Created.substr(0, 10)},
      {u"<%MainImg1.Exif.Time%>", Created.substr(11)},
      {u"<%MainImg.Exif.Comment%>", u"a comment"},
      {u"<%MainImg.IPTC.AuthorByline%>", FirstByline},
      {u"[<%MainImg.IPTC.City%>]", u"[Brno]"},
      {u"[<%MainImg.IPTC.Headline%>]", u"[]"},
      // Metadata only of a file shown as it is: not of a button, a generated image or a file
      // that is missing; their path and size still come.
      {u"[<%MainImg3.Exif.Date%><%MainImg3.IPTC.City%>]", u"[]"},
      {u"<%MainImg3.FileNameExt%>", u"photo.jpg"},
      {u"[<%MainImg6.Exif.Date%>]", u"[]"},
      {u"[<%MainImg4.Exif.Date%><%MainImg4.IPTC.AuthorByline%>]", u"[]"},
      {u"<%MainImg4.FileName%>", u"missing"},
      {u"[<%MainImg7.Exif.Date%><%MainImg7.IPTC.AuthorByline%><%MainImg7.IPTC.City%>]", u"[]"},
      {u"<%MainImg9.Exif.Date%>", u" "},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(ToUtf8(C.Line));
    EXPECT_EQ(ExpandMacros(*Parser, C.Line), C.Expected);
  }
  // Plain text passes, every ending of the picture answers something without a crash.
  EXPECT_EQ(ExpandMacros(*Parser, u"no macro"), u"no macro");
  std::u16string Value = u"old";
  MacroValue(Owner, u".Unknown%>", 1, Value);
  EXPECT_EQ(Value, u"2021:03:04 05:06:07");
  MacroValue(nullptr, u"<%SlideIndex%>", -1, Value);
  EXPECT_EQ(Value, u"");
}

// The date of a picture is its capture date, else its digitising date, else its file date.
TEST_F(TTextMacros, TheDateIsTheCaptureDateFirst) {
  const struct {
    const char* Name;
    std::vector<std::string> Tags;
    std::u16string Date;
  } Cases[] = {
      {"all three", {"-DateTimeOriginal=2019:01:02 03:04:05", "-CreateDate=2020:01:01 00:00:00",
                     "-ModifyDate=2021:01:01 00:00:00"}, u"2019:01:02 03:04:05"},
      {"capture and file dates", {"-DateTimeOriginal=2018:05:06 07:08:09", "-ModifyDate=2021:01:01 00:00:00"},
       u"2018:05:06 07:08:09"},
      {"the file date alone", {"-ModifyDate=2017:11:12 13:14:15"}, u"2017:11:12 13:14:15"},
  };
  int N = 0;
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string Photo = Dir.File("dated" + std::to_string(++N) + ".jpg");
    Convert({"-size", "16x16", "xc:olive", Photo});
    std::vector<std::string> Args{"-overwrite_original"};
    Args.insert(Args.end(), C.Tags.begin(), C.Tags.end());
    Args.push_back(Photo);
    ExifTool(Args);
    Tree.Slide = nullptr;
    Tree.Build(Pic("Photo", "ImageName=" + Photo + "\nImageIndex=1\n") + Obj("Host", ""));
    Tree.Slide->SetTime(0, true);
    TRef<TMTParser> Parser = CreateMacroParser(Tree.Slide->GetChild(1));
    EXPECT_EQ(ExpandMacros(*Parser, u"<%MainImg.Exif.Date%> <%MainImg.Exif.Time%>"), C.Date);
  }
}

}  // namespace textmacros_test
