#version 330 core
// Per-channel curve grading (as color_grade_linear) of premultiplied colour: graded
// un-premultiplied and tinted, then premultiplied again. A transparent texel gives
// transparent black.
in vec4 vTexCoord;
in vec4 vColor;
uniform sampler2D Texture0;
uniform sampler2D Texture1;
uniform sampler2D Texture2;
uniform vec4 p0;
layout(location = 0) out vec4 Target0;

void main() {
  vec4 c = texture(Texture0, vTexCoord.xy);
  if (c.a <= 0.0) {
    Target0 = vec4(0.0);
    return;
  }
  vec4 r = vec4(c.rgb / c.a, c.a) * vColor;
  vec3 p = r.rgb * 0.99609375 + 0.001953125;
  vec3 a = vec3(texture(Texture1, vec2(p.r, 0.0)).r, texture(Texture1, vec2(p.g, 0.0)).g,
                texture(Texture1, vec2(p.b, 0.0)).b);
  vec3 b = vec3(texture(Texture2, vec2(p.r, 0.0)).r, texture(Texture2, vec2(p.g, 0.0)).g,
                texture(Texture2, vec2(p.b, 0.0)).b);
  Target0 = vec4(mix(a, b, p0.x) * r.a, r.a);
}
