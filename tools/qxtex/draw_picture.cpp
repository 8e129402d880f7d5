#include "draw_picture.h"

#include <chrono>

namespace qxtex {

PictureTimes drawPicture(QX_Texture *texture, const RenderRequest &request, const std::string &path,
                         PictureFormat format, ProgressBar &bar, const std::string &origin) {
  // The PNG is encoded on as many threads as draw (strips: one per core).
  PictureFile picture(path, format, request.width, request.height, request.depth, request.threads);
  using Clock = std::chrono::steady_clock;
  Clock::duration writing{};
  auto start = Clock::now();
  renderTexture(
      texture, request, bar,
      [&](const unsigned char *row) {
        auto before = Clock::now();
        picture.writeRow(row);
        writing += Clock::now() - before;
      },
      origin,
      [&](const uint16_t *row) {
        auto before = Clock::now();
        picture.writeRow16(row);
        writing += Clock::now() - before;
      });
  auto before = Clock::now();
  picture.commit();
  writing += Clock::now() - before;
  return {std::chrono::duration<double>(Clock::now() - start).count(),
          std::chrono::duration<double>(writing).count()};
}

} // namespace qxtex
