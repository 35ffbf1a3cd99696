#pragma once
// One lock per executable path, so that a copy of the program can tell whether another copy
// started from the same file runs. The lock is an advisory lock (flock) on a file named after
// the executable in $XDG_RUNTIME_DIR, else in the temporary folder, created with mode 0600.
// The first copy takes it at start-up and holds it for its whole life; it goes with the
// process, also when the process dies. The copy holding it removes the file as it ends
// normally (a file left by a copy that died is used again by the next one).
#include <string>
#include <string_view>

// "Instance_ID", the decimal PJW hashes of the executable's full path, of its folder (without
// the final separator) and of its file name, then the file name.
std::u16string InstanceMutexName(std::u16string_view ExePath);
// The lock file of this executable: the name above with ".lock", in $XDG_RUNTIME_DIR when it
// names a folder, else in the temporary folder.
std::u16string InstanceLockPath();

// Takes the lock when no other copy holds it (the program calls it once at start-up, after
// InitializeFileStreams). Without a usable lock file the program runs as if alone.
void InitializeSingleInstance();
// This copy ends: when it holds the lock, it removes the lock file and lets the lock go. A
// process that ends through exit() does so by itself; one that ends by _exit calls this first.
void ReleaseSingleInstance();
// True while another process holds this executable's lock. A copy that started second takes
// the lock over once the first has ended.
bool OtherInstanceRunning();
