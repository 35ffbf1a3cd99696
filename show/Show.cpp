/*
 * Starts the show model by running the subsystems' set-up in a fixed order under a once flag, and
 * takes it down with a separate list that releases the shows before the image cache.
 */
#include "show/Show.h"

#include <mutex>

#include "show/AnimatedFields.h"
#include "show/CalcFuncTable.h"
#include "show/ColorFilters.h"
#include "show/FileAccessor.h"
#include "show/ObjectMod.h"
#include "show/SharedImages.h"
#include "show/ShowColorManagement.h"
#include "show/ShowPaths.h"
#include "show/StoreChain.h"
#include "show/SystemColorProfile.h"
#include "show/TemplateIniUtils.h"

namespace {
namespace show_init_impl {
// Stays set after FinalizeShow, so a later InitializeShow does nothing; a set-up step that throws
// leaves it unset, and the next call reruns the whole list.
std::once_flag Initialized;
}  // namespace show_init_impl
}  // namespace

void InitializeShow() {
  std::call_once(show_init_impl::Initialized, [] {
    InitializeShowPaths();
    InitializeImageCache();
    SetDefaultFileAccessor(CreateDefaultFileAccessor());
    InitializeTemplateIniUtils();
    InitializeColorFilters();
    InitializeObjectMods();
    CheckAnimatedFieldTable();
    CheckObjectTypeNames();
    InitializeShowColorManagement();
  });
}

void FinalizeShow() {
  FinalizeShowColorManagement();
  RemoveDisplayColorProfile();
  FinalizeFilterClasses();
  FinalizeTemplateIniUtils();
  SetDefaultFileAccessor(nullptr);
  FinalizeImageCache();
  FreeStoreChain();
  FinalizeCalcFuncs();
}
