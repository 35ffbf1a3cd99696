"""Barycentric sampling of triangles at pixel centres, shared by the mesh tests."""
import numpy as np


def pixel_grid(rect, step):
    """x and y of the pixel centres of rect (left, top, right, bottom) every step."""
    l, t, r, b = rect
    return np.meshgrid(np.arange(l + 0.5 * step, r, step), np.arange(t + 0.5 * step, b, step))


def triangle_samples(triangles, px, py, rect, step):
    """For each triangle ((x, y, alpha) three times) that is not degenerate and meets the grid:
    the window of grid points around it, their barycentric weights and the alpha there."""
    l, t = rect[0], rect[1]
    for tri in triangles:
        (x0, y0, a0), (x1, y1, a1), (x2, y2, a2) = tri
        det = (y1 - y2) * (x0 - x2) + (x2 - x1) * (y0 - y2)
        if abs(det) < 1e-9:
            continue
        i0 = max(int((min(x0, x1, x2) - l) / step) - 1, 0)
        i1 = min(int((max(x0, x1, x2) - l) / step) + 2, px.shape[1])
        j0 = max(int((min(y0, y1, y2) - t) / step) - 1, 0)
        j1 = min(int((max(y0, y1, y2) - t) / step) + 2, px.shape[0])
        if i0 >= i1 or j0 >= j1:
            continue
        win = (slice(j0, j1), slice(i0, i1))
        sx, sy = px[win], py[win]
        w0 = ((y1 - y2) * (sx - x2) + (x2 - x1) * (sy - y2)) / det
        w1 = ((y2 - y0) * (sx - x2) + (x0 - x2) * (sy - y2)) / det
        w2 = 1 - w0 - w1
        yield win, w0, w1, w2, w0 * a0 + w1 * a1 + w2 * a2
