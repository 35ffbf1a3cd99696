/*
 * Releases both references before the base class finishes the disposal.
 */
#include "show/VykFilter.h"

void TVykFilter::Dispose() {
  Filter = nullptr;
  Effect = nullptr;
  TRefObject::Dispose();
}
