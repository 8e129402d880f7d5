Pictures of Image Map layers and Bump Maps. Relative picture names are taken from the folder of
the input file, or from the current directory for presets and standard input.

  $ mkdir recipes && qxtex render preset:checkers -o recipes/stone.bmp --size 4x4
  $ echo '{"layers": [{"kind": "Image Map", "Picture File": "stone.bmp", "Picture Mapping Mode": "Tile Image"}], "lights": [{"state": "off"}]}' > recipes/tiled.json
  $ qxtex render recipes/tiled.json -o t.bmp --size 8x8 && od -A n -t u1 -j 54 -N 12 t.bmp
   175 189 195 170 185 191  22  22  22  21  21  21
  $ cd recipes && qxtex render tiled.json -o ../u.bmp --size 8x8 && cd .. && cmp t.bmp u.bmp && echo the same picture from inside its folder
  the same picture from inside its folder
  $ qxtex render recipes/tiled.json -o s.bmp --size 8x8 --strips 3 && cmp t.bmp s.bmp && echo strips draw the same picture
  strips draw the same picture
  $ qxtex render - -o v.bmp --size 8x8 < recipes/tiled.json
  ! qxtex: warning: picture stone.bmp: no such file
  $ od -A n -t u1 -j 54 -N 12 v.bmp
     0   0   0   0   0   0   0   0   0   0   0   0

A picture that cannot be read draws black with a warning naming it, once however many strips
read it; --strict makes it an error, and no picture is written.

  $ echo '{"layers": [{"kind": "Image Map"}], "bump": {"kind": "Bump Map", "Picture File": "relief.bmp"}}' > recipes/broken.json
  $ qxtex render recipes/broken.json -o b.png --size 8
  ! qxtex: warning: picture of layer 0: no picture file is named
  ! qxtex: warning: picture recipes/relief.bmp: no such file
  $ qxtex render recipes/broken.json -o b.png --size 8 --strips 3
  ! qxtex: warning: picture of layer 0: no picture file is named
  ! qxtex: warning: picture recipes/relief.bmp: no such file
  $ qxtex render recipes/broken.json -o strict.png --size 8 --strict
  ! qxtex: picture of layer 0: no picture file is named
  [1]
  $ qxtex render recipes/broken.json -o strict.png --size 8 --strips 3 --strict
  ! qxtex: picture of layer 0: no picture file is named
  [1]
  $ test -e strict.png || echo no picture was written
  no picture was written
  $ printf 'not a picture at all' > recipes/relief.bmp && qxtex render recipes/broken.json -o b.png --size 8 2>&1 | grep relief
  qxtex: warning: picture recipes/relief.bmp: not a picture format that can be read
  $ head -c 70 recipes/stone.bmp > recipes/relief.bmp && qxtex render recipes/broken.json -o b.png --size 8 2>&1 | grep relief
  qxtex: warning: picture recipes/relief.bmp: the file ends before its pixels do; the rest is black
  $ mkdir recipes/folder.bmp && sed 's/relief/folder/' recipes/broken.json > recipes/folder.json && qxtex render recipes/folder.json -o b.png --size 8 2>&1 | grep folder
  qxtex: warning: picture recipes/folder.bmp: not a regular file
  $ qxtex render preset:marble -o m.png --size 8 --strict && echo no pictures, nothing to say
  no pictures, nothing to say
