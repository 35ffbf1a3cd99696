/*
 * Opens the files of a show by name, from the disk or from a packed show, after applying the
 * project's redirections. OpenStream enters OpenAtDepth, which follows the redirection table and
 * then calls the virtual OpenUnmapped; the packed source overrides that last step, so both kinds
 * share the redirection logic. The two tables are keyed by upper-cased names, and lookups must
 * upper-case the same way. The orientation table is used apart from opening, through the
 * image-load hook.
 */
#include "show/MappedFileSource.h"

#include "foundation/CaseMapping.h"
#include "foundation/Exceptions.h"
#include "foundation/Log.h"
#include "foundation/PathText.h"
#include "foundation/StringUtils.h"
#include "imaging/FrameworkServices.h"
#include "imaging/Image.h"
#include "show/ShowDiskPath.h"
#include "show/ShowPaths.h"

namespace {
namespace mappedsource_impl {

// S trimmed of spaces and of one pair of enclosing double quotes.
std::u16string Unquoted(std::u16string_view S) {
  std::u16string T = TrimSpaces(S);
  // Blanks inside the quotes stay. The size test keeps a lone quote from counting as both ends.
  if (T.size() >= 2 && T.front() == u'"' && T.back() == u'"') T = T.substr(1, T.size() - 2);
  return T;
}

// A whole signed decimal 32-bit number, nothing else.
bool WholeDecimal(std::u16string_view S, int32_t& N) {
  size_t I = 0;
  bool Negative = false;
  if (I < S.size() && (S[I] == u'+' || S[I] == u'-')) Negative = S[I++] == u'-';
  if (I >= S.size()) return false;
  int64_t V = 0;
  for (; I < S.size(); ++I) {
    if (S[I] < u'0' || S[I] > u'9') return false;
    V = V * 10 + (S[I] - u'0');
    // Stopping here keeps V small enough that the next multiplication by 10 cannot overflow.
    // Exactly 2^31 passes, since it is valid with a minus sign; without one the range test below
    // rejects it.
    if (V > int64_t{1} << 31) return false;
  }
  V = Negative ? -V : V;
  if (V > INT32_MAX || V < INT32_MIN) return false;
  N = static_cast<int32_t>(V);
  return true;
}

}  // namespace mappedsource_impl
}  // namespace

bool ParseFileMapLine(std::u16string_view Line, std::u16string& Key, std::u16string& Value) {
  using namespace mappedsource_impl;
  if (!Line.empty() && Line.front() == u';') Line.remove_prefix(1);
  bool Quoted = false;
  size_t Eq = std::u16string_view::npos;
  for (size_t I = 0; I < Line.size(); ++I) {
    // An "=" inside quotes belongs to the key: "a=b"=c gives key a=b and value c.
    if (Line[I] == u'"') {
      Quoted = !Quoted;
    } else if (Line[I] == u'=' && !Quoted) {
      Eq = I;
      break;
    }
  }
  if (Eq == std::u16string_view::npos) return false;
  Key = Unquoted(Line.substr(0, Eq));
  Value = Unquoted(Line.substr(Eq + 1));
  return !Key.empty() && !Value.empty();
}

bool ParseRotationLine(std::u16string_view Line, std::u16string& Name, int32_t& Code) {
  using namespace mappedsource_impl;
  if (Line.size() < 2 || Line[0] != u';' || Line[1] != u'"') return false;
  // In ;"a.jpg"=6 End is 7, so the name is the five characters from 2 on and the number starts at
  // 9.
  const size_t End = Line.find(u"\"=", 2);
  if (End == std::u16string_view::npos) return false;
  int32_t N = 0;
  if (!WholeDecimal(Line.substr(End + 2), N)) return false;
  if (N != 1 && N != 3 && N != 6 && N != 8) return false;
  Name = std::u16string(Line.substr(2, End - 2));
  Code = N;
  return true;
}

bool ReportEntryChunk(TPartialStream& Window) { return LoadCallBack(&Window); }

// ---------------------------------------------------------------------------------------
// TMappedFileSource

void TMappedFileSource::Dispose() {
  FFileMap.clear();
  FRotations.clear();
  TFileSource::Dispose();
}

TRef<TStream> TMappedFileSource::OpenStream(const std::u16string& Name) { return OpenAtDepth(Name, 0); }

TRef<TStream> TMappedFileSource::OpenAtDepth(const std::u16string& Name, int32_t Depth) {
  if (!FFileMap.empty()) {
    const auto It = FFileMap.find(StrUpper(Name));
    if (It != FFileMap.end()) {
      // Depth counts the redirections already followed, so 16 are allowed and the next is refused.
      // This is what ends a cycle such as A to B to A.
      if (Depth >= MaxFileMapDepth) {
        GetLog()->LogOnce(u"FileMap: redirection of \"" + Name + u"\" goes deeper than 16 steps, not opened");
        return nullptr;
      }
      // The first target decides: if it does not open, the others are not tried.
      return OpenAtDepth(It->second.front(), Depth + 1);
    }
  }
  return OpenUnmapped(Name, Depth);
}

TRef<TStream> TMappedFileSource::OpenUnmapped(const std::u16string& Name, int32_t Depth) {
  const size_t Pipe = Name.find(u'|');
  // The shortened name goes through the redirection table again. Depth can stay the same because
  // the cut leaves no "|" behind.
  if (Pipe != std::u16string::npos) return OpenAtDepth(Name.substr(0, Pipe), Depth);
  std::u16string Path = ShowRegularFilePath(ExpandShowPathLocked(Name));
  if (Path.empty()) Path = LastResortDiskPath(Name);
  return OpenShowFileForReading(Path);
}

