// Searches of the project tree: where a clip is first used, clips and FFmpeg stills in a
// subtree, a slide's picture, the root container; file extensions in lists; indexed names.
#include <gtest/gtest.h>

#include "show/ShowTreeText.h"
#include "show/FileExtList.h"
#include "show/VykUtils.h"

namespace {
namespace vykutils_test {

// Slide 3 (index 2) uses clip {B}, inside a group and after a key frame that also names it;
// slide 1 uses clip {A}; clip {C} is defined but unused.
const char* const ClipsShow = R"(
[Main]
object Clips:Clips
  object c1:VideoClip
    ClipGUID={A}
    FileName=a.mp4
  end
  object c2:VIDEOCLIP
    ClipGUID={b}
    FileName=b.mp4
  end
end
[Times]
opt_slidescount=3
opt_synchpos1=3000
opt_synchpos2=8000
[Slide1]
object v:Video
  ClipGUID={a}
end
[Slide2]
object k:KeyPoint
  object v:Video
    ClipGUID={B}
  end
end
[Slide3]
object g:Group
  object v:video
    ClipGUID={B}
  end
end
)";

}  // namespace vykutils_test
}  // namespace

using namespace vykutils_test;

// A slide's start is the opt_synchpos value numbered by its index, and slide 1 starts at 0. For
// {B} that gives slide 3, index 2, opt_synchpos2 = 8000; a search that went into key frames would
// stop at slide 2 and give 3000.
TEST(VykUtils, VideoClipStartTimes) {
  auto Ini = ShowTreeOf(ClipsShow);
  EXPECT_EQ(FindVideoClipStartTime(Ini.Get(), u"{B}"), 8000);  // key frames are not searched
  // The slide writes {a}, so this also checks that GUIDs are compared without regard to case.
  EXPECT_EQ(FindVideoClipStartTime(Ini.Get(), u"{A}"), 0);
  // A definition under Clips is not a use: only slides are searched.
  EXPECT_EQ(FindVideoClipStartTime(Ini.Get(), u"{C}"), -1);
  EXPECT_EQ(FindVideoClipStartTime(Ini.Get(), u""), 0);  // any video
  auto NoTimes = ShowTreeOf("[Main]\n[Slide1]\nobject v:Video\nend\n");
  // With no [Times] there is no slide count, so the video in Slide1 is not found.
  EXPECT_EQ(FindVideoClipStartTime(NoTimes.Get(), u""), -1);
  auto NoMain = ShowTreeOf("[Times]\nopt_slidescount=1\n[Slide1]\nobject v:Video\nend\n");
  // A missing [Main] gives -1 even though the count and the slide would match.
  EXPECT_EQ(FindVideoClipStartTime(NoMain.Get(), u""), -1);
  // Slides beyond the count are not slides of the show; a huge count takes no time.
  auto Beyond = ShowTreeOf("[Main]\n[Times]\nopt_slidescount=1\n[Slide2]\nobject v:Video\nend\n");
  EXPECT_EQ(FindVideoClipStartTime(Beyond.Get(), u""), -1);
  // Section numbers start at 1 and positions at 0, so Slide2000000 has index 1999999 and takes its
  // time from opt_synchpos1999999.
  auto Huge = ShowTreeOf(
      "[Main]\n[Times]\nopt_slidescount=2147483647\nopt_synchpos1999999=5\n[Slide2000000]\nobject v:Video\nend\n");
  EXPECT_EQ(FindVideoClipStartTime(Huge.Get(), u""), 5);
}

TEST(VykUtils, ClipNodesAndStills) {
  auto Ini = ShowTreeOf(ClipsShow);
  const TIniObject* Clips = TIniList::FindObject(Ini->FindSection(u"Main"), u"Clips");
  // c2 has the class VIDEOCLIP and the GUID {b}, so both class and GUID must match in any case.
  EXPECT_EQ(FindVideoClipNode(Clips, u"{B}"), TIniList::FindObject(Clips, u"c2"));
  EXPECT_EQ(FindVideoClipNode(Clips, u"{C}"), nullptr);
  EXPECT_EQ(FindVideoClipNode(nullptr, u"{A}"), nullptr);

  auto Stills = ShowTreeOf(R"(
[Slide1]
object g:Group
  object k:KeyPoint
    object v:Video
    end
  end
  object i:Image
    ImageName=C:\Pics\x.TIFF
  end
end
)");
  const TIniSection* S = Stills->FindSection(u"Slide1");
  // The video sits in a key frame and does not count; the .TIFF image in the same group does, but
  // only when the last argument is true.
  EXPECT_TRUE(ContainsVideoClip(S, u"", true));
  EXPECT_FALSE(ContainsVideoClip(S, u"", false));
  // The result is the zero-based place in the list: webp is the third word, so 2.
  EXPECT_EQ(FindFileExtInList(u"a.WebP", u"tif tiff webp"), 2);
  EXPECT_EQ(FindFileExtInList(u"noext", u"tif tiff webp"), -1);
  // The dot belongs to the folder, before the last backslash, so the file has no extension.
  EXPECT_EQ(FindFileExtInList(u"dir.tif\\noext", u"tif tiff webp"), -1);
  // Runs of blanks and tabs separate words and add no empty ones, and whole words are compared:
  // tiff at 0 is passed over and tif is found at 1.
  EXPECT_EQ(FindFileExtInList(u"a.tif", u"  tiff\ttif "), 1);
  EXPECT_EQ(FindFileExtInList(u"a.", u"tif"), -1);
  EXPECT_EQ(FindFileExtInList(u"a.png", u"tif tiff webp"), -1);
  EXPECT_EQ(FindFileExtInList(u"a.tif", u""), -1);
}

