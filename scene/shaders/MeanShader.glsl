#version 330 core
// One-sided line mean: the taps at uv + i x p0.xy for i = 0, 1, ... while i <= p1.x - 1, plus
// the tap at uv + (p1.y - 1) x p0.xy weighted by frac(p1.x), all divided by p1.x (at most 20
// whole taps).
in vec4 vTexCoord;
in vec4 vColor;
uniform sampler2D Texture0;
uniform vec4 p0;
uniform vec4 p1;
layout(location = 0) out vec4 Target0;

void main() {
  vec2 uv = vTexCoord.xy;
  vec4 sum = vec4(0.0);
  for (int i = 0; i < 20; ++i) {
    if (float(i) > p1.x - 1.0) break;
    sum += texture(Texture0, uv + float(i) * p0.xy);
  }
  sum += texture(Texture0, uv + (p1.y - 1.0) * p0.xy) * fract(p1.x);
  Target0 = sum / p1.x;
}
