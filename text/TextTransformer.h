#pragma once
// The text transformer: decides for every glyph of an animated text when it appears ("in"
// phase) and disappears ("out" phase), in which order glyphs, words and lines follow each
// other, and, through a glyph animator per phase, how a glyph looks meanwhile. Its behaviour
// comes from a JSON parameter text (keys may be unquoted). The owner adds the glyphs in
// reading order, schedules once (Prepare) and then sets times; the result is one
// TGlyphDrawParams per glyph.
#include <cstdint>
#include <vector>

#include "foundation/ByteString.h"
#include "foundation/FloatTypes.h"
#include "foundation/JSON.h"
#include "foundation/Method.h"
#include "foundation/Range.h"
#include "foundation/Rect.h"
#include "foundation/Ref.h"
#include "foundation/RefObject.h"
#include "text/GlyphAnimator.h"

class TImage;
class TTextTransformer;

// The parameters used when a text gives none or cannot be read.
extern const char* const DefaultTransformParams;

// Bounds on what a parameter text can ask for: the groups of a level (each one a record) and
// the split level.
constexpr int32_t MaxTransformGroups = 65536;
constexpr int32_t MaxTransformSplitLevel = 2;

// The part of the time range in which a glyph goes through one phase.
struct TTimeWindow {
  double Start;
  double End;
  double Scale;  // 1 / (End - Start), 0 for an empty window
};

// One glyph's place in the text and its phase windows.
class TGlyphTransform : public TRefObject {
 public:
  TTextTransformer* Owner = nullptr;
  int32_t Id = 0;
  TFloatPoint Size{0, 0};  // the glyph image's width and height
  TPoint Pos{0, 0};        // the glyph image's top-left
  int32_t Word = 0;
  int32_t IndexInWord = 0;
  int32_t Line = 0;
  int32_t IndexInLine = 0;
  TTimeWindow Windows[2]{};
  double Progress[2] = {1, 0};
  TGlyphAnimator* Animators[2] = {nullptr, nullptr};  // not owned
  // True from scheduling until the next time is set.
  bool Scheduled = false;

  // Sets the window of Phase (0 in, 1 out; anything else is an assertion failure) and puts
  // the glyph at opacity 0 until the next time is set.
  void SetWindow(int32_t Phase, double Start, double End);
};

// Per line or word number, the range of glyph ids that carry it.
using TGlyphRangeList = std::vector<TRange>;

// The order of one group of units.
struct TAnimateOrderParams {
  uint8_t Dir;  // 0 forward, 1 backward, 2 from the centre outward, 3 from the edges inward, 4 together
  float Time;   // share of the window that the slots together take (1 = consecutive)
};

// A scheduling step: the glyphs of Range go through Phase within the window (Start, End).
using TScheduleMethod = TMethod<void(TRange Range, double Start, double End, int32_t Phase)>;

// The order of one level (0 glyphs, 1 words, 2 lines) of a phase: a link of the scheduling
// chain, which hands each unit's glyphs with their window to the next link.
class TAnimateRule : public TRefObject {
 public:
  TTextTransformer* Transformer = nullptr;
  TRef<TAnimateRule> Next;
  uint8_t Level = 0;
  bool Active = false;
  TJSONItem* LevelParams = nullptr;  // in the transformer's parameter tree
  uint8_t SplitLevel = 0;
  std::vector<TAnimateOrderParams> Groups;
  int32_t GroupCount = 0;
  TScheduleMethod NextSchedule;

  void Dispose() override;
  // Requires Active and at least one group (assertions); nothing for an empty range.
  void Schedule(TRange Range, double Start, double End, int32_t Phase);

 private:
  // The first unit of this rule's Level (or of Level L) that a glyph carries.
  int32_t UnitOf(int32_t Glyph, int32_t L) const;
  // The glyphs of unit U of level L, within Range.
  TRange UnitGlyphs(int32_t U, int32_t L, const TRange& Range) const;
  // Units First .. First + N - 1 of this rule's level dealt to G groups in turn.
  void ScheduleUnits(const TRange& Range, int32_t First, int32_t N, const TAnimateOrderParams* GroupParams,
                     int32_t G, double Start, double End, int32_t Phase);
};

