The parameter descriptions the library carries.

  $ qxtex params | grep -c '^  [A-Z]'
  53
  $ qxtex params | grep -v '^ '
  Lighting
  
  Bump kind 1: Waves
  
  Bump kind 2: Ripples
  
  Bump kind 3: Wrinkles
  
  Bump kind 5: Dents
  
  Bump kind 4: Bumps
  
  Bump kind 6: Bump Map
  
  Colour kind 9: Gradient Wash
  
  Colour kind 2: Clouds
  
  Colour kind 4: Wood
  
  Colour kind 3: Marble
  
  Colour kind 5: Checkers
  
  Colour kind 6: Spots
  
  Colour kind 7: Agate
  
  Colour kind 8: Granite
  $ qxtex params Marble ripples
  Colour kind 3: Marble
    Marble Type  [Variation]
      Choose a type of marble from this pop-up.
      Sharp Bands (0.0), Cloudy Streaks (1.0), Wispy Splotches (2.0)
    Magnification  [Magnification]
      This controls how 'close' the marble is.
      Normal (1.0) | 2 x Smaller (0.5), 4 x Smaller (0.25), 8 x Smaller (0.125), 16 x Smaller (0.0625) | 2 x Bigger (2.0), 4 x Bigger (4.0), 8 x Bigger (8.0), 16 x Bigger (16.0)
    Rotation  [Rotation (Z)]
      This controls the rotation, clockwise or counter-clockwise.
      180° Left (-180.0), 90° Left (-90.0), 45° Left (-45.0) | No Rotation (0.0) | 45° Right (45.0), 90° Right (90.0), 180° Right (180.0)
    Turbulence (Chaos)  [Turbulence]
      Controls the turbulence of the marble, which makes the veins more chaotic.
      None (0.0), Vague (0.05), Wavy (0.25), Curly (0.5), Twisted (0.75), Chaotic (1.0)
    Variation in Chaos  [Variance]
      Increasing this control varies the turbulence over the surface.
      Uniform (0.0), Nearly Uniform (0.05), Slight Variation (0.25), Some Variation (0.5), More Variation (0.75), Extreme Variation (1.0)
  
  Bump kind 2: Ripples
    Magnification  [Magnification]
      This controls how 'close' the ripples are.
      Normal (1.0) | 2 x Smaller (0.5), 4 x Smaller (0.25), 8 x Smaller (0.125), 16 x Smaller (0.0625) | 2 x Bigger (2.0), 4 x Bigger (4.0), 8 x Bigger (8.0), 16 x Bigger (16.0)
    Rotation  [Rotation (Z)]
      This controls the rotation, clockwise or counter-clockwise.
      180° Left (-180.0), 90° Left (-90.0), 45° Left (-45.0) | No Rotation (0.0) | 45° Right (45.0), 90° Right (90.0), 180° Right
    Amplitude  [Amplitude]
      This controls the height of the ripples.
      Flat (0.0), Almost Flat (0.05), Low (0.25), Medium (0.5), High (0.75), Most (1.0)
    Frequency  [Frequency]
      This controls the distance between wave-peaks.
      Very Low (0.5), Low (1.0), Medium (4.0), High (8.0), Very High (16.0)
    Phase  [Phase]
      This controls where in their cycle the ripples are.
      0° (0.0), 90° (0.25), 180° (0.5), 270° (0.75)
  $ qxtex params --json spots
  [
    {
      "group": "Spots",
      "subject": "colour",
      "kind": 6,
      "parameters": [
        {
          "id": 29078,
          "title": "Magnification",
          "label": "Magnification",
          "help": "This controls how 'close' the spots are.",
          "attribute": "Magnification",
          "menu": [
            {
              "label": "Normal",
              "value": 1.0
            },
            {
              "divider": true
            },
            {
              "label": "2 x Smaller",
              "value": 0.5
            },
            {
              "label": "4 x Smaller",
              "value": 0.25
            },
            {
              "label": "8 x Smaller",
              "value": 0.125
            },
            {
              "label": "16 x Smaller",
              "value": 0.0625
            },
            {
              "divider": true
            },
            {
              "label": "2 x Bigger",
              "value": 2.0
            },
            {
              "label": "4 x Bigger",
              "value": 4.0
            },
            {
              "label": "8 x Bigger",
              "value": 8.0
            },
            {
              "label": "16 x Bigger",
              "value": 16.0
            }
          ]
        },
        {
          "id": 29081,
          "title": "Rotation",
          "label": "Rotation",
          "help": "This controls the rotation, clockwise or counter-clockwise.",
          "attribute": "Rotation (Z)",
          "menu": [
            {
              "label": "180° Left",
              "value": -180.0
            },
            {
              "label": "90° Left",
              "value": -90.0
            },
            {
              "label": "45° Left",
              "value": -45.0
            },
            {
              "divider": true
            },
            {
              "label": "No Rotation",
              "value": 0.0
            },
            {
              "divider": true
            },
            {
              "label": "45° Right",
              "value": 45.0
            },
            {
              "label": "90° Right",
              "value": 90.0
            },
            {
              "label": "180° Right",
              "value": 180.0
            }
          ]
        }
      ]
    }
  ]

The library keeps its texts as they were first written, in code page 437 and with their
misspellings; what is shown is decoded and spelled right, and the JSON keeps each stored title
beside its label.

  $ qxtex params Waves Lighting | grep -E 'Bigger|cycle|highlight'
      Normal (1.0) | 2 x Smaller (0.5), 4 x Smaller (0.25), 8 x Smaller (0.125), 16 x Smaller (0.0625) | 2 x Bigger (2.0), 4 x Bigger (4.0), 8 x Bigger (8.0), 16 x Bigger (16.0)
      This changes where in their cycle the waves are.
      This changes the sharpness of the specular highlight.
  $ qxtex params --json clouds | grep -E '"(title|label|help)": "[^"]*[Ww]h?isp'
          "title": "Turbulence (Whispyness)",
          "label": "Turbulence (Wispiness)",
          "help": "Controls the turbulence of the clouds, which makes them more wispy-looking.",
          "title": "Variation in Whispyness",
          "label": "Variation in Wispiness",
  $ qxtex params marbel
  ! qxtex params: no parameters are described for 'marbel' (did you mean 'Marble'?)
  [2]
