#include "imaging/Path.h"

#include "foundation/Assert.h"

int32_t PathNewItem(TPath& Path) {
  VYK_ASSERT(Path.Count >= 0, "");
  const int64_t Capacity = static_cast<int64_t>(Path.Items.size());
  if (Path.Count >= Capacity) {
    const int64_t Grown = Capacity == 0 ? 16 : Capacity * 2;
    VYK_ASSERT(Grown > Path.Count && Grown <= INT32_MAX, "");
    Path.Items.resize(static_cast<size_t>(Grown));
  }
  return Path.Count++;
}
