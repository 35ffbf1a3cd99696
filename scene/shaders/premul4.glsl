#version 330 core
// A premultiplied texel tinted by the vertex colour: un-premultiplied, multiplied, and
// premultiplied again. A transparent texel gives transparent black.
in vec4 vTexCoord;
in vec4 vColor;
uniform sampler2D Texture0;
layout(location = 0) out vec4 Target0;

void main() {
  vec4 c = texture(Texture0, vTexCoord.xy);
  if (c.a <= 0.0) {
    Target0 = vec4(0.0);
    return;
  }
  vec4 r = vec4(c.rgb / c.a, c.a) * vColor;
  Target0 = vec4(r.rgb * r.a, r.a);
}
