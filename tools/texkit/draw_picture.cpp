#include "draw_picture.h"

#include "errors.h"

#include <chrono>
#include <memory>

namespace qxtex {

PictureMaps parseMaps(const std::string &list, bool alpha) {
  return PictureMaps{parseMapList(list, "--maps"), alpha};
}

PictureTimes drawPicture(QX_Texture *texture, const RenderRequest &request, const std::string &path,
                         PictureFormat format, int depth, const DrawHooks &hooks,
                         const std::string &origin, const PictureMaps &maps,
                         const OutputFolder *folder) {
  const bool banded = maps.alpha || !maps.maps.empty();
  if (path == "-" && !maps.maps.empty())
    throw UsageError("maps are written beside the picture's file; give -o FILE, not standard "
                     "output");
  // The PNG is encoded on as many threads as draw (strips: one per core).
  std::vector<std::unique_ptr<PictureFile>> files;
  files.push_back(std::make_unique<PictureFile>(path, format, request.width, request.height, depth,
                                                request.threads, QXE_MAP_LIT, maps.alpha, banded,
                                                folder));
  for (int m : maps.maps)
    files.push_back(std::make_unique<PictureFile>(mapPath(path, m), format, request.width,
                                                  request.height, depth, request.threads, m, false,
                                                  false, folder));
  RenderRequest drawn = request;
  for (const auto &file : files) drawn.mapSamples[file->map()] = file->bandSamples();
  using Clock = std::chrono::steady_clock;
  Clock::duration writing{};
  auto start = Clock::now();
  renderTexture(
      texture, drawn, hooks,
      [&](const unsigned char *row) {
        auto before = Clock::now();
        files[0]->writeRow(row);
        writing += Clock::now() - before;
      },
      origin,
      [&](const MapBand &band) {
        auto before = Clock::now();
        for (const auto &file : files) file->writeBand(band);
        writing += Clock::now() - before;
      });
  auto before = Clock::now();
  // The maps first: the lit picture, which a run looks for, comes last.
  for (size_t i = files.size(); i-- > 0;) files[i]->commit();
  writing += Clock::now() - before;
  return {std::chrono::duration<double>(Clock::now() - start).count(),
          std::chrono::duration<double>(writing).count()};
}

} // namespace qxtex
