// The picture-report texts.
#include "render/pictures.h"

#include "qx32100.h"

// Hands the reason code on and returns the text's pointer unchanged.
extern "C" const char *QXE_PictureReasonText(int16_t reason) {
  return qx::pictureReasonText(reason);
}
