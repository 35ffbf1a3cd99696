#pragma once
// Searches of a show's project tree: the root container of a slide, video clips and where a
// show first uses them, and the picture that stands for a slide. Key frames ("KeyPoint") are
// skipped by every search; object types and GUID texts compare without regard to case.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TIniFile;
class TIniList;
class TIniObject;

// The value an absent "ImageIndex" reads as: the object has no index.
inline constexpr int32_t NoImageIndex = -2147483647;

// The first child object of type "Root"; when there is none, a child "Container" of type
// "Root" is appended and returned.
TIniObject* ObjectFindRootContainer(TIniList* Node);
// The first child object of type "VideoClip" whose "ClipGUID" equals Guid; nil when none.
TIniObject* FindVideoClipNode(const TIniList* Node, std::u16string_view Guid);
// Depth-first over the children: a "Video" with "ClipGUID" Guid (any "Video" when Guid is
// empty), or with WithFfmpegStills an "Image" whose "ImageName" has an extension of
// "tif tiff webp".
bool ContainsVideoClip(const TIniList* Node, std::u16string_view Guid, bool WithFfmpegStills);
// Milliseconds from the show's start to the first slide that uses the clip: 0 for slide 0,
// else "Times" / "opt_synchpos" + the slide index; -1 when no slide uses it or the project has
// no "Main" or "Times" section.
double FindVideoClipStartTime(const TIniFile* Project, std::u16string_view Guid);

// A picture of a slide: an object's "ImageIndex" and the file it shows.
struct TKeyImage {
  int32_t Index;
  std::u16string FileName;
};
// Gathers, depth-first, every "Image" or "Video" with an "ImageIndex": an image's
// "ImageName"; a video's clip file (the "VideoClip" under ClipsRoot with its "ClipGUID"), or
// its own "FileName" without such a clip.
void CollectKeyImages(const TIniList* Node, const TIniList* ClipsRoot, std::vector<TKeyImage>& Images);
// The file of the key image with the smallest index (the last gathered of equal ones); empty
// when none.
std::u16string FindSlidePicture(const TIniList* SlideSection, const TIniList* ClipsRoot);

// The decimal Index, ":" and Name.
std::u16string MakeIndexedName(std::u16string_view Name, int32_t Index);
// Result := the part of Text after its first ":" (true); without a ":" Result keeps what the
// caller put there (false).
bool StripIndexPrefix(std::u16string_view Text, std::u16string& Result);
