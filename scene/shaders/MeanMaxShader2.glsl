#version 330 core
// As MeanMaxShader, but the maximum (Target1) is taken over the previous maximum image
// (Texture1) at the same tap positions.
in vec4 vTexCoord;
in vec4 vColor;
uniform sampler2D Texture0;
uniform sampler2D Texture1;
uniform vec4 p0;
uniform vec4 p1;
layout(location = 0) out vec4 Target0;
layout(location = 1) out vec4 Target1;

void main() {
  vec2 uv = vTexCoord.xy;
  vec2 uv1 = vTexCoord.zw;
  vec4 sum = vec4(0.0);
  vec4 top = vec4(0.0);
  for (int i = 0; i < 20; ++i) {
    if (float(i) > p1.x - 1.0) break;
    sum += texture(Texture0, uv + float(i) * p0.xy);
    top = max(top, texture(Texture1, uv1 + float(i) * p0.xy));
  }
  sum += texture(Texture0, uv + (p1.y - 1.0) * p0.xy) * fract(p1.x);
  top = max(top, texture(Texture1, uv1 + (p1.x - 1.0) * p0.xy));
  Target0 = sum / p1.x;
  Target1 = top;
}
