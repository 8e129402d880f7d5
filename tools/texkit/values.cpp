/*
 * Moves attribute values between the library's untyped buffers, the Value variant and text. The
 * form of an attribute selects the alternative that readAttr fills, writeAttr expects and
 * parseValueText produces, so the three must agree for each form. Text travels as UTF-8 on this
 * side and as Latin-1 in the texture. Bad input goes to fail with the caller's context, and the
 * code after such calls relies on fail not returning. Equality is by bits, so that a change too
 * small to display still counts as one.
 */
#include "values.h"

#include "errors.h"
#include "text.h"
#include "value_names.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace qxtex {
namespace {

// Room for the longest text any attribute carries, and its terminator.
constexpr size_t kBufferBytes = 160;

std::vector<std::string> namesOf(int16_t attrId) {
  std::vector<std::string> names;
  for (const NamedValue &v : valueNamesOf(attrId)) names.push_back(v.name);
  return names;
}

// Compares representations, unlike ==: a NaN equals an identical NaN, and 0.0 differs from -0.0.
bool bitsEqual(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

std::string formName(Form form) {
  switch (form) {
  case Form::Text:
    return "a text";
  case Form::Int16:
  case Form::DoubleInt16:
    return "a whole number";
  case Form::Double:
    return "a number";
  case Form::Point3:
    return "three numbers x,y,z";
  default:
    return "a colour r,g,b[,a] or #rrggbb[aa]";
  }
}

} // namespace

std::optional<Value> readAttr(QX_Texture *texture, const Place &place, const Attr &attr,
                              int16_t pin) {
  // The buffer has no type, so values are copied out with memcpy, which needs no alignment.
  unsigned char buffer[kBufferBytes] = {};
  // The library answers -1 for success; any other answer means there is no value to give.
  if (QX_GetAttr(texture, scopeOf(place), subOf(place, pin), attr.id, buffer) != -1)
    return std::nullopt;
  switch (attr.form) {
  case Form::Text: {
    const char *text = reinterpret_cast<const char *>(buffer);
    // strnlen stops at maxText, so a text that fills its field without a terminator is not read
    // past its end.
    return latin1ToUtf8(std::string(text, strnlen(text, attr.maxText)));
  }
  case Form::Int16: {
    int16_t v;
    std::memcpy(&v, buffer, sizeof v);
    return v;
  }
  case Form::DoubleInt16: {
    double d;
    std::memcpy(&d, buffer, sizeof d);
    return static_cast<int16_t>(d); // the field is 16-bit; get widens it
  }
  case Form::Double: {
    double d;
    std::memcpy(&d, buffer, sizeof d);
    return d;
  }
  case Form::Point3: {
    Point3 p;
    std::memcpy(p.data(), buffer, sizeof p);
    return p;
  }
  default: {
    QX_Rgba c;
    std::memcpy(&c, buffer, sizeof c);
    return c;
  }
  }
}

// Stores a value whose alternative must match the attribute's form; std::get throws on a mismatch.
// Texts are checked before the library is called, so a text that fails leaves the texture
// untouched.
void writeAttr(QX_Texture *texture, const Place &place, const Attr &attr, const Value &value,
               const std::string &context, int16_t pin) {
  unsigned char buffer[kBufferBytes] = {};
  switch (attr.form) {
  case Form::Text: {
    auto bytes = utf8ToLatin1(std::get<std::string>(value));
    if (!bytes)
      fail(context, "the text has characters that a texture cannot keep (it keeps Latin-1)");
    // The stored text ends at its first zero byte, so whatever followed one would be lost
    // silently.
    if (bytes->find('\0') != std::string::npos) fail(context, "the text holds a zero byte");
    if (bytes->size() > attr.maxText)
      fail(context, "the text is longer than " + std::to_string(attr.maxText) + " characters");
    // The length was checked above, and the zeroed buffer supplies the terminator.
    std::memcpy(buffer, bytes->data(), bytes->size());
    break;
  }
  case Form::Int16:
  case Form::DoubleInt16: {
    // Both forms are set from 16 bits, although readAttr receives a DoubleInt16 as a double.
    int16_t v = std::get<int16_t>(value);
    std::memcpy(buffer, &v, sizeof v);
    break;
  }
  case Form::Double: {
    double d = std::get<double>(value);
    std::memcpy(buffer, &d, sizeof d);
    break;
  }
  case Form::Point3:
    std::memcpy(buffer, std::get<Point3>(value).data(), sizeof(Point3));
    break;
  default:
    std::memcpy(buffer, &std::get<QX_Rgba>(value), sizeof(QX_Rgba));
    break;
  }
  // The reason is worked out only after a refusal, from the most specific to the general: not
  // settable, then a missing pin, then the value itself.
  if (QX_SetAttr(texture, scopeOf(place), subOf(place, pin), attr.id, buffer) != -1) {
    if (!attr.settable) fail(context, "it can be read but not set");
    if (attr.perPin) fail(context, "pin " + std::to_string(pin) + " does not exist");
    fail(context, "the library refused the value for " + describe(place));
  }
}

bool sameValue(const Value &a, const Value &b) {
  // Values of different types are never equal, even 1 and 1.0. Past this test b holds the same
  // alternative as a, so the std::get calls below cannot throw.
  if (a.index() != b.index()) return false;
  if (auto *x = std::get_if<double>(&a)) return bitsEqual(*x, std::get<double>(b));
  if (auto *p = std::get_if<Point3>(&a)) {
    const Point3 &q = std::get<Point3>(b);
    return bitsEqual((*p)[0], q[0]) && bitsEqual((*p)[1], q[1]) && bitsEqual((*p)[2], q[2]);
  }
  if (auto *c = std::get_if<QX_Rgba>(&a)) {
    const QX_Rgba &d = std::get<QX_Rgba>(b);
    return bitsEqual(c->r, d.r) && bitsEqual(c->g, d.g) && bitsEqual(c->b, d.b) &&
           bitsEqual(c->a, d.a);
  }
  if (auto *s = std::get_if<std::string>(&a)) return *s == std::get<std::string>(b);
  return std::get<int16_t>(a) == std::get<int16_t>(b);
}

namespace {
// "(a, b, c)": appended piece by piece, which also keeps g++ 12's -Wrestrict
// false positive on chains of std::string operator+ away at -O3.
std::string displayTuple(std::initializer_list<double> parts) {
  std::string out = "(";
  for (double part : parts) {
    // A size above 1 means that a number already follows the bracket, so the first gets no comma.
    if (out.size() > 1) out += ", ";
    out += formatNumber(part);
  }
  out += ')';
  return out;
}
} // namespace

std::string displayColor(const QX_Rgba &c) {
  return displayTuple({c.r, c.g, c.b, c.a});
}

std::string displayValue(const Attr &attr, const Value &value) {
  if (auto *s = std::get_if<std::string>(&value)) return "\"" + *s + "\"";
  if (auto *v = std::get_if<int16_t>(&value)) {
    auto name = nameOf(attr.id, *v);
    // Shows the number with its name in brackets when it has one, as in "3 (name)", and otherwise
    // the number alone.
    return std::to_string(*v) + (name ? " (" + *name + ")" : "");
  }
  if (auto *d = std::get_if<double>(&value)) return formatNumber(*d);
  if (auto *p = std::get_if<Point3>(&value)) return displayTuple({(*p)[0], (*p)[1], (*p)[2]});
  return displayColor(std::get<QX_Rgba>(value));
}

std::optional<QX_Rgba> parseHexColor(const std::string &text) {
  if (text.empty() || text[0] != '#') return std::nullopt;
  std::string hex = text.substr(1);
  for (char c : hex)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
  // The short form doubles each digit: #f80 becomes ff8800. It has no variant with alpha, so four
  // digits are refused by the next test.
  if (hex.size() == 3) hex = {hex[0], hex[0], hex[1], hex[1], hex[2], hex[2]};
  if (hex.size() != 6 && hex.size() != 8) return std::nullopt;
  // Alpha starts at 1 and is overwritten only when eight digits are given; six digits mean an
  // opaque colour.
  double channel[4] = {0, 0, 0, 1};
  for (size_t i = 0; i < hex.size() / 2; ++i)
    channel[i] = std::stoi(hex.substr(2 * i, 2), nullptr, 16) / 255.0;
  return QX_Rgba{channel[0], channel[1], channel[2], channel[3]};
}

std::string hexColor(const QX_Rgba &color) {
  const double channels[4] = {color.r, color.g, color.b, color.a};
  std::string hex = "#";
  for (int i = 0; i < 4; ++i) {
    double byte = std::round(channels[i] * 255.0);
    // Gives up with an empty text when a channel is no whole 255th: 0.5 * 255 rounds to 128, and
    // 128 / 255 is not 0.5. The negated range test also catches a NaN, before the cast to unsigned
    // below.
    if (!(byte >= 0 && byte <= 255) || !bitsEqual(byte / 255.0, channels[i])) return "";
    // An opaque alpha is left out, which parseHexColor reads back as 1.
    if (i == 3 && byte == 255) break;
    char two[3];
    std::snprintf(two, sizeof two, "%02x", static_cast<unsigned>(byte));
    hex += two;
  }
  return hex;
}

int16_t parseInt16(const Attr &attr, const std::string &text, const std::string &context) {
  if (auto v = parseInteger(text)) {
    // The text was parsed as long long, so 40000 is refused here instead of wrapping to a negative
    // number.
    if (*v < -32768 || *v > 32767) fail(context, "'" + text + "' is outside -32768..32767");
    return static_cast<int16_t>(*v);
  }
  // Names are tried only when the text is not an integer, so a name made of digits alone would be
  // taken as a number.
  if (auto v = valueByName(attr.id, trim(text))) return *v;
  std::vector<std::string> names = namesOf(attr.id);
  // Without names there is nothing to suggest, so the message asks for a number instead.
  if (names.empty()) fail(context, "'" + text + "' is not a whole number");
  fail(context, "unknown " + valueKindOf(attr.id) + " '" + text + "'" + didYouMean(text, names));
}

Value parseValueText(const Attr &attr, const std::string &text, const std::string &context) {
  // Splits at commas and requires every part to be a number and their count to lie within
  // least..most. "1,,2" fails because its middle part is empty.
  auto numbers = [&](size_t least, size_t most) {
    std::vector<double> values;
    for (const std::string &part : split(text, ',')) {
      auto v = parseDouble(part);
      if (!v) fail(context, "'" + text + "' is not " + formName(attr.form));
      values.push_back(*v);
    }
    if (values.size() < least || values.size() > most)
      fail(context, "'" + text + "' is not " + formName(attr.form));
    return values;
  };
  switch (attr.form) {
  case Form::Text:
    // Taken as it stands, spaces included; length and characters are checked later, in writeAttr.
    return text;
  case Form::Int16:
  case Form::DoubleInt16:
    return parseInt16(attr, text, context);
  case Form::Double:
    return numbers(1, 1)[0];
  case Form::Point3: {
    auto v = numbers(3, 3);
    return Point3{v[0], v[1], v[2]};
  }
  default: {
    // A text that is no hex colour falls through to the number list, so "#12" fails there with the
    // message that names both notations. Three numbers get an alpha of 1.
    if (auto c = parseHexColor(trim(text))) return *c;
    auto v = numbers(3, 4);
    return QX_Rgba{v[0], v[1], v[2], v.size() == 4 ? v[3] : 1.0};
  }
  }
}

} // namespace qxtex
