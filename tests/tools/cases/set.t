Changing attributes by the library's names (case does not matter), then
reading them back with info.

  $ qxtex new preset:marble -o m.nxo
  $ qxtex set m.nxo -o a.nxo --layer 0 turbulence=0.25 'color shader type=wood' 'Forground Color=#ff8000' Rotation=0,0,45
  $ qxtex info a.nxo | sed -n '/^layer 0/,/^bump/p' | grep -E '^  (Turbulence|Color Shader|Forground Color |Rotation)'
    Rotation (X)              0
    Rotation (Y)              0
    Rotation (Z)              45
    Turbulence                0.25
    Color Shader Type         4 (Wood)
    Forground Color           (1, 0.5019607843137255, 0, 1)
    Forground Color (Red)     1
    Forground Color (Green)   0.5019607843137255
    Forground Color (Blue)    0
    Forground Color (Alpha)   1
  $ qxtex set a.nxo -o b.nxo --bump kind=Ripples Amplitude=0.75 'scale (xyz)=2'
  $ qxtex info --json b.nxo | grep -A 4 '"bump"'
    "bump": {
      "kind": "Ripples",
      "Scale": [2.0, 2.0, 2.0],
      "Amplitude": 0.75
    },
  $ qxtex set m.nxo -o c.nxo --light 2 state=on Location=1,2,3 'Color=0.5,0.25,1'
  $ qxtex info c.nxo | sed -n '/^light 2/,/^  Color (Red)/p'
  light 2: on
    State (0=off 1=on)        1 (on)
    Type                      0
    Location                  (1, 2, 3)
    Location (X)              1
    Location (Y)              2
    Location (Z)              3
    Color                     (0.5, 0.25, 1, 1)
    Color (Red)               0.5
  $ qxtex set m.nxo -o d.nxo --lighting Brilliance=0.5 'ambient light=0.1' name=Studio
  $ qxtex set d.nxo -o d.nxo --global 'Geometry Type=Rounded' 'bevel width=0.25' name=Renamed
  $ qxtex info --json d.nxo | head -n 4
  {
    "name": "Renamed",
    "Bevel Width": 0.25,
    "Geometry Type": "Rounded",
  $ qxtex info --json d.nxo | grep -A 1 '"lighting"'
    "lighting": {"name": "Studio", "Brilliance": 0.5, "Ambient Light": 0.1},
    "lights": [
  $ qxtex set m.nxo -o e.json --layer 0 --pin 2 'Pin Color (Right)=#0000ff' 'pin location=0.9'
  $ grep '"at": 0.9' e.json
          {"at": 0.9, "left": "#8d8a86", "right": "#0000ff"},
  $ qxtex set m.nxo -o f.nxo --layer 0 'Tiling (0=off 1=on)=1' 'Picture File=stone.bmp'
  $ qxtex info f.nxo | sed -n '/^layer 0/,/^bump/p' | grep -E '^  (Tiling|Picture File)'
    Tiling (0=off 1=on)       1
    Picture File              "stone.bmp"

The labels that people read name the attributes too, spelled right ("Foreground Color",
"Pin Transparency (Left)", "On" for "State (0=off 1=on)", "Wispy Splotches"); what is
written keeps the library's names, so that files and older programs read it as before. A
setting named by both spellings is named twice.

  $ qxtex set m.nxo -o g.json --layer 0 'Foreground Color=#ff8000' 'variation=wispy splotches'
  $ grep -E '"(Forground|Foreground) Color"|"Variation"' g.json
        "Forground Color": "#ff8000",
        "Variation": 2,
  $ qxtex set m.nxo -o h.nxo --layer 0 --pin 1 'Pin Transparency (Left)=0.5' && qxtex set h.nxo -o h.nxo --light 2 On=1 && qxtex info h.nxo | grep -E '^(  State|    1  at)'
      1  at 0.55      left (0.9019607843137255, 0.8823529411764706, 0.8392156862745098, 0.5)  right #e6e1d6
    State (0=off 1=on)        1 (on)
    State (0=off 1=on)        1 (on)
    State (0=off 1=on)        0 (off)
  $ echo '{"layers": [{"kind": "Solid Color", "Foreground Color": "#102030"}]}' | qxtex info --json -
  {
    "layers": [
      {"Forground Color": "#102030"}
    ]
  }
  $ echo '{"layers": [{"Forground Color": "#102030", "foreground color": "#405060"}]}' | qxtex info --json -
  ! qxtex: standard input: layers[0].foreground color: 'Forground Color' is set already, by 'Forground Color'
  [1]

Errors name the file and the closest valid name, and leave no output behind.

  $ qxtex set m.nxo -o x.nxo --layer 0 Turbulance=1
  ! qxtex: m.nxo: layer 0 has no attribute 'Turbulance' (did you mean 'Turbulence'?)
  [1]
  $ qxtex set m.nxo -o x.nxo --layer 0 Roughness=1
  ! qxtex: m.nxo: 'Roughness' is not an attribute of layer 0; set it with --lighting
  [1]
  $ qxtex set m.nxo -o x.nxo --layer 0 kind=Marbel
  ! qxtex: m.nxo: layer 0: kind: unknown colour kind 'Marbel' (did you mean 'Marble'?)
  [1]
  $ qxtex set m.nxo -o x.nxo --layer 0 Turbulence=lots
  ! qxtex: m.nxo: layer 0: Turbulence: 'lots' is not a number
  [1]
  $ qxtex set m.nxo -o x.nxo --layer 0 'Transfer Mode=70000'
  ! qxtex: m.nxo: layer 0: Transfer Mode: '70000' is outside -32768..32767
  [1]
  $ qxtex set m.nxo -o x.nxo --layer 3 Turbulence=1
  ! qxtex: m.nxo: there is no layer 3 (the texture has 1 layer)
  [1]
  $ qxtex set m.nxo -o x.nxo --layer 0 'Forground Color (Alpha)=0.5'
  ! qxtex: m.nxo: layer 0: Forground Color (Alpha): it can be read but not set
  [1]
  $ qxtex set m.nxo -o x.nxo --layer 0 --pin 9 'Pin Location=0.5'
  ! qxtex: m.nxo: layer 0: Pin Location: pin 9 does not exist
  [1]
  $ qxtex set m.nxo -o x.nxo --layer 0 name=aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa
  ! qxtex: m.nxo: layer 0: name: the text is longer than 31 characters
  [1]
  $ qxtex set m.nxo -o x.nxo --bump Rotation=1,2
  ! qxtex: m.nxo: the bump layer: Rotation: '1,2' is not three numbers x,y,z
  [1]
  $ qxtex set m.nxo -o x.nxo --global 'Geometry Type=Hexagon'
  ! qxtex: m.nxo: the texture: Geometry Type: unknown geometry 'Hexagon'
  [1]
  $ cp m.nxo kept.nxo && qxtex set m.nxo -o m.nxo --layer 0 Turbulence=0.1 Variance=lots; cmp m.nxo kept.nxo && echo m.nxo unchanged
  m.nxo unchanged
  ! qxtex: m.nxo: layer 0: Variance: 'lots' is not a number
  $ ls -A
  a.nxo
  b.nxo
  c.nxo
  d.nxo
  e.json
  f.nxo
  g.json
  h.nxo
  kept.nxo
  m.nxo
