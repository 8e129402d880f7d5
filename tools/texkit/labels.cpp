/*
 * Turns raw label texts into UTF-8 fit to show, and supplies names and help for a range of colour
 * kinds. labelOf is the main path: it decodes the text through the code page table, then runs the
 * result through the list of fixes in order. The colour kinds are a separate constant table,
 * handed out whole or searched by number. The tables are never changed after they are built, so
 * callers may keep the references and pointers they get.
 */
#include "labels.h"

#include <array>
#include <cctype>
#include <utility>

namespace qxtex {
namespace {

// Code page 437 from 0x80 on, by the Unicode character of each byte.
constexpr std::array<char16_t, 128> kCodePage437 = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0, // F8
};

// Writes one to three bytes, enough for a char16_t that is not half of a surrogate pair; the code
// page table holds none. U+00E9 becomes C3 A9 and U+2591 becomes E2 96 91.
void appendUtf8(std::string &out, char16_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// An index past the end answers false, so callers can look ahead in a text that is cut short.
bool continues(std::string_view text, size_t at) {
  return at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
}

// The bytes of the UTF-8 character at the start of text above U+00FF, or 0
// when none starts there.
size_t wideCharacter(std::string_view text) {
  // The text must not be empty. Leads C2 and C3 are left out because they encode U+0080 to U+00FF,
  // which fromCodePage437 treats as code page bytes. Any other byte leaves length at 0.
  const auto lead = static_cast<unsigned char>(text[0]);
  size_t length = 0;
  if (lead >= 0xC4 && lead <= 0xDF) length = 2;
  if (lead >= 0xE0 && lead <= 0xEF) length = 3;
  if (lead >= 0xF0 && lead <= 0xF4) length = 4;
  for (size_t i = 1; i < length; ++i)
    if (!continues(text, i)) return 0;
  return length;
}

// The mendings: the raw "(0=off 1=on)" tails of two names, and the
// misspellings of the names, titles, help lines and menus.
const std::vector<LabelFix> kFixes = {
    {"Tiling (0=off 1=on)", "Tiling", true},
    {"State (0=off 1=on)", "On", true},
    {"Forground", "Foreground", false},
    {"Transparancy", "Transparency", false},
    {"Biigger", "Bigger", false},
    {"hilight", "highlight", false},
    {"Whispyness", "Wispiness", false},
    {"Whispy", "Wispy", false},
    {"whispy", "wispy", false},
    {"where is their cycle", "where in their cycle", false},
    {"the ripple are", "the ripples are", false},
    // The last entry of one Rotation menu, cut short.
    {"Righ", "Right", false},
};

// Bytes from 0x80 on belong to multi-byte UTF-8 characters and count as letters, so an accented
// letter is no word boundary. The cast also matters to isalnum, which is undefined for negative
// values.
bool wordCharacter(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x80 || std::isalnum(byte);
}

// text with every from that stands as a word of its own made to.
std::string replaceWords(std::string text, std::string_view from, std::string_view to) {
  size_t at = 0;
  while ((at = text.find(from, at)) != std::string::npos) {
    const size_t end = at + from.size();
    // Both neighbours must be an end of the text or no word character. "Righ" is thus mended where
    // it stands alone but not inside "Right", where a t follows.
    const bool alone = (at == 0 || !wordCharacter(text[at - 1])) &&
                       (end == text.size() || !wordCharacter(text[end]));
    if (!alone) {
      ++at;
      continue;
    }
    text.replace(at, from.size(), to);
    // Continues behind the replacement, so the new text is not searched again.
    at += to.size();
  }
  return text;
}

constexpr const char *kPaintsBlack =
    "A kind without a shader: the layer paints opaque black under its Transfer Mode.";

// Each row gives the kind's number, its name and its help line. hostColorKind finds rows by the
// number, not by position.
const std::vector<ColorKindNaming> kHostColorKinds = {
    {15, "Squared Sines",
     "The square of the sum of the sines of the point's x, y and z: soft blobs on a regular "
     "grid; Turbulence stirs the point."},
    {16, "Spherical Rings",
     "Rings about the layer's centre, one to each unit of distance; Turbulence stirs the point."},
    {17, "Ridged Multifractal",
     "Ten octaves of ridged noise, sharp crests like mountain ranges; Turbulence sets the "
     "offset of the ridges, Contrast their gain."},
    {18, "Cosine Lobes",
     "Cosine lobes over the layer's x-y plane, added (Wash Type 1) or set against each other "
     "(Wash Type 2); Turbulence sets their bias, Variance their gain."},
    {19, "Powered Noise",
     "Noise raised to the power of five times the Contrast; Turbulence stirs the point."},
    {20, "Random Grain",
     "Grain of random brightness about the middle of the colour map, drawn anew for every "
     "sample; Contrast sets its strength, Variance varies it over the surface."},
    {21, "Cellular",
     "Patterns of the distances to the nearest feature points of cells, chosen by the Wash "
     "Type; Turbulence stirs the point."},
    {22, "Unused 22", kPaintsBlack},
    {23, "Unused 23", kPaintsBlack},
    {24, "Vector Noise",
     "Vector noise taken as the colour itself, opaque, without the colour map."},
    {25, "Unused 25", kPaintsBlack},
    {26, "Unused 26", kPaintsBlack},
};

} // namespace

// Tries three readings at each place: ASCII, a code page byte (bare or as the UTF-8 of U+0080 to
// U+00FF), and a wider character kept as it is. Run it once per text: 0x82 becomes é, written C3
// A9, which a second pass would read as byte E9 and turn into U+0398.
std::string fromCodePage437(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      out += text[i++];
      continue;
    }
    // U+0080..U+00FF: a byte of the code page, kept as the character of its number.
    if ((byte == 0xC2 || byte == 0xC3) && continues(text, i + 1)) {
      const auto next = static_cast<unsigned char>(text[i + 1]);
      // Rebuilds the character's number from its two bytes, which lies in 0x80 to 0xFF, so the
      // index stays within the 128 entries: C2 82 gives 0x82, entry 2, the é that a bare 0x82
      // gives.
      appendUtf8(out, kCodePage437[(((byte & 0x03) << 6) | (next & 0x3F)) - 0x80]);
      i += 2;
      continue;
    }
    if (size_t length = wideCharacter(text.substr(i))) {
      out.append(text.substr(i, length));
      i += length;
      continue;
    }
    // What fits neither form is a bare code page byte, so no byte of the input is dropped.
    appendUtf8(out, kCodePage437[byte - 0x80]);
    ++i;
  }
  return out;
}

const std::vector<LabelFix> &labelFixes() {
  return kFixes;
}

// Decoding comes first, so the fixes compare against UTF-8. A whole fix applies when it equals the
// entire label, as "State (0=off 1=on)" becomes "On"; the others replace single words or phrases
// within it. Each fix sees the result of those before it.
std::string labelOf(std::string_view text) {
  std::string label = fromCodePage437(text);
  for (const LabelFix &fix : kFixes) {
    if (fix.whole)
      label = label == fix.from ? fix.to : label;
    else
      label = replaceWords(std::move(label), fix.from, fix.to);
  }
  return label;
}

const std::vector<ColorKindNaming> &hostColorKinds() {
  return kHostColorKinds;
}

// Answers a pointer into the constant table, not to be freed, or null for a kind without a row,
// such as 14 or 27.
const ColorKindNaming *hostColorKind(int16_t kind) {
  for (const ColorKindNaming &row : kHostColorKinds)
    if (row.kind == kind) return &row;
  return nullptr;
}

} // namespace qxtex
