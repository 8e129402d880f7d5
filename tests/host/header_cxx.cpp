// The public header compiles as C++ and its declarations have C linkage.
#include "qx32100.h"

#include <type_traits>

static_assert(std::is_same_v<decltype(&QX_InitLibrary), int16_t (*)()>);
static_assert(std::is_same_v<decltype(&QX_GetTextureInfo),
                             int16_t (*)(QX_Texture *, int16_t, int16_t, intptr_t *)>);
static_assert(std::is_same_v<decltype(&QX_RestoreColorMap), int32_t (*)(QX_Texture *, int16_t)>);
static_assert(sizeof(QX_Rgba) == 32 && sizeof(QX_Rect) == 16);

int main() {
  return QXE_VersionNumber() == QX_VERSION_NUMBER ? 0 : 1;
}
