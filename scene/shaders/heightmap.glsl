#version 330 core
// Normals of a height map held in the blue channel, by central differences over the texel
// offsets p0.xy, encoded as colour n x 0.5 + 0.5; alpha from the map.
in vec4 vTexCoord;
in vec4 vColor;
uniform sampler2D Texture0;
uniform vec4 p0;
layout(location = 0) out vec4 Target0;

void main() {
  vec2 uv = vTexCoord.xy;
  float dx = p0.x, dy = p0.y;
  float l = texture(Texture0, uv - vec2(dx, 0.0)).b;
  float r = texture(Texture0, uv + vec2(dx, 0.0)).b;
  float t = texture(Texture0, uv - vec2(0.0, dy)).b;
  float b = texture(Texture0, uv + vec2(0.0, dy)).b;
  vec3 n = normalize(vec3((l - r) * 0.5, (b - t) * 0.5, dy));
  Target0 = vec4(n * 0.5 + 0.5, texture(Texture0, uv).a);
}
