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
