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

A PNG colour picture says its values are sRGB: the sRGB chunk (perceptual) and
its gAMA follow the header, at both depths.

  $ for f in m.png d.png; do od -A n -t x1 -j 33 -N 29 $f; done
   00 00 00 01 73 52 47 42 00 ae ce 1c e9 00 00 00
   04 67 41 4d 41 00 00 b1 8f 0b fc 61 05
   00 00 00 01 73 52 47 42 00 ae ce 1c e9 00 00 00
   04 67 41 4d 41 00 00 b1 8f 0b fc 61 05

An EXR picture holds linear light in half (the default) or float channels,
drawn and written band by band; OpenEXR's exrheader reads it.

  $ qxtex render preset:marble -o e.exr --size 40x30 && exrheader e.exr | grep -E 'chann|bit|compression|dataWindow|white'
  channels (type chlist):
      A, 16-bit floating-point, sampling 1 1
      B, 16-bit floating-point, sampling 1 1
      G, 16-bit floating-point, sampling 1 1
      R, 16-bit floating-point, sampling 1 1
      white (0.3127 0.329)
  compression (type compression): zip, multi-scanline blocks
  dataWindow (type box2i): (0 0) - (39 29)
  $ qxtex render preset:marble -o f.EXR --size 40x30 --depth 32 --threads 1 && exrheader f.EXR | grep -c '32-bit floating-point'
  4
  $ qxtex render preset:marble -o e1.exr --size 40x300 --threads 1 && qxtex render preset:marble -o e3.exr --size 40x300 --threads 3 && cmp e1.exr e3.exr && echo an EXR is the same bytes on any number of threads
  an EXR is the same bytes on any number of threads
  $ qxtex render preset:marble -o x.pic --format exr --size 8 && exrheader x.pic | grep -c R,
  1

Failures leave no picture behind; an interrupted drawing stops at once.

  $ qxtex render preset:marble -o m.jpg
  ! qxtex: m.jpg: cannot tell the picture format from the name; use .png, .bmp or .exr, or --format
  [1]
  $ qxtex render preset:marble -o m.png --format gif
  ! qxtex render: --format: 'gif' is not png, bmp or exr
  [2]
  $ qxtex render preset:marble -o - --format bmp
  ! qxtex render: a BMP file cannot be written to standard output; give -o FILE.bmp
  [2]
  $ qxtex render preset:marble -o m16.bmp --depth 16
  ! qxtex render: --depth 16: a BMP picture has 8 bits per channel
  [2]
  $ qxtex render preset:marble -o m12.png --depth 12
  ! qxtex render: --depth: must be 8, 16 or 32
  [2]
  $ qxtex render preset:marble -o m8.exr --depth 8
  ! qxtex render: --depth 8: an EXR picture has 16 (half) or 32 (float) bits per channel
  [2]
  $ qxtex render preset:marble -o m32.png --depth 32
  ! qxtex render: --depth 32: a PNG picture has 8 or 16 bits per channel; 32 is for EXR (float)
  [2]
  $ qxtex render preset:marble -o ms.exr --strips 4
  ! qxtex render: an EXR picture and --strips cannot be combined: strips are drawn in 8 bits
  [2]
  $ qxtex render preset:marble -o - --format exr
  ! qxtex render: an EXR file cannot be written to standard output (its table of line offsets is written last, at its start); give -o FILE.exr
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
  $ timeout --preserve-status -s INT 1 qxtex render preset:cellular-stone -o big.png --size 8192x8192 --threads 1
  ! qxtex: interrupted
  [130]
  $ ls -A
  b.nxo
  b.png
  c.png
  d.png
  e.exr
  e1.exr
  e3.exr
  f.EXR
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
  x.pic

Material maps go beside the picture, OUT-albedo.png and so on, drawn in the
same pass (the lit picture keeps its bytes); --alpha gives the lit picture the
alpha map, so the Frame's centre is clear instead of black.

  $ qxtex render preset:framed-picture -o fp.png --size 40x30 && qxtex render preset:framed-picture -o fm.png --size 40x30 --maps albedo,normal,height,alpha && cmp fp.png fm.png && ls fm*
  fm-albedo.png
  fm-alpha.png
  fm-height.png
  fm-normal.png
  fm.png
  $ qxtex render preset:framed-picture -o fa.png --size 40x30 --alpha && od -A n -t u1 -j 24 -N 2 fa.png
     8   6
  $ qxtex render preset:marble -o me.exr --size 16 --maps normal,height && exrheader me-height.exr | grep -c chromaticities
  0
  [1]
  $ qxtex render preset:marble -o x.png --maps albedo,bump
  ! qxtex render: --maps: 'bump' is not a map; choose from albedo, alpha, normal, height, roughness, metallic, ao
  [2]
  $ qxtex render preset:marble -o x.png --maps normal,normal
  ! qxtex render: --maps: normal is named twice
  [2]
  $ qxtex render preset:marble -o x.bmp --alpha
  ! qxtex render: a BMP picture holds only the lit colour; write maps and alpha as PNG or EXR
  [2]
  $ qxtex render preset:marble -o - --maps normal | wc -c
  0
  ! qxtex render: maps are written beside the picture's file; give -o FILE, not standard output
  $ qxtex render preset:marble -o x.png --maps normal --strips 8
  ! qxtex render: --maps and --alpha cannot be combined with --strips: strips are drawn without maps
  [2]

A picture that cannot be written leaves none of its maps either: every file
is written out before any is put in place (here the picture is larger than
the files the shell allows).

  $ mkdir full && cd full && (trap '' XFSZ; ulimit -f 24; qxtex render preset:cellular-stone -o c.png --size 256 --maps height,ao -q); ls; cd ..
  ! qxtex: c.png: cannot write PNG: File too large
