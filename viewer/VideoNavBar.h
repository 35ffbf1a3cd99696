#pragma once
// The video navigation bar: a media-player strip (play/pause, backward and forward buttons,
// a position track with a knob, the time text, a sound button and a volume track) and a
// separate exit-button picture, painted into 32-bit bitmaps.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "foundation/Ref.h"
#include "imaging/CustomNavBar.h"
#include "imaging/NinePatch.h"
#include "imaging/SysBitmap.h"
#include "imaging/VectorText.h"

enum TBtnState : uint8_t { bs_Normal = 0, bs_Hover = 1, bs_Click = 2 };

// The bar of video-style skins.
class TVideoNavBar : public TCustomNavBar {
 public:
  // Repaint flags.
  static constexpr int32_t rpPlay = 1, rpActions = 2, rpTrack = 4, rpSound = 8, rpVolume = 16, rpExit = 32;

  TVideoNavBar();
  void Dispose() override;

  void LoadSkin(TIniFile* Ini, const std::u16string& Folder) override;
  void SetItems(std::span<const int32_t> Values, int32_t Count) override;
  void MouseEvent(int32_t Button, int32_t Shift, int32_t X, int32_t Y, int32_t Kind) override;
  void Update(double Time) override;
  void SetVolume(double Volume) override;
  void SetWidth(int32_t Width) override;
  void SetHeight(int32_t Height) override;
  void SetScale(double Scale) override;

  // The zones of the current layout (pixels of the bar).
  int32_t TrackStart() const { return FTrackStart; }
  int32_t TrackEnd() const { return FTrackEnd; }
  int32_t DigitsEnd() const { return FDigitsEnd; }
  int32_t VolStart() const { return FVolStart; }
  int32_t VolEnd() const { return FVolEnd; }
  int32_t KnobX() const;
  int32_t VolumeKnobX() const;
  // The position inside the loop (the position itself for a duration below 0.000001).
  double LoopPosition() const;
  // The time text: current time, " / ", total time.
  std::u16string TimeText() const;
  void SetPositionFromX(int32_t X);
  void SetVolumeFromX(int32_t X);
  void Repaint(int32_t Flags);

  TRef<TIniFile> Skin;
  std::u16string Folder;
  int32_t BarWidth = 0, BarHeight = 0;
  float Scale = 1;
  int32_t BtnWidth = 0, BtnHeight = 0, DigitWidth = 0, DigitHeight = 0, TrackHeight = 0, VolumeLength = 0;
  int32_t KnobWidth = 0, KnobHeight = 0;
  int32_t LeftSpace = 0, ButtonsTrackSpace = 0, TrackDigitsSpace = 0, DigitsSoundBtnSpace = 0,
          SoundBtnTrackSpace = 0, RightSpace = 0, TrackLineLeft = 0, TrackLineRight = 0, BgLeft = 0, BgRight = 0;
  double Position = -1, Duration = 0, Volume = -1, SavedVolume = 0;
  bool DraggingTrack = false, DraggingVolume = false;
  int32_t TrackGrab = 0, VolumeGrab = 0;
  std::vector<TBtnState> States;  // [0] play/pause, [1] sound, [2] exit, [3 + i] action button i
  bool Paused = false, PausedBeforeDrag = false, LongTime = false;
  int32_t LastKnobX = -1, LastSeconds = -1;
  TRef<TTextProducer> TextProducer;
  T9Patch LinePatch, BackPatch, KnobPatch;
  std::vector<T9Patch> NormalCells, HoverCells, ClickCells;
  TRef<TSysBitmap> BackCache, LineCache;
  std::vector<TRef<TSysBitmap>> Digits;  // "0" .. "9", ":", " / "
  bool TooSmall = false;
  // The derived sizes: skin units times Scale.
  int32_t BtnW = 0, BtnH = 0, DigitW = 0, DigitH = 0, TrackH = 0, VolLen = 0, KnobW = 0, KnobH = 0, BarH = 0;

 private:
  void ComputeSizes();
  void ComputeZones();
  void Fit();
  void CheckFitWithButtons();
  bool InExitZone() const;
  bool HitsExitButton(int32_t X, int32_t Y) const;
  bool InTrackBand(int32_t Y) const;
  bool InButtonBand(int32_t Y) const;
  int32_t ActionButtonAt(int32_t X) const;
  int32_t FlagsOfStates(TBtnState Which) const;
  void ResetStates();
  void Press(int32_t X, int32_t Y);
  void Move(int32_t X, int32_t Y);
  void Release(int32_t X, int32_t Y);
  void Erase(int32_t A, int32_t B);
  void DrawCell(int32_t Cell, TBtnState State, TSysBitmap& Target, int32_t X, int32_t Y);
  void DrawTimeText();
  bool MakeDigits();
  TRef<TSysBitmap> LoadPicture(const std::u16string& Name);

  int32_t FTrackStart = 0, FTrackEnd = 0, FDigitsEnd = 0, FVolStart = 0, FVolEnd = 0, FSoundStart = 0;
  bool FDigitsTried = false;
};