std::u16string TMappedFileSource::LastResortDiskPath(const std::u16string& Name) const {
  if (FProjectFolder.empty() || Name.empty()) return {};
  std::u16string Path;
  // A name with a root cannot be joined to the folder, so just its last component is looked for
  // there.
  if (PathRootLength(Name) == 0) Path = ShowRegularFilePath(JoinPath(FProjectFolder, Name));
  if (Path.empty()) Path = ShowRegularFilePath(JoinPath(FProjectFolder, LastNameComponent(Name)));
  return Path;
}

void TMappedFileSource::LoadFileMap(const TIniList* Section) {
  if (!Section) return;
  std::u16string Key, Value;
  for (int32_t I = 0; I < Section->Count(); ++I) {
    const TIniItem* Item = Section->Item(I);
    if (!Item || Item->IsClass(TIniItem::icList)) continue;
    if (!ParseFileMapLine(TIniItem::GetString(Item), Key, Value)) continue;
    // Appending keeps the first line's target in front, where OpenAtDepth takes it; later ones
    // show up in TargetsOf.
    FFileMap[StrUpper(Key)].push_back(Value);
  }
}

void TMappedFileSource::LoadRotationState(const TIniList* Section) {
  if (!Section) return;
  std::u16string Name;
  int32_t Code = 0;
  for (int32_t I = 0; I < Section->Count(); ++I) {
    const TIniItem* Item = Section->Item(I);
    if (!Item || Item->IsClass(TIniItem::icList)) continue;
    if (!ParseRotationLine(TIniItem::GetString(Item), Name, Code)) continue;
    // emplace leaves an existing entry alone, so the first code for a repeated name stays.
    FRotations.emplace(StrUpper(Name), Code);
  }
  // The hook captures a plain pointer to this source and holds no reference, so it must not be
  // called after the source is gone.
  SetImageLoadHook([this](TImageParams* Info) { return GetLoadRotation(Info); });
}

TLevelHook TMappedFileSource::GetLoadRotation(TImageParams* Info) const {
  if (!Info) return nullptr;
  switch (RotationOf(Info->FileName)) {
    case 3:
      return Rotate180Hook;
    case 6:
      // A quarter turn exchanges the sides: 4000 by 3000 becomes 3000 by 4000 in the caller's
      // Info.
      std::swap(Info->Size.X, Info->Size.Y);
      return RotateCWHook;
    case 8:
      std::swap(Info->Size.X, Info->Size.Y);
      return RotateCCWHook;
    default:
      return nullptr;
  }
}

std::vector<std::u16string> TMappedFileSource::TargetsOf(std::u16string_view Name) const {
  const auto It = FFileMap.find(StrUpper(Name));
  return It == FFileMap.end() ? std::vector<std::u16string>{} : It->second;
}

int32_t TMappedFileSource::RotationOf(std::u16string_view Name) const {
  if (FRotations.empty()) return 0;
  const auto It = FRotations.find(StrUpper(Name));
  return It == FRotations.end() ? 0 : It->second;
}

// ---------------------------------------------------------------------------------------
// TPackedFileSource

TPackedFileSource::TPackedFileSource(TVykUnpack* Unpack, bool OwnsUnpack)
    : FUnpack(OwnsUnpack ? TRef<TVykUnpack>(Unpack) : ShareRef(Unpack)) {}

void TPackedFileSource::Dispose() {
  // With FUnpack cleared, OpenEntry answers nil from here on.
  FUnpack = nullptr;
  TMappedFileSource::Dispose();
}

TRef<TStream> TPackedFileSource::OpenUnmapped(const std::u16string& Name, int32_t) {
  return OpenEntry(Name, MaxInflatedEntrySize);
}

TRef<TStream> TPackedFileSource::OpenEntry(const std::u16string& Name, int64_t InflateLimit) {
  int64_t Position = 0, Size = 0;
  int32_t Method = 0;
  if (!FUnpack || !FUnpack->FindEntry(Name, Position, Size, Method)) return nullptr;
  // Each open gets a handle of its own, so streams open at the same time do not move each other's
  // read position.
  TRef<TFileStream> Handle = FUnpack->OpenFileHandle();
  if (!Handle) return nullptr;
  TRef<TStream> Stream = CreateEntryStream(Handle.Detach(), Position, Size, Method, true, FUnpack->Key(), InflateLimit);
  if (!Stream) return nullptr;
  TRef<TPartialStream> Window;
  // A stream that is already a window is reused, and another kind is wrapped in one, so the chunk
  // handler below can be set in both cases.
  if (dynamic_cast<TPartialStream*>(Stream.Get())) {
    Window = TRef<TPartialStream>(static_cast<TPartialStream*>(Stream.Detach()));
  } else {
    // The size is read first because the order in which arguments are evaluated is not fixed, and
    // Detach empties Stream.
    const int64_t WholeSize = Stream->GetSize();
    Window = MakeRef<TPartialStream>(Stream.Detach(), 0, WholeSize, true);
  }
  Window->SetChunkHandler(ReportEntryChunk, SourceChunkSize);
  return Window;
}
