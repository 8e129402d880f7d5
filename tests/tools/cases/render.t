Drawing textures to PNG and BMP files through the library's own drawing.

  $ qxtex render preset:marble -o m.png --size 64x32
  $ od -A n -t x1 -N 8 m.png
   89 50 4e 47 0d 0a 1a 0a
  $ od -A n -t u1 -j 16 -N 8 m.png
     0   0   0  64   0   0   0  32
  $ qxtex render preset:marble -o m.bmp --size 5x3 && wc -c < m.bmp
  102
  $ qxtex render preset:wood -o w.bmp --size 40x30 && qxtex render preset:wood -o s.bmp --size 40X30 --strips 7 && cmp w.bmp s.bmp && echo strips draw the same picture
  strips draw the same picture
  $ qxtex render preset:checkers -o c.png --size 16 --step 4 && od -A n -t u1 -j 16 -N 8 c.png
     0   0   0  16   0   0   0  16
  $ qxtex render preset:gradient -o - --size 8 | od -A n -t x1 -N 4
   89 50 4e 47
  $ qxtex new preset:button -o b.nxo && qxtex render b.nxo -o b.png --size 20x10 --quiet
  $ qxtex render preset:marble -o t.png --size 16 --timing 2>&1 >/dev/null | sed -E 's/[0-9]+\.[0-9]+/N/g'
  qxtex: 16x16 drawn in N s, picture written in N s (N%)

Failures leave no picture behind; an interrupted drawing stops at once.

  $ qxtex render preset:marble -o m.jpg
  ! qxtex: m.jpg: cannot tell the picture format from the name; use .png or .bmp, or --format
  [1]
  $ qxtex render preset:marble -o m.png --format gif
  ! qxtex render: --format: 'gif' is not png or bmp
  [2]
  $ qxtex render preset:marble -o - --format bmp
  ! qxtex render: a BMP file cannot be written to standard output; give -o FILE.bmp
  [2]
  $ qxtex render nothere.nxo -o x.png
  ! qxtex: nothere.nxo: No such file or directory
  [1]
  $ qxtex render preset:marble -o nodir/x.png
  ! qxtex: nodir/x.png: cannot create: No such file or directory
  [1]
  $ timeout --preserve-status -s INT 1 qxtex render preset:marble -o big.png --size 4096x4096
  ! qxtex: interrupted
  [130]
  $ ls -A
  b.nxo
  b.png
  c.png
  m.bmp
  m.png
  s.bmp
  t.png
  w.bmp
