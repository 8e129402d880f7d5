// Attribute values as the tool handles them: read from and written to a
// texture through QX_GetAttr and QX_SetAttr in the form each id travels in,
// shown for people, and parsed from the text of a NAME=VALUE argument.
#pragma once

#include "attr_catalog.h"

#include <array>
#include <optional>
#include <string>
#include <variant>

namespace qxtex {

using Point3 = std::array<double, 3>;
// Texts are held as UTF-8 (the texture keeps them as Latin-1 bytes).
using Value = std::variant<std::string, int16_t, double, Point3, QX_Rgba>;

// The value of attr at place (pin: the pin index for per-pin ids); nullopt when
// the library refuses.
std::optional<Value> readAttr(QX_Texture *texture, const Place &place, const Attr &attr,
                              int16_t pin = 0);
// Writes value, which must have the attribute's form; throws a ToolError that
// begins with context when the value does not fit or the library refuses.
void writeAttr(QX_Texture *texture, const Place &place, const Attr &attr, const Value &value,
               const std::string &context, int16_t pin = 0);

// Equal in every bit (so that NaN equals NaN): what a round trip must keep.
bool sameValue(const Value &a, const Value &b);

// For people: numbers in their shortest exact form, colours as (r, g, b, a),
// texts in quotes, named values as "3 (Marble)".
std::string displayValue(const Attr &attr, const Value &value);

// The value of a NAME=VALUE argument: numbers, names of kinds and of menu
// entries, "x,y,z" points, and colours as "r,g,b[,a]" or "#rrggbb[aa]". Throws
// a ToolError that begins with context.
Value parseValueText(const Attr &attr, const std::string &text, const std::string &context);

// "#rgb", "#rrggbb", "#rrggbbaa" (alpha 1 when absent), or nullopt.
std::optional<QX_Rgba> parseHexColor(const std::string &text);
// "#rrggbb" (or "#rrggbbaa" when alpha is not 1) when every channel is exactly
// a byte / 255; empty otherwise.
std::string hexColor(const QX_Rgba &color);
std::string displayColor(const QX_Rgba &color);

// A 16-bit value from a name of the attribute's values or a whole number.
int16_t parseInt16(const Attr &attr, const std::string &text, const std::string &context);

} // namespace qxtex
