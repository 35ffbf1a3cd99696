#!/usr/bin/env python3
"""Writes the inputs and numpy reference results of the GL layer's tests into FOLDER.

Text files of whitespace-separated tokens: images are "W H" and then W x H ARGB values in
hexadecimal, rows top to bottom; matrices are float32 values in Python's hexadecimal form.
  blend.txt                 lines "kind source destination expected" (ARGB)
  tex2.txt, tex4.txt        the 2 x 2 sampler texture and the 4 x 4 shader texture
  colors.txt                the vertex colours of the four quads of the shader test
  sample_point.txt, sample_linear.txt
                            tex2 magnified 8 x onto 16 x 16, clamped
  address_wrap.txt, address_clamp.txt, address_mirror.txt
                            tex2 point-sampled over 24 x 24 with coordinates from -1 to 2
  shader_<name>.txt         tex4 drawn by each built-in pixel shader with the four colours
                            (16 x 4, blend kind 2)
  matmul.txt                lines of 48 values: A, B and A x B (float32 products summed in
                            float64)
"""
import os
import sys

import system_python  # noqa: E402

system_python.require("numpy")
import numpy as np


def argb_to_rgba(v):
    return np.array([(v >> 16) & 255, (v >> 8) & 255, v & 255, (v >> 24) & 255], dtype=np.float64) / 255.0


def rgba_to_argb(c):
    b = np.clip(np.rint(np.clip(c, 0.0, 1.0) * 255.0), 0, 255).astype(np.int64)
    return int((b[3] << 24) | (b[0] << 16) | (b[1] << 8) | b[2])


def write_image(path, pixels):
    """pixels: H x W x 4 RGBA floats in 0..1."""
    h, w = pixels.shape[:2]
    with open(path, "w") as f:
        f.write(f"{w} {h}\n")
        for y in range(h):
            f.write(" ".join(f"{rgba_to_argb(pixels[y, x]):08X}" for x in range(w)) + "\n")


def texels(values, w, h):
    return np.array([argb_to_rgba(v) for v in values]).reshape(h, w, 4)


def write_texture(path, values, w, h):
    with open(path, "w") as f:
        f.write(f"{w} {h}\n")
        for y in range(h):
            f.write(" ".join(f"{v:08X}" for v in values[y * w:(y + 1) * w]) + "\n")


# Blending: (source factor colour, destination factor colour, source factor alpha,
# destination factor alpha) as functions of the source alpha.
BLEND = {
    0: lambda a: (a, 1 - a, 1.0, 1 - a),
    1: lambda a: (1.0, 1 - a, 1.0, 1 - a),
    2: lambda a: (1.0, 0.0, 1.0, 0.0),
}


def blend_cases():
    pairs = [(0x80FF0000, 0xFF0000FF), (0x4020C0E0, 0xFF808080), (0xFFFFFFFF, 0x00000000),
             (0x00FFFFFF, 0xC0102030), (0xC0604020, 0x80A0B0C0)]
    lines = []
    for kind, factors in BLEND.items():
        for src, dst in pairs:
            s, d = argb_to_rgba(src), argb_to_rgba(dst)
            sc, dc, sa, da = factors(s[3])
            out = np.concatenate([s[:3] * sc + d[:3] * dc, [s[3] * sa + d[3] * da]])
            lines.append(f"{kind} {src:08X} {dst:08X} {rgba_to_argb(out):08X}")
    return lines


