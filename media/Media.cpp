#include "media/Media.h"

#include <mutex>

namespace {
namespace media_impl {
std::once_flag Installed;
}  // namespace media_impl
}  // namespace

void InitializeMedia() {
  std::call_once(media_impl::Installed, [] {
    // Nothing to install yet: the decoders' source and converter hooks come here, in order.
  });
}
