#pragma once
// TFileUnzipper: unpacks a whole ZIP archive file into a folder, through the file API.
#include <string>

#include "foundation/Ref.h"
#include "foundation/RefObject.h"
#include "foundation/Stream.h"

class TFileUnzipper : public TRefObject {
 public:
  // Extracts every entry of the archive ZipFileName below OutputFolder, making folders as
  // needed and replacing files of the same names. Errors pass to the caller; files written
  // before them stay.
  void UnzipAll(const std::u16string& ZipFileName, const std::u16string& OutputFolder);
  // The archive: the source stream when one is set (one more reference), else the file
  // Name opened for reading; a missing file raises EFileOpenError.
  virtual TRef<TStream> OpenArchive(const std::u16string& Name);

  // An archive already open, read in place of the named file.
  void SetSource(TRef<TStream> Source) { FSource = std::move(Source); }
  TStream* Source() const { return FSource.Get(); }
  void Dispose() override;

 private:
  TRef<TStream> FSource;
};
