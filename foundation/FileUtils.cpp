/*
 * Answers questions about paths and changes folders and files through the file API; environment
 * variables come from the C library instead. The existence tests read a single attribute word, and
 * the tree functions build on such words: ForceDirs climbs to the nearest existing parent and
 * creates downward, DeleteDirTree descends and removes each folder once it is emptied. Both report
 * failure as false, while ForceDeleteFile raises.
 */
#include "foundation/FileUtils.h"

#include <cstdlib>

#include "foundation/CaseMapping.h"
#include "foundation/FileAPI.h"
#include "foundation/FileError.h"
#include "foundation/NativePath.h"
#include "foundation/NumberText.h"
#include "foundation/PathText.h"
#include "foundation/TextConv.h"

const std::u16string& ExeName() {
  // Asked once, at the first call; later calls return the same string, whichever file API is
  // installed by then.
  static const std::u16string Name = FileAPI()->GetModuleFileName(nullptr);
  return Name;
}

const std::u16string& ExeDir() {
  static const std::u16string Dir = ExtractParentPath(ExeName(), true);
  return Dir;
}

bool FileExists(const std::u16string& P) {
  const uint32_t A = FileAPI()->GetFileAttributes(P);
  return A != INVALID_FILE_ATTRIBUTES && !(A & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirExists(const std::u16string& P) {
  const uint32_t A = FileAPI()->GetFileAttributes(P);
  // The invalid value is ruled out first because, as in Windows, it has all bits set and would
  // pass the directory test.
  return A != INVALID_FILE_ATTRIBUTES && (A & FILE_ATTRIBUTE_DIRECTORY);
}

std::u16string CurrentDir(bool WithBackslash) {
  std::u16string D = FileAPI()->GetCurrentDirectory();
  SetTrailingBackslash(D, WithBackslash);
  return D;
}

bool ChangeCurrentDir(const std::u16string& P) { return FileAPI()->SetCurrentDirectory(P); }

bool ForceDirs(const std::u16string& P) {
  if (P.empty()) return false;
  if (DirExists(P)) return true;
  const std::u16string Q = RemoveTrailingBackslash(P);
  // A root that is not there cannot be made.
  if (IsRootPath(Q)) return false;
  // With only "a" present, "a/b/c" recurses to "a/b", creates that and then "a/b/c". An empty
  // parent means a plain relative name, which is created in the current folder.
  const std::u16string Parent = ExtractParentPath(Q, false);
  if (!Parent.empty() && !ForceDirs(Parent)) return false;
  if (FileAPI()->CreateDirectory(Q)) return true;
  // Made by someone else in the meantime.
  return GetLastFileError() == ERROR_ALREADY_EXISTS && DirExists(Q);
}

namespace {

// Removes a symbolic link (to a file or a folder) or an empty mount point, never what is
// behind it.
bool RemoveLink(const std::u16string& P) {
  TFileAPI* Api = FileAPI();
  return Api->DeleteFile(P) || Api->RemoveDirectory(P);
}

bool DeleteTree(const std::u16string& Folder, uint32_t Attributes) {
  TFileAPI* Api = FileAPI();
  // Entries can only be removed from a folder that may be written to.
  if ((Attributes & FILE_ATTRIBUTE_READONLY) && !Api->SetFileAttributes(Folder, FILE_ATTRIBUTE_DIRECTORY)) return false;
  TFindData Data;
  const THandle H = Api->FindFirstFile(JoinPath(Folder, u"*.*"), Data);
  if (H != INVALID_HANDLE_VALUE) {
    bool Ok = true;
    do {
      // In a do-while loop, continue still evaluates the condition, so the next entry is fetched.
      if (IsDotName(Data.Name)) continue;
      const std::u16string Full = JoinPath(Folder, Data.Name);
      // Tested before the directory flag: an entry carrying both must be unlinked, not descended
      // into, or files outside the tree would be deleted.
      if (Data.Attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        Ok = RemoveLink(Full);
      } else if (Data.Attributes & FILE_ATTRIBUTE_DIRECTORY) {
        Ok = DeleteTree(Full, Data.Attributes);
      } else {
        if (Data.Attributes & FILE_ATTRIBUTE_READONLY) Api->SetFileAttributes(Full, FILE_ATTRIBUTE_NORMAL);
        Ok = Api->DeleteFile(Full);
      }
    } while (Ok && Api->FindNextFile(H, Data));
    // The search is closed on failure as well, and before the folder itself is removed.
    Api->FindClose(H);
    if (!Ok) return false;
  }
  return Api->RemoveDirectory(Folder);
}

}  // namespace

bool DeleteDirTree(const std::u16string& P) {
  // With a trailing slash, POSIX calls would resolve a link to its target, and the link test below
  // would miss it.
  const std::u16string Q = RemoveTrailingBackslash(P);
  const uint32_t A = FileAPI()->GetFileAttributes(Q);
  if (A == INVALID_FILE_ATTRIBUTES || !(A & FILE_ATTRIBUTE_DIRECTORY)) return false;
  if (A & FILE_ATTRIBUTE_REPARSE_POINT) return RemoveLink(Q);
  return DeleteTree(Q, A);
}

void ForceDeleteFile(const std::u16string& P) {
  TFileAPI* Api = FileAPI();
  // Returns quietly when P names no file, so deleting a missing file is no error.
  if (Api->DeleteFile(P) || !FileExists(P)) return;
  const uint32_t Saved = Api->GetFileAttributes(P);
  Api->SetFileAttributes(P, FILE_ATTRIBUTE_NORMAL);
  if (Api->DeleteFile(P)) return;
  // Taken before the attributes are restored, as that call may replace the last error.
  const int32_t Code = GetLastFileError();
  Api->SetFileAttributes(P, Saved);
  throw EFileAccessError(Code, IntToStr(Code) + u" " + P);
}

namespace {

// The value of the variable Name (as written, else in upper case); false when undefined.
bool LookupEnv(const std::u16string& Name, std::u16string& Value) {
  if (Name.empty()) return false;
  const char* V = std::getenv(ToUtf8(Name).c_str());
  if (!V) V = std::getenv(ToUtf8(StrUpper(Name)).c_str());
  if (!V) return false;
  Value = PathFromNative(V);
  return true;
}

}  // namespace

// With HOME set to /root and no variable named " of ", "100% of %HOME%" first fails on " of ",
// copies "100% of " and resumes at the second sign, giving "100% of /root". Inserted values go
// straight to the result and are not expanded again.
std::u16string ExpandEnvVars(const std::u16string& Text) {
  std::u16string R;
  size_t I = 0;
  while (I < Text.size()) {
    const size_t Open = Text.find(u'%', I);
    if (Open == std::u16string::npos) break;
    const size_t Close = Text.find(u'%', Open + 1);
    if (Close == std::u16string::npos) break;
    std::u16string Value;
    if (LookupEnv(Text.substr(Open + 1, Close - Open - 1), Value)) {
      R.append(Text, I, Open - I);
      R += Value;
      I = Close + 1;
    } else {
      // The closing sign may open the next name.
      R.append(Text, I, Close - I);
      I = Close;
    }
  }
  R.append(Text, I, std::u16string::npos);
  return R;
}

std::u16string GetEnvVar(const std::u16string& Name) {
  if (Name.empty() || Name == u"%") return {};
  const bool Opens = Name.front() == u'%', Closes = Name.back() == u'%';
  // A sign at one end only, as in "%HOME", is malformed and gives an empty result.
  if (Opens != Closes) return {};
  std::u16string Value;
  LookupEnv(Opens ? Name.substr(1, Name.size() - 2) : Name, Value);
  return Value;
}
