/*
 * Paints and operates a video control bar: play and action buttons, a time track with its text,
 * sound button and volume track, plus an exit button in a picture of its own. LoadSkin comes
 * first, then the width, then the height or scale, then SetItems, which makes the first full
 * picture. Mouse events and Update change the state and pass rp flags to Repaint, which redraws
 * those zones of the kept Image and reports through callbacks. Scaled sizes and zone borders are
 * derived from the unscaled skin fields. TooSmall switches painting and input off.
 */
#include "viewer/VideoNavBar.h"

#include <algorithm>
#include <cmath>

#include "appframe/DrawRect.h"
#include "foundation/Assert.h"
#include "foundation/IniFile.h"
#include "foundation/StringList.h"
#include "imaging/Image.h"
#include "imaging/PixelFormat.h"
#include "imaging/SysBitmapUtils.h"
#include "text/TextParams.h"
#include "viewer/NavSkin.h"

namespace {

using namespace NavSkinKeys;

// Zones and sizes are held to this magnitude, so that sums of a few never overflow.
constexpr int64_t VideoZoneLimit = int64_t{1} << 28;

int32_t VideoClampZone(int64_t V) { return static_cast<int32_t>(std::clamp(V, -VideoZoneLimit, VideoZoneLimit)); }

// [V x Scale], halves to even.
int32_t VideoScaled(int32_t V, float Scale) {
  // nearbyint rounds halves to even: 25 x 0.5 = 12.5 gives 12, 27 x 0.5 = 13.5 gives 14. NaN gives
  // 0, and the clamp to 1e12 comes before the cast because converting an out-of-range double is
  // undefined.
  const double X = std::nearbyint(static_cast<double>(V) * static_cast<double>(Scale));
  if (!(X == X)) return 0;
  return VideoClampZone(static_cast<int64_t>(std::clamp(X, -1e12, 1e12)));
}

// A skin size, refused above the bitmap limit either way.
int32_t VideoSkinValue(int32_t V) {
  CheckSkinLimit(V < 0 ? -static_cast<int64_t>(V) : V, NavSkinMaxSide);
  return V;
}

TDirectBitmap& VideoDirectOf(TSysBitmap& B) { return *static_cast<TSysDirectWrapper&>(B).Bitmap(); }

// Whole seconds of a time in milliseconds (negative, infinite and NaN count 0).
int64_t VideoWholeSeconds(double Ms) {
  // A negated test, so that NaN fails it too; the cap below keeps the cast in range. 5999 ms gives
  // 5.
  if (!(Ms > 0)) return 0;
  return static_cast<int64_t>(std::min(Ms, 1e15) / 1000);
}

std::u16string VideoTwoDigits(int64_t V) {
  return std::u16string{static_cast<char16_t>(u'0' + V / 10 % 10), static_cast<char16_t>(u'0' + V % 10)};
}

std::u16string VideoFormatTime(double Ms, bool LongTime) {
  const int64_t S = VideoWholeSeconds(Ms);
  std::u16string T;
  if (LongTime) T = VideoTwoDigits(S / 3600 % 100) + u":";
  return T + VideoTwoDigits(S / 60 % 60) + u":" + VideoTwoDigits(S % 60);
}

}  // namespace

// Seven cells per button strip, as Repaint picks them: 0 while paused, 1 while playing, 2 sound
// on, 3 muted, 4 and 5 the two actions, 6 exit.
TVideoNavBar::TVideoNavBar() : NormalCells(7), HoverCells(7), ClickCells(7) {}

void TVideoNavBar::Dispose() {
  Skin = nullptr;
  TextProducer = nullptr;
  BackCache = nullptr;
  LineCache = nullptr;
  Digits.clear();
  NinePatchReset(LinePatch);
  NinePatchReset(BackPatch);
  NinePatchReset(KnobPatch);
  NormalCells.clear();
  HoverCells.clear();
  ClickCells.clear();
  TCustomNavBar::Dispose();
}

// Nil for an empty name, for a picture the callback does not deliver and for one that is not 4
// bytes per pixel. OnLoadImage must be set.
TRef<TSysBitmap> TVideoNavBar::LoadPicture(const std::u16string& Name) {
  TRef<TSysBitmap> Bitmap;
  if (Name.empty()) return Bitmap;
  OnLoadImage(this, SkinFilePath(Folder, Name), Bitmap);
  if (Bitmap && Bitmap->GetBytesPerPixel() != 4) Bitmap = nullptr;
  return Bitmap;
}

