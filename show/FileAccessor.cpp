/*
 * Gives access to a show's files along two routes. Streams come from the source and pass the
 * optional hooks, while disk files are found by trying candidate paths in turn and bypass the
 * hooks. One accessor is kept here as the shared default, and its base folder is handed on to
 * newly created default accessors.
 */
#include "show/FileAccessor.h"

#include "foundation/Assert.h"
#include "foundation/PathText.h"
#include "foundation/TextConv.h"
#include "show/ShowDiskPath.h"
#include "show/ShowPaths.h"

namespace {
namespace fileaccessor_impl {

TRef<TFileAccessor> DefaultAccessor;

}  // namespace fileaccessor_impl
}  // namespace

using namespace fileaccessor_impl;

TFileAccessor::TFileAccessor(TFileSource* Source) : FSource(ShareRef(Source)) {
  VYK_ASSERT(Source, "TFileAccessor.Create: Source not Assigned");
}

void TFileAccessor::Dispose() {
  FSource = nullptr;
  TRefObject::Dispose();
}

TRef<TStream> TFileAccessor::OpenStream(const std::u16string& Name) {
  TRef<TStream> Stream = FSource->OpenLockedStream(Name);
  // The filter may also reset the stream to nil, and then the fallback is asked. What the fallback
  // returns is not filtered.
  if (Stream && Filter) Filter(Name, Stream);
  if (!Stream && Fallback) Stream = Fallback(Name);
  return Stream;
}

bool TFileAccessor::ResolveDiskPath(std::u16string& Name) {
  std::u16string Path = ShowRegularFilePath(Name);
  if (Path.empty()) Path = ShowRegularFilePath(ExpandShowPathLocked(Name));
  // Only the last component is kept: with base folder C:/Show, D:/Old/a.png is tried as
  // C:/Show/a.png.
  if (Path.empty() && !BaseFolder.empty()) Path = ShowRegularFilePath(JoinPath(BaseFolder, LastNameComponent(Name)));
  if (Path.empty()) Path = FSource->LastResortDiskPath(Name);
  if (Path.empty()) return false;
  // Name is written only on success, so a failed call leaves it unchanged.
  Name = Path;
  return true;
}

TRef<TFileStream> TFileAccessor::OpenDiskFile(const std::u16string& Name) {
  std::u16string Path = Name;
  if (!ResolveDiskPath(Path)) return nullptr;
  return OpenShowDiskFile(Path);
}

TRef<TFileAccessor> TFileAccessor::Clone() {
  TRef<TFileAccessor> Copy = MakeRef<TFileAccessor>(FSource.Get());
  Copy->BaseFolder = BaseFolder;
  return Copy;
}

TRef<show::TVykImage> GetImage(TFileAccessor* Accessor, const std::u16string& Name) {
  VYK_ASSERT(Accessor, "TFileAccessor not Assigned for fn: \"" + ToUtf8(Name) + "\"");
  return GetSharedImage(Accessor->Source(), Name);
}

TRef<TFileAccessor> CreateDefaultFileAccessor() {
  TRef<TRealFileSource> Source = MakeRef<TRealFileSource>();
  TRef<TFileAccessor> Accessor = MakeRef<TFileAccessor>(Source.Get());
  if (DefaultAccessor) Accessor->BaseFolder = DefaultAccessor->BaseFolder;
  return Accessor;
}

// The pointer carries no reference; a caller keeping it across SetDefaultFileAccessor needs its
// own.
TFileAccessor* DefaultFileAccessor() { return DefaultAccessor.Get(); }

void SetDefaultFileAccessor(TRef<TFileAccessor> Accessor) { DefaultAccessor = std::move(Accessor); }
