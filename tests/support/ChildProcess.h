#pragma once
// Programs that tests start: an argument vector (never a shell), the test's environment with
// some variables replaced, input and output through pipes.
#include <string>
#include <sys/types.h>
#include <vector>

class TChildProcess {
 public:
  // Starts Argv[0] with Argv; Env holds "NAME=value" entries that replace or add variables.
  // Throws std::runtime_error when the program cannot be started.
  explicit TChildProcess(const std::vector<std::string>& Argv, const std::vector<std::string>& Env = {});
  // Waits for the program (after closing its input).
  ~TChildProcess();
  TChildProcess(const TChildProcess&) = delete;
  TChildProcess& operator=(const TChildProcess&) = delete;

  // The next line of its output without the line end; empty at the end of its output.
  std::string ReadLine();
  // Writes Line and a line feed to its input; false when it no longer reads.
  bool WriteLine(const std::string& Line);
  // The rest of its output.
  std::string ReadAll();
  // Closes its input and waits for its end; the exit status, -1 when it did not exit.
  int Wait();

 private:
  pid_t FPid = -1;
  int FIn = -1;   // its standard input
  int FOut = -1;  // its standard output
  int FStatus = -1;
};

// Runs Argv to its end: its output, and its exit status in Status.
std::string RunProgram(const std::vector<std::string>& Argv, int& Status, const std::vector<std::string>& Env = {});
