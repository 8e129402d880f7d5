#!/usr/bin/python3
"""Writes the picture fixtures of picture_formats.t into the current directory.

Every NAME.png or NAME.jpg comes with NAME.bmp, the 24-bit BMP of the pixels
that the picture stands for: for a PNG its samples taken to 8 bits by
rounding to the nearest, grey as red = green = blue, alpha composited over
black; for a JPEG the picture as libjpeg-turbo decodes it (through Pillow),
since JPEG decoders may differ in the last bit. The PNG files are written by
hand, so that every colour type, bit depth and interlacing is there.
"""
import struct
import zlib

from PIL import Image

W, H = 13, 9  # odd sides: Adam7 passes of unequal sizes


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


# Adam7: (first row, first column, row step, column step) of the passes.
ADAM7 = [(0, 0, 8, 8), (0, 4, 8, 8), (4, 0, 8, 4), (0, 2, 4, 4), (2, 0, 4, 2), (0, 1, 2, 2), (1, 0, 2, 1)]


def png(path, colour_type, depth, rows, palette=None, trns=None, interlace=False):
    """rows: lists of pixels, each a tuple of samples (a palette index alone)."""
    def packed(row):
        samples = [s for p in row for s in p]
        if depth == 16:
            return b"".join(struct.pack(">H", s) for s in samples)
        if depth == 8:
            return bytes(samples)
        bits = "".join(format(s, "0%db" % depth) for s in samples)
        bits += "0" * (-len(bits) % 8)
        return bytes(int(bits[i : i + 8], 2) for i in range(0, len(bits), 8))

    raw = b""
    if interlace:
        for r0, c0, dr, dc in ADAM7:
            for y in range(r0, H, dr):
                sub = rows[y][c0::dc]
                if sub:
                    raw += b"\0" + packed(sub)
    else:
        for row in rows:
            raw += b"\0" + packed(row)
    out = b"\x89PNG\r\n\x1a\n"
    out += chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, depth, colour_type, 0, 0, int(interlace)))
    if palette:
        out += chunk(b"PLTE", bytes(c for rgb in palette for c in rgb))
    if trns is not None:
        out += chunk(b"tRNS", trns)
    out += chunk(b"IDAT", zlib.compress(raw, 9))
    out += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(out)


def to8(v, maximum):
    return (v * 255 + maximum // 2) // maximum


def over_black(v, a, maximum):
    whole = maximum * maximum
    return (v * a * 255 + whole // 2) // whole


def bmp(path, pixels):
    im = Image.new("RGB", (W, H))
    im.putdata([p for row in pixels for p in row])
    im.save(path)


def colour(y, x):
    return ((37 * x + 11 * y) % 256, (91 * y + 5 * x * x) % 256, (17 * x * y + 60) % 256)


rgb8 = [[colour(y, x) for x in range(W)] for y in range(H)]
png("rgb.png", 2, 8, rgb8)
bmp("rgb.bmp", rgb8)
png("interlaced.png", 2, 8, rgb8, interlace=True)
bmp("interlaced.bmp", rgb8)

# 16 bits, with values whose rounding to 8 bits goes either way.
rgb16 = [[tuple((c * 257 + (x * 97 + y * 31) % 257) % 65536 for c in colour(y, x)) for x in range(W)] for y in range(H)]
png("deep.png", 2, 16, rgb16)
bmp("deep.bmp", [[tuple(to8(v, 65535) for v in p) for p in row] for row in rgb16])

rgba16 = [[p + ((x * 5000 + y * 700) % 65536,) for x, p in enumerate(row)] for y, row in enumerate(rgb16)]
png("deep-alpha.png", 6, 16, rgba16, interlace=True)
bmp("deep-alpha.bmp", [[tuple(over_black(v, p[3], 65535) for v in p[:3]) for p in row] for row in rgba16])

rgba8 = [[p + ((x * 20 + y * 3) % 256,) for x, p in enumerate(row)] for y, row in enumerate(rgb8)]
png("alpha.png", 6, 8, rgba8)
bmp("alpha.bmp", [[tuple(over_black(v, p[3], 255) for v in p[:3]) for p in row] for row in rgba8])

grey = [[((x * 19 + y * 23) % 256,) for x in range(W)] for y in range(H)]
png("grey.png", 0, 8, grey)
bmp("grey.bmp", [[p * 3 for p in row] for row in grey])

grey_alpha = [[(g[0], (x * y * 9) % 256) for x, g in enumerate(row)] for y, row in enumerate(grey)]
png("grey-alpha.png", 4, 8, grey_alpha)
bmp("grey-alpha.bmp", [[(over_black(p[0], p[1], 255),) * 3 for p in row] for row in grey_alpha])

grey2 = [[((x + y) % 4,) for x in range(W)] for y in range(H)]
png("grey2.png", 0, 2, grey2)
bmp("grey2.bmp", [[(p[0] * 85,) * 3 for p in row] for row in grey2])

palette = [(250, 10, 10), (10, 250, 10), (10, 10, 250), (200, 200, 40), (90, 30, 160)]
alphas = bytes([255, 128, 0])  # entries beyond it are opaque
indexed = [[((x * 3 + y) % 5,) for x in range(W)] for y in range(H)]
png("palette.png", 3, 4, indexed, palette=palette, trns=alphas)


def palette_pixel(i):
    a = alphas[i] if i < len(alphas) else 255
    return tuple(over_black(v, a, 255) for v in palette[i])


bmp("palette.bmp", [[palette_pixel(p[0]) for p in row] for row in indexed])

# JPEG: the BMP of libjpeg-turbo's own decoding of the same file.
photo = Image.new("RGB", (W, H))
photo.putdata([p for row in rgb8 for p in row])
photo.save("photo.jpg", quality=85)
Image.open("photo.jpg").convert("RGB").save("photo.bmp")
photo.save("progressive.jpg", quality=85, progressive=True, subsampling=0)
Image.open("progressive.jpg").convert("RGB").save("progressive.bmp")
photo.convert("L").save("grey.jpg", quality=90)
Image.open("grey.jpg").convert("RGB").save("grey-jpg.bmp")
photo.convert("CMYK").save("cmyk.jpg")