// One phase of the animation.
struct TAnimatePhase {
  int32_t Kind = 0;         // 0 in, 1 out
  int32_t StyleIndex = -1;  // the built-in glyph style, -1 when the phase's "ga" is used
  bool Retrace = false;     // an out phase that retraces the appearance (Reverse off)
  double Duration = 0;      // share of the time range
  TRef<TAnimateRule> Rules;
  TScheduleMethod Schedule;  // the entry of the chain
  TRef<TGlyphAnimator> Animator;
};

// The animation of one text's glyphs.
class TTextTransformer : public TRefObject {
 public:
  // Params nil: DefaultTransformParams. The transformer holds its own reference to the tree.
  explicit TTextTransformer(TJSONItem* Params);
  void Dispose() override;

  // A glyph of the given image size at Pos, with its line and word numbers (negative numbers
  // are an assertion failure). Glyphs come in reading order.
  TGlyphTransform* AddGlyph(const TFloatPoint& Size, const TPoint& Pos, int32_t Line, int32_t Word);
  // Schedules every glyph for both phases (after the last AddGlyph).
  void Prepare();
  // The time range [A, B], scheduled again.
  void SetTimeRange(double A, double B);
  bool IsActiveAt(float T) const { return TimeStart <= T && T <= TimeEnd; }
  // Every glyph's draw parameters at T (clamped into the range).
  void SetTime(float T);

  int32_t GlyphCount() const { return static_cast<int32_t>(FGlyphs.size()); }
  TGlyphTransform* Glyph(int32_t I) const { return FGlyphs[static_cast<size_t>(I)].Get(); }
  const TGlyphDrawParams& DrawParams(int32_t I) const { return FDrawParams[static_cast<size_t>(I)]; }
  const TGlyphRangeList& LineRanges() const { return FLineRanges; }
  const TGlyphRangeList& WordRanges() const { return FWordRanges; }
  const TAnimatePhase& Phase(int32_t I) const { return FPhases[I]; }
  TJSONItem* Params() const { return FParams.Get(); }

  double TimeStart = 0;
  double TimeEnd = 0;
  double TimeScale = 0;
  double CurrentTime = 0;
  int32_t Mode = 0;  // 1: the in phase is on, 2: the out phase is on

 private:
  friend class TGlyphTransform;
  friend class TAnimateRule;
  void InitPhase(int32_t Kind);
  void ClearPhase(TAnimatePhase& P);
  TRef<TAnimateRule> MakeRule(int32_t Level, TJSONItem* Used, bool Mirrored);
  // The last link of every chain: each glyph of Range gets the window.
  void ScheduleGlyphs(TRange Range, double Start, double End, int32_t Phase);
  void UpdateGlyph(TGlyphTransform& G, double T);
  void ShowPhase(TGlyphTransform& G, int32_t Phase, double V);

  TRef<TJSONItem> FParams;
  std::vector<TRef<TGlyphTransform>> FGlyphs;
  TGlyphParamsArray FDrawParams;
  TGlyphRangeList FLineRanges;
  TGlyphRangeList FWordRanges;
  TAnimatePhase FPhases[2];
};

// A transformer for the parameter text Text (empty or unreadable: the default parameters).
// A DurationScale above 0 other than 1 scales the phases' positive durations.
TRef<TTextTransformer> CreateTextTransformer(const TByteString& Text, double DurationScale);
// Multiplies "in.dur" and "out.dur" of Params, where above 0, by Scale (8 digits kept).
void ScaleDurations(TJSONItem* Params, double Scale);
// The pixel width and height of Image, (0, 0) for nil.
TFloatPoint GlyphImageSize(const TImage* Image);
