#pragma once
// The colour filters of key frames. Each reads its parameters from its block and transforms a
// 32-bit lookup bitmap (bytes blue, green, red, alpha) that the colour grading of slide
// objects fills with identity colours: the per-channel kinds transform one row of 256 levels
// and copy it to every later row, the channel-mixing kinds transform each row they are given
// (a colour cube). Every processed pixel gets alpha 255.
#include <cstdint>
#include <string>

#include "show/ObjectFilter.h"

// Each channel becomes v × Gain + Offset (single precision, truncated, clamped to 0 .. 255).
// "k" is the gain, "d" × 255 the offset.
class TLinearGenerator : public TObjectFilter {
 public:
  bool LoadParams() override;
  void ProcessPixels(TSysBitmap& Bitmap, int32_t Width, int32_t RowCount) override;
  // Per channel: blue, green, red.
  float Gain[3] = {1.0f, 1.0f, 1.0f};
  float Offset[3] = {0.0f, 0.0f, 0.0f};
};

// "BrightContrast": contrast turns the line about 127.5, brightness shifts it.
class TBrightContrastGenerator : public TLinearGenerator {
 public:
  bool LoadParams() override;
  int32_t GetParamCount() override;
  TFilterParamInfoArray GetParamInfos() override;
};

// "Invert": each channel becomes 255 − v.
class TInvertColor : public TLinearGenerator {
 public:
  bool LoadParams() override;
};

// "Levels": input black and white points and a gamma from "Min", "Max" and "Med".
class TLevelsGenerator : public TObjectFilter {
 public:
  bool LoadParams() override;
  void ProcessPixels(TSysBitmap& Bitmap, int32_t Width, int32_t RowCount) override;
  int32_t GetParamCount() override;
  TFilterParamInfoArray GetParamInfos() override;
  double Gamma[3] = {1.0, 1.0, 1.0};
  double Scale[3] = {1.0 / 255, 1.0 / 255, 1.0 / 255};
  uint8_t InMin = 0;
  uint8_t OutMin[3] = {0, 0, 0};
  uint8_t OutMax[3] = {255, 255, 255};
};

// "Colorization": mixes each pixel towards its luma tinted by "Color", by "Amount" percent.
class TColorizationGenerator : public TObjectFilter {
 public:
  bool LoadParams() override;
  void ProcessPixels(TSysBitmap& Bitmap, int32_t Width, int32_t RowCount) override;
  uint8_t GetKind() override;
  int32_t GetParamCount() override;
  TFilterParamInfoArray GetParamInfos() override;
  // Caption, and ": " with the translated "Preset" when the block names one.
  std::u16string GetCaption() override;
  // The framework's; a change removes the block's "Preset" and answers 2.
  int32_t SetParamValue(int32_t Index, std::u16string_view Text) override;
  float Amount = 1.0f;
  // Blue, green, red.
  uint8_t Color[3] = {0, 0, 0};

 protected:
  // k = Amount × 256, ties to even.
  int32_t AmountFactor() const;
};

// "Colorisation2": mixes each channel towards itself multiplied by the colour.
class TColorMultiply : public TColorizationGenerator {
 public:
  void ProcessPixels(TSysBitmap& Bitmap, int32_t Width, int32_t RowCount) override;
};

// "Colorisation3": as "Colorisation2" with twice the colour (128 leaves a channel unchanged).
class TDoubleColorMultiply : public TColorizationGenerator {
 public:
  void ProcessPixels(TSysBitmap& Bitmap, int32_t Width, int32_t RowCount) override;
};

// "HSL": shifts hue, saturation and lightness on their 0 .. 255 scales.
class THSLGenerator : public TObjectFilter {
 public:
  bool LoadParams() override;
  void ProcessPixels(TSysBitmap& Bitmap, int32_t Width, int32_t RowCount) override;
  uint8_t GetKind() override;
  int32_t GetParamCount() override;
  TFilterParamInfoArray GetParamInfos() override;
  std::u16string GetCaption() override;
  int32_t HueShift = 0;
  int32_t SaturationShift = 0;
  int32_t LightnessShift = 0;
};

// Registers the seven colour filters: "Levels", "Colorization", "BrightContrast", "HSL",
// "Colorisation2", "Colorisation3", "Invert".
void InitializeColorFilters();
// The parameter tables of the colour filters are built once per language: asks the current
// language (TranslateText of empty texts) and, when it changed, empties the cached tables.
void RefreshFilterParamTables();
