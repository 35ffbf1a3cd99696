#version 330 core
// Colour grading through two lookup volumes mixed by p0.x, on premultiplied colour: graded
// un-premultiplied and tinted, then premultiplied again. A transparent texel gives
// transparent black.
in vec4 vTexCoord;
in vec4 vColor;
uniform sampler2D Texture0;
uniform sampler3D Texture1;
uniform sampler3D Texture2;
uniform vec4 p0;
layout(location = 0) out vec4 Target0;

void main() {
  vec4 c = texture(Texture0, vTexCoord.xy);
  if (c.a <= 0.0) {
    Target0 = vec4(0.0);
    return;
  }
  vec4 r = vec4(c.rgb / c.a, c.a) * vColor;
  vec3 p = r.rgb * 0.96875 + 0.015625;
  vec3 graded = mix(texture(Texture1, p).rgb, texture(Texture2, p).rgb, p0.x);
  Target0 = vec4(graded * r.a, r.a);
}
