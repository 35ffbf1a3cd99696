#pragma once
// The frame animation of an image object's sheet: the keys that describe it, read with the
// counts kept within what the sheet can hold, the frame shown at a local time, and the source
// rectangle of a frame in the drawer's sprite grid.
#include <cstdint>

#include "foundation/FloatTypes.h"
#include "imaging/ImageAnimationParams.h"

class TVykObjectProps;

// The most frames an animation keeps durations for.
inline constexpr int32_t SheetMaxFrames = 65536;

// "AnimEnable" (false), "AnimColumns" and "AnimRows" (1; below 1 counts as 1), "AnimRepCount"
// (0, endless; below 0 counts as 0), "AnimOffset" (0 ms; a value that is no finite number
// counts as 0), "AnimCount" (0, kept within 0 and min(AnimColumns x AnimRows, SheetMaxFrames))
// and the durations of "AnimInterval", parsed for the limited count. Nil Node: the defaults.
TImageAnimationParams LoadSheetAnimation(const TVykObjectProps* Node);

// The frame shown LocalTime ms into the object's time: 0 when the animation is off, the sheet
// has one cell, there are no durations or the frames of one cycle last no time; else the
// frame whose end (counted over the cycles from AnimOffset) is the first not before the time,
// the last frame for good once AnimRepCount cycles have run. A pure function of time: whole
// cycles are skipped by their length, so a late time costs no walk over the past frames.
int32_t SheetFrameAt(const TImageAnimationParams& Params, double LocalTime);

// The source rectangle of Frame in the drawer's sprite grid of a Width x Height sheet: the
// cell of column Frame mod Columns and row Frame div Columns, moved by the one-pixel border
// the grid gives every cell on each side.
TFloatRect SheetFrameSource(int32_t Width, int32_t Height, int32_t Columns, int32_t Rows, int32_t Frame);
