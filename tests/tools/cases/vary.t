qxtex vary writes K variations of a texture into a directory: variation i has the seed S+i-1 (S is
1 unless --seed says otherwise), its texture file, its picture and an entry in manifest.json.

  $ qxtex vary preset:marble --count 3 -o out --size 24x16 --layer 0 --set Turbulence=0.2..0.9 --set 'kind=Clouds..Marble' --set 'Scale=0.5..2'
  $ ls out
  manifest.json
  variation-0001.nxo
  variation-0001.png
  variation-0002.nxo
  variation-0002.png
  variation-0003.nxo
  variation-0003.png
  $ cat out/manifest.json
  {
    "inputs": {
      "input": "preset:marble",
      "count": 3,
      "seed": 1,
      "size": "24x16",
      "format": "png",
      "place": "layers[0]",
      "set": [
        {
          "name": "Turbulence",
          "low": 0.2,
          "high": 0.9
        },
        {
          "name": "Color Shader Type",
          "low": 2,
          "high": 3
        },
        {
          "name": "Scale",
          "low": 0.5,
          "high": 2.0
        }
      ]
    },
    "variations": [
      {
        "index": 1,
        "seed": 1,
        "settings": {
          "Turbulence": 0.4013716712818192,
          "Color Shader Type": 3,
          "Scale": [
            1.5146222240856502,
            1.3230096981674564,
            1.6102881209672713
          ]
        },
        "texture": "variation-0001.nxo",
        "picture": "variation-0001.png"
      },
      {
        "index": 2,
        "seed": 2,
        "settings": {
          "Turbulence": 0.6342632455315941,
          "Color Shader Type": 3,
          "Scale": [
            0.9180561895858939,
            0.656400176116679,
            1.5974680026200536
          ]
        },
        "texture": "variation-0002.nxo",
        "picture": "variation-0002.png"
      },
      {
        "index": 3,
        "seed": 3,
        "settings": {
          "Turbulence": 0.605116137863309,
          "Color Shader Type": 3,
          "Scale": [
            0.5872660310406219,
            1.536699157431474,
            1.0780495233814325
          ]
        },
        "texture": "variation-0003.nxo",
        "picture": "variation-0003.png"
      }
    ]
  }

Each variation is the texture with the drawn settings set and then moved by its seed: the texture
file draws the picture, and render --seed of the same settings draws it too.

  $ qxtex render out/variation-0002.nxo -o two.png --size 24x16 && cmp two.png out/variation-0002.png && echo the texture file draws the picture
  the texture file draws the picture
  $ qxtex set preset:marble --layer 0 Turbulence=0.6342632455315941 kind=3 Scale=0.9180561895858939,0.656400176116679,1.5974680026200536 -o set.json && qxtex render set.json --seed 2 -o set.png --size 24x16 && cmp set.png out/variation-0002.png && echo vary is set and then render --seed
  vary is set and then render --seed

The same command gives the same bytes, manifest included, on any number of threads.

  $ qxtex vary preset:marble --count 3 -o again --size 24x16 --layer 0 --set Turbulence=0.2..0.9 --set 'kind=Clouds..Marble' --set 'Scale=0.5..2' --threads 1 && diff -r out again && echo the same bytes again
  the same bytes again
  $ qxtex vary preset:marble --count 2 --seed 0 -o zero --size 24x16 --format bmp && qxtex new preset:marble -o marble.nxo && cmp zero/variation-0001.nxo marble.nxo && qxtex render preset:marble -o marble.bmp --size 24x16 && cmp zero/variation-0001.bmp marble.bmp && echo seed 0 is the texture as it is
  seed 0 is the texture as it is
  $ grep -c '"seed"' zero/manifest.json && grep '"set"' zero/manifest.json
  3
      "set": []

Whole numbers and menus are drawn among the whole numbers of the range, by number or by name.

  $ qxtex vary preset:gradient --count 6 -o washes --size 8 --layer 0 --set 'Wash Type=Right..Radial' --seed 40 && grep '"Wash Type": [0-9]' washes/manifest.json | tr -d ' ,'
  "WashType":4
  "WashType":3
  "WashType":1
  "WashType":0
  "WashType":1
  "WashType":1

