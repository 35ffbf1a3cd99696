#pragma once
// Start-up and shutdown of the slide objects.

// Makes the shared colour tables' slots and lock. Runs again harmlessly.
void InitializeObjects();
// Releases the shared colour tables and their lock.
void FinalizeObjects();
