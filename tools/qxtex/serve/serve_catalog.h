// What the editor's page builds its controls from: for a place and a kind,
// each setting a recipe names there (the attributes of QXE_GetAttrInfo, an
// axis group as one entry of three numbers), its form, title, label, help
// line, menu and named values; and the kinds with their names and labels.
// The key, the title and the values' and kinds' names are the library's, as
// recipes hold them; the label, the help line and the menus' and values'
// labels are for people (labels.h).
#pragma once

#include "attr_catalog.h"
#include "recipe.h"

namespace qxtex {

// The settings of place kind where for the colour or bump kind:
// [{key, id, form, read, maxText?, title, label, help, menu, values, range?}].
Json describeSettings(Where where, int16_t kind);
// {"layer": [{value, name, libraryName, label, description?}...], "bump": [...]}:
// the kinds by number. name is what a recipe writes (the host's name for
// colour kinds 15..26), libraryName the library's own.
Json describeKinds();
// {"maps": [{name, channels, colour, holds}...]}: the material maps an
// export writes beside the picture (map_table.h).
Json describeMaps();

} // namespace qxtex
