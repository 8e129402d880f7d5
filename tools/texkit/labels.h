// Labels: the library's texts as people read them. The library keeps its
// names and parameter descriptions as they were first written, in code page
// 437, misspellings and raw "(0=off 1=on)" tails included; files, recipes and
// `qxtex set` go on naming attributes that way. What a person reads (qxtex
// params, the gallery, the editor's catalogue) is the label: decoded to
// UTF-8, spelled right, in plain words. The host also names colour kinds 15
// to 26 itself, whose library names are those of the bump kinds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qxtex {

// The library's text in UTF-8, every character of code page 437 as itself.
// The library hands its strings on with each byte 0x80..0xFF as the
// character U+0080..U+00FF of the same number ("180ø", where byte 0xF8 is
// the degree sign); a byte that is no part of UTF-8 stands for itself too.
std::string fromCodePage437(std::string_view text);

// One mending of the library's texts: the text from, where it stands as a
// whole word or phrase (whole: only as the whole text), becomes to.
struct LabelFix {
  const char *from;
  const char *to;
  bool whole;
};
// Every mending, in the order they are made.
const std::vector<LabelFix> &labelFixes();

// What a person reads for a text of the library: an attribute's stored name,
// a parameter's title, help line or menu entry, or the name of a value.
// Decoded from code page 437, then mended by labelFixes(); a text that needs
// nothing comes back as it is.
std::string labelOf(std::string_view text);

// The host's own name and description of a colour kind from 15 on, where
// the library names the kinds by the bump kinds' names ("Dents" for the
// random grain). Recipes and messages name these kinds by name; the
// library's names still read (valueByName).
struct ColorKindNaming {
  int16_t kind;
  const char *name;
  const char *description; // what it draws, in a sentence
};
// Kinds 15..26, in kind order.
const std::vector<ColorKindNaming> &hostColorKinds();
// The row of kind, or null when the library's own name stands.
const ColorKindNaming *hostColorKind(int16_t kind);

} // namespace qxtex
