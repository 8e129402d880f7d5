#include "draw_picture.h"

#include "errors.h"
#include "pbr_maps.h"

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
  // The host's maps are worked out from the same drawing and written after it.
  HostMaps host(texture, request.width, request.height, maps.maps, origin);
  RenderRequest drawn = request;
  for (const auto &file : files)
    if (drawnByLibrary(file->map())) drawn.mapSamples[file->map()] = file->bandSamples();
  if (host.needsHeight() && !drawn.mapSamples[QXE_MAP_HEIGHT])
    drawn.mapSamples[QXE_MAP_HEIGHT] = QXE_SAMPLES_FLOAT;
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
        host.takeHeight(band.firstRow, band.rows, band.pixels[QXE_MAP_HEIGHT],
                        drawn.mapSamples[QXE_MAP_HEIGHT], band.rowBytes[QXE_MAP_HEIGHT]);
        for (const auto &file : files)
          if (drawnByLibrary(file->map())) file->writeBand(band);
        writing += Clock::now() - before;
      });
  auto before = Clock::now();
  host.finish();
  for (const auto &file : files)
    if (!drawnByLibrary(file->map())) host.write(*file);
  // Every file written out before any is put in place, so that a full disk
  // leaves none of them; then the maps first: the lit picture, which a run
  // looks for, comes last.
  for (const auto &file : files) file->finish();
  for (size_t i = files.size(); i-- > 0;) files[i]->commit();
  writing += Clock::now() - before;
  return {std::chrono::duration<double>(Clock::now() - start).count(),
          std::chrono::duration<double>(writing).count()};
}

} // namespace qxtex