// Drops what was made from the previous skin before reading the new one, so an exception halfway
// leaves no old pictures beside new sizes. AFolder must end in a slash or backslash. Sizes and
// zones are computed last, once the knob picture has given its size.
void TVideoNavBar::LoadSkin(TIniFile* Ini, const std::u16string& AFolder) {
  VYK_ASSERT(Ini, "TVideoNavBar.LoadSkin: no skin");
  Skin = nullptr;
  Folder.clear();
  NinePatchReset(LinePatch);
  NinePatchReset(BackPatch);
  NinePatchReset(KnobPatch);
  for (auto* Strip : {&NormalCells, &HoverCells, &ClickCells}) {
    Strip->assign(7, T9Patch{});
  }
  Actions->Clear();
  BackCache = nullptr;
  LineCache = nullptr;
  Digits.clear();
  FDigitsTried = false;
  Image = nullptr;
  ExitImage = nullptr;
  Skin = ShareRef(Ini);
  if (AFolder.empty() || (AFolder.back() != u'/' && AFolder.back() != u'\\'))
    throw ENavSkinError(u"Path delimiter nof found!");
  Folder = AFolder;
  const TIniFile& S = *Ini;
  BgLeft = Ini->ReadInteger(NavSkinKeys::Common, NavSkinKeys::BgLeft, 0);
  BgRight = Ini->ReadInteger(NavSkinKeys::Common, NavSkinKeys::BgRight, 0);
  TrackLineLeft = Ini->ReadInteger(NavSkinKeys::Common, NavSkinKeys::TrackLineLeft, 0);
  TrackLineRight = Ini->ReadInteger(NavSkinKeys::Common, NavSkinKeys::TrackLineRight, 0);
  auto Pair = [&](std::u16string_view Key) {
    return ParseIntPair(TIniList::FindItem(S.FindSection(PixelPositions), Key), TPoint{0, 0});
  };
  const TPoint Bar = Pair(NavSkinKeys::BarSize), Btn = Pair(NavSkinKeys::BtnSize), Digit = Pair(NavSkinKeys::DigitSize);
  BarWidth = VideoSkinValue(Bar.X);
  BarHeight = VideoSkinValue(Bar.Y);
  BtnWidth = VideoSkinValue(Btn.X);
  BtnHeight = VideoSkinValue(Btn.Y);
  DigitWidth = VideoSkinValue(Digit.X);
  DigitHeight = VideoSkinValue(Digit.Y);
  TrackHeight = VideoSkinValue(Ini->ReadInteger(PixelPositions, NavSkinKeys::TrackHeight, 0));
  VolumeLength = VideoSkinValue(Ini->ReadInteger(PixelPositions, VolumeControlLength, 0));
  int32_t* SpaceFields[6] = {&LeftSpace,           &ButtonsTrackSpace,  &TrackDigitsSpace,
                             &DigitsSoundBtnSpace, &SoundBtnTrackSpace, &RightSpace};
  // Field and key are paired by index, so SpaceFields must keep the order of Spaces.
  for (int32_t I = 0; I < 6; ++I) *SpaceFields[I] = VideoSkinValue(Ini->ReadInteger(PixelPositions, Spaces[I], 0));
  Scale = 1;
  VYK_ASSERT(OnLoadImage, "TVideoNavBar: no OnLoadImage");
  {
    TRef<TSysBitmap> Back = LoadPicture(SkinText(S, NavSkinKeys::Common, NavSkinKeys::Back));
    NinePatchSetup(BackPatch, Back.Get(), BgLeft, 0, BgRight, 0);
    TRef<TSysBitmap> Line = LoadPicture(SkinText(S, Trackbar, NavSkinKeys::Line));
    NinePatchSetup(LinePatch, Line.Get(), TrackLineLeft, 0, TrackLineRight, 0);
    TRef<TSysBitmap> Knob = LoadPicture(SkinText(S, Trackbar, NavSkinKeys::Knob));
    NinePatchSetup(KnobPatch, Knob.Get(), 0, 0, 0, 0);
    KnobWidth = Knob ? Knob->Width() : 0;
    KnobHeight = Knob ? Knob->Height() : 0;
  }
  std::vector<T9Patch>* StripCells[3] = {&NormalCells, &HoverCells, &ClickCells};
  for (int32_t I = 0; I < 3; ++I) {
    TRef<TSysBitmap> Strip = LoadPicture(SkinText(S, NavSkinKeys::Buttons, Strips[I]));
    if (!Strip) continue;
    const TRect Whole{0, 0, Strip->Width(), Strip->Height()};
    // Cell K spans K x BtnWidth to (K + 1) x BtnWidth: with 40 pixel buttons, cell 2 is x 80 to
    // 120. It is clipped to the strip, and a cell wholly outside keeps its empty patch.
    for (int32_t K = 0; K < 7; ++K) {
      TRect Part;
      if (DrawIntersect(Part, TRect{K * BtnWidth, 0, (K + 1) * BtnWidth, BtnHeight}, Whole))
        NinePatchInit((*StripCells[I])[static_cast<std::size_t>(K)], Strip.Get(), Part, 0, 0, 0, 0);
    }
  }
  for (std::u16string_view Name : VideoActions) Actions->Add(std::u16string(Name));
  TooSmall = false;
  ComputeSizes();
  ComputeZones();
}

