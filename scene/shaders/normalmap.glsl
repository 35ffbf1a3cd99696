#version 330 core
// Content displaced by a normal map: the content is read at its coordinates moved by the
// map's (red, green) - 0.5 times p0.xy, and un-premultiplied. A transparent content texel
// gives transparent black.
in vec4 vTexCoord;
in vec4 vColor;
uniform sampler2D Texture0;
uniform sampler2D Texture1;
uniform vec4 p0;
layout(location = 0) out vec4 Target0;

void main() {
  vec4 n = texture(Texture0, vTexCoord.xy);
  vec4 k = texture(Texture1, vTexCoord.zw + (n.xy - 0.5) * p0.xy);
  vec3 rgb = k.a > 0.0 ? k.rgb / k.a : vec3(0.0);
  Target0 = vec4(rgb, k.a * vColor.a);
}
