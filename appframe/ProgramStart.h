#pragma once
// Starting outside programs without waiting for them: an argument vector handed to
// posix_spawnp (never a shell), the child reaped on a thread of its own so that the GUI thread
// never blocks on it. The launcher and printing start their programs here.
#include <signal.h>
#include <spawn.h>

#include <string>
#include <vector>

// Sets Attr (initialised by the caller) so that the started program begins with no signal
// blocked and SIGPIPE and SIGCHLD at their defaults, whatever the starting thread holds back
// (the player holds its stop signals back in every thread but one).
void SetChildSignalAttributes(posix_spawnattr_t& Attr);

// From now on every child the process forks (a library's: the session bus the D-Bus library
// starts, a sound server its client library spawns) begins with Mask as its signal mask,
// whatever the forking thread holds back, and so do the programs it runs. The last call's mask
// holds. Programs started through posix_spawn (as below) set their own.
void SetForkedChildSignalMask(const sigset_t& Mask);

// Starts Argv[0] (looked up on PATH when it holds no "/") with Argv, standard input from
// /dev/null, the default signal dispositions and an empty signal mask; Directory, when not
// empty, is its working folder. Answers 0 when the program started, else the errno of the
// failure (ENOENT: no such program). A failure to start and an end other than exit status 0
// are logged with the program's name. With QuietOutput its standard output and error go to
// /dev/null as well (a program whose chatter nobody reads, such as the print spooler's).
int StartAndReap(const std::vector<std::string>& Argv, const std::string& Directory = {}, bool QuietOutput = false);

// Waits up to TimeoutMs until every program started by StartAndReap has ended and been
// reaped; true when none is left running.
bool WaitForStartedPrograms(int TimeoutMs);
