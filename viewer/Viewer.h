#pragma once
// Start-up of the viewer subsystem.

// Registers the viewer's resources, sets the language from the system's and installs the
// translation of the player's texts, then the navigation-bar factories: the grid bar's, then
// the video bar's in front of it. Start-up, before other threads run.
void InitializeViewer();
