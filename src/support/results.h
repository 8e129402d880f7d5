// Result codes: every status number that the library answers, each with the
// name it has in the public header and a line that says what it means. The
// public header spells the same numbers as macros, pinned to these by
// static_assert where the exports are defined.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace qx {

inline constexpr int16_t kResultOk = 0;
// Shared by every part of the library.
inline constexpr int16_t kErrShortRead = 5;      // a stream or record delivered fewer bytes
inline constexpr int16_t kErrNoTexture = 7;      // no texture or pixel map given
inline constexpr int16_t kErrNoMemory = 8;       // out of memory
inline constexpr int16_t kErrBadRange = 10;      // a table range or an argument out of range
inline constexpr int16_t kErrScopeMismatch = 19; // element scopes differ
inline constexpr int16_t kErrIncomplete = 21;    // a write was incomplete
inline constexpr int16_t kErrNoThreads = 30;     // a worker thread could not be started
inline constexpr int16_t kErrCannotOpen = 31;    // a file could not be opened for reading
inline constexpr int16_t kErrNoSimdTarget = 32;  // a SIMD target this build or CPU lacks
// The TIFF reader.
inline constexpr int16_t kTiffBadSeek = 6;      // a seek did not reach a directory
inline constexpr int16_t kTiffNotTiff = 2560;   // wrong byte-order mark or magic
inline constexpr int16_t kTiffNoTexture = 2561; // no usable texture tag
// The object stream.
inline constexpr int16_t kNxoBadMagic = 2851;    // the stream does not begin with the magic
inline constexpr int16_t kNxoBadRevision = 2852; // header revision above 1
inline constexpr int16_t kNxoCheckFailed = 2854; // a check value differs from the schema's
inline constexpr int16_t kNxoBadTypeCode = 2857; // a type code outside -1..-35
inline constexpr int16_t kNxoNoHandler = 2858;   // a type code without a handler
inline constexpr int16_t kNxoNoLink = 2861;      // a list element without a NextLink
// The answer of the layer-making operations when no layer was made.
inline constexpr int16_t kLayerNone = -999;

struct ResultInfo {
  int16_t code;
  const char *name;    // the macro of the public header
  const char *message; // one line for a person, without a full stop
};

// clang-format off
inline constexpr ResultInfo kResults[] = {
    {kResultOk,         "QX_OK",                   "success"},
    {kErrShortRead,     "QX_ERR_SHORT_READ",       "a stream or record delivered fewer bytes than needed"},
    {kTiffBadSeek,      "QXE_ERR_BAD_SEEK",        "a seek did not reach the offset that the file names"},
    {kErrNoTexture,     "QX_ERR_NO_TEXTURE",       "no texture or pixel map was given"},
    {kErrNoMemory,      "QX_ERR_NO_MEMORY",        "out of memory"},
    {kErrBadRange,      "QX_ERR_BAD_RANGE",        "a table range or an argument lies outside its range"},
    {kErrScopeMismatch, "QX_ERR_SCOPE_MISMATCH",   "the element scopes differ"},
    {kErrIncomplete,    "QX_ERR_INCOMPLETE",       "a write was incomplete"},
    {kErrNoThreads,     "QXE_ERR_NO_THREADS",      "a worker thread could not be started"},
    {kErrCannotOpen,    "QXE_ERR_CANNOT_OPEN",     "the file cannot be opened for reading"},
    {kErrNoSimdTarget,  "QXE_ERR_NO_SIMD_TARGET",  "this build or this CPU lacks the SIMD target"},
    {kTiffNotTiff,      "QXE_ERR_NOT_TIFF",        "not a TIFF file: wrong byte-order mark or magic"},
    {kTiffNoTexture,    "QXE_ERR_NO_TEXTURE_TAG",  "the TIFF file has no usable texture tag"},
    {kNxoBadMagic,      "QXE_ERR_BAD_MAGIC",       "the object stream does not begin with its magic"},
    {kNxoBadRevision,   "QXE_ERR_BAD_REVISION",    "the object stream's header revision is above 1"},
    {kNxoCheckFailed,   "QXE_ERR_CHECK_FAILED",    "a check value of the object stream is wrong"},
    {kNxoBadTypeCode,   "QXE_ERR_BAD_TYPE_CODE",   "a field descriptor's type code lies outside -1..-35"},
    {kNxoNoHandler,     "QXE_ERR_NO_HANDLER",      "a field descriptor's type code has no handler"},
    {kNxoNoLink,        "QXE_ERR_NO_LINK",         "a list element's descriptors hold no link field"},
    {kLayerNone,        "QX_LAYER_NONE",           "no layer was made"},
};
// clang-format on

// The entry of a code, or null for a code outside the table.
constexpr const ResultInfo *findResult(int16_t code) {
  for (const ResultInfo &info : kResults)
    if (info.code == code) return &info;
  return nullptr;
}

// What codes outside the table are called.
inline constexpr const char *kUnknownResult = "unknown result";

constexpr const char *resultName(int16_t code) {
  const ResultInfo *info = findResult(code);
  return info ? info->name : kUnknownResult;
}

constexpr const char *resultMessage(int16_t code) {
  const ResultInfo *info = findResult(code);
  return info ? info->message : kUnknownResult;
}

namespace detail {
constexpr bool resultCodesUnique() {
  for (size_t i = 0; i < std::size(kResults); ++i)
    for (size_t k = i + 1; k < std::size(kResults); ++k)
      if (kResults[i].code == kResults[k].code) return false;
  return true;
}
} // namespace detail
static_assert(detail::resultCodesUnique(), "every code once in the table");

} // namespace qx
