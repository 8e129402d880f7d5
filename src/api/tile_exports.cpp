// The exports of the periodic tile: the texture's setting and the period a
// layer tiles a picture with.

#include "frame/host_settings.h"
#include "frame/texture.h"
#include "render/periodic_tile.h"
#include "support/matrix.h"

#include "qx32100.h"

extern "C" {

int16_t QXE_SetPeriodicTile(QX_Texture *texture, int16_t on) {
  if (!texture) return QX_ERR_NO_TEXTURE;
  return qx::SetPeriodicTile(texture, on);
}

int16_t QXE_GetPeriodicTile(QX_Texture *texture) {
  return qx::PeriodicTile(texture);
}

int16_t QXE_GetTilePeriod(QX_Texture *texture, int16_t layer, int16_t width, int16_t height,
                          QXE_TilePeriod *period) {
  if (!texture || !period) return QX_ERR_NO_TEXTURE;
  if (width < 1 || height < 1 || layer < -1) return QX_ERR_BAD_RANGE;
  return qx::tilePeriod(texture, layer, width, height, period);
}

} // extern "C"
