Image Map and Bump Map pictures in PNG and JPEG: qxtex reads them through the library's picture
reader, and each draws exactly what the 24-bit BMP of the same pixels draws. The fixtures
(make_pictures.py) come in pairs: NAME.png or NAME.jpg and its BMP (for JPEG, libjpeg-turbo's
own decoding of the file).

  $ /usr/bin/python3 $CASES/make_pictures.py
  $ for p in rgb interlaced deep deep-alpha alpha grey grey-alpha grey2 palette; do $CASES/same_picture.sh $p.png $p.bmp 'Stretch Image'; done
  rgb.png: the same as rgb.bmp
  interlaced.png: the same as interlaced.bmp
  deep.png: the same as deep.bmp
  deep-alpha.png: the same as deep-alpha.bmp
  alpha.png: the same as alpha.bmp
  grey.png: the same as grey.bmp
  grey-alpha.png: the same as grey-alpha.bmp
  grey2.png: the same as grey2.bmp
  palette.png: the same as palette.bmp
  $ $CASES/same_picture.sh photo.jpg photo.bmp 'Stretch Image' && $CASES/same_picture.sh progressive.jpg progressive.bmp 'Tile Image' && $CASES/same_picture.sh grey.jpg grey-jpg.bmp 'Center Image on Grey'
  photo.jpg: the same as photo.bmp
  progressive.jpg: the same as progressive.bmp
  grey.jpg: the same as grey-jpg.bmp
  $ $CASES/same_picture.sh palette.png palette.bmp 'Tile Image' && $CASES/same_picture.sh deep.png deep.bmp 'Center Image on Grey'
  palette.png: the same as palette.bmp
  deep.png: the same as deep.bmp

A name whose extension is not .bmp is used as it is; the file's first bytes, not its name, tell
the format.

  $ cp rgb.png rgb-png.jpg && $CASES/same_picture.sh rgb-png.jpg rgb.bmp 'Stretch Image'
  rgb-png.jpg: the same as rgb.bmp

CMYK JPEG pictures are refused; damaged and cut files give a reason, never a crash.

  $ $CASES/same_picture.sh cmyk.jpg
  ! qxtex: picture cmyk.jpg: a picture form or size that is not supported
  [1]
  $ printf 'GIF89a' > junk.png && $CASES/same_picture.sh junk.png
  ! qxtex: picture junk.png: not a picture format that can be read
  [1]
  $ head -c 200 rgb.png > cut.png && $CASES/same_picture.sh cut.png
  ! qxtex: picture cut.png: the file ends before its pixels do; the rest is black
  [1]
  $ head -c 30 rgb.png > header.png && $CASES/same_picture.sh header.png
  ! qxtex: picture header.png: a damaged picture
  [1]
  $ head -c -60 photo.jpg > cut.jpg && $CASES/same_picture.sh cut.jpg
  ! qxtex: picture cut.jpg: the file ends before its pixels do; the rest is black
  [1]
  $ /usr/bin/python3 -c "import sys, struct, zlib; d = open('rgb.png', 'rb').read(); h = b'IHDR' + struct.pack('>II', 40000, 9) + d[24:29]; sys.stdout.buffer.write(d[:12] + h + struct.pack('>I', zlib.crc32(h)) + d[33:])" > wide.png && $CASES/same_picture.sh wide.png
  ! qxtex: picture wide.png: a picture larger than can be read
  [1]

Without --strict a picture that is cut short draws what it holds, with a warning for the layer
and one for the Bump Map.

  $ sed 's/ --strict//' $CASES/same_picture.sh > lenient.sh && bash lenient.sh cut.png && echo drawn
  drawn
  ! qxtex: warning: picture cut.png: the file ends before its pixels do; the rest is black
  ! qxtex: warning: picture cut.png: the file ends before its pixels do; the rest is black
