#version 330 core
// Colour grading through two 32 x 32 x 32 lookup volumes mixed by p0.x, on straight colour.
in vec4 vTexCoord;
in vec4 vColor;
uniform sampler2D Texture0;
uniform sampler3D Texture1;
uniform sampler3D Texture2;
uniform vec4 p0;
layout(location = 0) out vec4 Target0;

void main() {
  vec4 c = texture(Texture0, vTexCoord.xy);
  vec3 p = c.rgb * vColor.rgb * 0.96875 + 0.015625;
  vec3 graded = mix(texture(Texture1, p).rgb, texture(Texture2, p).rgb, p0.x);
  Target0 = vec4(graded, c.a * vColor.a);
}
