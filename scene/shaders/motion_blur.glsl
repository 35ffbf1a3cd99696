#version 330 core
// Accumulation of motion-blur sub-frames: (accumulated + sub-frame x p0.x) x p0.y.
in vec4 vTexCoord;
in vec4 vColor;
uniform sampler2D Texture0;
uniform sampler2D Texture1;
uniform vec4 p0;
layout(location = 0) out vec4 Target0;

void main() {
  vec2 uv = vTexCoord.xy;
  Target0 = (texture(Texture0, uv) + texture(Texture1, uv) * p0.x) * p0.y;
}
