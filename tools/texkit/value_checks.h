// Values that the library stores as given but that fall outside the range it
// has for them: a colour or bump kind it has no shader for, a colour component
// outside 0..1, a current layer beyond the layers, a view mode it does not
// know. A texture holding them still reads and writes (texture files and
// recipes may carry them), but it draws black or not as meant, so the tool
// warns about them. The ranges come from the library: the kinds are those it
// names (QX_GetColorLayerName, QX_GetBumpLayerName), the colour range is that
// of QX_Rgba.
#pragma once

#include "qx32100.h"

#include <string>
#include <vector>

namespace qxtex {

// One doubtful value: its place as a recipe names it ("layers[0].kind",
// "lights[1].Color", "view.layer") and what is wrong, with the valid range.
struct Doubt {
  std::string place, what;
};

// The doubtful values of a texture, in the order of its recipe.
std::vector<Doubt> doubtfulValues(QX_Texture *texture);

} // namespace qxtex