// Starts from the unscaled skin fields each time, so repeated halving of Scale adds up no rounding
// errors. BarWidth and the spaces between the groups are not scaled.
void TVideoNavBar::ComputeSizes() {
  BtnW = VideoScaled(BtnWidth, Scale);
  BtnH = VideoScaled(BtnHeight, Scale);
  DigitW = VideoScaled(DigitWidth, Scale);
  DigitH = VideoScaled(DigitHeight, Scale);
  TrackH = VideoScaled(TrackHeight, Scale);
  VolLen = VideoScaled(VolumeLength, Scale);
  KnobW = VideoScaled(KnobWidth, Scale);
  KnobH = VideoScaled(KnobHeight, Scale);
  BarH = VideoScaled(BarHeight, Scale);
}

// The left group is measured from the left edge, the right group from the right edge, and the
// track takes the rest. With two items, 40 pixel buttons, every space 10, digits 10 and volume 100
// wide on a 1000 pixel bar: track 140 to 710, digits end 830, sound 840, volume 890 to 990. Items
// and LongTime enter here, so a change of either needs a new call.
void TVideoNavBar::ComputeZones() {
  const int64_t N = static_cast<int64_t>(Items.size());
  FTrackStart = VideoClampZone((N + 1) * BtnW + LeftSpace + ButtonsTrackSpace);
  FDigitsEnd = VideoClampZone(int64_t{BarWidth} - RightSpace - VolLen - SoundBtnTrackSpace - BtnW - DigitsSoundBtnSpace);
  FTrackEnd = VideoClampZone(int64_t{FDigitsEnd} - int64_t{DigitW} * (LongTime ? 18 : 12));
  FSoundStart = VideoClampZone(int64_t{FDigitsEnd} + DigitsSoundBtnSpace);
  FVolStart = VideoClampZone(int64_t{BarWidth} - RightSpace - VolLen);
  FVolEnd = VideoClampZone(int64_t{BarWidth} - RightSpace);
}

// Halves Scale until the track leaves more than 100 pixels beyond the knob. Take the sizes of the
// ComputeZones example with a bar 520 wide and a knob of 20: 140 + 20 + 100 = 260 is past the
// track end 230; at half scale 80 + 10 + 100 = 190 is below 360 and the loop ends.
void TVideoNavBar::Fit() {
  // Assumed until the end, so each early return and the throw leave the bar switched off.
  TooSmall = true;
  if (BarHeight <= 0 || !(Scale > 0) || !std::isfinite(Scale)) return;
  ComputeSizes();
  if (BarWidth > NavSkinMaxSide || BarH > NavSkinMaxSide) throw ENavSkinTooLarge();
  ComputeZones();
  if (int64_t{FTrackStart} + KnobW >= FTrackEnd) return;
  while (!(int64_t{FTrackStart} + KnobW + 100 < FTrackEnd)) {
    const int32_t Before[9] = {BtnW, BtnH, DigitW, DigitH, TrackH, VolLen, KnobW, KnobH, BarH};
    Scale /= 2;
    ComputeSizes();
    ComputeZones();
    const int32_t After[9] = {BtnW, BtnH, DigitW, DigitH, TrackH, VolLen, KnobW, KnobH, BarH};
    // Sizes that no longer change cannot free more room; without this exit the loop would not end.
    if (std::equal(Before, Before + 9, After)) return;
  }
  TooSmall = BarWidth < 1 || BarH < 1;
}

// Runs once the number of buttons and the time format are known, which Fit may not have had. It
// can set TooSmall but not clear it.
void TVideoNavBar::CheckFitWithButtons() {
  ComputeZones();
  if (int64_t{FTrackStart} + KnobW >= FTrackEnd) TooSmall = true;
}

// Stores the width without fitting: call it before SetHeight or SetScale, which run Fit.
void TVideoNavBar::SetWidth(int32_t Width) { BarWidth = Width; }

