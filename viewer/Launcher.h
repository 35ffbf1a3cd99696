#pragma once
// Opening what a show names: documents, folders, web and mail addresses and programs. A
// request lists entries separated by commas; every entry must pass the deny-list of command
// words before any of them starts. Nothing goes through a shell: addresses and documents go
// to xdg-open as its one argument; a program (or a file the desktop's handler may run) starts
// only after the user agreed to it, a program with an argument vector. GUI thread only.
#include <cstdint>
#include <string>
#include <vector>

class TXqForm;

// The denied command words, in their order.
extern const char16_t* const DeniedCommands[37];

// The entries of a request: the text unchanged when it holds no ","; otherwise cut at every
// "," outside double quotes, each piece stripped of spaces at both ends (quotes kept).
std::vector<std::u16string> SplitLaunchRequest(const std::u16string& Text);
// An entry's file part and parameter part (see Launcher.cpp for the quote rules).
void SplitLaunchEntry(const std::u16string& Entry, std::u16string& File, std::u16string& Params);
// The command word of Text: ">" when it holds one anywhere; else its first word, in lower
// case, without folders and from its first "." on.
std::u16string ExtractCommandVerb(const std::u16string& Command);
// False when the verb of Command is a denied word.
bool IsAllowedCommand(const std::u16string& Command);

// Result codes of ShellExec: above 32 a start; 2 no such file; 3 no such folder; up to 32 any
// other failure.
constexpr int32_t LaunchStarted = 42;
constexpr int32_t LaunchFileNotFound = 2;
constexpr int32_t LaunchPathNotFound = 3;
constexpr int32_t LaunchRefused = 5;
constexpr int32_t LaunchFailed = 31;

// Opens File (a document, folder, address or program, quoted or not) with Params; Directory,
// when given, is where a relative File is looked for and the program's working folder. Verb
// and ShowCommand are taken for the callers' sake and not used. A topmost Owner drops out of
// its always-on-top mode before the start and gets it back after a failed one. The question
// before a program starts is a box modal over Owner (a toolkit form; else it has no owner).
int32_t ShellExec(TXqForm* Owner, const std::u16string& Verb, const std::u16string& File, const std::u16string& Params,
                  const std::u16string& Directory, int32_t ShowCommand);

// Parses Request and opens its entries in order, trying the show's Folder for files that are
// not found; a denied entry cancels all of them with a message box over Owner.
void LaunchFiles(const std::u16string& Request, const std::u16string& Folder, TXqForm* Owner);
// A show's request (its actions, clicked or scheduled on its timeline): LaunchFiles with Form
// as owner (nil: none), where addresses and documents the user was not asked about open only
// while someone sees the display (never headless), and at most one request a second opens
// them (its entries together); the others are logged and dropped.
void LaunchFromForm(TXqForm* Form, const std::u16string& Request, const std::u16string& Folder);
// LaunchFiles with no folder and no owner (web links of the player's own boxes).
void OpenDocument(const std::u16string& Text);

// Sends the file Path to the default printer: CUPS's lp gets it after "--", started with an
// argument vector and its output on /dev/null, reaped (and an exit status other than 0 logged)
// off the GUI thread. Without lp on PATH only the reason is logged. Nobody is told the result.
void PrintFile(const std::u16string& Path);

// Test seams. The question asked before a program starts ("This show wants to start a
// program:\r" + file and parameters): true to start. The starter of processes (StartAndReap's
// signature). Nil puts the default back.
using TProgramStartQuestion = bool (*)(const std::u16string& Text);
void SetProgramStartQuestion(TProgramStartQuestion Question);
using TProcessStarter = int (*)(const std::vector<std::string>& Argv, const std::string& Directory);
void SetProcessStarter(TProcessStarter Starter);
// Whether someone sees the display a show's request would open things on (CanAskUser by
// default). Setting it also forgets when the show last opened something.
using TLaunchAudience = bool (*)();
void SetLaunchAudience(TLaunchAudience Audience);