Files of an earlier run are replaced only with --force; the directory is made when missing, and
other files in it stay.

  $ qxtex vary preset:marble --count 1 -o out --size 8
  ! qxtex: out/manifest.json: exists already; give --force to replace the files of an earlier run
  [1]
  $ qxtex vary preset:checkers --count 1 -o deep/er/dir --size 8 && ls deep/er/dir
  manifest.json
  variation-0001.nxo
  variation-0001.png
  $ touch deep/er/dir/notes.txt && qxtex vary preset:checkers --count 2 -o deep/er/dir --size 8 --force && ls deep/er/dir
  manifest.json
  notes.txt
  variation-0001.nxo
  variation-0001.png
  variation-0002.nxo
  variation-0002.png
  $ touch file && qxtex vary preset:marble --count 1 -o file --size 8
  ! qxtex: file: is not a directory
  [1]

The manifest is written last, and only whole: a disk that fills (here the file-size limit) leaves
the variations written so far and no manifest, nor a temporary.

  $ (ulimit -f 7; qxtex vary preset:marble --count 40 -o limit --size 1 --layer 0 --set Turbulence=0..1)
  ! qxtex: limit/manifest.json: cannot write: File too large
  [1]
  $ ls -A limit | grep -v '^variation-00[0-4][0-9]\.\(nxo\|png\)$'; ls limit | wc -l
  80
  $ cp -r deep/er/dir earlier && (ulimit -f 7; qxtex vary preset:marble --count 40 -o earlier --size 1 --force --layer 0 --set Turbulence=0..1); test ! -e earlier/manifest.json && echo the earlier manifest is gone
  the earlier manifest is gone
  ! qxtex: earlier/manifest.json: cannot write: File too large

