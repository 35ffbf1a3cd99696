#version 330 core
// The 1 4 6 4 1 binomial (divided by 16) along v with the tap spacing p0.y.
in vec4 vTexCoord;
in vec4 vColor;
uniform sampler2D Texture0;
uniform vec4 p0;
layout(location = 0) out vec4 Target0;

void main() {
  vec2 uv = vTexCoord.xy;
  vec2 d = vec2(0.0, p0.y);
  Target0 = (texture(Texture0, uv - 2.0 * d) + 4.0 * texture(Texture0, uv - d) + 6.0 * texture(Texture0, uv) +
             4.0 * texture(Texture0, uv + d) + texture(Texture0, uv + 2.0 * d)) * 0.0625;
}
