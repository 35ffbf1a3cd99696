#pragma once
// The icon services: one replaceable global TIconUtils object that says where the icon of a
// stock kind, a path, a folder or a file type lives (an icon location: a path, a comma and
// an index, or an icon name of the program's own icons) and loads the image of a location at
// a size. TDefIconUtils is the built-in one, which serves named icons from the icons
// container. This system has no shell or module icons: LoadShellIcon and the module
// resource hook report failure, so callers take the built-in icons.
#include <cstdint>
#include <mutex>
#include <string>

#include "foundation/Ref.h"
#include "foundation/RefObject.h"
#include "imaging/Image.h"
#include "imaging/loaders/XqResSource.h"

// Stock icon kinds.
enum TDlgIconType : uint8_t {
  ditNone = 0,
  ditError = 1,
  ditWarning = 2,
  ditQuestion = 3,
  ditInformation = 4,
  ditFile = 5,
  ditFolder = 6,
};

// The base service: knows no icon at all.
class TIconUtils : public TRefObject {
 public:
  // The location of a stock icon: empty.
  virtual std::u16string StockIconLocation(uint8_t Kind);
  // The location of the icon of a file or folder: FileTypeIconLocation(Path).
  virtual std::u16string PathIconLocation(const std::u16string& Path);
  // FolderIconInfo without the display name.
  virtual bool FolderIconLocation(const std::u16string& Path, std::u16string& Location);
  // The icon location and display name of a folder: false, both empty.
  virtual bool FolderIconInfo(const std::u16string& Path, std::u16string& Location, std::u16string& Info);
  // The location of a file type's icon: empty.
  virtual std::u16string FileTypeIconLocation(const std::u16string& Path);
  // The image of Location at about Width x Height: nil.
  virtual TRef<TImage> LoadIcon(const std::u16string& Location, int32_t Width, int32_t Height);
};

// The built-in service: locations are icon names of the icons container ("dlg_error",
// "dlg_warning", "dlg_question", "dlg_information", "file", "folder").
class TDefIconUtils : public TIconUtils {
 public:
  // Releases the container.
  void Dispose() override;
  // The stock icon's name; empty for ditNone; a kind above ditFolder is an assertion failure.
  std::u16string StockIconLocation(uint8_t Kind) override;
  // "folder" for an existing folder, else "file".
  std::u16string PathIconLocation(const std::u16string& Path) override;
  // Location "folder" for an empty Path or an existing folder, else "file"; Info empty; true.
  bool FolderIconInfo(const std::u16string& Path, std::u16string& Location, std::u16string& Info) override;
  // "file".
  std::u16string FileTypeIconLocation(const std::u16string& Path) override;
  // The entry of the icon group Name that best fits the size (TResIconGroup.BestEntry); nil
  // for an empty or unknown name, damaged icon data, or when no icons container opens. The
  // container is looked for once, on first use: IconsFileName beside the program, then in the
  // developer tree under %XQROOT%, then the copy built into the program.
  TRef<TImage> LoadIcon(const std::u16string& Location, int32_t Width, int32_t Height) override;

 private:
  // The container, opened on the first call; nil when none opened. Called under FLock.
  TXqResSource* Icons();

  std::mutex FLock;  // the container's stream is read by one caller at a time
  bool FLookedUp = false;
  TRef<TXqResSource> FIcons;
};

// The current service; a TDefIconUtils is made when none is installed. No reference is added
// for the caller.
TIconUtils* GetIconUtils();
// Releases the current service and installs Utils (nil: the next GetIconUtils makes a
// TDefIconUtils).
void SetIconUtils(TRef<TIconUtils> Utils);

// The side asked for when a caller gives none, at 96 pixels per inch.
extern int32_t DefaultIconSize;
// Where the icons container is looked for, relative to the program's folder.
extern std::u16string IconsFileName;
// The copy of the icons container built into the program.
extern const char16_t BuiltInIconsName[];

// An icon image with the size a caller lays it out at.
struct TIconImageRec {
  TRef<TImage> Image;
  int32_t Width = 0;
  int32_t Height = 0;
};
// The image of Location from the current service. A Width of 0 or less asks for
// DefaultIconSize scaled by the screen's horizontal pixels per inch over 96, a Height of 0 or
// less for that width. Rec's sides are Width and Height where they are positive, else the
// image's own; 0 without an image. An empty Location gives no image.
void MakeIconImage(TIconImageRec& Rec, const std::u16string& Location, int32_t Width, int32_t Height);

// Splits Location at its last comma into a path and the decimal index after the comma (0
// when it is not a number, or without a comma, when the whole text is the path). A non-empty
// path is normalised (NormalizePath).
void SplitIconLocation(const std::u16string& Location, std::u16string& Path, int32_t& Index);
// The shell's icon of a file; this system has none: nil.
TRef<TImage> LoadShellIcon(const std::u16string& Path, int32_t Index, int32_t Width, int32_t Height);
// The icon at a location of the form "path,index" through the shell: nil here.
TRef<TImage> LoadIconFromLocation(const std::u16string& Location, int32_t Width, int32_t Height);
