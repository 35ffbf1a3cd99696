#include "viewer/Launcher.h"

const char16_t* const DeniedCommands[37] = {
    u">",        u"at",      u"attrib",  u"call",   u"cmd",    u"command", u"copy",     u"del",
    u"deltree",  u"erase",   u"for",     u"format", u"fdisk",  u"runonce", u"move",     u"net",
    u"runas",    u"net1",    u"ren",     u"rename", u"replace", u"rmdir",  u"rd",       u"recover",
    u"regedit",  u"rundll",  u"qstart",  u"start",  u"sys",    u"type",    u"xcopy",    u"regsrv",
    u"regedt32", u"regsvr32", u"rcp",    u"ftp",    u"tftp"};

std::vector<std::u16string> SplitLaunchRequest(const std::u16string& Text) { return {Text}; }
void SplitLaunchEntry(const std::u16string& Entry, std::u16string& File, std::u16string& Params) {
  File = Entry;
  Params.clear();
}
std::u16string ExtractCommandVerb(const std::u16string& Command) { return Command; }
bool IsAllowedCommand(const std::u16string& Command) { return !Command.empty(); }
int32_t ShellExec(TXqForm*, const std::u16string&, const std::u16string&, const std::u16string&,
                  const std::u16string&, int32_t) {
  return LaunchFailed;
}
void LaunchFiles(const std::u16string&, const std::u16string&, TXqForm*) {}
void LaunchFromForm(TXqForm* Form, const std::u16string& Request, const std::u16string& Folder) {
  LaunchFiles(Request, Folder, Form);
}
void OpenDocument(const std::u16string& Text) { LaunchFiles(Text, {}, nullptr); }
void SetProgramStartQuestion(TProgramStartQuestion) {}
void SetProcessStarter(TProcessStarter) {}
