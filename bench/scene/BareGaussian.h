#pragma once
// The plain separable Gaussian the blur benchmarks' bare GL references draw with: one pass of
// half-width p0.z taps (sigma p0.w) along the step p0.xy, normalised by the weights' sum.

namespace bare_gaussian {

inline constexpr char BareGaussianShader[] =
    "#version 330 core\n"
    "in vec4 vTexCoord;\n"
    "in vec4 vColor;\n"
    "uniform sampler2D Texture0;\n"
    "uniform vec4 p0;\n"
    "layout(location = 0) out vec4 Target0;\n"
    "void main() {\n"
    "  int n = int(p0.z);\n"
    "  float k = 1.0 / (2.0 * p0.w * p0.w);\n"
    "  vec4 s = vec4(0.0);\n"
    "  float t = 0.0;\n"
    "  for (int i = -n; i <= n; ++i) {\n"
    "    float w = exp(-float(i * i) * k);\n"
    "    s += w * texture(Texture0, vTexCoord.xy + float(i) * p0.xy);\n"
    "    t += w;\n"
    "  }\n"
    "  Target0 = s / t;\n"
    "}\n";

}  // namespace bare_gaussian
