// What the editor's page builds its controls from: for a place and a kind,
// each setting a recipe names there (the attributes of QXE_GetAttrInfo, an
// axis group as one entry of three numbers), its form, title, help line,
// menu and named values; and the kinds with their names.
#pragma once

#include "attr_catalog.h"
#include "recipe.h"

namespace qxtex {

// The settings of place kind where for the colour or bump kind.
Json describeSettings(Where where, int16_t kind);
// {"layer": [{value, name, label}...], "bump": [...]}: the kinds by number.
Json describeKinds();
// {"maps": [{name, channels, colour, holds}...]}: the material maps an
// export writes beside the picture (map_table.h).
Json describeMaps();

} // namespace qxtex
