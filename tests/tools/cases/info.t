Every setting of a texture for people, and as a recipe: only what differs from a
new texture, or everything with --all.

  $ qxtex info preset:checkers
  texture
    Layer Name                "Checkers"
    Bevel Width               0.1
    Geometry Type             0 (Flat)
    Tiling (0=off 1=on)       0
    view                      mode 0 (every layer and the lighting), current layer 0
    layers                    1
  
  layer 0: Checkers (5)
    Layer Name                "board"
    User Value #1             0
    User Value #2             0
    User Value #3             0
    Rotation (X)              0
    Rotation (Y)              0
    Rotation (Z)              0
    Scale (X)                 1
    Scale (Y)                 1
    Scale (Z)                 1
    Scale (XYZ)               1
    Translate (X)             0
    Translate (Y)             0
    Translate (Z)             0
    Turbulence                0
    Variance                  0
    Contrast                  1
    Color Shader Type         5 (Checkers)
    Transfer Mode             0 (Replace)
    Forground Color           (0, 0, 0, 1)
    Forground Color (Red)     0
    Forground Color (Green)   0
    Forground Color (Blue)    0
    Forground Color (Alpha)   1
    Background Color          (1, 1, 1, 1)
    Background Color (Red)    1
    Background Color (Green)  1
    Background Color (Blue)   1
    Background Color (Alpha)  1
    Picture Mapping Mode      0 (Stretch Image)
    Variation                 0 (Sharp Bands)
    Magnification             1
    Wash Type                 2 (Down)
    Tiling (0=off 1=on)       0
    Picture File              ""
    pins
      0  at 0         #1c1c1c
      1  at 1         #f2ead8
  
  bump layer: None (0)
    Layer Name                ""
    User Value #1             0
    User Value #2             0
    User Value #3             0
    Rotation (X)              0
    Rotation (Y)              0
    Rotation (Z)              0
    Scale (X)                 1
    Scale (Y)                 1
    Scale (Z)                 1
    Scale (XYZ)               1
    Translate (X)             0
    Translate (Y)             0
    Translate (Z)             0
    Turbulence                0
    Variance                  0
    Picture Mapping Mode      0 (Stretch Image)
    Bump Shader Type          0 (None)
    Amplitude                 0.5
    Frequency                 2
    Phase                     0
    Magnification             1
    Tiling (0=off 1=on)       0
    Picture File              ""
  
  lighting
    Layer Name                ""
    Roughness                 0.05
    Brilliance                0.25
    Ambient Light             0.5
    Metallicity               0
    Tiling (0=off 1=on)       0
  
  light 1: on
    State (0=off 1=on)        1 (on)
    Type                      0
    Location                  (-20, -10, 10)
    Location (X)              -20
    Location (Y)              -10
    Location (Z)              10
    Color                     (1, 1, 1, 1)
    Color (Red)               1
    Color (Green)             1
    Color (Blue)              1
    Angle                     0
    Diffuse                   0.6
    Specular                  0.4
    Randomness                0
  
  light 2: off
    State (0=off 1=on)        0 (off)
    Type                      0
    Location                  (15, 15, 10)
    Location (X)              15
    Location (Y)              15
    Location (Z)              10
    Color                     (1, 1, 0.85, 1)
    Color (Red)               1
    Color (Green)             1
    Color (Blue)              0.85
    Angle                     0
    Diffuse                   0.3
    Specular                  0.6
    Randomness                0
  
  light 3: off
    State (0=off 1=on)        0 (off)
    Type                      0
    Location                  (-10, 20, 10)
    Location (X)              -10
    Location (Y)              20
    Location (Z)              10
    Color                     (0.85, 0.85, 1, 1)
    Color (Red)               0.85
    Color (Green)             0.85
    Color (Blue)              1
    Angle                     0
    Diffuse                   0.4
    Specular                  0.5
    Randomness                0.04
  $ qxtex info --json preset:button
  {
    "name": "Button",
    "Bevel Width": 0.2,
    "Geometry Type": "Bevel",
    "layers": [
      {
        "name": "face",
        "kind": "Gradient Wash",
        "Wash Type": 8,
        "pins": [
          {"at": 0.0, "color": "#7fb2ff"},
          {"at": 1.0, "color": "#2f5fb0"}
        ]
      }
    ],
    "lighting": {"Roughness": 0.08, "Ambient Light": 0.3},
    "lights": [
      {"Specular": 0.6},
      {"State (0=off 1=on)": 1, "Diffuse": 0.2}
    ]
  }
  $ qxtex info --json --all preset:checkers
  {
    "name": "Checkers",
    "Bevel Width": 0.1,
    "Geometry Type": "Flat",
    "view": {"mode": 0, "layer": 0},
    "layers": [
      {
        "name": "board",
        "kind": "Checkers",
        "User Value #1": 0.0,
        "User Value #2": 0.0,
        "User Value #3": 0.0,
        "Rotation": [0.0, 0.0, 0.0],
        "Scale": [1.0, 1.0, 1.0],
        "Translate": [0.0, 0.0, 0.0],
        "Turbulence": 0.0,
        "Variance": 0.0,
        "Contrast": 1.0,
        "Transfer Mode": "Replace",
        "Forground Color": "#000000",
        "Background Color": "#ffffff",
        "Picture Mapping Mode": 0,
        "Variation": 0,
        "Magnification": 1.0,
        "Wash Type": 2,
        "Tiling (0=off 1=on)": 0.0,
        "Picture File": "",
        "pins": [
          {"at": 0.0, "color": "#1c1c1c"},
          {"at": 1.0, "color": "#f2ead8"}
        ]
      }
    ],
    "bump": {
      "name": "",
      "kind": "None",
      "User Value #1": 0.0,
      "User Value #2": 0.0,
      "User Value #3": 0.0,
      "Rotation": [0.0, 0.0, 0.0],
      "Scale": [1.0, 1.0, 1.0],
      "Translate": [0.0, 0.0, 0.0],
      "Turbulence": 0.0,
      "Variance": 0.0,
      "Picture Mapping Mode": 0,
      "Amplitude": 0.5,
      "Frequency": 2.0,
      "Phase": 0.0,
      "Magnification": 1.0,
      "Tiling (0=off 1=on)": 0.0,
      "Picture File": ""
    },
    "lighting": {
      "name": "",
      "Roughness": 0.05,
      "Brilliance": 0.25,
      "Ambient Light": 0.5,
      "Metallicity": 0.0
    },
    "lights": [
      {
        "State (0=off 1=on)": 1,
        "Type": 0,
        "Location": [-20.0, -10.0, 10.0],
        "Color": "#ffffff",
        "Angle": 0.0,
        "Diffuse": 0.6,
        "Specular": 0.4,
        "Randomness": 0.0
      },
      {
        "State (0=off 1=on)": 0,
        "Type": 0,
        "Location": [15.0, 15.0, 10.0],
        "Color": [1.0, 1.0, 0.85, 1.0],
        "Angle": 0.0,
        "Diffuse": 0.3,
        "Specular": 0.6,
        "Randomness": 0.0
      },
      {
        "State (0=off 1=on)": 0,
        "Type": 0,
        "Location": [-10.0, 20.0, 10.0],
        "Color": [0.85, 0.85, 1.0, 1.0],
        "Angle": 0.0,
        "Diffuse": 0.4,
        "Specular": 0.5,
        "Randomness": 0.04
      }
    ]
  }
  $ echo '{}' | qxtex info --json -
  {
    "layers": [{}]
  }
