Values the library stores as given but has no use for (a kind it has no shader for, a colour
component outside 0..1, a current layer beyond the layers) are warned about, one line each with
the place and the valid range; the work goes on, and what info --json writes reads back.

  $ printf '{"view": {"layer": 3},\n "layers": [{"kind": 99, "Forground Color": [1.5, 0, 0]}],\n "bump": {"kind": 40},\n "lights": [{"Color": [1, 1, 2]}]}\n' > odd.json
  $ qxtex info --json odd.json > back.json
  ! qxtex: warning: odd.json: view.layer: layer 3 is beyond the layers (0, or negative for none)
  ! qxtex: warning: odd.json: layers[0].kind: colour kind 99 is not one of the library's kinds (0..26)
  ! qxtex: warning: odd.json: layers[0].Forground Color: colour component red 1.5 is outside 0..1
  ! qxtex: warning: odd.json: bump.kind: bump kind 40 is not one of the library's kinds (0..11)
  ! qxtex: warning: odd.json: lights[0].Color: colour component blue 2 is outside 0..1
  $ cat back.json
  {
    "view": {"mode": 0, "layer": 3},
    "layers": [
      {
        "kind": 99,
        "Forground Color": [1.5, 0.0, 0.0, 1.0]
      }
    ],
    "bump": {"kind": 40},
    "lights": [
      {
        "Color": [1.0, 1.0, 2.0, 1.0]
      }
    ]
  }
  $ qxtex new back.json -o odd.nxo 2>&1 | wc -l
  5
  $ qxtex info --json odd.nxo 2>/dev/null | cmp - back.json && echo the texture file gives the same recipe
  the texture file gives the same recipe
  $ echo '{"layers": [{"gradient": ["#000", [1, 1, 4]]}]}' | qxtex render - -o g.png --size 8
  ! qxtex: warning: standard input: layers[0].pins[1].color: colour component blue 4 is outside 0..1
  $ echo '{"layers": []}' | qxtex convert - none.json && cat none.json
  {
    "layers": [{}]
  }
  ! qxtex: warning: standard input: layers: no layers; the texture keeps its one default layer (a texture made through the library has at least one)

--strict refuses them instead: the first is an error, and nothing is written.

  $ qxtex new odd.json -o strict.nxo --strict
  ! qxtex: odd.json: view.layer: layer 3 is beyond the layers (0, or negative for none) (refused by --strict)
  [1]
  $ qxtex render odd.nxo -o strict.png --strict
  ! qxtex: odd.nxo: view.layer: layer 3 is beyond the layers (0, or negative for none) (refused by --strict)
  [1]
  $ qxtex convert odd.nxo strict.json --strict
  ! qxtex: odd.nxo: view.layer: layer 3 is beyond the layers (0, or negative for none) (refused by --strict)
  [1]
  $ qxtex info preset:marble --strict | head -1
  texture
  $ ls strict.* 2>&1
  ls: cannot access 'strict.*': No such file or directory
  [2]

set checks the texture it writes, so that a doubtful value can be set right, also with --strict.

  $ qxtex set preset:wood -o w.nxo --layer 0 kind=30 'Background Color=0,0,-0.5'
  ! qxtex: warning: w.nxo: layers[0].kind: colour kind 30 is not one of the library's kinds (0..26)
  ! qxtex: warning: w.nxo: layers[0].Background Color: colour component blue -0.5 is outside 0..1
  $ qxtex set w.nxo -o w2.nxo --layer 0 kind=Wood --strict
  ! qxtex: w2.nxo: layers[0].Background Color: colour component blue -0.5 is outside 0..1 (refused by --strict)
  [1]
  $ qxtex set w.nxo -o w2.nxo --layer 0 kind=Wood 'Background Color=#ffffff' --strict
  $ qxtex info w2.nxo --strict | grep '^layer 0'
  layer 0: Wood (4)
