#version 330 core
// Two outputs of one line: Target0 the one-sided mean of MeanShader (extra tap at p1.y - 1),
// Target1 the per-channel maximum over the taps and the tap at p1.x - 1.
in vec4 vTexCoord;
in vec4 vColor;
uniform sampler2D Texture0;
uniform vec4 p0;
uniform vec4 p1;
layout(location = 0) out vec4 Target0;
layout(location = 1) out vec4 Target1;

void main() {
  vec2 uv = vTexCoord.xy;
  vec4 sum = vec4(0.0);
  vec4 top = vec4(0.0);
  for (int i = 0; i < 20; ++i) {
    if (float(i) > p1.x - 1.0) break;
    vec4 t = texture(Texture0, uv + float(i) * p0.xy);
    sum += t;
    top = max(top, t);
  }
  sum += texture(Texture0, uv + (p1.y - 1.0) * p0.xy) * fract(p1.x);
  top = max(top, texture(Texture0, uv + (p1.x - 1.0) * p0.xy));
  Target0 = sum / p1.x;
  Target1 = top;
}
