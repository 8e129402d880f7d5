The built-in presets, and a recipe made from each of them gives back the same
recipe, recipe file and texture file (info --json | new - is the identity).

  $ qxtex presets
  agate           Banded agate in violet and white
  brushed-metal   Brushed steel: streaks of noise stretched sideways, a fine bump and metallic lighting
  button          A bevelled button lit by two lights, its face a soft gradient
  cellular-stone  Cobbles of grey stone: cellular noise, the edge between neighbouring cells
  checkers        A black and ivory chequerboard
  clouds          White clouds in a blue sky, without lighting
  framed-picture  A gilt frame with a ridged moulding; the picture area inside is left clear
  gradient        A radial sunset gradient from gold to deep violet
  granite         Pink and grey granite speckled with black
  marble          White marble with grey veins, softly lit from the upper left
  tiling-stone    Mottled sandstone that tiles seamlessly, its colour and its bump both
  wood            A plank of pale wood: the rings turned edge-on into a wavy grain
  $ qxtex presets --names | wc -l
  12
  $ for p in $(qxtex presets --names); do qxtex info --json preset:$p > a.json && qxtex new a.json -o b.json && cmp a.json b.json && echo "$p: recipe kept"; done
  agate: recipe kept
  brushed-metal: recipe kept
  button: recipe kept
  cellular-stone: recipe kept
  checkers: recipe kept
  clouds: recipe kept
  framed-picture: recipe kept
  gradient: recipe kept
  granite: recipe kept
  marble: recipe kept
  tiling-stone: recipe kept
  wood: recipe kept