void TVideoNavBar::SetHeight(int32_t Height) {
  if (BarHeight <= 0) {
    TooSmall = true;
    return;
  }
  Scale = static_cast<float>(static_cast<double>(Height) / BarHeight);
  Fit();
}

void TVideoNavBar::SetScale(double AScale) {
  Scale = static_cast<float>(AScale);
  Fit();
}

void TVideoNavBar::SetItems(std::span<const int32_t> Values, int32_t Count) {
  TCustomNavBar::SetItems(Values, Count);
  if (TooSmall) return;
  for (int32_t I : Items) VYK_ASSERT(I >= 0 && I < 2, "TVideoNavBar.SetItems: no such action");
  // Slots 0 to 2 are play, sound and exit; the button of Items[K] follows at 3 + K.
  States.assign(Items.size() + 3, bs_Normal);
  if (OnGetDuration) Duration = OnGetDuration();
  // From one hour on (in milliseconds) the text gets an hour part and needs more width, so the fit
  // is checked after this.
  LongTime = Duration >= 3600000;
  CheckFitWithButtons();
  if (TooSmall) return;
  // Without Image, Repaint builds a new one holding just the background, so the flags below must
  // name every zone.
  Image = nullptr;
  LineCache = nullptr;
  BackCache = nullptr;
  Repaint(rpPlay | rpActions | rpTrack | rpSound | rpVolume | (OnGetExitHover ? rpExit : 0));
}

// Position can run past Duration when the video loops: 25000 with a duration of 10000 gives 5000.
// A position equal to Duration gives 0. With a duration near 0 there is nothing to divide by and
// Position is returned as it is.
double TVideoNavBar::LoopPosition() const {
  if (std::fabs(Duration) < 0.000001) return Position;
  const double K = std::trunc(Position / Duration);
  return K > 0 ? Position - K * Duration : Position;
}

// Centre of the knob, which travels the track less one knob width. Track 140 to 710, knob 20, half
// way: 150 + 0.5 x 550 = 425. An unusable duration or position, NaN included, puts it at the
// start.
int32_t TVideoNavBar::KnobX() const {
  const int32_t Base = FTrackStart + KnobW / 2;
  if (!(std::fabs(Duration) >= 0.000001) || !(Position >= 0)) return Base;
  double Ratio = LoopPosition() / Duration;
  if (!(Ratio >= 0)) Ratio = 0;
  if (Ratio > 1) Ratio = 1;
  return Base + static_cast<int32_t>(std::trunc(Ratio * (int64_t{FTrackEnd} - KnobW - FTrackStart)));
}

int32_t TVideoNavBar::VolumeKnobX() const {
  if (!(Volume >= 0 && Volume <= 1)) return FVolStart + KnobW / 2;
  return static_cast<int32_t>(std::nearbyint((int64_t{FVolEnd} - KnobW - FVolStart) * Volume + FVolStart)) + KnobW / 2;
}

// The inverse of KnobX: X 425 on a track from 140 to 710 gives (425 - 140 - 10) / 550 = 0.5 of
// Duration. The grab offset counts just when the press hit the knob, so that the knob does not
// jump; otherwise its centre goes to the pointer.
void TVideoNavBar::SetPositionFromX(int32_t X) {
  const int32_t Half = KnobW / 2;
  int64_t C = (TrackGrab >= -Half && TrackGrab <= Half) ? int64_t{X} - TrackGrab : X;
  C = std::clamp<int64_t>(C, int64_t{FTrackStart} + Half, std::max<int64_t>(int64_t{FTrackEnd} - Half, int64_t{FTrackStart} + Half));
  const int64_t Length = int64_t{FTrackEnd} - FTrackStart - KnobW;
  if (Length <= 0) return;
  Position = static_cast<double>(C - FTrackStart - Half) / static_cast<double>(Length) * Duration;
}

void TVideoNavBar::SetVolumeFromX(int32_t X) {
  const int32_t Half = KnobW / 2;
  int64_t C = (VolumeGrab >= -Half && VolumeGrab <= Half) ? int64_t{X} - VolumeGrab : X;
  // As for the track, the max keeps the upper bound from falling below the lower one, which
  // std::clamp requires.
  C = std::clamp<int64_t>(C, int64_t{FVolStart} + Half, std::max<int64_t>(int64_t{FVolEnd} - Half, int64_t{FVolStart} + Half));
  const int64_t Length = int64_t{FVolEnd} - FVolStart - KnobW;
  if (Length <= 0) return;
  Volume = std::clamp(static_cast<double>(C - FVolStart - Half) / static_cast<double>(Length), 0.0, 1.0);
}

