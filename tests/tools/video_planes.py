#!/usr/bin/env python3
"""Fixtures and references of the scene's video frame tests, made with ffmpeg and numpy.

video_planes.py FOLDER   writes into FOLDER:
  frame.yuv        96 x 64 testsrc2 smoothed with gblur, one raw yuv420p frame
  frame_rgb24.raw  ffmpeg's rgb24 conversion of it (bilinear+accurate_rnd+full_chroma_int)
  bt601.vol        32 x 32 x 32 lookup volume of BGRA bytes, x fastest: the BT.601 (limited
                   range) conversion of (Y, U, V) = (z, y, x) / 31, clamped
  edges_in.raw     a 30 x 20 image's three locked planes (32 x 28, 16 x 14, 16 x 14) of bytes
  edges_out.raw    the same planes with the content's last column and row repeated outwards
  deint_y.raw      a 64 x 48 luma plane of noise
  deint_f1.raw     float32 luma (0 ... 1) of field order 1 (even rows kept, odd rows the mean
                   of their neighbours), deint_f2.raw the same for field order 2 (odd rows kept)
  key_u.raw        32 x 24 chroma planes of a 64 x 48 image: neutral (128) with a block of
  key_v.raw        (U, V) = (200, 200)
  key_alpha.raw    float32 alpha (0 ... 1) of those planes keyed at (128, 128) / 255 with the
                   tolerance 0.2: chroma sampled bilinearly at each pixel's centre
"""
import os
import sys

from ffmpeg_run import ffmpeg

import system_python  # noqa: E402

system_python.require("numpy")
import numpy as np  # noqa: E402


def bilinear(plane, x, y):
    """plane sampled at pixel coordinates (centres at + 0.5), edges clamped."""
    h, w = plane.shape
    fx, fy = x - 0.5, y - 0.5
    x0, y0 = np.floor(fx).astype(int), np.floor(fy).astype(int)
    tx, ty = fx - x0, fy - y0
    cx = lambda a: np.clip(a, 0, w - 1)
    cy = lambda a: np.clip(a, 0, h - 1)
    top = plane[cy(y0), cx(x0)] * (1 - tx) + plane[cy(y0), cx(x0 + 1)] * tx
    bottom = plane[cy(y0 + 1), cx(x0)] * (1 - tx) + plane[cy(y0 + 1), cx(x0 + 1)] * tx
    return top * (1 - ty) + bottom * ty


def frame(out):
    w, h = 96, 64
    yuv, rgb = os.path.join(out, "frame.yuv"), os.path.join(out, "frame_rgb24.raw")
    ffmpeg("-f", "lavfi", "-i", f"testsrc2=size={w}x{h}:rate=1,gblur=sigma=8", "-frames:v", "1",
           "-pix_fmt", "yuv420p", "-f", "rawvideo", yuv)
    ffmpeg("-f", "rawvideo", "-pix_fmt", "yuv420p", "-s", f"{w}x{h}", "-i", yuv, "-pix_fmt", "rgb24",
           "-sws_flags", "bilinear+accurate_rnd+full_chroma_int", "-f", "rawvideo", rgb)
    n = np.arange(32) / 31 * 255
    z, y, x = np.meshgrid(n, n, n, indexing="ij")  # z slowest, x fastest
    luma, u, v = 1.164383 * (z - 16), y - 128, x - 128
    r = luma + 1.596027 * v
    g = luma - 0.391762 * u - 0.812968 * v
    b = luma + 2.017232 * u
    bgra = np.stack([b, g, r, np.full_like(r, 255)], -1)
    np.round(np.clip(bgra, 0, 255)).astype(np.uint8).tofile(os.path.join(out, "bt601.vol"))


def edges(out):
    rng = np.random.default_rng(56)
    ins, outs = [], []
    for (lw, lh), (cw, ch) in (((32, 28), (30, 20)), ((16, 14), (15, 10)), ((16, 14), (15, 10))):
        p = rng.integers(0, 256, (lh, lw), dtype=np.uint8)
        ins.append(p.copy())
        p[:ch, cw:] = p[:ch, cw - 1:cw]
        p[ch:, :] = p[ch - 1, :]
        outs.append(p)
    np.concatenate([p.ravel() for p in ins]).tofile(os.path.join(out, "edges_in.raw"))
    np.concatenate([p.ravel() for p in outs]).tofile(os.path.join(out, "edges_out.raw"))


def deinterlace(out):
    w, h = 64, 48
    y = np.random.default_rng(7).integers(0, 256, (h, w), dtype=np.uint8)
    y.tofile(os.path.join(out, "deint_y.raw"))
    f = y.astype(np.float64) / 255
    rows = np.arange(h)
    for order, kept in ((1, 0), (2, 1)):
        above, below = np.clip(rows - 1, 0, h - 1), np.clip(rows + 1, 0, h - 1)
        mixed = (f[above] + f[below]) / 2
        res = np.where((rows % 2 == kept)[:, None], f, mixed)
        res.astype(np.float32).tofile(os.path.join(out, f"deint_f{order}.raw"))


def chroma_key(out):
    w, h = 64, 48
    u = np.full((h // 2, w // 2), 128, np.uint8)
    v = u.copy()
    u[6:18, 8:24] = 200
    v[6:18, 8:24] = 200
    u.tofile(os.path.join(out, "key_u.raw"))
    v.tofile(os.path.join(out, "key_v.raw"))
    xs, ys = np.meshgrid(np.arange(w) + 0.5, np.arange(h) + 0.5)
    su = bilinear(u.astype(np.float64) / 255, xs / 2, ys / 2)
    sv = bilinear(v.astype(np.float64) / 255, xs / 2, ys / 2)
    tol = 0.2
    d = np.abs((su - 128 / 255) + (sv - 128 / 255)) * 0.5
    alpha = np.where(d < tol, (d / tol) ** 2, 1.0)
    alpha.astype(np.float32).tofile(os.path.join(out, "key_alpha.raw"))


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    frame(out)
    edges(out)
    deinterlace(out)
    chroma_key(out)


if __name__ == "__main__":
    main()
