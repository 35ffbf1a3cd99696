#include "device3d/gl/GLBuiltinShaders.h"

// The vertex interface every shader of the program shares.
#define VYK_GLSL_VS_HEAD \
  "#version 330 core\n"  \
  "in vec4 POSITION;\n"  \
  "in vec4 TEXCOORD;\n"  \
  "in vec4 COLOR;\n"     \
  "out vec4 vTexCoord;\n" \
  "out vec4 vColor;\n"
#define VYK_GLSL_VS_TAIL                                     \
  "  vTexCoord = TEXCOORD;\n"                                \
  "  vColor = COLOR;\n"                                      \
  "  gl_Position = vec4(c.x, -c.y, 2.0 * c.z - c.w, c.w);\n" \
  "}\n"
#define VYK_GLSL_PS_HEAD                   \
  "#version 330 core\n"                    \
  "in vec4 vTexCoord;\n"                   \
  "in vec4 vColor;\n"                      \
  "uniform sampler2D Texture0;\n"          \
  "layout(location = 0) out vec4 Target0;\n"

const char ShaderVSMatrix[] = VYK_GLSL_VS_HEAD
    "uniform mat4 v0;\n"
    "void main() {\n"
    "  vec4 c = vec4(POSITION.xyz, 1.0) * v0;\n" VYK_GLSL_VS_TAIL;

const char ShaderVSViewport[] = VYK_GLSL_VS_HEAD
    "uniform vec4 v0;\n"
    "void main() {\n"
    "  vec4 c = vec4(POSITION.x / (v0.x * 0.5), POSITION.y / (v0.y * 0.5), POSITION.z / v0.y, 1.0);\n"
    VYK_GLSL_VS_TAIL;

const char ShaderPSTexture[] = VYK_GLSL_PS_HEAD
    "void main() {\n"
    "  Target0 = texture(Texture0, vTexCoord.xy);\n"
    "}\n";

// A premultiplied texel times a straight-alpha colour: (rgb / a x colour) premultiplied again
// by a x colour.a, which is rgb x colour.rgb x colour.a; a texel without alpha gives nothing.
// Written without the division (and without a branch) because these two draw most pixels.
const char ShaderPSPremulColor[] = VYK_GLSL_PS_HEAD
    "void main() {\n"
    "  vec4 c = texture(Texture0, vTexCoord.xy);\n"
    "  vec4 r = vec4(c.rgb * (vColor.rgb * vColor.a), c.a * vColor.a);\n"
    "  Target0 = c.a > 0.0 ? r : vec4(0.0);\n"
    "}\n";

// A premultiplied texel with its alpha times the colour's: rgb / a x (a x colour.a).
const char ShaderPSPremulAlpha[] = VYK_GLSL_PS_HEAD
    "void main() {\n"
    "  vec4 c = texture(Texture0, vTexCoord.xy);\n"
    "  Target0 = c.a > 0.0 ? c * vColor.a : vec4(0.0);\n"
    "}\n";

const char ShaderPSTextureColor[] = VYK_GLSL_PS_HEAD
    "void main() {\n"
    "  Target0 = texture(Texture0, vTexCoord.xy) * vColor;\n"
    "}\n";

const char ShaderPSTextureAlpha[] = VYK_GLSL_PS_HEAD
    "void main() {\n"
    "  vec4 t = texture(Texture0, vTexCoord.xy);\n"
    "  Target0 = vec4(t.rgb, t.a * vColor.a);\n"
    "}\n";

const char ShaderPSColor[] = VYK_GLSL_PS_HEAD
    "void main() {\n"
    "  Target0 = vColor;\n"
    "}\n";

#undef VYK_GLSL_VS_HEAD
#undef VYK_GLSL_VS_TAIL
#undef VYK_GLSL_PS_HEAD
