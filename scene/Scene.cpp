/*
 * Runs the scene's start-up: the random generator, then the shader resources.
 */
#include "scene/Scene.h"

#include "scene/SceneShaders.h"
#include "scene/transitions/Random.h"

void InitializeScene() {
  InitializeRandom();
  InitializeSceneShaders();
}
