#version 330 core
// The first texture moved toward the second by p0.x.
in vec4 vTexCoord;
in vec4 vColor;
uniform sampler2D Texture0;
uniform sampler2D Texture1;
uniform vec4 p0;
layout(location = 0) out vec4 Target0;

void main() {
  vec4 a = texture(Texture0, vTexCoord.xy);
  Target0 = a + p0.x * (texture(Texture1, vTexCoord.zw) - a);
}
