/*
 * Reads a show's project tree by walking the child objects of its lists. IsType, ItemText and
 * SameGuid do the comparing; the searches differ in how deep they go and what they return.
 * ContainsVideoClip and CollectKeyImages recurse through a slide, and FindVideoClipStartTime and
 * FindSlidePicture turn their findings into a time and a file name. Only ObjectFindRootContainer
 * changes the tree.
 */
#include "show/VykUtils.h"

#include "foundation/CaseFolding.h"
#include "foundation/IniFile.h"
#include "foundation/NumberText.h"
#include "show/FileExtList.h"

namespace {
namespace vykutils_impl {

// An object's type is its own string value, not its key: the root container has the key
// "Container" and the value "Root".
bool IsType(const TIniObject* Obj, std::u16string_view Type) {
  return SameTextFolded(TIniItem::GetString(Obj), Type);
}

std::u16string ItemText(const TIniList* Node, std::u16string_view Key) {
  return TIniItem::GetString(TIniList::FindItem(Node, Key));
}

bool SameGuid(const TIniList* Node, std::u16string_view Guid) {
  return SameTextFolded(ItemText(Node, u"ClipGUID"), Guid);
}

// "Slide" followed by a decimal number 1 .. Limit without leading zeros: the number, else 0.
int64_t SlideSectionNumber(std::u16string_view Name, int64_t Limit) {
  // At most ten digits may follow the five letters, so N stays far below the int64_t limit.
  // Refusing a leading zero rules out "Slide0" and gives each slide one spelling: "Slide12" yields
  // 1, then 1 * 10 + 2 = 12, while "Slide012" yields 0.
  if (Name.size() < 6 || Name.size() > 15 || !SameTextFolded(Name.substr(0, 5), u"Slide") || Name[5] == u'0')
    return 0;
  int64_t N = 0;
  for (char16_t C : Name.substr(5)) {
    if (C < u'0' || C > u'9') return 0;
    N = N * 10 + (C - u'0');
  }
  return N <= Limit ? N : 0;
}

}  // namespace vykutils_impl
}  // namespace

TIniObject* ObjectFindRootContainer(TIniList* Node) {
  using namespace vykutils_impl;
  if (!Node) return nullptr;
  for (TIniObject* O = TIniList::FirstObject(Node); O; O = Node->NextObject(O))
    if (IsType(O, u"Root")) return O;
  // The parent list holds the new block's reference.
  return new TIniObject(Node, u"Container", u"Root");
}

TIniObject* FindVideoClipNode(const TIniList* Node, std::u16string_view Guid) {
  using namespace vykutils_impl;
  if (!Node) return nullptr;
  for (TIniObject* O = TIniList::FirstObject(Node); O; O = Node->NextObject(O))
    if (IsType(O, u"VideoClip") && SameGuid(O, Guid)) return O;
  return nullptr;
}

bool ContainsVideoClip(const TIniList* Node, std::u16string_view Guid, bool WithFfmpegStills) {
  using namespace vykutils_impl;
  if (!Node) return false;
  for (TIniObject* O = TIniList::FirstObject(Node); O; O = Node->NextObject(O)) {
    // Skips the whole subtree as well, since the recursion at the foot of the loop is not reached.
    if (IsType(O, u"KeyPoint")) continue;
    if (IsType(O, u"Video") && (Guid.empty() || SameGuid(O, Guid))) return true;
    if (WithFfmpegStills && IsType(O, u"Image") && FindFileExtInList(ItemText(O, u"ImageName"), u"tif tiff webp") >= 0)
      return true;
    // A "Video" with another GUID is no dead end: its children are searched too.
    if (ContainsVideoClip(O, Guid, WithFfmpegStills)) return true;
  }
  return false;
}

