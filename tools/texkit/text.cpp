/*
 * Converts and compares the short texts that the texture tool reads and prints. The functions keep
 * no state and return new strings or values, so they can be called in any order. didYouMean builds
 * on closestName, which ranks the candidates by editDistance and drops a winner that is too far
 * off. The two number parsers share trim and refuse a text with anything left over after the
 * number. A text that cannot be converted comes back as nullopt, and the caller decides what to
 * report.
 */
#include "text.h"

#include "qx32100.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace qxtex {

// Bytes from 0x80 up become two bytes, the top two bits in the first and the low six in the
// second: 0xE9 gives 0xC3 0xA9.
std::string latin1ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out += c;
    } else {
      out += static_cast<char>(0xC0 | (byte >> 6));
      out += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return out;
}

// All or nothing: one sequence that does not fit discards what was converted so far, and so does a
// lead byte with nothing after it.
std::optional<std::string> utf8ToLatin1(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      out += text[i];
      continue;
    }
    // Two-byte sequences C2..C3 carry U+0080..U+00FF; anything else is beyond Latin-1.
    if ((byte == 0xC2 || byte == 0xC3) && i + 1 < text.size()) {
      auto next = static_cast<unsigned char>(text[i + 1]);
      if ((next & 0xC0) == 0x80) {
        // Undoes the split of latin1ToUtf8: 0xC3 0xA9 gives (3 << 6) | 0x29 = 0xE9.
        out += static_cast<char>(((byte & 0x03) << 6) | (next & 0x3F));
        ++i;
        continue;
      }
    }
    return std::nullopt;
  }
  return out;
}

namespace {

// std::tolower is undefined for negative values other than EOF, and a plain char above 0x7F may be
// negative, hence the cast.
char lower(char c) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

} // namespace

// The copies supply the terminating null that strcmpi needs and a string_view does not promise.
bool sameName(std::string_view a, std::string_view b) {
  return strcmpi(std::string(a).c_str(), std::string(b).c_str()) == 0;
}

namespace {

// Levenshtein distance kept in a single row: before row[j] is overwritten it still holds the value
// for one character less of a, and diagonal saves the one to its left. Two swapped letters count
// as 2 edits.
size_t editDistance(std::string_view a, std::string_view b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t above = row[j];
      size_t cost = lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1;
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + cost});
      diagonal = above;
    }
  }
  return row[b.size()];
}

} // namespace

std::optional<std::string> closestName(std::string_view name,
                                       const std::vector<std::string> &candidates) {
  const std::string *best = nullptr;
  size_t bestDistance = 0;
  for (const std::string &candidate : candidates) {
    size_t d = editDistance(name, candidate);
    // The strict comparison lets the earlier candidate win a tie.
    if (!best || d < bestDistance) {
      best = &candidate;
      bestDistance = d;
    }
  }
  // Near enough: at most a third of the longer text, and never more than 4 edits.
  size_t limit = best ? std::min<size_t>(4, std::max(name.size(), best->size()) / 3 + 1) : 0;
  // With "gran" against "granite" the limit is min(4, 7 / 3 + 1) = 3 and the distance is 3, so it
  // is still offered. An empty candidate list ends here too.
  if (!best || bestDistance > limit) return std::nullopt;
  return *best;
}

std::string didYouMean(std::string_view name, const std::vector<std::string> &candidates) {
  auto best = closestName(name, candidates);
  return best ? " (did you mean '" + *best + "'?)" : "";
}

// to_chars without a precision picks the shortest form that reads back exactly, so 0.1 stays
// "0.1". parseDouble accepts the three special words written here.
std::string formatNumber(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string trim(std::string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return std::string(text.substr(begin, end - begin));
}

std::optional<double> parseDouble(std::string_view text) {
  std::string t = trim(text);
  if (t.empty()) return std::nullopt;
  std::string low;
  for (char c : t) low += lower(c);
  if (low == "nan") return std::nan("");
  if (low == "inf" || low == "+inf") return HUGE_VAL;
  if (low == "-inf") return -HUGE_VAL;
  const char *begin = t.c_str();
  // from_chars takes no leading plus, so it is stepped over by hand.
  if (*begin == '+') ++begin;
  double value = 0;
  auto result = std::from_chars(begin, t.c_str() + t.size(), value);
  // The end pointer must reach the end of the text, which refuses "12px"; a value out of range is
  // refused through ec.
  if (result.ec != std::errc() || result.ptr != t.c_str() + t.size()) return std::nullopt;
  return value;
}

// Stops at the first character that is no digit, so "3.0" is refused rather than cut to 3; a
// number too large for long long is refused as well.
std::optional<long long> parseInteger(std::string_view text) {
  std::string t = trim(text);
  const char *begin = t.c_str();
  if (*begin == '+') ++begin;
  long long value = 0;
  auto result = std::from_chars(begin, t.c_str() + t.size(), value);
  if (t.empty() || result.ec != std::errc() || result.ptr != t.c_str() + t.size())
    return std::nullopt;
  return value;
}

// Empty parts are kept: n separators give n + 1 parts, "a,,b" gives "a", "" and "b", and an empty
// text gives one empty part.
std::vector<std::string> split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t at = text.find(separator, start);
    parts.emplace_back(text.substr(start, at == std::string_view::npos ? at : at - start));
    if (at == std::string_view::npos) break;
    start = at + 1;
  }
  return parts;
}

// Works in one pass over the input, so the ampersands it writes are not escaped again.
std::string htmlEscaped(const std::string &text) {
  std::string out;
  for (char c : text) {
    switch (c) {
    case '&':
      out += "&amp;";
      break;
    case '<':
      out += "&lt;";
      break;
    case '>':
      out += "&gt;";
      break;
    case '"':
      out += "&quot;";
      break;
    case '\'':
      out += "&#39;";
      break;
    default:
      out += c;
    }
  }
  return out;
}

} // namespace qxtex
