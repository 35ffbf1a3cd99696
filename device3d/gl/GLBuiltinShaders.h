#pragma once
// The program's built-in shaders, GLSL 330 sources. The two vertex shaders are the only
// vertex shaders of the program; every fragment shader reads their vTexCoord and vColor.
//   ShaderVSMatrix: position (x, y, z, 1) times the matrix v0 (the transposed combined
//     transform as its buffer stores it).
//   ShaderVSViewport: position divided by half the viewport size v0.xy, z by v0.y.
//   Both end with gl_Position = (c.x, -c.y, 2 c.z - c.w, c.w): row 0 of every framebuffer
//   is the top, and z moves from [0, w] to [-w, w].
//   ShaderPSTexture: the texel. ShaderPSTextureColor: texel x colour. ShaderPSTextureAlpha:
//   (texel.rgb, texel.a x colour.a). ShaderPSColor: the colour.
//   ShaderPSPremulColor, ShaderPSPremulAlpha: premultiplied texels with the vertex colour (or
//   its alpha) applied as if the texel's colour were divided out and the result premultiplied
//   again, computed without the division (rgb x colour.rgb x colour.a, a x colour.a). A texel
//   of alpha 0 gives transparent black.
extern const char ShaderVSMatrix[];
extern const char ShaderVSViewport[];
extern const char ShaderPSTexture[];
extern const char ShaderPSPremulColor[];
extern const char ShaderPSPremulAlpha[];
extern const char ShaderPSTextureColor[];
extern const char ShaderPSTextureAlpha[];
extern const char ShaderPSColor[];
