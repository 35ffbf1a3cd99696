// TExtractorWrapper: creation, teardown and the file it plays.
#include "objects/ExtractorWrapper.h"

TExtractorWrapper::TExtractorWrapper(TVykSlideHost* AHost, const std::u16string& AName) : Host(AHost) {
  Name = AName;
  const size_t Colon = AName.find(u':');
  if (Colon != std::u16string::npos) Guid = AName.substr(Colon + 1);
  Clips = MakeRef<TList>();
}

void TExtractorWrapper::Dispose() {
  DropExtractor();
  if (Host) Host->RemoveExtractor(this);
  Clips = nullptr;
  TAbstractExtractorWrapper::Dispose();
}

void TExtractorWrapper::SetFileName(const std::u16string& AName) { FileName = AName; }
