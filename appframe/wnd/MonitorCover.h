#pragma once
// A window among the desktop's monitors: the monitor under most of it, whether it lies wholly
// on monitors, and the least move that puts it there (monitors of different sizes leave parts
// of their bounding box on no monitor, where nothing of a window is seen). Pure functions of
// rectangles (monitors may overlap, as cloned ones do).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "foundation/Rect.h"

// The index of the monitor R overlaps most (the first one on ties); nullopt for an empty R or
// one that overlaps none.
std::optional<size_t> MonitorUnderMost(const TRect& R, const std::vector<TRect>& Monitors);
// Every pixel of R lies on one of Monitors; an empty R never does.
bool RectOnMonitors(const TRect& R, const std::vector<TRect>& Monitors);
// R moved (its size kept) the least distance that puts it wholly on Monitors while it still
// overlaps Anchor (the monitor R overlaps most); R itself when it lies on them already;
// nullopt when no such place exists (R larger than any stretch of monitors around Anchor).
std::optional<TRect> MoveOntoMonitors(const TRect& R, const std::vector<TRect>& Monitors, const TRect& Anchor);
// Where a window of outer bounds R goes to lie wholly on Monitors: R where it does already, else
// moved the least distance that puts it there (MoveOntoMonitors, anchored on the monitor under
// most of it, the first monitor where it overlaps none), else Fit(that monitor). R when there
// are no monitors.
TRect KeepRectOnMonitors(const TRect& R, const std::vector<TRect>& Monitors,
                         const std::function<TRect(const TRect& Monitor)>& Fit);
// The outer bounds of a window whose client area is Width x Height with a frame of FrameWidth x
// FrameHeight in all, fitted into Area and centred there (halves toward zero): as large as it is
// where it fits, frame included, else the largest client area of the same aspect that fits with
// the frame (none when the frame alone fills Area; a frame larger than Area is kept). The sides
// are clamped to the Int32 range.
TRect FitCentred(const TRect& Area, int64_t Width, int64_t Height, int64_t FrameWidth, int64_t FrameHeight);
