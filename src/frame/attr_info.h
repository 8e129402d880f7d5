// What an attribute is, for a host that builds its editing controls
// (QXE_GetAttrInfo): where the id applies and what its get and set move
// (from the attribute table), what the parameter descriptions say of it for a
// kind, which values have names, and whether drawing the kind reads it (from
// the kinds' tables).
#pragma once

#include "qx32100.h"

#include <cstdint>

namespace qx {

// Fills info for attribute id at scope, for the colour kind (scope 0 and
// above) or the bump kind (scope -1); the kind is ignored at scopes -2 and
// -3. False, info untouched, for an id outside 0..66 or a scope below -3.
bool DescribeAttr(int16_t id, int16_t kind, int16_t scope, QXE_AttrInfo *info);

// The span of the values of a menu "label:value;..." of the parameter
// descriptions, dividers ("(-:999.0") and entries without a value left out;
// false when it has no value.
bool MenuRange(const char *menu, double *minimum, double *maximum);

} // namespace qx
