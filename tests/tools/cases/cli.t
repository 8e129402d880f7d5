The command line: version, usage errors (exit status 2) and help.

  $ qxtex --version
  qxtex 1.0.0
  $ qxtex 2>&1 | head -n 4
  qxtex renders, makes, inspects, edits and converts procedural textures.
  Inputs are texture files (.nxo, .qxd data blocks, .tif), recipes (.json),
  built-in presets (preset:NAME) or - for standard input.
  Usage: qxtex [OPTIONS] SUBCOMMAND
  $ qxtex frobnicate
  ! qxtex: 'frobnicate' is not a command; see 'qxtex --help'
  [2]
  $ qxtex render preset:marble
  ! qxtex render: --output is required; see 'qxtex render --help'
  [2]
  $ qxtex render preset:marble -o m.png --size 0x10
  ! qxtex render: --size: each side must be from 1 to 32767 pixels
  [2]
  $ qxtex render preset:marble -o m.png --size wide
  ! qxtex render: --size: 'wide' is not WIDTHxHEIGHT
  [2]
  $ qxtex render preset:marble -o m.png --step 2 --strips 8
  ! qxtex render: --step and --strips cannot be combined: strips are drawn at every pixel
  [2]
  $ qxtex new preset:marble -o m.nxo --to tiff
  ! qxtex new: --to: 'tiff' is not nxo, block or recipe
  [2]
  $ qxtex set preset:marble -o m.nxo Turbulence=1
  ! qxtex set: say where to set with one of --layer N, --bump, --global, --lighting or --light K
  [2]
  $ qxtex set preset:marble -o m.nxo --layer 0 --bump Turbulence=1
  ! qxtex set: choose only one of --layer N, --bump, --global, --lighting or --light K
  [2]
  $ qxtex set preset:marble -o m.nxo --layer 0 Turbulence
  ! qxtex set: 'Turbulence' is not NAME=VALUE
  [2]
  $ qxtex set preset:marble -o m.nxo --light 4 Angle=1
  ! qxtex set: --light: the lights are 1, 2 and 3
  [2]
  $ qxtex set preset:marble -o m.nxo --layer 0 'Pin Location=0.5'
  ! qxtex set: 'Pin Location' needs --pin K
  [2]
  $ qxtex info --help | head -n 3
  Show every setting of a texture
  Usage: qxtex info [OPTIONS] INPUT
  

QX_SIMD chooses the library's SIMD path; an unknown one is a usage error, and
every path draws the same bytes.

  $ QX_SIMD=mmx qxtex --version
  ! qxtex: QX_SIMD: 'mmx' is not scalar, sse4, avx2 or avx512
  [2]
  $ QX_SIMD=AVX2 qxtex render preset:marble -o m.png
  ! qxtex: QX_SIMD: 'AVX2' is not scalar, sse4, avx2 or avx512
  [2]
  $ for t in scalar sse4 avx2 avx512; do QX_SIMD=$t qxtex render preset:marble -o $t.png --size 48x32 2>/dev/null || rm -f $t.png; done; qxtex render preset:marble -o best.png --size 48x32
  $ for t in scalar sse4 avx2 avx512; do [ ! -e $t.png ] || cmp $t.png best.png; done
