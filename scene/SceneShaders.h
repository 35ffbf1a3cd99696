#pragma once
// The scene's pixel shaders: GLSL fragment shaders under scene/shaders/, compiled into the
// program as data resources and found by name ("unsharp", "HorzShader" ...).
#include <string_view>

#include "foundation/ByteString.h"

// The shader's source as a draw operator takes it (text beginning "#version"); empty, and the
// reason logged, when the program holds no shader of that name.
TByteString SceneShaderCode(std::string_view Name);
// Makes the shaders findable; called by InitializeScene.
void InitializeSceneShaders();
