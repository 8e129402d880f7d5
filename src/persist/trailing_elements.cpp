// Trailing elements: written and read in the host's array order.

#include "persist/trailing_elements.h"

#include <algorithm>

namespace qx {
namespace {

// Bytes of one value of a number kind; 0 for bytes and skipped kinds.
int32_t valueSize(int16_t kind) {
  switch (kind) {
  case kElement16:
    return 2;
  case kElement32:
    return 4;
  case kElement64:
    return 8;
  default:
    return 0;
  }
}

int16_t valueCount(const TrailingElement &e) {
  // A negative size counts as no values, and a partial value at the end is dropped: 7 bytes of
  // kElement32 give 1. Call this for number kinds only, since valueSize answers 0 for the others
  // and would be the divisor.
  int32_t values = std::max(e.size, 0) / valueSize(e.kind);
  // The cap keeps the count within int16_t: 70000 bytes of kElement16 are 35000 values, cut to
  // 32767.
  return static_cast<int16_t>(std::min(values, kElementMaxValues));
}

} // namespace

int16_t writeElements(Stream *stream, int16_t count, const TrailingElement *elements) {
  for (int16_t i = 0; i < count; ++i) {
    const TrailingElement &e = elements[i];
    int16_t result = 0;
    switch (e.kind) {
    case kElementBytes:
      // Bytes go out in one piece of e.size, without the cap on values; a size of 0 or below
      // writes nothing.
      if (e.size > 0 && streamWrite(stream, e.data, e.size) != e.size) return QX_ERR_INCOMPLETE;
      break;
    case kElement16:
      result = writeSwapped16(stream, valueCount(e), e.data);
      break;
    case kElement32:
      result = writeSwapped32(stream, valueCount(e), e.data);
      break;
    case kElement64:
      result = writeSwapped64(stream, valueCount(e), e.data);
      break;
    default:
      break;
    }
    // Stops at the first failure; the elements before it stay written.
    if (result != 0) return result;
  }
  return 0;
}

int16_t readElements(Stream *stream, int16_t count, TrailingElement *elements) {
  for (int16_t i = 0; i < count; ++i) {
    TrailingElement &e = elements[i];
    int16_t result = 0;
    switch (e.kind) {
    case kElementBytes:
      if (e.size > 0 && streamRead(stream, e.data, e.size) == 0) return QX_ERR_SHORT_READ;
      break;
    case kElement16:
      result = readSwapped16(stream, valueCount(e), e.data);
      break;
    case kElement32:
      result = readSwapped32(stream, valueCount(e), e.data);
      break;
    case kElement64:
      result = readSwapped64(stream, valueCount(e), e.data);
      break;
    // The stream does not move and the host's buffer stays as it was.
    default:
      break;
    }
    if (result != 0) return result;
  }
  return 0;
}

bool elementsFit(int64_t rest, int16_t count, const TrailingElement *elements) {
  int64_t total = 0;
  // Summed in 64 bits, so that many large sizes cannot overflow the total.
  for (int16_t i = 0; i < count; ++i) total += elements[i].size;
  // With rest 40000, 6826 bytes remain, so a total of 6825 fits and 6826 does not.
  if (rest >= kElementSlack) rest -= kElementSlack;
  return total < rest;
}

} // namespace qx
