#pragma once
// A window among the desktop's monitors: the monitor under most of it, whether it lies wholly
// on monitors, and the least move that puts it there (monitors of different sizes leave parts
// of their bounding box on no monitor, where nothing of a window is seen). Pure functions of
// rectangles (monitors may overlap, as cloned ones do).
#include <cstddef>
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
