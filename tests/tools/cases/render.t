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

Whole drawings use every core unless told otherwise, and give the same picture on any number of
threads; --depth 16 writes a 16-bit PNG from the floating-point drawing.

  $ qxtex render preset:marble -o t1.png --size 40x30 --threads 1 && qxtex render preset:marble -o t0.png --size 40x30 && qxtex render preset:marble -o t3.png --size 40x30 --threads 3 && cmp t1.png t0.png && cmp t1.png t3.png && echo every thread count draws the same picture
  every thread count draws the same picture
  $ qxtex render preset:marble -o u1.png --size 300x900 --threads 1 && qxtex render preset:marble -o u0.png --size 300x900 && qxtex render preset:marble -o u3.png --size 300x900 --threads 3 && cmp u1.png u0.png && cmp u1.png u3.png && echo a PNG of many bands is the same bytes on any number of threads
  a PNG of many bands is the same bytes on any number of threads
  $ qxtex render preset:gradient -o d.png --size 16x8 --depth 16 && od -A n -t u1 -j 16 -N 10 d.png
     0   0   0  16   0   0   0   8  16   2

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
  $ qxtex render preset:marble -o m16.bmp --depth 16
  ! qxtex render: --depth 16: only PNG pictures have 16 bits per channel
  [2]
  $ qxtex render preset:marble -o m12.png --depth 12
  ! qxtex render: --depth: must be 8 or 16
  [2]
  $ qxtex render preset:marble -o ms.png --threads 2 --strips 4
  ! qxtex render: --threads and --strips cannot be combined: strips are drawn on one thread
  [2]
  $ qxtex render preset:marble -o ms.png --depth 16 --strips 4
  ! qxtex render: --depth 16 and --strips cannot be combined: strips are drawn in 8 bits
  [2]
  $ qxtex render preset:marble -o ms.png --strips 0
  ! qxtex render: --strips: must be from 1 to 32767 rows
  [2]
  $ qxtex render preset:marble -o ms.png --strips 100000
  ! qxtex render: --strips: must be from 1 to 32767 rows
  [2]
  $ qxtex render preset:marble -o ms.png --step 40000
  ! qxtex render: --step: must be from 1 to 32767
  [2]
  $ qxtex render preset:marble -o mt.png --threads -1
  ! qxtex render: --threads: must be 0 (every core) or more
  [2]
  $ qxtex render nothere.nxo -o x.png
  ! qxtex: nothere.nxo: No such file or directory
  [1]
  $ qxtex render preset:marble -o nodir/x.png
  ! qxtex: nodir/x.png: cannot create: No such file or directory
  [1]
  $ timeout --preserve-status -s INT 2 qxtex render preset:marble -o big.png --size 4096x4096 --threads 1
  ! qxtex: interrupted
  [130]
  $ ls -A
  b.nxo
  b.png
  c.png
  d.png
  m.bmp
  m.png
  s.bmp
  t.png
  t0.png
  t1.png
  t3.png
  u0.png
  u1.png
  u3.png
  w.bmp
