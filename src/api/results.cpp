// The names and messages of result codes, and the header's result macros
// pinned to the library's table.

#include "support/results.h"

#include "qx32100.h"

namespace qx {
namespace {

constexpr bool sameText(const char *a, const char *b) {
  for (; *a && *a == *b; ++a) ++b;
  return *a == *b;
}

// Every macro of the header is the table's number and bears the table's name.
// (Entries are compared by value: a sanitizing build cannot compare the
// table's addresses at compile time.)
constexpr bool named(int16_t code, const char *macro) {
  for (const ResultInfo &info : kResults)
    if (info.code == code) return sameText(info.name, macro);
  return false;
}

#define QX_PIN_RESULT(macro, value)                                                                \
  static_assert((macro) == (value) && named(macro, #macro), #macro " is not the table's")

QX_PIN_RESULT(QX_OK, kResultOk);
QX_PIN_RESULT(QX_ERR_SHORT_READ, kErrShortRead);
QX_PIN_RESULT(QX_ERR_NO_TEXTURE, kErrNoTexture);
QX_PIN_RESULT(QX_ERR_NO_MEMORY, kErrNoMemory);
QX_PIN_RESULT(QX_ERR_BAD_RANGE, kErrBadRange);
QX_PIN_RESULT(QX_ERR_SCOPE_MISMATCH, kErrScopeMismatch);
QX_PIN_RESULT(QX_ERR_INCOMPLETE, kErrIncomplete);
QX_PIN_RESULT(QX_LAYER_NONE, kLayerNone);
QX_PIN_RESULT(QXE_ERR_NO_THREADS, kErrNoThreads);
QX_PIN_RESULT(QXE_ERR_CANNOT_OPEN, kErrCannotOpen);
QX_PIN_RESULT(QXE_ERR_NO_SIMD_TARGET, kErrNoSimdTarget);
QX_PIN_RESULT(QXE_ERR_BAD_SEEK, kTiffBadSeek);
QX_PIN_RESULT(QXE_ERR_NOT_TIFF, kTiffNotTiff);
QX_PIN_RESULT(QXE_ERR_NO_TEXTURE_TAG, kTiffNoTexture);
QX_PIN_RESULT(QXE_ERR_BAD_MAGIC, kNxoBadMagic);
QX_PIN_RESULT(QXE_ERR_BAD_REVISION, kNxoBadRevision);
QX_PIN_RESULT(QXE_ERR_CHECK_FAILED, kNxoCheckFailed);
QX_PIN_RESULT(QXE_ERR_BAD_TYPE_CODE, kNxoBadTypeCode);
QX_PIN_RESULT(QXE_ERR_NO_HANDLER, kNxoNoHandler);
QX_PIN_RESULT(QXE_ERR_NO_LINK, kNxoNoLink);

#undef QX_PIN_RESULT

// Each entry of the table has its macro above.
static_assert(std::size(kResults) == 20, "a code was added: pin its macro above");

} // namespace
} // namespace qx

extern "C" const char *QXE_ResultName(int16_t code) {
  return qx::resultName(code);
}

extern "C" const char *QXE_ResultMessage(int16_t code) {
  return qx::resultMessage(code);
}
