A seed moves every colour layer and the bump layer to another place of its pattern by adding an
offset to its Translate. Seed 0 is the texture as it is stored, byte for byte.

  $ qxtex render preset:marble -o plain.png --size 48x32 && qxtex render preset:marble -o zero.png --size 48x32 --seed 0 && cmp plain.png zero.png && echo seed 0 draws the stored texture
  seed 0 draws the stored texture
  $ qxtex render preset:marble -o s1.png --size 48x32 --seed 1 && qxtex render preset:marble -o s2.png --size 48x32 --seed 2 && ! cmp -s s1.png s2.png && ! cmp -s s1.png plain.png && echo two seeds draw two pictures
  two seeds draw two pictures
  $ qxtex render preset:marble -o again.png --size 48x32 --seed 1 --threads 3 && cmp s1.png again.png && echo a seed draws the same picture again, on any number of threads
  a seed draws the same picture again, on any number of threads

The offsets are whole 64ths within 1000 units, added to what is stored, and the same for a seed
on every machine (the layers from the top, then the bump layer):

  $ echo '{"layers": [{}, {"Translate": [0.5, 0, -2]}], "seed": 1}' | qxtex info --json - | grep Translate
        "Translate": [766.625, -136.9375, -947.140625]
        "Translate": [60.546875, 645.0, -1000.640625]
      "Translate": [499.5, -255.21875, -123.4375]
  $ echo '{"seed": 18446744073709551615}' | qxtex info --json - | grep Translate
        "Translate": [-309.78125, -907.859375, 888.171875]
      "Translate": [292.703125, 410.3125, -363.578125]

A seeded texture stores its Translate: saved and drawn again, it gives the seeded picture.

  $ echo '{"layers": [{"kind": "Marble", "Turbulence": 0.8}], "bump": {"kind": "Bumps", "Amplitude": 0.4}, "seed": 5}' > seeded.json
  $ qxtex new seeded.json -o seeded.nxo && qxtex render seeded.nxo -o stored.png --size 40 && qxtex render seeded.json -o recipe.png --size 40 && cmp stored.png recipe.png && echo the stored texture draws the seeded picture
  the stored texture draws the seeded picture
  $ echo '{"layers": [{"kind": "Marble", "Turbulence": 0.8}], "bump": {"kind": "Bumps", "Amplitude": 0.4}}' > unseeded.json && qxtex render unseeded.json --seed 5 -o flag.png --size 40 && cmp flag.png recipe.png && echo --seed and a recipe\'s seed are the same seed
  --seed and a recipe's seed are the same seed
  $ qxtex info --json seeded.nxo | qxtex new - -o back.nxo && cmp seeded.nxo back.nxo && echo the seeded texture survives its recipe
  the seeded texture survives its recipe

--seed on the command line replaces the recipe's seed (it does not add to it); on a stored
texture it moves the layers from where they are stored.

  $ qxtex render seeded.json --seed 0 -o replaced.png --size 40 && qxtex render unseeded.json -o none.png --size 40 && cmp replaced.png none.png && echo --seed 0 draws the recipe without its seed
  --seed 0 draws the recipe without its seed
  $ qxtex render seeded.json --seed 9 -o nine.png --size 40 && qxtex render unseeded.json --seed 9 -o nine2.png --size 40 && cmp nine.png nine2.png && echo --seed 9 replaces the recipe\'s 5
  --seed 9 replaces the recipe's 5
  $ qxtex render seeded.nxo --seed 4 -o twice.png --size 40 && ! cmp -s twice.png stored.png && echo a stored seeded texture moves again
  a stored seeded texture moves again

Seeds are whole numbers from 0 to 2^64 - 1.

  $ qxtex render preset:marble -o bad.png --seed -1
  ! qxtex render: --seed: '-1' is not a seed; seeds are whole numbers from 0 to 18446744073709551615
  [2]
  $ qxtex render preset:marble -o bad.png --seed 18446744073709551616
  ! qxtex render: --seed: '18446744073709551616' is not a seed; seeds are whole numbers from 0 to 18446744073709551615
  [2]
  $ qxtex render preset:marble -o bad.png --seed 1.5
  ! qxtex render: --seed: '1.5' is not a seed; seeds are whole numbers from 0 to 18446744073709551615
  [2]
  $ qxtex render preset:marble -o bad.png --seed ''
  ! qxtex render: --seed: '' is not a seed; seeds are whole numbers from 0 to 18446744073709551615
  [2]
  $ echo '{"seed": -3}' | qxtex render - -o bad.png
  ! qxtex: standard input: seed: expects a whole number from 0 to 18446744073709551615, not -3
  [1]
  $ echo '{"seed": 2.5}' | qxtex render - -o bad.png
  ! qxtex: standard input: seed: expects a whole number from 0 to 18446744073709551615, not 2.5
  [1]
  $ echo '{"seed": "7"}' | qxtex render - -o bad.png
  ! qxtex: standard input: seed: expects a whole number from 0 to 18446744073709551615, not "7"
  [1]
  $ echo '{"seed": 1, "seed": 2}' | qxtex render - -o bad.png
  ! qxtex: standard input: seed: the key is given twice; a key may appear once in an object
  [1]
  $ echo '{"Seed": 1}' | qxtex render - -o bad.png
  ! qxtex: standard input: unknown attribute 'Seed' (did you mean 'seed'?)
  [1]
  $ ls bad.png
  ! ls: cannot access 'bad.png': No such file or directory
  [2]