// While this holds, X and Y are taken as relative to the exit picture, a square of side BarH, and
// the bar's own buttons get no press or hover.
bool TVideoNavBar::InExitZone() const { return OnGetExitHover && OnGetExitHover(); }

bool TVideoNavBar::HitsExitButton(int32_t X, int32_t Y) const {
  const int32_t EX = X - (BarH - BtnW) / 2, EY = Y - (BarH - BtnH) / 2;
  return EX >= 0 && EX <= BtnW && EY >= 0 && EY <= BtnH;
}

bool TVideoNavBar::InTrackBand(int32_t Y) const { return Y >= (BarH - TrackH) / 2 && Y <= (BarH + TrackH) / 2; }

bool TVideoNavBar::InButtonBand(int32_t Y) const { return Y >= (BarH - BtnH) / 2 && Y <= (BarH + BtnH) / 2; }

// Gives the index in Items, not the action itself. LeftSpace 10, buttons 40, X 95: 85 / 40 - 1 =
// 1, the second item; the - 1 skips the play button.
int32_t TVideoNavBar::ActionButtonAt(int32_t X) const {
  if (BtnW <= 0 || X < LeftSpace + BtnW || X >= FTrackStart - ButtonsTrackSpace) return -1;
  const int32_t K = (X - LeftSpace) / BtnW - 1;
  return K >= 0 && K < static_cast<int32_t>(Items.size()) ? K : -1;
}

// The test is reversed for bs_Normal: that call collects the zones whose buttons are not normal,
// which are those to redraw after ResetStates.
int32_t TVideoNavBar::FlagsOfStates(TBtnState Which) const {
  int32_t Flags = 0;
  for (std::size_t I = 0; I < States.size(); ++I) {
    if ((Which == bs_Normal) ? States[I] == bs_Normal : States[I] != Which) continue;
    Flags |= I == 0 ? rpPlay : I == 1 ? rpSound : I == 2 ? rpExit : rpActions;
  }
  return Flags;
}

void TVideoNavBar::ResetStates() { std::fill(States.begin(), States.end(), bs_Normal); }

void TVideoNavBar::MouseEvent(int32_t Button, int32_t, int32_t X, int32_t Y, int32_t Kind) {
  // The handlers index slots 0 to 2 of States unchecked, so nothing is handled until SetItems has
  // filled it.
  if (TooSmall || States.size() < 3) return;
  if (Kind == 1 && Button == 1) Press(X, Y);
  else if (Kind == 0) Move(X, Y);
  else if (Kind == 2 && Button == 1) Release(X, Y);
}

// OnAction gets -2 for exit, -1 for play and otherwise an index in Items. A press on a track just
// starts the drag; Move and Release change the value.
void TVideoNavBar::Press(int32_t X, int32_t Y) {
  int32_t Flags = FlagsOfStates(bs_Normal);
  ResetStates();
  if (InExitZone()) {
    if (HitsExitButton(X, Y)) {
      States[2] = bs_Click;
      Flags |= rpExit;
      if (OnAction) OnAction(this, -2);
    }
  } else {
    if (InTrackBand(Y)) {
      if (X >= FTrackStart && X <= FTrackEnd) {
        DraggingTrack = true;
        // The show is held during the drag. Its former state is kept so that Release can resume
        // it, and a show already paused gets no toggle at either end.
        PausedBeforeDrag = Paused;
        Paused = true;
        TrackGrab = X - KnobX();
        if (!PausedBeforeDrag && OnTogglePause) OnTogglePause(this);
      } else if (X >= FVolStart && X <= FVolEnd) {
        VolumeGrab = X - VolumeKnobX();
        DraggingVolume = true;
        return;
      }
    }
    if (InButtonBand(Y)) {
      if (X >= LeftSpace && X < LeftSpace + BtnW) {
        States[0] = bs_Click;
        Paused = !Paused;
        Flags |= rpPlay;
        if (OnAction) OnAction(this, -1);
      } else if (X >= FSoundStart && X < FSoundStart + BtnW) {
        States[1] = bs_Click;
        if (Volume != 0) {
          SavedVolume = Volume;
          Volume = 0;
        } else {
          Volume = SavedVolume;
        }
        Flags |= rpSound | rpVolume;
        if (OnSetVolume) OnSetVolume(this, Volume);
      } else if (const int32_t K = ActionButtonAt(X); K >= 0) {
        States[static_cast<std::size_t>(3 + K)] = bs_Click;
        Flags |= rpActions;
        if (OnAction) OnAction(this, K);
      }
    }
  }
  Repaint(Flags);
}

