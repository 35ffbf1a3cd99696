#include "scene/Scene.h"

#include "scene/transitions/Random.h"

void InitializeScene() { InitializeRandom(); }
