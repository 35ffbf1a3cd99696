#pragma once
// A call of exit() while the program's threads run would destroy its static objects (caches,
// tables, the font replacer's coverage map) under the threads that use them. The program
// never ends that way itself (it ends with _exit), but a library may: Xlib's default handler of
// a lost display calls exit(1), and so does a decoder's default fatal-error handler. A thread
// that calls exit() destroys its own thread-local objects before any static one, so a guard
// kept in each of the program's threads turns such a call into a logged end at once (_exit):
// nothing is freed under a running thread.

// Arms the guard of the calling thread: exit() called on it writes a log line and ends the
// process at once with the status set by SetExitCallStatus. Armed for the rest of the thread.
void ArmExitGuard();
// Disarms it: the thread is about to return from its start routine (a thread's end destroys
// its thread-local objects too), or the program ends by exit() on purpose.
void DisarmExitGuard();
// The status the guard ends the process with (1 until set): exit()'s own status never reaches it.
void SetExitCallStatus(int Status);
