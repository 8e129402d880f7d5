Converting between texture files, data blocks and recipes; TIFF files with the
texture tag are read.

  $ qxtex new preset:agate -o a.nxo
  $ qxtex convert a.nxo a.qxd && qxtex convert a.qxd a.json && qxtex convert a.json b.nxo && cmp a.nxo b.nxo && echo same
  same
  $ wc -c < a.qxd
  8192
  $ qxtex convert a.nxo - | head -n 3
  {
    "name": "Agate",
    "layers": [
  $ qxtex convert a.nxo b.dat --to block && cmp a.qxd b.dat && echo same block
  same block
  $ qxtex convert a.nxo - --to nxo | cmp - a.nxo && echo same stream
  same stream
  $ cat a.nxo | qxtex info --json - | head -n 2
  {
    "name": "Agate",
  $ $CASES/make_tiff.sh II a.nxo > a.tif && qxtex convert a.tif c.nxo && cmp a.nxo c.nxo && echo same from TIFF
  same from TIFF
  $ $CASES/make_tiff.sh MM a.nxo > m.tif && qxtex info --json m.tif | head -n 2
  {
    "name": "Agate",
  $ qxtex convert a.nxo out.tif
  ! qxtex: out.tif: TIFF files are read, not written; write .nxo, .qxd or .json
  [1]
  $ qxtex convert a.nxo out.png
  ! qxtex: out.png: cannot tell the format from the name; use .nxo, .qxd or .json, or --to
  [1]
  $ qxtex convert a.nxo missing/dir/out.nxo
  ! qxtex: missing/dir/out.nxo: cannot create: No such file or directory
  [1]
  $ $CASES/make_tiff.sh II /dev/null 49153 > other.tif && qxtex info other.tif
  ! qxtex: other.tif: not a texture: a TIFF file without a texture the library can read
  [1]
  $ ls -A
  a.json
  a.nxo
  a.qxd
  a.tif
  b.dat
  b.nxo
  c.nxo
  m.tif
  other.tif
