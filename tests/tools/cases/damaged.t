Damaged texture files: the step at which reading fails is named.

  $ qxtex new preset:marble -o m.nxo
  $ head -c 5 m.nxo > cut-header.nxo && qxtex info cut-header.nxo
  ! qxtex: cut-header.nxo: damaged: the file ends inside its header
  [1]
  $ head -c 14 m.nxo > cut-version.nxo && qxtex info cut-version.nxo
  ! qxtex: cut-version.nxo: damaged: the file ends inside its version block
  [1]
  $ { head -c 8 m.nxo; printf '\002'; tail -c +10 m.nxo; } > revision.nxo && qxtex info revision.nxo
  ! qxtex: revision.nxo: damaged: header revision 2 is not one the library reads (0 or 1)
  [1]
  $ { head -c 16 m.nxo; printf 'c\000'; tail -c +19 m.nxo; } > check.nxo && qxtex info check.nxo
  ! qxtex: check.nxo: damaged: the check value of the version block is 99, not 100
  [1]
  $ head -c 600 m.nxo > cut-body.nxo && qxtex info cut-body.nxo
  ! qxtex: cut-body.nxo: damaged: the texture data ends early, after 600 bytes
  [1]
  $ { head -c 7 m.nxo; printf 'X'; tail -c +9 m.nxo; } > eighth.nxo && qxtex info eighth.nxo | head -n 2
  texture
    Layer Name                "Marble"
  $ { head -c 9 m.nxo; printf '\003'; tail -c +11 m.nxo; } > order3.nxo && qxtex info order3.nxo | head -n 2
  texture
    Layer Name                "Marble"
  $ { printf 'NXOVARDX'; tail -c +9 m.nxo; } | head -c 7 | qxtex info -
  ! qxtex: standard input: damaged: the file ends inside its header
  [1]
  $ printf 'IIxx' > notiff.tif && qxtex info notiff.tif
  ! qxtex: notiff.tif: not a texture: a TIFF file without a texture the library can read
  [1]
  $ qxtex set cut-body.nxo -o out.nxo --layer 0 Turbulence=1
  ! qxtex: cut-body.nxo: damaged: the texture data ends early, after 600 bytes
  [1]
  $ ls out.nxo .out* 2>/dev/null | wc -l
  0
