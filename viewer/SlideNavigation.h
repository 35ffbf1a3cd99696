#pragma once
// Where "next slide" and "previous slide" go on a show's timeline. Times are whole
// milliseconds from 0 on, in 64 bits: a repeating show's time counts on through its loops,
// past 2^31 ms after 24.8 days of play.
#include <cstdint>

class TVykSource;

// The largest show time in ms the player takes or reports: beyond it a double no longer holds
// every millisecond.
constexpr double ShowTimeLimitMs = 9.0e15;

// The start of the first slide after Position: a slide with an incoming transition (and the
// end of a show that does not repeat) is entered past its transition when Paused, at its
// start when playing; any other slide 1 ms after its start. A repeating show walks into later
// loops, at most one pass over its slides (so a show of length 0 ends the walk). Position
// unchanged for a show without slides.
int64_t NextSlideTimeOf(const TVykSource& Source, int64_t Position, bool Paused);
// The fully shown start (start + incoming transition) of the slide before the one at
// Position; within the first 500 ms of a slide's full view the slide before that. 0 from the
// first two slides and never below 0.
int64_t PrevSlideTimeOf(const TVykSource& Source, int64_t Position);
