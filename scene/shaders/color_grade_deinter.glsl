#version 330 core
// color_grade_video with Y interpolated between two lines of one field: p1 = (rows,
// 1 / rows), p2 = (offset A, offset B).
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

float FieldLine(float r) { return texture(Texture0, vec2(vTexCoord.x, r / p1.x)).a; }

void main() {
  float t = p1.x * vTexCoord.y + p2.y;
  float b = floor(t / 2.0) * 2.0 + 0.5;
  float y = mix(FieldLine(b + p2.x), FieldLine(b + p2.x + 2.0), (t - b) / 2.0);
  float u = texture(Texture1, vTexCoord.zw).a;
  float v = texture(Texture2, vTexCoord.zw).a;
  vec3 p = vec3(v, u, y) * 0.96875 + 0.015625;
  Target0 = vec4(mix(texture(Texture3, p).rgb, texture(Texture4, p).rgb, p0.x), vColor.a);
}