void TVideoNavBar::Move(int32_t X, int32_t Y) {
  // A held button keeps its pressed look until Release, so moves do nothing meanwhile.
  for (TBtnState S : States)
    if (S == bs_Click) return;
  int32_t Flags = FlagsOfStates(bs_Normal);
  ResetStates();
  // Beyond the track's ends the drag holds its last position; the pointer's height does not
  // matter.
  if (DraggingTrack && X >= FTrackStart && X <= FTrackEnd) {
    SetPositionFromX(X);
    if (OnSeek) OnSeek(this, Position);
    Flags |= rpTrack;
  }
  if (DraggingVolume && X >= FVolStart && X <= FVolEnd) {
    const bool WasMuted = Volume == 0;
    SetVolumeFromX(X);
    if (OnSetVolume) OnSetVolume(this, Volume);
    // The sound button has another cell when muted, so it is repainted when the volume reaches or
    // leaves 0.
    Flags |= rpVolume | (WasMuted != (Volume == 0) ? rpSound : 0);
  }
  if (InExitZone()) {
    if (HitsExitButton(X, Y)) {
      States[2] = bs_Hover;
      Flags |= rpExit;
    }
  } else if (InButtonBand(Y) && !DraggingTrack && !DraggingVolume) {
    if (X >= LeftSpace && X < LeftSpace + BtnW) {
      States[0] = bs_Hover;
      Flags |= rpPlay;
    } else if (X >= FSoundStart && X < FSoundStart + BtnW) {
      States[1] = bs_Hover;
      Flags |= rpSound;
    } else if (const int32_t K = ActionButtonAt(X); K >= 0) {
      States[static_cast<std::size_t>(3 + K)] = bs_Hover;
      Flags |= rpActions;
    }
  }
  Repaint(Flags);
}

// Ends both drags. A show that was playing is resumed before the final seek. A release within the
// track's height seeks or sets the volume even without a drag, unless the pointer is over exit.
void TVideoNavBar::Release(int32_t X, int32_t Y) {
  int32_t Flags = 0;
  for (std::size_t I = 0; I < States.size(); ++I)
    if (States[I] == bs_Click) Flags |= I == 0 ? rpPlay : I == 1 ? rpSound : I == 2 ? rpExit : rpActions;
  ResetStates();
  if (DraggingTrack) {
    Paused = PausedBeforeDrag;
    if (!PausedBeforeDrag && OnTogglePause) OnTogglePause(this);
  }
  const bool TrackBand = InTrackBand(Y) && !InExitZone();
  if ((TrackBand || DraggingTrack) && X >= FTrackStart && X <= FTrackEnd) {
    SetPositionFromX(X);
    if (OnSeek) OnSeek(this, Position);
    Flags |= rpTrack;
  }
  if ((TrackBand || DraggingVolume) && X >= FVolStart && X <= FVolEnd) {
    const bool WasMuted = Volume == 0;
    SetVolumeFromX(X);
    if (OnSetVolume) OnSetVolume(this, Volume);
    Flags |= rpVolume | (WasMuted != (Volume == 0) ? rpSound : 0);
  }
  Repaint(Flags);
  DraggingTrack = false;
  DraggingVolume = false;
}

void TVideoNavBar::Update(double Time) {
  if (TooSmall) return;
  const bool WasPaused = Paused;
  if (OnIsPlaying) Paused = !OnIsPlaying();
  // During a track drag the pointer owns Position, so the player's time is not taken over.
  if ((Time == Position && Paused == WasPaused) || DraggingTrack) return;
  const int32_t OldKnob = KnobX();
  const int64_t OldSeconds = VideoWholeSeconds(Position);
  Position = Time;
  int32_t Flags = 0;
  if (KnobX() != OldKnob || VideoWholeSeconds(Position) != OldSeconds) Flags |= rpTrack;
  if (Paused != WasPaused) Flags |= rpPlay;
  Repaint(Flags);
}

// For a volume changed from outside: OnSetVolume is not called, so nothing is echoed, and a
// running volume drag wins.
void TVideoNavBar::SetVolume(double V) {
  if (TooSmall || V == Volume || DraggingVolume) return;
  const bool WasMuted = Volume == 0;
  const int32_t OldKnob = VolumeKnobX();
  Volume = V;
  Repaint((WasMuted != (Volume == 0) ? rpSound : 0) | (VolumeKnobX() != OldKnob ? rpVolume : 0));
}

