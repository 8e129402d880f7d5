Texts of a texture are 8-bit: the tool shows them as UTF-8 and keeps every
Latin-1 character.

  $ echo '{"name": "Frühling à côté", "layers": [{"name": "Schnee ÿ"}]}' | qxtex info --json - | head -n 5
  {
    "name": "Frühling à côté",
    "layers": [
      {"name": "Schnee ÿ"}
    ]
  $ echo '{"name": "Frühling"}' | qxtex info - | sed -n 2p
    Layer Name                "Frühling"
  $ echo '{"name": "snow ☃"}' | qxtex info -
  ! qxtex: standard input: name: the text has characters that a texture cannot keep (it keeps Latin-1)
  [1]
