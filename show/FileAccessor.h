#pragma once
// TFileAccessor: the one way any part of the player reads a file of a show. It hides where
// the files are (its TFileSource), lets a filter replace what the source opened and a
// fallback answer what it did not, finds real disk files for the code that needs them, and
// hands out shared decoded images.
#include <functional>
#include <string>

#include "foundation/FileStream.h"
#include "foundation/Ref.h"
#include "show/FileSource.h"
#include "show/SharedImages.h"

// Asked when the source has no stream for Name.
using TAccessorFallback = std::function<TRef<TStream>(const std::u16string& Name)>;
// May replace the stream the source opened for Name.
using TAccessorFilter = std::function<void(const std::u16string& Name, TRef<TStream>& Stream)>;

class TFileAccessor : public TRefObject {
 public:
  // Source must be assigned (assertion); the accessor holds a reference to it.
  explicit TFileAccessor(TFileSource* Source);
  void Dispose() override;

  // The source's stream (filtered), else the fallback's; nil when neither has one.
  TRef<TStream> OpenStream(const std::u16string& Name);
  // True when Name is an existing regular file, or when its expansion (show/ShowPaths.h), the
  // base folder joined with its last component or, last, the source's last-resort path (a
  // folder show's project folder) is one; Name then becomes that file's disk path.
  bool ResolveDiskPath(std::u16string& Name);
  // The disk file ResolveDiskPath finds, opened for reading; nil when none (never raises,
  // never looks into a packed show).
  TRef<TFileStream> OpenDiskFile(const std::u16string& Name);
  // A new accessor over the same source with the same base folder (no hooks).
  virtual TRef<TFileAccessor> Clone();

  TFileSource* Source() const { return FSource.Get(); }
  TAccessorFallback Fallback;
  TAccessorFilter Filter;
  std::u16string BaseFolder;

 private:
  TRef<TFileSource> FSource;
};

// The shared image of Name through Accessor. A nil accessor is an assertion failure
// ("TFileAccessor not Assigned for fn: \"<Name>\"").
TRef<show::TVykImage> GetImage(TFileAccessor* Accessor, const std::u16string& Name);

// A new accessor over a new TRealFileSource, with the base folder of DefaultFileAccessor when
// it exists.
TRef<TFileAccessor> CreateDefaultFileAccessor();
// The accessor made at start-up (nil before).
TFileAccessor* DefaultFileAccessor();
void SetDefaultFileAccessor(TRef<TFileAccessor> Accessor);
