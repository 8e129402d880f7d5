"""A second reader of qxtex's PNG files: Pillow opens what `qxtex render`
writes and finds the pixels of the BMP the same render writes, at sizes on and
beside the edges of the bands the image data is deflated in, whole and in
strips, to a file and to standard output, on one thread and on many; a 16-bit
PNG reads as the 8-bit drawing of the same texture, to within the rounding.

usage: pillow_reads_png.py QXTEX
"""
import io
import os
import struct
import subprocess
import sys
import tempfile

from PIL import Image

QXTEX = sys.argv[1]

# A band is the fewest whole rows that hold 256 KiB of filtered image data
# (a filter byte and the samples of each row): the cases below count the
# IDAT chunks, one a band, and fail here first if that ever changes.
BAND_BYTES = 256 * 1024


def band_rows(width, depth):
    row = 1 + width * (3 if depth == 8 else 6)
    return max(1, -(-BAND_BYTES // row))


def render(out, size, *more):
    subprocess.run([QXTEX, 'render', 'preset:marble', '-q', '--size', size, '-o', out, *more],
                   check=True)


def idat_chunks(data):
    count, at = 0, 8
    while at < len(data):
        length, kind = struct.unpack('>I4s', data[at:at + 8])
        count += kind == b'IDAT'
        at += 12 + length
    return count


failures = []


def check(name, ok, detail=''):
    if not ok:
        failures.append(f'{name}: {detail}')


def compare(work, width, height, depth=8, threads=None, strips=None, stdout=False):
    name = f'{width}x{height} depth {depth}' + (f' threads {threads}' if threads is not None else '') + \
        (f' strips {strips}' if strips else '') + (' to standard output' if stdout else '')
    size = f'{width}x{height}'
    more = []
    if threads is not None:
        more += ['--threads', str(threads)]
    if strips:
        more += ['--strips', str(strips)]
    png = os.path.join(work, 'p.png')
    bmp = os.path.join(work, 'p.bmp')
    if stdout:
        data = subprocess.run([QXTEX, 'render', 'preset:marble', '-q', '--size', size, '-o', '-',
                               '--depth', str(depth), *more], check=True,
                              stdout=subprocess.PIPE).stdout
    else:
        render(png, size, '--depth', str(depth), *more)
        data = open(png, 'rb').read()
    render(bmp, size, *more)
    bands = -(-height // band_rows(width, depth))
    check(name, idat_chunks(data) == bands, f'{idat_chunks(data)} IDAT chunks, {bands} bands')
    picture = Image.open(io.BytesIO(data))
    picture.load()
    check(name, picture.size == (width, height), f'size {picture.size}')
    want = Image.open(bmp).convert('RGB').tobytes()
    got = picture.convert('RGB').tobytes()
    if depth == 8:
        check(name, got == want, 'pixels differ from the BMP')
    else:
        # Pillow keeps the most significant byte of each 16-bit sample: the
        # 8-bit value of the same channel, or one less.
        worst = max(abs(a - b) for a, b in zip(got, want))
        check(name, len(got) == len(want) and worst <= 1, f'differs from the BMP by {worst}')
    return data


with tempfile.TemporaryDirectory() as work:
    one = band_rows(256, 8)
    compare(work, 1, 1)
    compare(work, 256, one)
    compare(work, 256, one + 1)
    compare(work, 333, 517)
    compare(work, 77, 300, strips=7)
    compare(work, 129, 2 * band_rows(129, 16) + 1, depth=16)
    compare(work, 1, 1, depth=16)
    compare(work, 255, one + 5, stdout=True)
    # The same bytes on one thread, on three and on every core.
    files = [compare(work, 301, 3 * band_rows(301, 8) + 2, threads=t) for t in (1, 3, 0)]
    check('threads', files[0] == files[1] == files[2], 'the bytes depend on the threads')

for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)
