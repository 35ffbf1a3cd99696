#pragma once
// The file sources of an opened show. TMappedFileSource serves a folder show from the disk
// (names expanded through the path modifiers and the store chain) and knows the project's
// redirections ("FileMap") and image orientations ("RotationState"); TPackedFileSource serves
// the entries of a packed show with the same two tables and never falls back to the disk.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/IniFile.h"
#include "foundation/PartialStream.h"
#include "foundation/Ref.h"
#include "show/FileSource.h"
#include "show/VykUnpack.h"

// How many redirections one open follows; a longer chain (a cycle) opens nothing.
inline constexpr int32_t MaxFileMapDepth = 16;

// A folder show's files, with the redirection and orientation tables.
class TMappedFileSource : public TFileSource {
 public:
  void Dispose() override;

  // A redirected name opens its first target (redirections chain); a name with "|" opens the
  // part before the first "|"; any other name is expanded and opened when it is a regular
  // file on disk. Nil otherwise.
  // A name found nowhere else is last tried against the project folder (see
  // LastResortDiskPath).
  TRef<TStream> OpenStream(const std::u16string& Name) final;

  // The folder holding a folder show's project file (absolute; empty: none, as for a packed
  // show). Set once when the show is opened.
  const std::u16string& ProjectFolder() const { return FProjectFolder; }
  void SetProjectFolder(const std::u16string& Folder) { FProjectFolder = Folder; }
  // In the project folder: a relative Name as written ("\" and any letter case as show paths
  // allow), then Name's last component; the regular file found, else empty.
  std::u16string LastResortDiskPath(const std::u16string& Name) const override;

  // Adds the redirections of a "FileMap" section (nil: none); the first line for a name wins.
  void LoadFileMap(const TIniList* Section);
  // Adds the orientation codes of a "RotationState" section (nil: none) and installs
  // GetLoadRotation as the source's image-load hook.
  void LoadRotationState(const TIniList* Section);
  // The turn for the image named in Info (Rotate180Hook, RotateCWHook, RotateCCWHook; a
  // quarter turn swaps Info's width and height); nil when the image keeps its orientation.
  TLevelHook GetLoadRotation(TImageParams* Info) const;

  // The targets of Name (any case), empty when it is not redirected.
  std::vector<std::u16string> TargetsOf(std::u16string_view Name) const;
  // The orientation code of Name (any case), 0 when it has none.
  int32_t RotationOf(std::u16string_view Name) const;

 protected:
  // OpenStream after Depth redirections.
  virtual TRef<TStream> OpenAtDepth(const std::u16string& Name, int32_t Depth);
  // The stream of a name no redirection applies to.
  virtual TRef<TStream> OpenUnmapped(const std::u16string& Name, int32_t Depth);

 private:
  // Upper-cased name -> targets in the order loaded.
  std::unordered_map<std::u16string, std::vector<std::u16string>> FFileMap;
  // Upper-cased name -> orientation code (1, 3, 6 or 8).
  std::unordered_map<std::u16string, int32_t> FRotations;
  std::u16string FProjectFolder;
};

// The entries of a packed show.
class TPackedFileSource : public TMappedFileSource {
 public:
  // With OwnsUnpack the source takes over the caller's reference to Unpack; otherwise it
  // holds one of its own.
  TPackedFileSource(TVykUnpack* Unpack, bool OwnsUnpack);
  void Dispose() override;
  TVykUnpack* Unpack() const { return FUnpack.Get(); }
  // The entry of that whole name as OpenUnmapped opens it, an inflated entry refused above
  // InflateLimit bytes (at most MaxInflatedEntrySize).
  TRef<TStream> OpenEntry(const std::u16string& Name, int64_t InflateLimit);

 protected:
  // The entry of that whole name (a "|" is part of it), read through its own file handle in
  // a window that reports every 32768 bytes to the load throttle; nil when the show has no
  // such entry or no handle opens. Damaged entry data raises as CreateEntryStream does.
  TRef<TStream> OpenUnmapped(const std::u16string& Name, int32_t Depth) override;

 private:
  TRef<TVykUnpack> FUnpack;
};

// A redirection line of "FileMap": an optional ";", the key up to the first "=" outside double
// quotes, the value after it; both trimmed of spaces and of one pair of enclosing quotes.
// False when there is no such "=" or a side is empty.
bool ParseFileMapLine(std::u16string_view Line, std::u16string& Key, std::u16string& Value);
// An orientation line of "RotationState": ';"', the name up to the first '"=', then exactly a
// decimal 1, 3, 6 or 8. False for any other line.
bool ParseRotationLine(std::u16string_view Line, std::u16string& Name, int32_t& Code);
// The chunk handler of packed entries: asks the load throttle whether reading goes on.
bool ReportEntryChunk(TPartialStream& Window);
