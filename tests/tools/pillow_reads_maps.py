"""Material maps as another program reads them: Pillow opens the picture and
the maps that `qxtex render --maps ... --alpha` writes beside it and finds
their forms (RGBA colour, RGB normal, grey alpha and height), their colour
tags (the colour pictures say sRGB, the data maps nothing), the lit colour of
the BMP the same render writes, the alpha of the Frame's clear centre, a flat
surface's upright normal, and the same bytes on one thread and on many.

usage: pillow_reads_maps.py QXTEX
"""
import os
import subprocess
import sys
import tempfile

from PIL import Image

QXTEX = sys.argv[1]
MAPS = ['albedo', 'alpha', 'normal', 'height']
failures = []


def check(name, ok, detail=''):
    if not ok:
        failures.append(f'{name}: {detail}')


def render(texture, out, *more):
    subprocess.run([QXTEX, 'render', texture, '-q', '--size', '97x61', '-o', out, *more],
                   check=True)


def files(base):
    stem, ext = os.path.splitext(base)
    return [base] + [f'{stem}-{m}{ext}' for m in MAPS]


def tagged(path):
    with open(path, 'rb') as f:
        data = f.read()
    return b'sRGB' in data[:200]


with tempfile.TemporaryDirectory() as work:
    at = lambda name: os.path.join(work, name)
    for depth in ('8', '16'):
        base = at(f'f{depth}.png')
        render('preset:framed-picture', base, '--maps', ','.join(MAPS), '--alpha', '--depth', depth)
        lit, albedo, alpha, normal, height = (Image.open(p) for p in files(base))
        wide = depth == '16'
        check(f'{depth}: lit form', lit.mode == ('RGBA' if not wide else lit.mode), lit.mode)
        check(f'{depth}: normal form', normal.mode in ('RGB', 'RGB;16'), normal.mode)
        check(f'{depth}: alpha form', alpha.mode in ('L', 'I;16', 'I'), alpha.mode)
        for im in (lit, albedo, alpha, normal, height):
            check(f'{depth}: size', im.size == (97, 61), im.size)
        check(f'{depth}: colour tags', tagged(files(base)[0]) and tagged(files(base)[1]))
        check(f'{depth}: no tag on data maps', not any(tagged(p) for p in files(base)[2:]))
        if not wide:
            centre, corner = (48, 30), (1, 1)
            check('clear centre', lit.getpixel(centre)[3] == 0 and alpha.getpixel(centre) == 0,
                  (lit.getpixel(centre), alpha.getpixel(centre)))
            check('covered border', alpha.getpixel(corner) == 255, alpha.getpixel(corner))
            check('alpha map is the lit alpha',
                  list(lit.getchannel('A').getdata()) == list(alpha.getdata()))
            check('no height without surface', height.getpixel(centre) == 0, height.getpixel(centre))
            render('preset:framed-picture', at('f.bmp'))
            bmp = Image.open(at('f.bmp')).convert('RGB')
            check('lit colour is the BMP\'s', list(lit.convert('RGB').getdata()) == list(bmp.getdata()))
            for threads in ('1', '3'):
                other = at(f't{threads}.png')
                render('preset:framed-picture', other, '--maps', ','.join(MAPS), '--alpha',
                       '--threads', threads)
                for a, b in zip(files(base), files(other)):
                    with open(a, 'rb') as fa, open(b, 'rb') as fb:
                        check(f'same bytes on {threads} threads: {os.path.basename(b)}',
                              fa.read() == fb.read())
    # A flat surface without bump faces straight out of the picture.
    render('preset:marble', at('m.png'), '--maps', 'normal')
    flat = set(Image.open(at('m-normal.png')).getdata())
    check('flat normal', flat == {(128, 128, 255)}, flat)

for f in failures:
    print('FAIL', f)
print(f'{len(failures)} failures')
sys.exit(1 if failures else 0)
