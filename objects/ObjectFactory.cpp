/*
 * Creates slide objects by kind and searches an object tree, parent before children, for a picture
 * by its image index. Both searches share one template and descend through the public hook
 * variables instead of calling themselves, so a lookup chained into a hook is also asked about
 * each nested child. The factory itself is reached through ObjectFactoryHook once installed.
 */
#include "objects/ObjectFactory.h"

#include "objects/VykBox.h"
#include "objects/VykButton.h"
#include "objects/VykImage.h"
#include "objects/VykText.h"

namespace {

// Object itself when Accept takes it as a picture of the macros, else the first answer of the
// hook over its children in order.
template <class TAccept, class TAsk>
TVykObject* FindPictureInTree(TVykObject* Object, std::u16string& Name, TPoint& Size, TAccept Accept, TAsk AskChild) {
  if (!Object) return nullptr;
  // Name and Size are written only on a match, so a failed search leaves the caller's values
  // alone.
  if (auto* Picture = dynamic_cast<TVykImage*>(Object); Picture && Accept(*Picture)) {
    Name = Picture->ImageName;
    if (Picture->Image) Size = Picture->Image->Params().Size;
    return Object;
  }
  // With children A and B, B is asked only after A's whole subtree gave nil.
  for (int32_t I = 0; I < Object->ChildCount(); ++I)
    if (TVykObject* Found = AskChild(Object->GetChild(I))) return Found;
  return nullptr;
}

TVykObject* FindFirstIndexedPicture(TVykObject* Object, std::u16string& Name, TPoint& Size) {
  return FindPictureInTree(
      Object, Name, Size, [](const TVykImage& P) { return P.ImageIndex != ImageIndexNone; },
      [&](TVykObject* Child) { return FindFirstIndexedImage(Child, Name, Size); });
}

TVykObject* FindIndexedPicture(TVykObject* Object, int32_t N, std::u16string& Name, TPoint& Size) {
  return FindPictureInTree(
      Object, Name, Size, [N](const TVykImage& P) { return P.ImageIndex == N; },
      [&](TVykObject* Child) { return FindIndexedImage(Child, N, Name, Size); });
}

}  // namespace

// Both hooks start from constant addresses, so they are set before any dynamic initialiser can
// chain onto them.
TFindFirstIndexedImageFunc FindFirstIndexedImage = &FindFirstIndexedPicture;
TFindIndexedImageFunc FindIndexedImage = &FindIndexedPicture;

TRef<TVykObject> CreateSlideObject(TVykObjectType Kind, TVykObject* Parent, TVykObjectProps* Props) {
  switch (Kind) {
    case pot_Frame:
    case pot_Box:
    case pot_Splitter:
      return TVykObject::Create<TVykBox>(Parent, Props);
    case pot_StaticImage:
    case pot_AniImage:
      return TVykObject::Create<TVykImage>(Parent, Props);
    case pot_Text:
      return TVykObject::Create<TVykText>(Parent, Props);
    case pot_Button:
      return TVykObject::Create<TVykButton>(Parent, Props);
    default:
      return nullptr;
  }
}

void InstallObjectFactory() {
  // Overwriting a filled hook on a repeated call would drop the kinds chained in front.
  if (!ObjectFactoryHook) ObjectFactoryHook = &CreateSlideObject;
}
