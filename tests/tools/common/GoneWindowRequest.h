#pragma once
// Asks the X server (on a connection of its own) where a window lies that was destroyed just
// before: the request fails as it does when a window goes while a request about it is on its
// way. False when no display could be opened.
bool AskAboutAGoneWindow();
