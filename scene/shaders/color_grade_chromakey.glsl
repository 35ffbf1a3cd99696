#version 330 core
// color_grade_video with a chroma key: p1 = (tolerance, 1 / tolerance), p2 = (key U, key V).
// Within the tolerance of the key the alpha falls off with the square of the distance.
in vec4 vTexCoord;
in vec4 vColor;
uniform sampler2D Texture0;
uniform sampler2D Texture1;
uniform sampler2D Texture2;
uniform sampler3D Texture3;
uniform sampler3D Texture4;
uniform vec4 p0;
uniform vec4 p1;
uniform vec4 p2;
layout(location = 0) out vec4 Target0;

void main() {
  float y = texture(Texture0, vTexCoord.xy).a;
  float u = texture(Texture1, vTexCoord.zw).a;
  float v = texture(Texture2, vTexCoord.zw).a;
  vec3 p = vec3(v, u, y) * 0.96875 + 0.015625;
  vec3 rgb = mix(texture(Texture3, p).rgb, texture(Texture4, p).rgb, p0.x);
  float d = abs((u - p2.x) + (v - p2.y)) * 0.5;
  float k = d * p1.y;
  float a = d < p1.x ? k * k * vColor.a : vColor.a;
  Target0 = vec4(rgb, a);
}
