"""How closely the height map follows the normal map, preset by preset.

For each preset with a bump this draws the normal and height maps (float
samples) and prints the mean angle between the normal map and the normals
taken from the height map by central differences at the picture's scale (a
height value d stands d x width pixels deep), the same for the least-squares
height of the normal map's own slopes (the periodic solution of the
central-difference equations, through the FFT: no height does better), and
their ratio. What the least-squares height leaves is the part of the normal
field that is not the slope of any height (the curl of a vector-noise bump,
some cellular relief modes), which no height map can carry.

    build/python-venv/bin/python bench/height_vs_normal.py [--size 1024]
        [--strength K] [--dtype float32|uint16]
"""

import argparse
import sys

import numpy as np

import qx32100


def slopes_of_normals(n):
    """The slopes (d/dx, d/dy down the rows) of the surface of OpenGL-style
    tangent normals (y up the picture)."""
    nz = np.maximum(n[..., 2], 1e-9)
    return -n[..., 0] / nz, n[..., 1] / nz


def normals_of_height(h, width):
    """OpenGL-style unit normals of height h (picture widths) by periodic
    central differences, in pixels."""
    z = h * width
    dx = (np.roll(z, -1, axis=1) - np.roll(z, 1, axis=1)) * 0.5
    dy = (np.roll(z, -1, axis=0) - np.roll(z, 1, axis=0)) * 0.5
    n = np.stack([-dx, dy, np.ones_like(z)], axis=-1)
    return n / np.linalg.norm(n, axis=-1, keepdims=True)


def least_squares_height(gx, gy, width):
    """The periodic least-squares height (picture widths) whose central
    differences come nearest to the slopes (gx, gy)."""
    rows, cols = gx.shape
    sx = np.sin(2 * np.pi * np.fft.fftfreq(cols))[None, :]
    sy = np.sin(2 * np.pi * np.fft.fftfreq(rows))[:, None]
    denominator = sx * sx + sy * sy
    numerator = -1j * (sx * np.fft.fft2(gx) + sy * np.fft.fft2(gy))
    with np.errstate(divide="ignore", invalid="ignore"):
        spectrum = np.where(denominator > 1e-12, numerator / denominator, 0)
    return np.real(np.fft.ifft2(spectrum)) / width


def mean_angle(a, b):
    dot = np.clip(np.sum(a * b, axis=-1), -1.0, 1.0)
    return float(np.degrees(np.arccos(dot)).mean())


def interior(a):
    """Leaves out the one-pixel border, where a picture that does not tile
    has no neighbour to difference against."""
    return a[1:-1, 1:-1]


def measure(texture, size, dtype, strength):
    maps = texture.render(size, size, maps=["normal", "height"], dtype=dtype,
                          normal_strength=strength)
    scale = {"float32": 1.0, "uint16": 65535.0, "uint8": 255.0}[dtype]
    normal = maps["normal"].astype(np.float64)
    if dtype != "float32":
        normal = normal / scale * 2.0 - 1.0
    normal /= np.linalg.norm(normal, axis=-1, keepdims=True)
    height = maps["height"][..., 0].astype(np.float64) / scale
    ours = mean_angle(interior(normals_of_height(height, size)), interior(normal))
    gx, gy = slopes_of_normals(normal)
    best = mean_angle(interior(normals_of_height(least_squares_height(gx, gy, size), size)),
                      interior(normal))
    return ours, best, float(height.max() - height.min())


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--size", type=int, default=1024)
    parser.add_argument("--strength", type=float, default=1.0)
    parser.add_argument("--dtype", default="float32", choices=["float32", "uint16", "uint8"])
    args = parser.parse_args()
    print(f"{args.size} x {args.size}, {args.dtype}, normal strength {args.strength}")
    print(f"{'preset':18} {'bump':12} {'height':>8} {'least sq':>9} {'ratio':>6} {'goal':>6}"
          f" {'relief':>8}")
    worst = True
    for name in qx32100.presets():
        texture = qx32100.Texture.preset(name)
        kind = texture.bump["Bump Shader Type"] if "Bump Shader Type" in texture.bump else 0
        if not kind:
            continue
        ours, best, relief = measure(texture, args.size, args.dtype, args.strength)
        # Within 1.25 x the least-squares height's angle (or 0.25 degrees
        # more), and at the normal maps' own strength within 2 degrees.
        goal = max(1.25 * best, best + 0.25)
        if args.strength == 1.0:
            goal = min(goal, 2.0)
        worst = worst and ours <= goal
        ratio = ours / best if best > 0 else float("inf")
        print(f"{name:18} {str(kind):12} {ours:7.3f}° {best:8.3f}° {ratio:6.2f} "
              f"{'met' if ours <= goal else 'MISSED':>6} {relief:8.5f}")
    return 0 if worst else 1


if __name__ == "__main__":
    sys.exit(main())
