// The sound of a slide's videos as extras of its comment: which videos sound (GIFs, muted and
// fast ones do not; a shared clip only on the first slide that shows it, once), where they
// sit, the cut at the slide's span (worked out past 32 bits), the disk prefix and the
// expansion of names of existing files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/FileStream.h"
#include "foundation/IniFile.h"
#include "foundation/TextConv.h"
#include "imaging/Imaging.h"
#include "media/MusicOptionsReader.h"
#include "show/Show.h"
#include "show/ShowPaths.h"
#include "show/ShowTreeText.h"
#include "show/VykEffManager.h"
#include "support/TempDir.h"

namespace musicvideosounds_test {

const char* const VideoShow = R"(
[Main]
opt_repeat=stop
object TheEffect:AnEffect
  time=1000
end
[Times]
opt_slidescount=3
opt_synchpos1=10000
opt_synchpos2=25000
opt_synchpos3=40000
[Tracks]
object c1:VideoClip
  ClipGUID={C1}
  FileName=clip.mp4
  Duration=30000
  StartVYKTime=500
  StartVideoTime=1200
end
object c2:VideoClip
  ClipGUID={FAST}
  FileName=fast.mp4
  FPSMultiplier=2
  Duration=1000
end
[Slide1]
object v1:Video
  FileName=long.mp4
  Duration=50000
  StartVYKTime=2000
  StartVideoTime=300.6
end
object g:Video
  FileName=anim.GIF
  Duration=1000
end
object m:Video
  FileName=muted.mp4
  Mute=1
  Duration=1000
end
object f:Video
  FileName=fast.mp4
  FPSMultiplier=2
  Duration=1000
end
object k:KeyPoint
  object v:Video
    FileName=key.mp4
    Duration=1000
  end
end
object grp:Group
  object d:Video
    FileName=disk.mp4
    LoadFromDisk=1
    Duration=1000
  end
end
[Slide2]
object TheEffect:AnEffect
  ref=dissolve
  time=1000
end
object a:Video
  ClipGUID={c1}
end
object b:Video
  ClipGUID={C1}
end
object c:Video
  ClipGUID={FAST}
end
[Slide3]
object a:Video
  ClipGUID={C1}
end
object own:Video
  FileName=own.mp4
  Duration=20000
  StartVYKTime=1000
end
)";

struct TExpected {
  std::u16string FileName;
  int32_t TimeLine, BeginTime, Duration;
};

std::vector<TExpected> Simplified(const TExtraMusicItemArray& Items) {
  std::vector<TExpected> R;
  for (const TExtraMusicItem& I : Items) {
    EXPECT_EQ(I.Volume, 1.0f);
    R.push_back({I.FileName, I.TimeLine, I.BeginTime, I.Duration});
  }
  return R;
}

bool operator==(const TExpected& A, const TExpected& B) {
  return A.FileName == B.FileName && A.TimeLine == B.TimeLine && A.BeginTime == B.BeginTime && A.Duration == B.Duration;
}
void PrintTo(const TExpected& E, std::ostream* Os) {
  *Os << ToUtf8(E.FileName) << " @" << E.TimeLine << " from " << E.BeginTime << " for " << E.Duration;
}

// The file layer, imaging and the show model as the program starts them (once).
void StartShowLayers() {
  InitializeFileStreams();
  InitializeImaging();
  InitializeShow();
}

TExtraMusicItemArray SoundsOf(TIniFile* Project, int32_t SlideNumber) {
  StartShowLayers();
  auto Effects = MakeRef<TVYKEffectManager>(Project, 0, 0);
  TMusicOptionsReader Reader(nullptr);
  auto Result = Reader.GetSlideVideoSounds(Project, Effects.Get(),
                                           Project->FindSection(u"Slide" + FromUtf8(std::to_string(SlideNumber))));
  Effects->Dispose();
  return Result;
}

TEST(MusicVideoSounds, WhichVideosSoundWhereAndForHowLong) {
  auto Project = ShowTreeOf(VideoShow);
  // Slide 1 spans 0 .. 10000 plus the 1000 ms transition into slide 2: the long video is cut
  // at 11000; GIFs (any case), muted and fast videos and key frames add nothing.
  EXPECT_EQ(Simplified(SoundsOf(Project.Get(), 1)),
            (std::vector<TExpected>{{u"long.mp4", 2000, 301, 9000}, {u"LoadFromDisk:disk.mp4", 0, 0, 1000}}));
  // The clip sounds on slide 2, the first that shows it, once, with its own keys (not cut);
  // a clip at twice the speed is muted.
  EXPECT_EQ(Simplified(SoundsOf(Project.Get(), 2)), (std::vector<TExpected>{{u"clip.mp4", 500, 1200, 30000}}));
  // On slide 3 the clip is muted; the last slide of a show that stops has no next transition:
  // 40000 - 25000 - 1000.
  EXPECT_EQ(Simplified(SoundsOf(Project.Get(), 3)), (std::vector<TExpected>{{u"own.mp4", 1000, 0, 14000}}));
}

TEST(MusicVideoSounds, TheLastSlidesSpanAddsTheTransitionToSlideOneWithoutOverflowing) {
  // Without an end for the last slide it runs to the largest 32-bit time; the transition back
  // to slide 1 of a repeating show goes on top of that.
  auto Project = ShowTreeOf(R"(
[Main]
opt_repeat=Repeat
object TheEffect:AnEffect
  time=1000
end
[Times]
opt_slidescount=2
opt_synchpos1=25000
[Slide1]
object TheEffect:AnEffect
  ref=dissolve
  time=3000
end
[Slide2]
object v:Video
  FileName=endless.mp4
  Duration=4000000000
  StartVYKTime=0
end
)");
  EXPECT_EQ(Simplified(SoundsOf(Project.Get(), 2)),
            (std::vector<TExpected>{{u"endless.mp4", 0, 0, static_cast<int32_t>(2147483647LL + 3000 - 25000)}}));
}

TEST(MusicVideoSounds, NamesOfExistingFilesAreExpanded) {
  StartShowLayers();
  TTempDir Dir;
  Dir.Write("here.mp4", "x");
  TPathModifiersList List;
  List.Add(u"%media%", FromUtf8(Dir.Path()), false);
  SetPathModifiers(List);
  auto Project = ShowTreeOf(R"(
[Times]
opt_slidescount=1
[Slide1]
object a:Video
  FileName=%media%\here.mp4
  Duration=1000
end
object b:Video
  FileName=%media%\missing.mp4
  LoadFromDisk=1
  Duration=1000
end
)");
  const TExtraMusicItemArray Sounds = SoundsOf(Project.Get(), 1);
  SetPathModifiers(TPathModifiersList());
  ASSERT_EQ(Sounds.size(), 2u);
  EXPECT_EQ(Sounds[0].FileName, FromUtf8(Dir.Path()) + u"\\here.mp4");
  EXPECT_EQ(Sounds[1].FileName, u"LoadFromDisk:%media%\\missing.mp4");
}

}  // namespace musicvideosounds_test
