#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NavFixture.h"
#include "viewer/VideoNavBar.h"

using namespace navfix;

namespace {

// The video skin's bar at width 600 and scale 1 (the area's 400 pixels at view scale 10
// give the skin's 40), with what it reports.
struct TVideoHost : TPanelHost {
  std::vector<int32_t> Actions;
  int32_t Repaints = 0, ExitRepaints = 0;
  TVideoNavBar* Video = nullptr;

  void Start(const TVideoSkin& Skin, const std::vector<std::u16string>& Buttons, double Duration = 60000,
             int32_t Width = 600, bool Exit = false) {
    Load(Skin.Text(), u"/skins/video/skin.ini", Buttons, TRect{0, 0, Width, 400}, 5, 0, 10, Duration, true, Exit);
    Video = static_cast<TVideoNavBar*>(Bar());
    ASSERT_NE(Video, nullptr);
    Video->OnAction = MakeMethod<&TVideoHost::Action>(this);
    Video->OnImageChanged = MakeMethod<&TVideoHost::Changed>(this);
  }
  void Action(TCustomNavBar*, int32_t I) { Actions.push_back(I); }
  void Changed(TCustomNavBar*, const TRect&) { ++Repaints; }
};

TEST(VideoNavBar, Layout) {
  TVideoHost Host;
  Host.Start(TVideoSkin(), {u"backward", u"forward"});
  TVideoNavBar& Bar = *Host.Video;
  EXPECT_FALSE(Bar.TooSmall);
  EXPECT_FLOAT_EQ(Bar.Scale, 1);
  EXPECT_EQ(Bar.TrackStart(), 106);
  EXPECT_EQ(Bar.TrackEnd(), 376);
  EXPECT_EQ(Bar.DigitsEnd(), 496);
  EXPECT_EQ(Bar.VolStart(), 536);
  EXPECT_EQ(Bar.VolEnd(), 596);
  EXPECT_EQ(Bar.KnobX(), 112);
  ASSERT_TRUE(Bar.Image);
  EXPECT_EQ(Bar.Image->Width(), 600);
  EXPECT_EQ(Bar.Image->Height(), 40);
  // The play area shows the pause cell (playing) in the normal strip: #(40)(40)(180).
  EXPECT_EQ(PixelAt(*Bar.Image, 4 + 16, 20), 0xFF2828B4u);
  // Background, track line and knob.
  EXPECT_EQ(PixelAt(*Bar.Image, 1, 1), 0xFF303030u);
  EXPECT_EQ(PixelAt(*Bar.Image, 200, 17), 0xFFC0C0C0u);
  EXPECT_EQ(PixelAt(*Bar.Image, 112, 20), 0xFFF0F0F0u);
  // The backward and forward cells after the play button.
  EXPECT_EQ(PixelAt(*Bar.Image, 36 + 16, 20), 0xFF822878u);
  EXPECT_EQ(PixelAt(*Bar.Image, 68 + 16, 20), 0xFFA02864u);
  TVideoHost Long;
  Long.Start(TVideoSkin(), {u"backward", u"forward"}, 3600000);
  EXPECT_EQ(Long.Video->TrackEnd(), 316);
  EXPECT_FALSE(Long.Video->TooSmall);
}

TEST(VideoNavBar, ButtonsAndSeeking) {
  TVideoHost Host;
  Host.Start(TVideoSkin(), {u"backward", u"forward"});
  TVideoNavBar& Bar = *Host.Video;
  Bar.MouseEvent(1, 0, 40, 20, 1);
  Bar.MouseEvent(1, 0, 40, 20, 2);
  Bar.MouseEvent(1, 0, 70, 20, 1);
  Bar.MouseEvent(1, 0, 70, 20, 2);
  EXPECT_EQ(Host.Actions, (std::vector<int32_t>{0, 1}));
  Bar.MouseEvent(1, 0, 241, 20, 1);
  Bar.MouseEvent(1, 0, 241, 20, 2);
  ASSERT_FALSE(Host.Seeks.empty());
  EXPECT_DOUBLE_EQ(Host.Seeks.back(), 30000);
  EXPECT_EQ(Bar.TimeText(), u"00:30 / 01:00");
  Bar.Update(30000);
  const int32_t Repaints = Host.Repaints;
  Bar.Update(30100);
  EXPECT_EQ(Host.Repaints, Repaints);
  Bar.Update(31000);
  EXPECT_EQ(Host.Repaints, Repaints + 1);
  // The play button reports -1 and shows the play cell; the show toggles through the action.
  Bar.MouseEvent(1, 0, 10, 20, 1);
  EXPECT_EQ(Host.Actions.back(), -1);
  EXPECT_TRUE(Bar.Paused);
}

TEST(VideoNavBar, TimeText) {
  struct TCase {
    double Duration, Position;
    std::u16string Text;
  };
  const TCase Cases[] = {
      {3600000, 0, u"00:00:00 / 01:00:00"},   {3599000, 0, u"00:00 / 59:59"},
      {60000, 60000, u"00:00 / 01:00"},       {60000, 65000, u"00:05 / 01:00"},
      {101 * 3600000.0, 0, u"00:00:00 / 01:00:00"}, {0, 0, u"00:00 / 00:00"},
      {0, 5000, u"00:05 / 00:00"},            {60000, -1, u"00:00 / 01:00"},
  };
  for (const TCase& C : Cases) {
    TVideoHost Host;
    Host.Start(TVideoSkin(), {}, C.Duration);
    Host.Video->Update(C.Position);
    EXPECT_EQ(Host.Video->TimeText(), C.Text) << C.Duration << " " << C.Position;
  }
}

TEST(VideoNavBar, TimeDigitsAreDrawn) {
  TVideoHost Host;
  Host.Start(TVideoSkin(), {});
  TVideoNavBar& Bar = *Host.Video;
  ASSERT_EQ(Bar.Digits.size(), 12u);
  // Digits are white on transparent, DigitH = 16 pixels high (their pictures include margins).
  for (const auto& D : Bar.Digits) EXPECT_GE(D->Height(), 16);
  // Some pixel of the text zone is (nearly) white.
  int32_t White = 0;
  for (int32_t Y = 0; Y < 40; ++Y)
    for (int32_t X = Bar.TrackEnd(); X < Bar.DigitsEnd(); ++X)
      if ((PixelAt(*Bar.Image, X, Y) & 0xFFFFFF) >= 0xF0F0F0) ++White;
  EXPECT_GT(White, 20);
  WritePng(*Bar.Image, "videobar.png");
}

TEST(VideoNavBar, SoundButtonAndDrags) {
  TVideoHost Host;
  Host.Start(TVideoSkin(), {});
  TVideoNavBar& Bar = *Host.Video;
  Bar.SetVolume(0.5);
  const int32_t Sound = Bar.DigitsEnd() + 4 + 5;
  Bar.MouseEvent(1, 0, Sound, 20, 1);
  Bar.MouseEvent(1, 0, Sound, 20, 2);
  Bar.MouseEvent(1, 0, Sound, 20, 1);
  Bar.MouseEvent(1, 0, Sound, 20, 2);
  EXPECT_EQ(Host.Volumes, (std::vector<double>{0, 0.5}));
  // Dragging the knob of a playing show: pause at the press, a seek on every move inside
  // the track, play again at the release.
  Host.Seeks.clear();
  Bar.MouseEvent(1, 0, Bar.KnobX(), 20, 1);
  EXPECT_EQ(Host.Toggles, 1);
  Bar.MouseEvent(1, 16, 150, 20, 0);
  Bar.MouseEvent(1, 16, 200, 20, 0);
  Bar.MouseEvent(1, 16, 500, 20, 0);  // outside the track: no seek
  EXPECT_EQ(Host.Seeks.size(), 2u);
  Bar.MouseEvent(1, 0, 200, 20, 2);
  EXPECT_EQ(Host.Toggles, 2);
  EXPECT_EQ(Host.Seeks.size(), 3u);
  EXPECT_TRUE(Host.Playing);
  // A paused show is never toggled.
  Host.Playing = false;
  Bar.Update(1);
  Bar.MouseEvent(1, 0, 300, 20, 1);
  Bar.MouseEvent(1, 16, 310, 20, 0);
  Bar.MouseEvent(1, 0, 310, 20, 2);
  EXPECT_EQ(Host.Toggles, 2);
  EXPECT_TRUE(Bar.Paused);
  // Dragging the volume knob.
  Host.Volumes.clear();
  Bar.MouseEvent(1, 0, Bar.VolumeKnobX(), 20, 1);
  Bar.MouseEvent(1, 16, Bar.VolStart(), 20, 0);
  Bar.MouseEvent(1, 0, Bar.VolStart(), 20, 2);
  ASSERT_FALSE(Host.Volumes.empty());
  EXPECT_DOUBLE_EQ(Host.Volumes.back(), 0);
}

TEST(VideoNavBar, TooSmallBars) {
  {
    TVideoHost Host;
    Host.Start(TVideoSkin(), {u"backward"}, 60000, 150);
    EXPECT_TRUE(Host.Video->TooSmall);
    EXPECT_FALSE(Host.Video->Image);
    Host.Video->MouseEvent(1, 0, 10, 20, 1);
    Host.Video->Update(1000);
    Host.Video->SetVolume(0.2);
    EXPECT_TRUE(Host.Actions.empty());
    EXPECT_EQ(Host.BarReports, 0);
  }
  {
    // The unscaled spaces leave 50 pixels: the knob fits, but no halving gives the track 100
    // pixels of room. The halving stops once it changes nothing, and the bar is too small.
    TVideoSkin Skin;
    Skin.OtherSpaces = 180;
    Skin.BtnSize = "0,0";
    Skin.DigitSize = "0,0";
    Skin.VolumeLength = 0;
    TVideoHost Host;
    Host.Start(Skin, {}, 60000, 600);
    EXPECT_TRUE(Host.Video->TooSmall);
    EXPECT_GT(Host.Video->Scale, 0);
  }
  {
    TVideoSkin Skin;
    Skin.BarHeight = 0;
    TVideoHost Host;
    Host.Start(Skin, {});
    EXPECT_TRUE(Host.Video->TooSmall);
    Host.Video->SetScale(1);
    EXPECT_TRUE(Host.Video->TooSmall);
  }
  {
    // Fits before the buttons; the buttons and a long show leave the track no room.
    TVideoHost Host;
    Host.Start(TVideoSkin(), {u"backward", u"forward"}, 3600000, 379);
    EXPECT_TRUE(Host.Video->TooSmall);
    EXPECT_EQ(Host.Video->TrackStart(), 106);
    EXPECT_EQ(Host.Video->TrackEnd(), 95);
    Host.Video->MouseEvent(1, 0, 100, 20, 1);
    Host.Video->MouseEvent(1, 0, 100, 20, 2);
    EXPECT_TRUE(Host.Seeks.empty());
    TVideoHost Short;
    Short.Start(TVideoSkin(), {u"backward", u"forward"}, 60000, 379);
    EXPECT_FALSE(Short.Video->TooSmall);
    EXPECT_EQ(Short.Video->TrackEnd(), 155);
  }
}

TEST(VideoNavBar, HalvingFitsNarrowBars) {
  // At width 600 and scale 2 the track has 62 pixels of room; halving gives it 322.
  TVideoHost Host;
  Host.Load(TVideoSkin().Text(), u"/skins/video/skin.ini", {}, TRect{0, 0, 600, 800}, 5, 0, 10, 60000, true, false);
  auto* Bar = static_cast<TVideoNavBar*>(Host.Bar());
  ASSERT_NE(Bar, nullptr);
  EXPECT_FALSE(Bar->TooSmall);
  EXPECT_FLOAT_EQ(Bar->Scale, 1);
  EXPECT_LT(Bar->TrackStart() + Bar->KnobW + 100, Bar->TrackEnd());
}

TEST(VideoNavBar, MissingKnobIsNotDrawn) {
  TVideoSkin Skin;
  Skin.Knob = "missing.png";
  TVideoHost Host;
  Host.Start(Skin, {});
  EXPECT_FALSE(Host.Video->TooSmall);
  EXPECT_EQ(Host.Video->KnobW, 0);
  EXPECT_EQ(PixelAt(*Host.Video->Image, 44, 20), 0xFFC0C0C0u);
  Host.Video->MouseEvent(1, 0, 200, 20, 1);
  Host.Video->MouseEvent(1, 0, 200, 20, 2);
  EXPECT_FALSE(Host.Seeks.empty());
}

}  // namespace
