#pragma once
// The composite description: the one-line text form of a music track made of several files
// (which files, where each sits on the track, from which offset it plays, for how long, and
// its volume envelopes), with the object model it is read into and written from.
//
// A description is the identifier CompositeTextId followed directly by a tree document in its
// escaped one-line form, so it can stand wherever a file name stands, also as the "FileName"
// of an item of another description. Several descriptions may be joined into one text; they
// play one after another.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/Ref.h"
#include "foundation/RefObject.h"

class TIniFile;

inline constexpr std::u16string_view CompositeTextId = u"9213AB40-17BB-458F-9C4C-1806F44BEB65";
// Longest description text read; longer texts are refused (and logged).
inline constexpr size_t MaxCompositeTextLength = 16u << 20;

// Not empty and beginning with the identifier.
bool IsCompositeText(std::u16string_view Text);

// One point of an envelope: time in ms from the item's start, volume in thousandths.
class TVolumeItem : public TRefObject {
 public:
  TVolumeItem(int32_t Time, int32_t Volume) : Time(Time), Volume(Volume) {}
  int32_t Time = 0;
  int32_t Volume = 0;
};

// One envelope: points in the order added.
class TVolumeParams : public TRefObject {
 public:
  // Reads sections Section_0, Section_1, ... until a point's volume is missing or negative.
  void Load(TIniFile* Doc, const std::u16string& Section);
  void Save(TIniFile* Doc, const std::u16string& Section) const;
  TVolumeItem* AddItem(int32_t Time, int32_t Volume);
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  TVolumeItem* GetItem(int32_t I) const { return FItems[static_cast<size_t>(I)].Get(); }
  // (time, volume) pairs; volumes multiplied by 1 / Divisor when Divisor >= 2.
  void GetPoints(std::vector<std::pair<float, float>>& Points, int32_t Divisor) const;

 private:
  std::vector<TRef<TVolumeItem>> FItems;
};

// The envelopes of an item (Kind 1) or of the whole track (Kind 0).
class TVolumeParamsList : public TRefObject {
 public:
  explicit TVolumeParamsList(int32_t Kind) : FKind(Kind) {}
  static constexpr int32_t MaxFadeCount = 1000000;
  // False when "FadeCount" of Section lies outside 0..MaxFadeCount.
  bool Load(TIniFile* Doc, const std::u16string& Section);
  void Save(TIniFile* Doc, const std::u16string& Section) const;
  TVolumeParams* AddParams();
  int32_t Count() const { return static_cast<int32_t>(FList.size()); }
  TVolumeParams* GetParams(int32_t I) const { return FList[static_cast<size_t>(I)].Get(); }
  void Clear() { FList.clear(); }
  int32_t Kind() const { return FKind; }

 private:
  int32_t FKind;
  std::vector<TRef<TVolumeParams>> FList;
};

// One file on the track.
class TCompositeItem : public TRefObject {
 public:
  TCompositeItem();
  // Reads section Index; false when its "FileName" is empty or its "FadeCount" is invalid.
  bool Load(TIniFile* Doc, int32_t Index);
  // Writes section Index with "TimeLine" moved by Shift.
  void Save(TIniFile* Doc, int32_t Index, int32_t Shift) const;
  // Replaces nothing: adds one envelope from "pos:vol,pos:vol,..." (positions in samples at
  // 44100 Hz, volumes in 1/65536), times moved back by Shift and cut at Duration.
  void SetVolumeText(std::u16string_view Text, int32_t Shift);

  int32_t BeginTime = 0;
  TRef<TVolumeParamsList> Fades;
  std::u16string FileName;
  int32_t TimeLine = 0;
  int32_t Duration = 0;
};

// A whole description.
class TCompositeParams : public TRefObject {
 public:
  void Dispose() override;
  // Reads one description or several joined ones; true when Duration >= 1 and at least one
  // item was read.
  bool LoadFromText(std::u16string_view Text);
  // The description's text; empty when it cannot be written.
  void SaveToText(std::u16string& Text) const;
  TCompositeItem* AddItem(const std::u16string& FileName, int32_t TimeLine);
  void RemoveItem(TCompositeItem* Item);
  TVolumeParams* AddMainVolume();
  void Clear();
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  TCompositeItem* GetItem(int32_t I) const { return FItems[static_cast<size_t>(I)].Get(); }
  TVolumeParamsList* MainVolume() const { return FMainVolume.Get(); }

  int32_t Duration = 0;

 protected:
  virtual TRef<TCompositeItem> CreateItem();

 private:
  std::vector<TRef<TCompositeItem>> FItems;
  TRef<TVolumeParamsList> FMainVolume;
};
