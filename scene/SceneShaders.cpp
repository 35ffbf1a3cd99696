/*
 * Fetches shader code by name from the program's resources, which have to be registered before the
 * first lookup. A miss is logged and yields an empty string, which TGPUFilter::MakeShader turns
 * into nil.
 */
#include "scene/SceneShaders.h"

#include "foundation/Log.h"
#include "foundation/ResourceStream.h"
#include "foundation/TextConv.h"

// Generated from scene/shaders/ (see scene/CMakeLists.txt).
void RegisterSceneShaderResources();

void InitializeSceneShaders() { RegisterSceneShaderResources(); }

TByteString SceneShaderCode(std::string_view Name) {
  const std::u16string Key = FromUtf8(std::string(Name));
  TRef<TResourceStream> S = LoadResourceStream(Key);
  if (!S) {
    GetLog()->Log(u"SceneShaderCode: no shader named \"" + Key + u"\"");
    return TByteString();
  }
  return TByteString::FromBuffer(S->Memory(), static_cast<int32_t>(S->GetSize()));
}
