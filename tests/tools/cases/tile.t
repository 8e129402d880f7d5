--tile draws a seamless tile: every layer and the bump repeat over the picture. The kinds with a
period of their own are drawn periodically: the picture's period vectors, taken into each layer's
texture space, are rounded to whole lattice vectors, which --verbose prints (the preset marble is
rotated by (0, 30, 15), so its period vectors are tilted).

  $ qxtex render preset:marble -o tiled.png --size 96x64 --tile --verbose
  ! qxtex: --tile: layers[0] (Marble): periodic; across x (20.08, -6.212, 11.59) rounded to (20, -6, 12), across y (3.586, 15.45, 2.071) rounded to (4, 15, 2)
  $ qxtex render preset:cellular-stone -o cells.png --size 64 --tile --verbose
  ! qxtex: --tile: layers[0] (Cellular): periodic; across x (13.33, 0, 0) rounded to (13, 0, 0), across y (0, 13.33, 0) rounded to (0, 13, 0)
  ! qxtex: --tile: bump (Dents): periodic; across x (26.67, 0, 0) rounded to (27, 0, 0), across y (0, 26.67, 0) rounded to (0, 27, 0)
  $ qxtex render preset:marble -o plain.png --size 96x64 && ! cmp -s tiled.png plain.png && echo the tile is another picture
  the tile is another picture
  $ qxtex render preset:marble -o again.png --size 96x64 --tile --threads 3 && cmp tiled.png again.png && echo the same tile on any number of threads
  the same tile on any number of threads

The tile is the same drawn in strips, and on one thread or many (the cellular noise too).

  $ qxtex render preset:cellular-stone -o one.png --size 64x40 --tile --threads 1 && qxtex render preset:cellular-stone -o many.png --size 64x40 --tile --threads 4 && qxtex render preset:cellular-stone -o strips.png --size 64x40 --tile --strips 7 && cmp one.png many.png && cmp one.png strips.png && echo one picture
  one picture

Kinds without a period of their own, and every layer of a bevelled geometry, fall back to the
blended tiling, with a warning; --strict refuses them.

  $ qxtex render preset:wood -o wood.png --size 32 --tile
  ! qxtex: warning: preset:wood: --tile: layers[0] (Wood) has no period of its own: tiled by the blend
  $ qxtex render preset:button -o button.png --size 32 --tile
  ! qxtex: warning: preset:button: --tile: layers[0] (Gradient Wash): the geometry is bevelled; tiled by the blend
  $ qxtex render preset:wood -o wood.png --size 32 --tile --strict
  ! qxtex: preset:wood: --tile: layers[0] (Wood) has no period of its own: tiled by the blend (refused by --strict)
  [1]
  $ qxtex render preset:marble -o plain.png --size 32 --verbose
  ! qxtex render: --verbose tells what --tile rounds; give --tile too
  [2]

The setting is a drawing option: a recipe's "tile" turns it on as --tile does, and no texture
file stores it.

  $ echo '{"layers": [{"kind": "Granite"}], "bump": {"kind": "Dents"}, "tile": true}' > tile.json
  $ echo '{"layers": [{"kind": "Granite"}], "bump": {"kind": "Dents"}}' > plain.json
  $ qxtex render tile.json -o a.png --size 40 && qxtex render plain.json --tile -o b.png --size 40 && cmp a.png b.png && echo the recipe key is --tile
  the recipe key is --tile
  $ qxtex new tile.json -o tile.nxo && qxtex new plain.json -o plain.nxo && cmp tile.nxo plain.nxo && echo the texture file is the same
  the texture file is the same
  $ qxtex render tile.nxo -o c.png --size 40 && ! cmp -s a.png c.png && echo the stored texture draws untiled
  the stored texture draws untiled
  $ echo '{"tile": 1}' | qxtex render - -o d.png --size 8
  ! qxtex: standard input: tile: expects true or false, not 1
  [1]

vary --tile draws each variation as a tile.

  $ qxtex vary preset:granite --count 2 --size 24 --tile -o v -q && qxtex render v/variation-0001.nxo --tile -o e.png --size 24 && cmp v/variation-0001.png e.png && echo a tiled variation
  a tiled variation

material --tile makes the glTF material of the tile, its pictures sampled repeating.

  $ qxtex material preset:granite --size 24 --tile -q -o tiled.gltf && qxtex render preset:granite --tile --size 24 --maps albedo -o m.png && grep -o '"wrapS": [0-9]*' tiled.gltf | head -1
  "wrapS": 10497
