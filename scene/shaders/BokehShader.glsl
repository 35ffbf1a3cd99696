#version 330 core
// One-sided line mean moved toward the line maximum: the taps at uv + i x p0.xy while
// i <= p1.x - 1 and the tap at uv + (p1.x - 1) x p0.xy (weighted frac(p1.x) in the mean);
// result mean + p1.y x (maximum - mean).
in vec4 vTexCoord;
in vec4 vColor;
uniform sampler2D Texture0;
uniform vec4 p0;
uniform vec4 p1;
layout(location = 0) out vec4 Target0;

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
  vec4 last = texture(Texture0, uv + (p1.x - 1.0) * p0.xy);
  sum += last * fract(p1.x);
  top = max(top, last);
  vec4 mean = sum / p1.x;
  Target0 = mean + p1.y * (top - mean);
}
