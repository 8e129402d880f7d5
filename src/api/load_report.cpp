// Loading a texture file with a report of where and why reading failed.

#include "persist/texture_files.h"

#include "qx32100.h"

#include <cstring>

// The reader fills a local report, which is copied out only if the host asked for one. The copy
// uses the host's detail size, hence the assertion, and the last byte is zeroed so the text always
// ends.
static_assert(sizeof(QXE_LoadReport{}.detail) == qx::kReportDetailBytes);

extern "C" QX_Texture *QXE_LoadTextureEx(const char *file, int16_t count,
                                         QX_TrailingElement *elements, QXE_LoadReport *report) {
  qx::ReadReport found{};
  QX_Texture *texture = qx::loadTextureFile(file, count, elements, report ? &found : nullptr);
  if (report) {
    report->result = found.result;
    report->offset = found.offset;
    std::memcpy(report->detail, found.detail, sizeof report->detail);
    report->detail[sizeof report->detail - 1] = '\0';
  }
  return texture;
}
