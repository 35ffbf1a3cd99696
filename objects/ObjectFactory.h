#pragma once
// The object factory of the slide-object kinds this library makes, installed in
// ObjectFactoryHook, and the two image lookups of the text macros. Later kinds chain onto
// both: they keep the value they find and pass on what they do not handle.
#include <cstdint>
#include <string>

#include "foundation/Rect.h"
#include "objects/VykObject.h"

// Kinds 1 to 3 (frame, box, splitter) make a TVykBox, 4 and 5 (still and animated picture) a
// TVykImage, 6 a TVykText, 7 a TVykButton; every other kind nil.
TRef<TVykObject> CreateSlideObject(TVykObjectType Kind, TVykObject* Parent, TVykObjectProps* Props);
// Puts CreateSlideObject into an empty ObjectFactoryHook: a chain already built stays.
void InstallObjectFactory();

// The first picture of Object's tree that takes part in the image macros (Object itself, then
// its children in order through the hook): its name and, when loaded, its pixel size (Size
// left as it is without one). Nil when there is none.
using TFindFirstIndexedImageFunc = TVykObject* (*)(TVykObject* Object, std::u16string& Name, TPoint& Size);
extern TFindFirstIndexedImageFunc FindFirstIndexedImage;
// The same for the picture whose "ImageIndex" is N.
using TFindIndexedImageFunc = TVykObject* (*)(TVykObject* Object, int32_t N, std::u16string& Name, TPoint& Size);
extern TFindIndexedImageFunc FindIndexedImage;
