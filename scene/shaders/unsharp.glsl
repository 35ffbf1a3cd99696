#version 330 core
// Unsharp mask: the source plus amount times its difference from the 1 2 1 blurred source,
// per channel where that difference reaches the threshold. p0 = (texel width, texel height,
// threshold, amount).
in vec4 vTexCoord;
in vec4 vColor;
uniform sampler2D Texture0;
uniform vec4 p0;
layout(location = 0) out vec4 Target0;

void main() {
  vec2 uv = vTexCoord.xy;
  vec2 dx = vec2(p0.x, 0.0);
  vec2 dy = vec2(0.0, p0.y);
  vec4 c = texture(Texture0, uv);
  vec4 b = texture(Texture0, uv - dx - dy) + 2.0 * texture(Texture0, uv - dy) + texture(Texture0, uv + dx - dy) +
           2.0 * texture(Texture0, uv - dx) + 4.0 * c + 2.0 * texture(Texture0, uv + dx) +
           texture(Texture0, uv - dx + dy) + 2.0 * texture(Texture0, uv + dy) + texture(Texture0, uv + dx + dy);
  b = b * 0.0625;
  vec3 d = c.rgb - b.rgb;
  vec3 sharp = c.rgb + d * p0.w;
  vec3 use = step(vec3(0.0), abs(d) - vec3(p0.z));
  Target0 = vec4(mix(c.rgb, sharp, use), c.a);
}
