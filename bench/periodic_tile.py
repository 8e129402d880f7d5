#!/usr/bin/env python3
"""The seamless tile of qxtex render --tile, per preset: the contrast where
the picture's corners meet in a 2 x 2 view against the centre's (the
standard deviation of the grey level over the square of half the side made
of the four corner quarters, against the square in the middle: a blend loses
contrast toward the centre), the edge difference (left column against right,
top row against bottom) against the mean difference of neighbouring columns
and rows, and the drawing time with --tile against the untiled drawing (one
thread, best of a few). The contrast and edge figures are pooled over a few
seeds (the texture moved), so that they measure the tiling rather than one
placement of the pattern; "rank" is the share of neighbouring column and row
pairs that differ more than the edges do (a seam ranks near 0, a seamless
edge anywhere). Goals: contrast ratio >= 0.95 for the presets whose kinds
tile periodically, edge ratio <= 1 (within noise), time ratio <= 1.3.

    bench/periodic_tile.py build/tools/qxtex/qxtex [--size 1024] [--repeat 3]
"""

import argparse
import os
import re
import struct
import subprocess
import sys
import tempfile

PRESETS = ["tiling-stone", "marble", "brushed-metal", "cellular-stone", "agate", "checkers",
           "clouds", "granite", "wood"]


def read_bmp(path):
    """Grey levels (rows top first) of a 24-bit BMP as qxtex writes it."""
    with open(path, "rb") as f:
        data = f.read()
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height = struct.unpack_from("<ii", data, 18)
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in range(abs(height)):
        at = offset + y * stride
        row = data[at:at + width * 3]
        rows.append([(row[3 * x] + row[3 * x + 1] + row[3 * x + 2]) / 3.0 for x in range(width)])
    if height > 0:
        rows.reverse()
    return rows


class Sums:
    def __init__(self):
        self.n = self.sum = self.squares = 0.0

    def add(self, values):
        for v in values:
            self.n += 1
            self.sum += v
            self.squares += v * v

    def deviation(self):
        mean = self.sum / self.n
        return max(self.squares / self.n - mean * mean, 0.0) ** 0.5


class Figures:
    """The contrast and edge figures of several pictures of one preset."""

    def __init__(self):
        self.corner, self.centre = Sums(), Sums()
        self.edges, self.pairs = [], []

    def add(self, rows):
        side, width = len(rows), len(rows[0])
        half, quarter = side // 2, side // 4
        self.corner.add(rows[(y + side - quarter) % side][(x + side - quarter) % side]
                        for y in range(half) for x in range(half))
        self.centre.add(rows[y + quarter][x + quarter] for y in range(half) for x in range(half))
        self.edges.append(sum(abs(r[0] - r[width - 1]) for r in rows) / side)
        self.edges.append(sum(abs(a - b) for a, b in zip(rows[0], rows[side - 1])) / width)
        for x in range(width - 1):
            self.pairs.append(sum(abs(r[x] - r[x + 1]) for r in rows) / side)
        for y in range(side - 1):
            self.pairs.append(sum(abs(a - b) for a, b in zip(rows[y], rows[y + 1])) / width)

    def contrast(self):
        return self.centre.deviation() / self.corner.deviation()

    def edge(self):
        edge = sum(self.edges) / len(self.edges)
        mean = sum(self.pairs) / len(self.pairs)
        rank = sum(1 for p in self.pairs if p > edge) / len(self.pairs)
        return (edge / mean if mean > 0 else 0.0), rank


def draw_time(qxtex, preset, size, out, tile, repeat):
    best = None
    warnings = ""
    for _ in range(repeat):
        args = [qxtex, "render", "preset:" + preset, "-o", out, "--size", str(size), "-q",
                "--threads", "1", "--timing"] + (["--tile"] if tile else [])
        run = subprocess.run(args, capture_output=True, text=True, check=True)
        seconds = float(re.search(r"drawn in ([0-9.]+) s", run.stderr).group(1))
        best = seconds if best is None else min(best, seconds)
        warnings = "; ".join(line.split("--tile: ", 1)[1] for line in run.stderr.splitlines()
                             if "--tile:" in line)
    return best, warnings


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("qxtex")
    parser.add_argument("--size", type=int, default=1024)
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--seeds", type=int, default=8)
    parser.add_argument("--presets", default=",".join(PRESETS))
    args = parser.parse_args()
    print(f"{'preset':16} {'contrast':>9} {'edge':>6} {'rank':>5} {'time':>6}  fall-backs")
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "tile.bmp")
        for preset in args.presets.split(","):
            plain, _ = draw_time(args.qxtex, preset, args.size, out, False, args.repeat)
            tiled, warnings = draw_time(args.qxtex, preset, args.size, out, True, args.repeat)
            figures = Figures()
            for seed in range(args.seeds):
                subprocess.run([args.qxtex, "render", "preset:" + preset, "-o", out, "--size",
                                str(args.size), "-q", "--tile", "--seed", str(seed)],
                               capture_output=True, check=True)
                figures.add(read_bmp(out))
            edge, rank = figures.edge()
            print(f"{preset:16} {figures.contrast():9.3f} {edge:6.3f} {rank:5.2f} "
                  f"{tiled / plain:6.2f}  {warnings or '-'}")
            sys.stdout.flush()


if __name__ == "__main__":
    main()
