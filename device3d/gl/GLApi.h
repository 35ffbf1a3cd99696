#pragma once
// The GL entry points: the core-profile header with its prototypes, called directly through
// glvnd (no function loader). Only code of the GL layer, its tools and its tests includes it.
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>
