/*
 * Registers a new tag with its store, if given one.
 */
#include "imaging/ImageTags.h"

#include "imaging/BitmapStore.h"

TTilesTag::TTilesTag(TBitmapStore* Store) {
  if (Store) Store->AddTag(this);
}