// Puts the background back over columns A to B at full height. It is drawn once into BackCache and
// copied from there; Image must exist.
void TVideoNavBar::Erase(int32_t A, int32_t B) {
  if (!BackCache) {
    BackCache = CreateDirectSysBitmap(Image->Width(), Image->Height(), PixelFormatA8R8G8B8);
    NinePatchDraw(VideoDirectOf(*BackCache), TRect{0, 0, Image->Width(), Image->Height()}, BackPatch);
  }
  TRect R;
  if (DrawIntersect(R, TRect{A, 0, B, Image->Height()}, TRect{0, 0, Image->Width(), Image->Height()}))
    Image->CopyFrom(R, *BackCache, TPoint{R.Left, 0}, 0);
}

void TVideoNavBar::DrawCell(int32_t Cell, TBtnState State, TSysBitmap& Target, int32_t X, int32_t Y) {
  const std::vector<T9Patch>& Strip = State == bs_Click ? ClickCells : State == bs_Hover ? HoverCells : NormalCells;
  if (Cell < 0 || Cell >= static_cast<int32_t>(Strip.size())) return;
  NinePatchDraw(VideoDirectOf(Target), TRect{X, Y, X + BtnW, Y + BtnH}, Strip[static_cast<std::size_t>(Cell)]);
}

