#version 330 core
// Seven taps of a symmetric kernel along u: weights p0 = (w0, w1, w2, w3) as w0 w1 w2 w3 w2
// w1 w0, spaced p1.x apart; each tap's u clamped to [0, 1].
in vec4 vTexCoord;
in vec4 vColor;
uniform sampler2D Texture0;
uniform vec4 p0;
uniform vec4 p1;
layout(location = 0) out vec4 Target0;

vec4 Tap(float k) {
  return texture(Texture0, vec2(clamp(vTexCoord.x + k * p1.x, 0.0, 1.0), vTexCoord.y));
}

void main() {
  Target0 = p0.x * (Tap(-3.0) + Tap(3.0)) + p0.y * (Tap(-2.0) + Tap(2.0)) + p0.z * (Tap(-1.0) + Tap(1.0)) +
            p0.w * Tap(0.0);
}
