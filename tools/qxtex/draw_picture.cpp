/*
 * Draws a texture once and writes the lit picture, with any material maps, into separate files
 * from that single pass. parseMaps turns a comma-separated list into map numbers, and drawPicture
 * opens one PictureFile for each, with the lit picture at the front. The renderer then hands rows
 * and bands to callbacks that pass them on to the files, and the files are committed after
 * rendering has returned. mapPath derives the name of each map's file from the picture's path.
 */
#include "draw_picture.h"

#include "errors.h"

#include <chrono>
#include <memory>

namespace qxtex {

namespace {

// Indexed by map number, so the order must follow the QXE_MAP constants.
constexpr const char *kMapNames[QXE_MAP_COUNT] = {"lit", "albedo", "alpha", "normal", "height"};

} // namespace

const char *mapName(int map) {
  return map >= 0 && map < QXE_MAP_COUNT ? kMapNames[map] : "";
}

// The search starts at albedo, so lit is not found and gives -1: that picture is drawn anyway and
// cannot be asked for as a map.
int mapOfName(const std::string &name) {
  for (int m = QXE_MAP_ALBEDO; m < QXE_MAP_COUNT; ++m)
    if (name == kMapNames[m]) return m;
  return -1;
}

// The maps of --maps: names from albedo, alpha, normal and height, comma
// separated, each once.
PictureMaps parseMaps(const std::string &list, bool alpha) {
  PictureMaps out;
  out.alpha = alpha;
  // An empty list gives no maps. A trailing comma is accepted, since for "albedo," the position
  // becomes 7, the length of the text, and the loop ends; an empty name between two commas is
  // refused.
  size_t at = 0;
  while (at < list.size()) {
    size_t comma = list.find(',', at);
    if (comma == std::string::npos) comma = list.size();
    const std::string name = list.substr(at, comma - at);
    const int map = mapOfName(name);
    if (map < 0)
      throw UsageError("--maps: '" + name +
                       "' is not a map; choose from albedo, alpha, normal, "
                       "height");
    for (int m : out.maps)
      if (m == map) throw UsageError("--maps: " + name + " is named twice");
    out.maps.push_back(map);
    at = comma + 1;
  }
  return out;
}

std::string mapPath(const std::string &path, int map) {
  // A dot counts as the start of an extension when it comes after the last slash: out/a.png
  // becomes out/a-albedo.png, while v1.2/pic becomes v1.2/pic-albedo.
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  const size_t cut =
      dot != std::string::npos && (slash == std::string::npos || dot > slash) ? dot : path.size();
  return path.substr(0, cut) + "-" + mapName(map) + path.substr(cut);
}

PictureTimes drawPicture(QX_Texture *texture, const RenderRequest &request, const std::string &path,
                         PictureFormat format, int depth, ProgressBar &bar,
                         const std::string &origin, const PictureMaps &maps) {
  const bool banded = maps.alpha || !maps.maps.empty();
  if (path == "-" && !maps.maps.empty())
    throw UsageError("maps are written beside the picture's file; give -o FILE, not standard "
                     "output");
  // The PNG is encoded on as many threads as draw (strips: one per core).
  std::vector<std::unique_ptr<PictureFile>> files;
  // The lit picture must stay at index 0: the row callback writes to files[0], and the commit loop
  // counts down to it.
  files.push_back(std::make_unique<PictureFile>(path, format, request.width, request.height, depth,
                                                request.threads, QXE_MAP_LIT, maps.alpha, banded));
  for (int m : maps.maps)
    files.push_back(std::make_unique<PictureFile>(mapPath(path, m), format, request.width,
                                                  request.height, depth, request.threads, m));
  RenderRequest drawn = request;
  // Filled in on a copy because the request is const and the caller uses it again for the next
  // picture.
  for (const auto &file : files) drawn.mapSamples[file->map()] = file->bandSamples();
  using Clock = std::chrono::steady_clock;
  Clock::duration writing{};
  auto start = Clock::now();
  renderTexture(
      texture, drawn, bar,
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
  // The first figure covers rendering, writing and committing; the second is the part of it spent
  // on the files. Opening them came before start and is in neither.
  return {std::chrono::duration<double>(Clock::now() - start).count(),
          std::chrono::duration<double>(writing).count()};
}

} // namespace qxtex
