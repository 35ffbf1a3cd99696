#pragma once
// Start-up of the viewer subsystem.

// Installs the navigation-bar factories: the grid bar's, then the video bar's in front of it.
void InitializeViewer();
