#include "foundation/FileUnzipper.h"

#include "foundation/FileStream.h"
#include "foundation/FileUtils.h"
#include "foundation/PathText.h"
#include "foundation/StdStreamAdapter.h"
#include "foundation/TextConv.h"
#include "foundation/Zipper.h"

void TFileUnzipper::UnzipAll(const std::u16string& ZipFileName, const std::u16string& OutputFolder) {
  TUnZipper Z;
  Z.OnOpenInput = [this](const std::string& Name) -> TUnZipper::TStreamPtr {
    return std::make_unique<TStdStreamAdapter>(OpenArchive(FromUtf8(Name)));
  };
  Z.OnCreateFile = [](const std::string& Name) -> TUnZipper::TStreamPtr {
    const std::u16string File = FromUtf8(Name);
    const std::u16string Parent = ExtractParentPath(File, false);
    if (!Parent.empty() && !DirExists(Parent)) ForceDirs(Parent);
    return std::make_unique<TStdStreamAdapter>(MakeRef<TFileStream>(File, GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS));
  };
  Z.SetZipFileName(ToUtf8(ZipFileName));
  Z.SetOutputFolder(ToUtf8(OutputFolder));
  Z.ExtractAll();
}

TRef<TStream> TFileUnzipper::OpenArchive(const std::u16string& Name) {
  if (FSource) return FSource;
  return MakeRef<TFileStream>(Name, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
}

void TFileUnzipper::Dispose() {
  FSource = nullptr;
  TRefObject::Dispose();
}
