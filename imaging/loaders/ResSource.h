#pragma once
// Resource sources: files that hold many named resources of a few types (icon groups, icons,
// types named by text). The program's own container is one (XqResSource.h); a reader of
// other files can chain in through ModuleResSourceHook. OpenResSource picks the source for a
// file.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Ref.h"
#include "foundation/RefObject.h"
#include "foundation/Stream.h"

// A resource type: icon groups, icons, or the type whose name is Name.
struct TResType {
  enum : int32_t { IconGroup = 0, Icon = 1, Named = 2 };
  int32_t Kind = IconGroup;
  std::u16string Name;
};
extern const TResType ResTypeIconGroup;
extern const TResType ResTypeIcon;

// The names of the resources of one type in a source.
class TResList : public TRefObject {
 public:
  explicit TResList(TResType Type) : FType(std::move(Type)) {}
  void Add(std::u16string Name) { FNames.push_back(std::move(Name)); }
  int32_t Count() const { return static_cast<int32_t>(FNames.size()); }
  const std::vector<std::u16string>& Names() const { return FNames; }
  const TResType& Type() const { return FType; }

 private:
  TResType FType;
  std::vector<std::u16string> FNames;
};

// A file of named resources.
class TResSource : public TRefObject {
 public:
  explicit TResSource(std::u16string FileName = {}) : FFileName(std::move(FileName)) {}
  const std::u16string& FileName() const { return FFileName; }

  // The name of the resource at Index in the listing of Type; empty when there is none.
  virtual std::u16string GetResourceName(const TResType& Type, int32_t Index);
  // The names of the resources of Type (at most MaxCount where the source can stop early),
  // or nil.
  virtual TRef<TResList> ListResources(const TResType& Type, int32_t MaxCount) = 0;
  // The bytes of the resource; Bytes empty when it is absent.
  virtual void LoadResourceData(std::vector<uint8_t>& Bytes, const TResType& Type, const std::u16string& Name) = 0;
  // The resource's bytes in a memory stream at position 0; nil when it is absent or empty.
  virtual TRef<TStream> LoadResourceStream(const TResType& Type, const std::u16string& Name);

 protected:
  std::u16string FFileName;
};

// Opens the resources of another kind of file; nil when it is not one or cannot be read.
using TOpenResSourceFunc = TRef<TResSource> (*)(const std::u16string& Path);
// Asked for every file that is not a readable container. Nil here: this system reads no
// resources of program modules.
extern TOpenResSourceFunc ModuleResSourceHook;

// The source over Path: a ".xqres" file (any letter case) as a container, opened through the
// ReadFile hook; any other file, and a container that cannot be opened, through
// ModuleResSourceHook. Nil when neither reads it.
TRef<TResSource> OpenResSource(const std::u16string& Path);
