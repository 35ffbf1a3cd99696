#pragma once
// Whether a modal box of the program can wait for a person's answer. Every box of the program
// (message boxes, input boxes, prompts) asks here first: without a display, or on SDL's
// "offscreen" and "dummy" drivers, nobody sees the window and a modal run would wait for ever,
// so such a box is written to the log and answered with its cancel button instead.

// Tests that drive a box themselves set this: CanAskUser then answers true on every backend.
extern bool ForceModalDialogs;

// False on the headless backend (or with no backend installed) and on SDL's "offscreen" and
// "dummy" video drivers (also the dummy driver "evdev", or none running), unless
// ForceModalDialogs is on; true otherwise.
bool CanAskUser();