// Slide1 offers indexes 3, 1 and 1; the image without an index and the key frame's index 0 stay
// out. b and v tie at 1, and v wins because it is gathered later.
TEST(VykUtils, SlidePictureTakesTheSmallestIndexLastGathered) {
  auto Ini = ShowTreeOf(R"(
[Main]
object Clips:Clips
  object c:VideoClip
    ClipGUID={V}
    FileName=clip.mp4
  end
end
[Slide1]
object a:Image
  ImageName=three.jpg
  ImageIndex=3
end
object b:Image
  ImageName=one.jpg
  ImageIndex=1
end
object n:Image
  ImageName=noindex.jpg
end
object v:Video
  ClipGUID={v}
  FileName=own.mp4
  ImageIndex=1
end
object k:KeyPoint
  object z:Image
    ImageName=zero.jpg
    ImageIndex=0
  end
end
[Slide2]
object v:Video
  ClipGUID={other}
  FileName=own.mp4
  ImageIndex=4
end
[Slide3]
object n:Image
  ImageName=noindex.jpg
end
)");
  const TIniObject* Clips = TIniList::FindObject(Ini->FindSection(u"Main"), u"Clips");
  // The clip found by GUID supplies the name, ahead of the video's own FileName, which serves when
  // there is no clip list or no matching clip.
  EXPECT_EQ(FindSlidePicture(Ini->FindSection(u"Slide1"), Clips), u"clip.mp4");
  EXPECT_EQ(FindSlidePicture(Ini->FindSection(u"Slide1"), nullptr), u"own.mp4");
  EXPECT_EQ(FindSlidePicture(Ini->FindSection(u"Slide2"), Clips), u"own.mp4");
  EXPECT_EQ(FindSlidePicture(Ini->FindSection(u"Slide3"), Clips), u"");
  std::vector<TKeyImage> Images;
  CollectKeyImages(Ini->FindSection(u"Slide1"), Clips, Images);
  // The three are a, b and v, kept in tree order and not sorted by index.
  ASSERT_EQ(Images.size(), 3u);
  EXPECT_EQ(Images[0].Index, 3);
  EXPECT_EQ(Images[0].FileName, u"three.jpg");
}

// Slide1 has no object of class Root, so the first call adds one, and the second must return that
// same object and not add another. In Slide2 the existing object is recognised by its class in any
// case, whatever its name or place.
TEST(VykUtils, RootContainer) {
  auto Ini = ShowTreeOf("[Slide1]\nobject a:Image\nend\n[Slide2]\nobject x:Image\nend\nobject r:ROOT\nend\n");
  TIniSection* S1 = Ini->FindSection(u"Slide1");
  TIniObject* Added = ObjectFindRootContainer(S1);
  ASSERT_NE(Added, nullptr);
  EXPECT_EQ(TIniItem::GetKey(Added), u"Container");
  EXPECT_EQ(TIniItem::GetString(Added), u"Root");
  EXPECT_EQ(Added->Parent(), S1);
  EXPECT_EQ(ObjectFindRootContainer(S1), Added);
  TIniSection* S2 = Ini->FindSection(u"Slide2");
  EXPECT_EQ(ObjectFindRootContainer(S2), TIniList::FindObject(S2, u"r"));
  EXPECT_EQ(ObjectFindRootContainer(nullptr), nullptr);
}

TEST(VykUtils, IndexedNames) {
  EXPECT_EQ(MakeIndexedName(u"{GUID}", 12), u"12:{GUID}");
  EXPECT_EQ(MakeIndexedName(u"a:b", -1), u"-1:a:b");
  // A preset value shows that a failed call leaves Out untouched.
  std::u16string Out = u"kept";
  EXPECT_FALSE(StripIndexPrefix(u"plain", Out));
  EXPECT_EQ(Out, u"kept");
  // Only the text up to the first colon goes, so names that hold colons survive the round trip.
  EXPECT_TRUE(StripIndexPrefix(u"12:a:b", Out));
  EXPECT_EQ(Out, u"a:b");
  EXPECT_TRUE(StripIndexPrefix(u":", Out));
  EXPECT_EQ(Out, u"");
}
