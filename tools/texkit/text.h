// Text helpers: the 8-bit texts of a texture shown as UTF-8, names compared
// without regard to case, the closest name for a misspelling, and numbers
// written so that they read back to the same double.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qxtex {

// The texts stored in a texture are 8-bit; the tool reads and writes them as
// Latin-1, so that every byte survives a trip through UTF-8.
std::string latin1ToUtf8(std::string_view text);
// Nullopt when the text is not UTF-8 or holds a character above U+00FF.
std::optional<std::string> utf8ToLatin1(std::string_view text);

// Names compared without regard to case, as the library compares them (strcmpi).
bool sameName(std::string_view a, std::string_view b);

// The candidate nearest to name by edit distance, ignoring case, when it is
// near enough to be a likely misspelling.
std::optional<std::string> closestName(std::string_view name,
                                       const std::vector<std::string> &candidates);
// " (did you mean 'X'?)" for the closest candidate, or nothing.
std::string didYouMean(std::string_view name, const std::vector<std::string> &candidates);

// The shortest decimal text that reads back as the same double.
std::string formatNumber(double value);

// Whole and trimmed text to number conversions; nullopt unless the whole text is a number.
std::optional<double> parseDouble(std::string_view text);
std::optional<long long> parseInteger(std::string_view text);

std::string trim(std::string_view text);
std::vector<std::string> split(std::string_view text, char separator);

// text with &, <, >, " and ' written as HTML entities.
std::string htmlEscaped(const std::string &text);

} // namespace qxtex