double FindVideoClipStartTime(const TIniFile* Project, std::u16string_view Guid) {
  using namespace vykutils_impl;
  if (!Project || !Project->FindSection(u"Main")) return -1;
  const TIniSection* Times = Project->FindSection(u"Times");
  if (!Times) return -1;
  // Without a slide count the limit is 0, so no section qualifies and the result is -1.
  const int64_t Count = TIniItem::GetInt(TIniList::FindItem(Times, u"opt_slidescount"), 0);
  // The sections that exist are walked rather than every number up to the slide count, which a
  // show may give as any large value: the first slide is the smallest number found.
  int64_t First = 0;
  const TSectionList* Sections = Project->Sections();
  for (int32_t I = 0; Sections && I < Sections->GetCount(); ++I) {
    TIniSection* S = Sections->GetSection(I);
    const int64_t N = SlideSectionNumber(TIniItem::GetKey(S), Count);
    // Only a number below the best so far is worth a tree search. With the clip in Slide7, Slide3
    // and Slide5, stored in that order, First becomes 7, then 3, and Slide5 is passed over.
    if (N == 0 || (First != 0 && N >= First)) continue;
    // Lookups find the first of two sections of one name.
    if (Project->FindSection(TIniItem::GetKey(S)) != S) continue;
    if (ContainsVideoClip(S, Guid, false)) First = N;
  }
  if (First == 0) return -1;
  // Section names count from 1 and slide indexes from 0, so Slide1 starts the show, and a clip
  // first used in Slide3 reads "opt_synchpos2". A missing entry reads as 0.
  if (First == 1) return 0;
  return TIniItem::GetFloat(TIniList::FindItem(Times, u"opt_synchpos" + IntToStr(First - 1)), 0);
}

void CollectKeyImages(const TIniList* Node, const TIniList* ClipsRoot, std::vector<TKeyImage>& Images) {
  using namespace vykutils_impl;
  if (!Node) return;
  for (TIniObject* O = TIniList::FirstObject(Node); O; O = Node->NextObject(O)) {
    if (IsType(O, u"KeyPoint")) continue;
    const bool IsImage = IsType(O, u"Image");
    if (IsImage || IsType(O, u"Video")) {
      const int32_t Index = TIniItem::GetInt(TIniList::FindItem(O, u"ImageIndex"), NoImageIndex);
      // An object without an index adds no picture, but its children are still visited below.
      if (Index != NoImageIndex) {
        std::u16string File;
        if (IsImage) {
          File = ItemText(O, u"ImageName");
        } else {
          // A clip that is found decides the file; the video's own "FileName" is read only when
          // there is no such clip.
          const TIniObject* Clip = ClipsRoot ? FindVideoClipNode(ClipsRoot, ItemText(O, u"ClipGUID")) : nullptr;
          File = ItemText(Clip ? static_cast<const TIniList*>(Clip) : O, u"FileName");
        }
        Images.push_back(TKeyImage{Index, std::move(File)});
      }
    }
    CollectKeyImages(O, ClipsRoot, Images);
  }
}

std::u16string FindSlidePicture(const TIniList* SlideSection, const TIniList* ClipsRoot) {
  std::vector<TKeyImage> Images;
  CollectKeyImages(SlideSection, ClipsRoot, Images);
  const TKeyImage* Best = nullptr;
  // The <= lets a later picture replace an equal one: of the indexes 4, 2, 2 the third entry wins.
  // Best points into Images, which no longer grows here.
  for (const TKeyImage& K : Images)
    if (!Best || K.Index <= Best->Index) Best = &K;
  return Best ? Best->FileName : std::u16string();
}

std::u16string MakeIndexedName(std::u16string_view Name, int32_t Index) {
  std::u16string S = IntToStr(Index);
  S += u':';
  S.append(Name);
  return S;
}

bool StripIndexPrefix(std::u16string_view Text, std::u16string& Result) {
  // Cutting at the first colon undoes MakeIndexedName even for names that hold colons: "3:a:b"
  // gives "a:b". A text ending in its only colon gives an empty Result and true.
  const size_t P = Text.find(u':');
  if (P == std::u16string_view::npos) return false;
  Result.assign(Text.substr(P + 1));
  return true;
}
