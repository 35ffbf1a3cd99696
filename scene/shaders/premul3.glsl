#version 330 core
// Content through a coloured stencil: the stencil's brightest channel masks the content's
// alpha, its hue (faded to white where it is grey) tints the content's colour. A transparent
// content texel gives transparent black.
in vec4 vTexCoord;
in vec4 vColor;
uniform sampler2D Texture0;
uniform sampler2D Texture1;
layout(location = 0) out vec4 Target0;

void main() {
  vec4 s = texture(Texture0, vTexCoord.xy);
  float grey = (1.0 - abs(s.r - s.g)) * (1.0 - abs(s.g - s.b)) * (1.0 - abs(s.b - s.r));
  vec3 tint = mix(s.rgb, vec3(1.0), grey);
  float mask = max(s.r, max(s.g, s.b));
  vec4 k = texture(Texture1, vTexCoord.zw);
  vec3 rgb = k.a > 0.0 ? tint * k.rgb / k.a : vec3(0.0);
  Target0 = vec4(rgb, mask * k.a * vColor.a);
}
