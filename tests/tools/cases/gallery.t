The gallery: every colour kind, bump kind, geometry and preset drawn to a PNG
file, and an index.html that shows them with their parameter descriptions.

  $ qxtex gallery g --size 12x8
  $ ls g | sed -E 's/-[0-9]+.*//; s/-[a-z-]+\.png//' | sort | uniq -c
       12 bump
       27 color
        5 geometry
        1 index.html
       10 maps
       12 preset
        4 tile
  $ od -A n -t u1 -j 16 -N 8 g/color-03-marble.png
     0   0   0  12   0   0   0   8
  $ grep -c '<figure>' g/index.html
  70
  $ grep -o '<b>[^<]*</b><br>colour kind 3' g/index.html
  <b>Marble</b><br>colour kind 3
  $ grep -c 'Turbulence (Chaos)' g/index.html
  1
  $ grep -o -E '<b>[^<]*</b><br>colour kind (20|22)' g/index.html; ls g | grep -E 'color-2[02]'
  <b>Random Grain</b><br>colour kind 20
  <b>Unused 22</b><br>colour kind 22
  color-20-random-grain.png
  color-22-unused-22.png
  $ grep -c -E 'Whispy|Forground|ø' g/index.html; grep -o -E 'Turbulence \(Wispiness\)|90° Left|>Grain of random brightness' g/index.html | sort -u
  0
  90° Left
  >Grain of random brightness
  Turbulence (Wispiness)
  $ grep -o 'qxtex render preset:wood -o wood.png' g/index.html
  qxtex render preset:wood -o wood.png
  $ echo x > file && qxtex gallery file
  ! qxtex: file: exists and is not a directory
  [1]