// Tries once per skin: FDigitsTried remembers a failure as well, so later repaints do not try
// again. Glyphs are gathered in Made and moved over together, so Digits is either empty or has all
// 12.
bool TVideoNavBar::MakeDigits() {
  if (FDigitsTried) return !Digits.empty();
  FDigitsTried = true;
  if (!CreateVectorText || !MeasureVectorText || !CreateTextProducer || DigitH < 1) return false;
  // DrawTimeText relies on this order: a digit is its own index, 10 is the colon, 11 the
  // separator.
  static const char16_t* const Glyphs[12] = {u"0", u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9", u":", u" / "};
  if (!TextProducer) TextProducer = CreateTextProducer();
  if (!TextProducer) return false;
  std::vector<TRef<TSysBitmap>> Made;
  for (const char16_t* Glyph : Glyphs) {
    TRef<TStringList> Lines(new TStringList);
    Lines->Add(Glyph);
    TRef<TVectorText> Text = CreateVectorText(DefaultFontParams, *Lines);
    if (!Text) return false;
    // Measured before Detach gives Text away. The height sets the drawing scale: 40 measured with
    // DigitH 20 is drawn at 0.5.
    const TFloatPoint Size = MeasureVectorText(Text.Get(), 1, 0);
    VYK_ASSERT(Size.Y > 0, "TVideoNavBar: a time glyph of no height");
    TextProducer->SetVectorText(Text.Detach(), true);
    TRef<TImage> Picture = TextProducer->CreateBitmap(0xFFFFFFFF, 0x00FFFFFF, DigitH / static_cast<double>(Size.Y));
    TBitmap* Level0 = Picture ? Picture->GetBitmap() : nullptr;
    if (!Level0) return false;
    TRef<TSysBitmap> Copy = CreateDirectSysBitmap(Level0->Width(), Level0->Height(), PixelFormatA8R8G8B8);
    Copy->AssignFrom(*Level0);
    Made.push_back(std::move(Copy));
  }
  Digits = std::move(Made);
  return true;
}

std::u16string TVideoNavBar::TimeText() const {
  return VideoFormatTime(LoopPosition(), LongTime) + u" / " + VideoFormatTime(Duration, LongTime);
}

void TVideoNavBar::DrawTimeText() {
  const bool New = !FDigitsTried;
  if (!MakeDigits()) return;
  const int32_t Seconds = static_cast<int32_t>(std::min<int64_t>(VideoWholeSeconds(LoopPosition()), INT32_MAX));
  // The same second means the same text, unless the glyphs were made just now and nothing is drawn
  // yet.
  if (Seconds == LastSeconds && !New) return;
  Erase(FTrackEnd, FDigitsEnd + DigitsSoundBtnSpace);
  const std::u16string Text = TimeText();
  std::vector<TSysBitmap*> Glyphs;
  int64_t W = 0;
  for (std::size_t I = 0; I < Text.size(); ++I) {
    std::size_t G;
    if (Text[I] >= u'0' && Text[I] <= u'9') G = static_cast<std::size_t>(Text[I] - u'0');
    else if (Text[I] == u':') G = 10;
    else {
      G = 11;  // " / "
      I += 2;
    }
    Glyphs.push_back(Digits[G].Get());
    W += Digits[G]->Width();
  }
  // Centres the text between the space after the track and FDigitsEnd: from 720 to 830 with W 90
  // it starts at 730.
  int64_t X = (int64_t{FDigitsEnd} - W - (int64_t{FTrackEnd} + TrackDigitsSpace)) / 2 + FTrackEnd + TrackDigitsSpace;
  const int32_t Y = (BarH - DigitH) / 2;
  for (TSysBitmap* G : Glyphs) {
    BlendOver32(*Image, VideoClampZone(X), Y, G->Width(), G->Height(), *G, 0, 0);
    X += G->Width();
  }
  LastSeconds = Seconds;
}

void TVideoNavBar::Repaint(int32_t Flags) {
  if (Flags == 0 || TooSmall || BarWidth < 1 || BarH < 1 || BarWidth > NavSkinMaxSide || BarH > NavSkinMaxSide) return;
  if (!Image || Image->Width() != BarWidth || Image->Height() != BarH) {
    Image = CreateDirectSysBitmap(BarWidth, BarH, PixelFormatA8R8G8B8);
    // The caches fit one size, so a new Image drops them; -1 stands for no knob place and no
    // second drawn yet, which forces both.
    BackCache = nullptr;
    LineCache = nullptr;
    LastKnobX = -1;
    LastSeconds = -1;
    Erase(0, BarWidth);
  }
  TSysBitmap& Target = *Image;
  const int32_t N = static_cast<int32_t>(Items.size());
  const int32_t BtnY = (BarH - BtnH) / 2, TrackY = (BarH - TrackH) / 2, KnobY = (BarH - KnobH) / 2;
  if (Flags & rpPlay) {
    Erase(LeftSpace, LeftSpace + BtnW);
    // A drag pauses the show just for its duration, so the button keeps showing the state from
    // before it.
    DrawCell((DraggingTrack ? PausedBeforeDrag : Paused) ? 0 : 1, States[0], Target, LeftSpace, BtnY);
  }
  if (Flags & rpActions) {
    Erase(LeftSpace + BtnW, LeftSpace + (N + 1) * BtnW);
    // Action 0 is cell 4, action 1 is cell 5.
    for (int32_t I = 0; I < N; ++I)
      DrawCell(Items[static_cast<std::size_t>(I)] + 4, States[static_cast<std::size_t>(3 + I)], Target,
               LeftSpace + (I + 1) * BtnW, BtnY);
  }
  if (Flags & rpTrack) {
    const int32_t Knob = KnobX();
    if (Knob != LastKnobX || !LineCache) {
      Erase(FTrackStart, FTrackEnd);
      if (!LineCache && TrackH > 0) {
        LineCache = CreateDirectSysBitmap(FTrackEnd - FTrackStart, TrackH, PixelFormatA8R8G8B8);
        NinePatchDraw(VideoDirectOf(*LineCache), TRect{0, 0, FTrackEnd - FTrackStart, TrackH}, LinePatch);
      }
      if (LineCache) BlendOver32(Target, FTrackStart, TrackY, LineCache->Width(), LineCache->Height(), *LineCache, 0, 0);
      if (KnobW > 0 && KnobH > 0)
        NinePatchDraw(VideoDirectOf(Target), TRect{Knob - KnobW / 2, KnobY, Knob - KnobW / 2 + KnobW, KnobY + KnobH},
                      KnobPatch);
      LastKnobX = Knob;
    }
    DrawTimeText();
  }
  if (Flags & rpSound) {
    Erase(FSoundStart, FSoundStart + BtnW);
    DrawCell(Volume != 0 ? 2 : 3, States[1], Target, FSoundStart, BtnY);
  }
  if (Flags & rpVolume) {
    Erase(FVolStart, FVolEnd);
    NinePatchDraw(VideoDirectOf(Target), TRect{FVolStart, TrackY, FVolEnd, TrackY + TrackH}, LinePatch);
    const int32_t Knob = VolumeKnobX();
    if (KnobW > 0 && KnobH > 0)
      NinePatchDraw(VideoDirectOf(Target), TRect{Knob - KnobW / 2, KnobY, Knob - KnobW / 2 + KnobW, KnobY + KnobH},
                    KnobPatch);
  }
  if (Flags & rpExit) {
    if (!ExitImage) ExitImage = CreateDirectSysBitmap(BarH, BarH, PixelFormatA8R8G8B8);
    // Cleared to transparent first, so nothing of the former cell stays under the new one.
    ExitImage->FillRect(TRect{0, 0, BarH, BarH}, 0);
    DrawCell(6, States[2], *ExitImage, (BarH - BtnW) / 2, (BarH - BtnH) / 2);
  }
  if (OnImageChanged) OnImageChanged(this, TRect{0, 0, Image->Width(), Image->Height()});
  if ((Flags & rpExit) && OnExitImageChanged)
    OnExitImageChanged(this, TRect{0, 0, ExitImage->Width(), ExitImage->Height()});
}
