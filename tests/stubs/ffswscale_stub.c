/* A libswscale look-alike for the FFmpeg loader tests: it reports the installed major version
   and exports some of the functions the program binds, but not sws_getCachedContext. */
#include <libswscale/version_major.h>

unsigned swscale_version(void) { return (unsigned)LIBSWSCALE_VERSION_MAJOR << 16; }
void sws_freeContext(void* Context) { (void)Context; }
int sws_scale(void) { return 0; }
