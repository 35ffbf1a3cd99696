#include "foundation/FileUnzipper.h"

#include "foundation/FileStream.h"
#include "foundation/StdStreamAdapter.h"
#include "foundation/TextConv.h"
#include "foundation/Zipper.h"

void TFileUnzipper::UnzipAll(const std::u16string& ZipFileName, const std::u16string& OutputFolder) {
  TUnZipper Z;
  Z.OnOpenInput = [this](const std::string& Name) -> TUnZipper::TStreamPtr {
    return std::make_unique<TStdStreamAdapter>(OpenArchive(FromUtf8(Name)));
  };
  // Output files are the unzipper's own: made below their folders (created as needed) through
  // the file API, replacing files of the same names.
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