Bad counts, seeds, places, names and ranges are refused before anything is written, with the
messages of set for names and values.

  $ qxtex vary preset:marble --count 0 -o bad
  ! qxtex vary: --count: must be from 1 to 1000000
  [2]
  $ qxtex vary preset:marble --count 1000001 -o bad
  ! qxtex vary: --count: must be from 1 to 1000000
  [2]
  $ qxtex vary preset:marble --count two -o bad
  ! qxtex vary: Could not convert: --count = two; see 'qxtex vary --help'
  [2]
  $ qxtex vary preset:marble --count 3 --seed 18446744073709551614 -o bad
  ! qxtex vary: --seed: the seeds of the variations go beyond 18446744073709551615
  [2]
  $ qxtex vary preset:marble --count 2 --seed 18446744073709551614 -o big --size 4 && grep '"seed"' big/manifest.json
      "seed": 18446744073709551614,
        "seed": 18446744073709551614,
        "seed": 18446744073709551615,
  $ qxtex vary preset:marble --count 2 -o bad --set Turbulence=0..1
  ! qxtex vary: say where to set with one of --layer N, --bump, --global, --lighting or --light K
  [2]
  $ qxtex vary preset:marble --count 2 -o bad --layer 0 --bump --set Turbulence=0..1
  ! qxtex vary: choose only one of --layer N, --bump, --global, --lighting or --light K
  [2]
  $ qxtex vary preset:marble --count 2 -o bad --layer 0
  ! qxtex vary: a place (--layer N, --bump, ...) says where --set draws; give --set too
  [2]
  $ qxtex vary preset:marble --count 2 -o bad --layer 5 --set Turbulence=0..1
  ! qxtex: preset:marble: there is no layer 5 (the texture has 1 layer)
  [1]
  $ qxtex vary preset:marble --count 2 -o bad --layer 0 --set Turbulance=0..1
  ! qxtex: preset:marble: layer 0 has no attribute 'Turbulance' (did you mean 'Turbulence'?)
  [1]
  $ qxtex vary preset:marble --count 2 -o bad --layer 0 --set Roughness=0..1
  ! qxtex: preset:marble: 'Roughness' is not an attribute of layer 0; set it with --lighting
  [1]
  $ qxtex vary preset:marble --count 2 -o bad --layer 0 --set Turbulence=0.5
  ! qxtex: preset:marble: layer 0: Turbulence: '0.5' is not a range LOW..HIGH
  [1]
  $ qxtex vary preset:marble --count 2 -o bad --layer 0 --set Turbulence=1..0
  ! qxtex: preset:marble: layer 0: Turbulence: the range '1..0' is empty: LOW is above HIGH
  [1]
  $ qxtex vary preset:marble --count 2 -o bad --layer 0 --set Turbulence=0..lots
  ! qxtex: preset:marble: layer 0: Turbulence: 'lots' is not a number
  [1]
  $ qxtex vary preset:marble --count 2 -o bad --layer 0 --set Turbulence=0..inf
  ! qxtex: preset:marble: layer 0: Turbulence: 'inf' is not a finite number
  [1]
  $ qxtex vary preset:marble --count 2 -o bad --layer 0 --set Turbulence=-1e308..1e308
  ! qxtex: preset:marble: layer 0: Turbulence: the range '-1e308..1e308' is too wide
  [1]
  $ qxtex vary preset:marble --count 2 -o bad --layer 0 --set 'kind=Marble..Nothing'
  ! qxtex: preset:marble: layer 0: kind: unknown colour kind 'Nothing'
  [1]
  $ qxtex vary preset:marble --count 2 -o bad --layer 0 --set 'name=a..b'
  ! qxtex: preset:marble: layer 0: name: 'Layer Name' holds a text; vary draws numbers
  [1]
  $ qxtex vary preset:marble --count 2 -o bad --layer 0 --set 'Forground Color=0..1'
  ! qxtex: preset:marble: layer 0: Forground Color: 'Forground Color' holds a colour; vary draws numbers
  [1]
  $ qxtex vary preset:marble --count 2 -o bad --layer 0 --set Turbulence=0..1 --set turbulence=0..1
  ! qxtex: preset:marble: layer 0: turbulence: 'Turbulence' is drawn by an earlier --set
  [1]
  $ qxtex vary preset:marble --count 2 -o bad --layer 0 --set 'Translate (Y)=0..1' --set Translate=0..1
  ! qxtex: preset:marble: layer 0: Translate: 'Translate (Y)' is drawn by an earlier --set
  [1]
  $ qxtex vary preset:marble --count 2 -o bad --format gif
  ! qxtex vary: --format: 'gif' is not png, bmp or exr
  [2]
  $ qxtex vary preset:marble --count 2 -o bad --size 0
  ! qxtex vary: --size: each side must be from 1 to 32767 pixels
  [2]
  $ ls bad
  ! ls: cannot access 'bad': No such file or directory
  [2]

A value that set would warn about is warned about in each variation, and --strict refuses it.

  $ qxtex vary preset:marble --count 2 -o kinds --size 4 --layer 0 --set 'kind=30..31'
  ! qxtex: warning: kinds/variation-0001.nxo: layers[0].kind: colour kind 30 is not one of the library's kinds (0..26)
  ! qxtex: warning: kinds/variation-0002.nxo: layers[0].kind: colour kind 31 is not one of the library's kinds (0..26)
  $ qxtex vary preset:marble --count 2 -o strict --size 4 --layer 0 --set 'kind=30..31' --strict
  ! qxtex: strict/variation-0001.nxo: layers[0].kind: colour kind 30 is not one of the library's kinds (0..26) (refused by --strict)
  [1]
  $ ls strict

The material maps of every variation are written beside its picture and named
in the manifest.

  $ qxtex vary preset:cellular-stone --count 2 -o vm --size 16 --maps normal,height -q && ls vm | grep -c -- '-normal.png\|-height.png' && grep -c '"normal": "variation-000[12]-normal.png"' vm/manifest.json
  4
  2

Pictures and maps are EXR files (half floats) with --format exr, named so in the manifest.

  $ qxtex vary preset:marble --count 2 -o ve --size 8 --format exr --maps height -q && ls ve && grep '"format"\|"picture"' ve/manifest.json
  manifest.json
  variation-0001-height.exr
  variation-0001.exr
  variation-0001.nxo
  variation-0002-height.exr
  variation-0002.exr
  variation-0002.nxo
      "format": "exr",
        "picture": "variation-0001.exr",
        "picture": "variation-0002.exr",
