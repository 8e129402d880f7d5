#include "draw_picture.h"

#include <chrono>

namespace qxtex {

PictureTimes drawPicture(QX_Texture *texture, const RenderRequest &request, const std::string &path,
                         PictureFormat format, int depth, ProgressBar &bar,
                         const std::string &origin) {
  // The PNG is encoded on as many threads as draw (strips: one per core).
  PictureFile picture(path, format, request.width, request.height, depth, request.threads);
  RenderRequest banded = request;
  banded.mapSamples[picture.map()] = picture.bandSamples();
  using Clock = std::chrono::steady_clock;
  Clock::duration writing{};
  auto start = Clock::now();
  renderTexture(
      texture, banded, bar,
      [&](const unsigned char *row) {
        auto before = Clock::now();
        picture.writeRow(row);
        writing += Clock::now() - before;
      },
      origin,
      [&](const MapBand &band) {
        auto before = Clock::now();
        picture.writeBand(band);
        writing += Clock::now() - before;
      });
  auto before = Clock::now();
  picture.commit();
  writing += Clock::now() - before;
  return {std::chrono::duration<double>(Clock::now() - start).count(),
          std::chrono::duration<double>(writing).count()};
}

} // namespace qxtex