def address(coord, mode):
    """Texel index of 2 for texture coordinates under an address mode (point sampling)."""
    if mode == "wrap":
        t = coord - np.floor(coord)
    elif mode == "clamp":
        t = np.clip(coord, 0.0, 1.0)
    else:  # mirror: the period 2 folded back
        m = coord - 2.0 * np.floor(coord / 2.0)
        t = np.where(m > 1.0, 2.0 - m, m)
    return np.clip(np.floor(t * 2.0), 0, 1).astype(int)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "blend.txt"), "w") as f:
        f.write("\n".join(blend_cases()) + "\n")

    # 2 x 2 texture: red, green / blue, white (half transparent).
    tex2 = [0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80FFFFFF]
    write_texture(os.path.join(out, "tex2.txt"), tex2, 2, 2)
    t2 = texels(tex2, 2, 2)
    n = 16
    centres = (np.arange(n) + 0.5) / n
    point = np.zeros((n, n, 4))
    linear = np.zeros((n, n, 4))
    for y in range(n):
        for x in range(n):
            u, v = centres[x], centres[y]
            point[y, x] = t2[min(int(v * 2), 1), min(int(u * 2), 1)]
            # Bilinear with clamp to edge: texel centres at (i + 0.5) / 2.
            fx, fy = u * 2 - 0.5, v * 2 - 0.5
            x0, y0 = int(np.floor(fx)), int(np.floor(fy))
            ax, ay = fx - x0, fy - y0
            def tx(i, j):
                return t2[min(max(j, 0), 1), min(max(i, 0), 1)]
            linear[y, x] = ((1 - ax) * (1 - ay) * tx(x0, y0) + ax * (1 - ay) * tx(x0 + 1, y0) +
                            (1 - ax) * ay * tx(x0, y0 + 1) + ax * ay * tx(x0 + 1, y0 + 1))
    write_image(os.path.join(out, "sample_point.txt"), point)
    write_image(os.path.join(out, "sample_linear.txt"), linear)

    m = 24
    coords = -1.0 + 3.0 * (np.arange(m) + 0.5) / m
    for mode in ("wrap", "clamp", "mirror"):
        idx = address(coords, mode)
        img = np.zeros((m, m, 4))
        for y in range(m):
            for x in range(m):
                img[y, x] = t2[idx[y], idx[x]]
        write_image(os.path.join(out, f"address_{mode}.txt"), img)

    # 4 x 4 premultiplied texture (colour never above alpha), alphas 0 and 255 included.
    tex4 = [0x00000000, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF,
            0x80400000, 0x80004000, 0x80000080, 0x80808080,
            0x40102030, 0x40400000, 0xC0C08040, 0xC0102030,
            0xFFFFFFFF, 0x00000000, 0x20101010, 0xFF804020]
    write_texture(os.path.join(out, "tex4.txt"), tex4, 4, 4)
    t4 = texels(tex4, 4, 4)
    colors = [0xFFFFFFFF, 0x80FF8040, 0x4000FF80, 0xC0C0C0C0]
    with open(os.path.join(out, "colors.txt"), "w") as f:
        f.write(" ".join(f"{c:08X}" for c in colors) + "\n")

    def premul_color(t, c):
        if t[3] <= 0:
            return np.zeros(4)
        s = np.concatenate([t[:3] / t[3], [t[3]]]) * c
        return np.concatenate([s[:3] * s[3], [s[3]]])

    def premul_alpha(t, c):
        if t[3] <= 0:
            return np.zeros(4)
        a = t[3] * c[3]
        return np.concatenate([t[:3] / t[3] * a, [a]])

    shaders = {
        "texture": lambda t, c: t,
        "texturecolor": lambda t, c: t * c,
        "texturealpha": lambda t, c: np.concatenate([t[:3], [t[3] * c[3]]]),
        "premulcolor": premul_color,
        "premulalpha": premul_alpha,
        "color": lambda t, c: c,
    }
    for name, f in shaders.items():
        img = np.zeros((4, 16, 4))
        for q, col in enumerate(colors):
            c = argb_to_rgba(col)
            for y in range(4):
                for x in range(4):
                    img[y, q * 4 + x] = f(t4[y, x], c)
        write_image(os.path.join(out, f"shader_{name}.txt"), img)

    rng = np.random.default_rng(7)
    cases = []
    a = np.zeros((4, 4), np.float32)
    a[0] = [1e8, 1, -1e8, 0]
    b = np.zeros((4, 4), np.float32)
    b[:, 0] = [1, 1, 1, 0]
    cases.append((a, b))
    cases.append((np.eye(4, dtype=np.float32), rng.uniform(-10, 10, (4, 4)).astype(np.float32)))
    for _ in range(3):
        cases.append((rng.uniform(-1e3, 1e3, (4, 4)).astype(np.float32),
                      rng.uniform(-1e3, 1e3, (4, 4)).astype(np.float32)))
    with open(os.path.join(out, "matmul.txt"), "w") as f:
        for a, b in cases:
            products = a[:, :, None] * b[None, :, :]  # float32 products A[r][k] x B[k][c]
            c = products.astype(np.float64).sum(axis=1).astype(np.float32)
            vals = list(a.flatten()) + list(b.flatten()) + list(c.flatten())
            f.write(" ".join(float(v).hex() for v in vals) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
