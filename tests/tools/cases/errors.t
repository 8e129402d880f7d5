Every failure is one line on standard error naming the file and what is wrong,
with exit status 1.

  $ qxtex info nothere.nxo
  ! qxtex: nothere.nxo: No such file or directory
  [1]
  $ mkdir d && qxtex info d
  ! qxtex: d: is a directory
  [1]
  $ : > empty.nxo && qxtex info empty.nxo
  ! qxtex: empty.nxo: not a texture: the file is empty
  [1]
  $ echo 'hello' > hello.txt && qxtex info hello.txt
  ! qxtex: hello.txt: not a texture: neither a texture file, a TIFF file nor a recipe
  [1]
  $ qxtex info preset:marbel
  ! qxtex: preset:marbel: no such preset (did you mean 'marble'?); 'qxtex presets' lists them
  [1]
  $ printf '{"layers": [{"kind": "Marble",}]}' > bad.json && qxtex info bad.json
  ! qxtex: bad.json: not a valid recipe: parse error at line 1, column 31: syntax error while parsing object key - unexpected '}'; expected string literal
  [1]
  $ printf '{\n  "layers": [\n    {"kind": "Marble", "Turbulance": 1}\n  ]\n}\n' > typo.json && qxtex info typo.json
  ! qxtex: typo.json: layers[0]: unknown attribute 'Turbulance' (did you mean 'Turbulence'?)
  [1]
  $ echo '{"layers": [{"Turbulence": 1e999}]}' | qxtex render - -o t.png
  ! qxtex: standard input: layers[0].Turbulence: the number 1e999 is beyond the range of a double (about 1.8e308 either way)
  [1]
  $ echo '{"lighting": {"Roughness": -1e400}}' | qxtex new - -o t.nxo
  ! qxtex: standard input: lighting.Roughness: the number -1e400 is beyond the range of a double (about 1.8e308 either way)
  [1]
  $ printf '{"name": "a",\n "name": "b"}' | qxtex info -
  ! qxtex: standard input: name: the key is given twice; a key may appear once in an object
  [1]
  $ echo '{"layers": [{"Turbulence": 0.1, "turbulence": 0.2}]}' | qxtex info -
  ! qxtex: standard input: layers[0].turbulence: 'Turbulence' is set already, by 'Turbulence'
  [1]
  $ echo '{"Roughness": 0.1}' | qxtex info -
  ! qxtex: standard input: 'Roughness' is not an attribute of the texture; it is set in "lighting"
  [1]
  $ echo '{"layers": [{"Turbulence": "high"}]}' | qxtex info -
  ! qxtex: standard input: layers[0].Turbulence: expects a number, not "high"
  [1]
  $ echo '{"layers": [{"pins": [{"at": 0, "color": "#000"}, {"at": 0.8, "color": "#fff"}, {"at": 0.5, "color": "#f00"}, {"at": 1, "color": "#fff"}]}]}' | qxtex info -
  ! qxtex: standard input: layers[0].pins[2]: pins must be in order of "at", from 0 to 1
  [1]
  $ echo '{"layers": [{"pins": [{"at": 0.1, "color": "#000"}, {"at": 1, "color": "#fff"}]}]}' | qxtex info -
  ! qxtex: standard input: layers[0].pins: the first pin must be at 0
  [1]
  $ echo '{"layers": [{"pins": [{"at": 0, "colour": "#000"}, {"at": 1, "color": "#fff"}]}]}' | qxtex info -
  ! qxtex: standard input: layers[0].pins[0].colour: unknown pin key 'colour' (did you mean 'color'?)
  [1]
  $ echo '{"layers": [{"gradient": ["#000", "blue"]}]}' | qxtex info -
  ! qxtex: standard input: layers[0].gradient[1]: expects a colour "#rrggbb" or [r, g, b, a], not "blue"
  [1]
  $ echo '{"layers": {}}' | qxtex info -
  ! qxtex: standard input: layers: expects a list of layers
  [1]
  $ echo '{"lights": [{}, {}, {}, {}]}' | qxtex info -
  ! qxtex: standard input: lights: expects a list of at most three lights
  [1]
  $ echo '{"bump": {"kind": "Wavse"}}' | qxtex info -
  ! qxtex: standard input: bump.kind: unknown bump kind 'Wavse' (did you mean 'Waves'?)
  [1]
  $ echo '{"name": "a name that is far longer than thirty-two characters"}' | qxtex info -
  ! qxtex: standard input: name: the text is longer than 32 characters
  [1]
  $ echo '{"lyers": []}' | qxtex info -
  ! qxtex: standard input: unknown attribute 'lyers' (did you mean 'layers'?)
  [1]
  $ printf '{"layers": [{"Turbulence": %s%s}]}' "$(printf '[%.0s' $(seq 100000))" "$(printf ']%.0s' $(seq 100000))" > deep.json && qxtex info deep.json
  ! qxtex: deep.json: layers[0].Turbulence[0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0]: lists and objects nest more than 32 deep
  [1]
  $ qxtex info /dev/zero
  ! qxtex: /dev/zero: too large to be a texture (over 64 MiB)
  [1]
