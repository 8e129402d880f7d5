For every preset, the texture file that new makes, read by info --json and made
again by new, is byte for byte the same; and so for data blocks.

  $ for p in $(qxtex presets --names); do qxtex new preset:$p -o a.nxo && qxtex info --json a.nxo | qxtex new - -o b.nxo && cmp a.nxo b.nxo && echo "$p: same file"; done
  agate: same file
  brushed-metal: same file
  button: same file
  cellular-stone: same file
  checkers: same file
  clouds: same file
  framed-picture: same file
  gradient: same file
  granite: same file
  marble: same file
  tiling-stone: same file
  wood: same file
  $ for p in $(qxtex presets --names); do qxtex new preset:$p -o a.qxd && qxtex convert a.qxd b.nxo && qxtex new preset:$p -o c.nxo && cmp b.nxo c.nxo && echo "$p: same from the data block"; done
  agate: same from the data block
  brushed-metal: same from the data block
  button: same from the data block
  cellular-stone: same from the data block
  checkers: same from the data block
  clouds: same from the data block
  framed-picture: same from the data block
  gradient: same from the data block
  granite: same from the data block
  marble: same from the data block
  tiling-stone: same from the data block
  wood: same from the data block

Colour kinds 15 to 26, which the library names by the names of the bump kinds, are written by
names of their own, and read back as the same kinds; the bump kinds' names that recipes gave
these kinds before still read as they did ("None" was never written for kind 15: it is kind
0's).

  $ for k in $(seq 15 26); do echo "{\"layers\": [{\"kind\": $k}]}" | qxtex info --json - | grep -o '"kind": [^}]*'; done
  "kind": "Squared Sines"
  "kind": "Spherical Rings"
  "kind": "Ridged Multifractal"
  "kind": "Cosine Lobes"
  "kind": "Powered Noise"
  "kind": "Random Grain"
  "kind": "Cellular"
  "kind": "Unused 22"
  "kind": "Unused 23"
  "kind": "Vector Noise"
  "kind": "Unused 25"
  "kind": "Unused 26"
  $ echo '{"layers": [' $(for k in $(seq 0 26); do printf '{"kind": %d},' $k; done) '{}]}' > kinds.json && qxtex new kinds.json -o a.nxo && qxtex info --json a.nxo > kinds2.json && qxtex new kinds2.json -o b.nxo && cmp a.nxo b.nxo && echo every kind: same file
  every kind: same file
  $ for name in None Waves Ripples Wrinkles Bumps Dents 'Bump Map' Unused; do echo "{\"layers\": [{\"kind\": \"$name\"}]}" | qxtex info - | grep '^layer 0'; done
  layer 0: None (0)
  layer 0: Spherical Rings (16)
  layer 0: Ridged Multifractal (17)
  layer 0: Cosine Lobes (18)
  layer 0: Powered Noise (19)
  layer 0: Random Grain (20)
  layer 0: Cellular (21)
  layer 0: Unused 22 (22)
