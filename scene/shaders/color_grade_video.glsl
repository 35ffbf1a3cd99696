#version 330 core
// A Y, U, V frame (three A8 planes, Y at the first coordinates, U and V at the second)
// converted and graded by two lookup volumes indexed (V, U, Y), mixed by p0.x.
in vec4 vTexCoord;
in vec4 vColor;
uniform sampler2D Texture0;
uniform sampler2D Texture1;
uniform sampler2D Texture2;
uniform sampler3D Texture3;
uniform sampler3D Texture4;
uniform vec4 p0;
layout(location = 0) out vec4 Target0;

void main() {
  float y = texture(Texture0, vTexCoord.xy).a;
  float u = texture(Texture1, vTexCoord.zw).a;
  float v = texture(Texture2, vTexCoord.zw).a;
  vec3 p = vec3(v, u, y) * 0.96875 + 0.015625;
  Target0 = vec4(mix(texture(Texture3, p).rgb, texture(Texture4, p).rgb, p0.x), vColor.a);
}
