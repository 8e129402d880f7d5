// Drawing: render answers NumPy arrays of the lit picture and the material
// maps, drawn by the threaded drawing with the GIL released; write_pictures
// writes the picture files exactly as qxtex writes them.

#include "texture_object.h"

#include "draw_picture.h"
#include "errors.h"
#include "map_table.h"
#include "pbr_maps.h"
#include "seeds.h"
#include "texture_io.h"
#include "tiling.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

namespace qxpy {
namespace {

// How often the progress callback takes the GIL to look for Ctrl-C and to
// call the caller's callback.
constexpr auto kPollInterval = std::chrono::milliseconds(20);

// What the drawing's hooks share with render: the caller's progress
// callback, the Python error that stopped the drawing, the pictures that
// could not be read.
struct DrawState {
  py::object progress = py::none(); // or the caller's callback (rows done, height)
  std::chrono::steady_clock::time_point lastPoll{};
  bool failed = false; // a Python error is pending: the drawing stops
  std::vector<std::string> warnings;
};

// The hooks of a drawing with the GIL released: every kPollInterval the
// progress hook takes the GIL to look for Ctrl-C and to call the caller's
// callback; an error there stops the drawing.
qxtex::DrawHooks pythonHooks(DrawState &state) {
  qxtex::DrawHooks hooks;
  hooks.progress = [&state](qxtex::DrawStage, long done, long total) {
    if (state.failed) return;
    auto now = std::chrono::steady_clock::now();
    if (done < total && now - state.lastPoll < kPollInterval) return;
    state.lastPoll = now;
    py::gil_scoped_acquire gil;
    if (PyErr_CheckSignals() != 0) {
      state.failed = true;
      return;
    }
    if (!state.progress.is_none()) {
      try {
        state.progress(done, total);
      } catch (py::error_already_set &e) {
        e.restore();
        state.failed = true;
      }
    }
  };
  hooks.stop = [&state] { return state.failed; };
  hooks.warning = [&state](const std::string &warning) { state.warnings.push_back(warning); };
  return hooks;
}

// Runs a drawing with the GIL released; a Python error raised in its hooks
// is raised again. With arrays, a drawing that fails is a RuntimeError
// (MemoryError when memory ran out); else its ToolError goes on as it is
// (a ValueError naming the file).
template <typename Work> void drawReleased(DrawState &state, bool arrays, Work &&work) {
  try {
    py::gil_scoped_release released;
    work();
  } catch (const qxtex::Stopped &) {
  } catch (const qxtex::ToolError &e) {
    if (state.failed) throw py::error_already_set();
    if (!arrays) throw;
    if (std::string(e.what()).find("out of memory") != std::string::npos) throw std::bad_alloc();
    throw std::runtime_error(std::string("the drawing failed: ") + e.what());
  }
  if (state.failed) throw py::error_already_set();
}

int mapOf(const std::string &name) {
  int map = qxtex::mapOfName(name);
  if (map < 0)
    throw py::value_error("'" + name + "' is no map; the maps are " + qxtex::mapNames(true));
  return map;
}

// Must run before the sizes are narrowed: the limit of 32767 is what makes the int16_t casts in
// the callers lossless. A thread count of 0 passes through to the library.
void checkSize(int width, int height, int step, int threads) {
  if (width < 1 || width > 32767 || height < 1 || height > 32767)
    throw py::value_error("the size " + std::to_string(width) + " x " + std::to_string(height) +
                          " is outside 1..32767 on a side");
  if (step < 1 || step > 32767) throw py::value_error("step must be from 1 to 32767");
  if (threads < 0) throw py::value_error("threads must be 0 (one per core) or more");
}

// Rows come first, and the channel axis stays even when it has length 1, so alpha has shape
// (height, width, 1).
template <typename T> py::array newMap(int width, int height, int channels) {
  return py::array_t<T>({height, width, channels});
}

// The normal map's style (QXE_SetNormalMapStyle) of normal_strength and
// normal_convention, each None for the source texture's own (a recipe's
// "normalStrength", "normalConvention"); a ValueError names what is wrong.
void setNormalStyle(QX_Texture *texture, QX_Texture *source, const py::object &strengthArg,
                    const py::object &conventionArg) {
  std::string error;
  double strength = QXE_GetNormalMapStrength(source);
  int16_t convention = QXE_GetNormalMapConvention(source);
  if (!strengthArg.is_none()) {
    if (!py::isinstance<py::float_>(strengthArg) && !py::isinstance<py::int_>(strengthArg))
      throw py::type_error("normal_strength is a number");
    strength = strengthArg.cast<double>();
    if (!qxtex::normalStrengthValid(strength, &error))
      throw py::value_error("normal_strength: " + error);
  }
  if (!conventionArg.is_none()) {
    if (!py::isinstance<py::str>(conventionArg))
      throw py::type_error("normal_convention is \"opengl\" or \"directx\"");
    convention = qxtex::normalConventionOf(conventionArg.cast<std::string>(), &error);
    if (convention < 0) throw py::value_error("normal_convention: " + error);
  }
  if (QXE_SetNormalMapStyle(texture, strength, convention) != QX_OK) throw std::bad_alloc();
}

py::object render(const TextureObject &self, int width, int height, int threads, int step,
                  const std::string &dtype, const py::object &mapsArg, uint64_t seed,
                  const py::object &progress, const py::object &normalStrength,
                  const py::object &normalConvention, bool tile) {
  checkSize(width, height, step, threads);
  int32_t samples = 0;
  if (dtype == "uint8")
    samples = QXE_SAMPLES_UINT8;
  else if (dtype == "uint16")
    samples = QXE_SAMPLES_UINT16;
  else if (dtype == "float32")
    samples = QXE_SAMPLES_FLOAT;
  else
    throw py::value_error("dtype '" + dtype + "' is none of uint8, uint16 and float32");
  bool single = py::isinstance<py::str>(mapsArg);
  std::vector<std::string> names;
  if (single) {
    names.push_back(mapsArg.cast<std::string>());
  } else {
    if (!py::isinstance<py::sequence>(mapsArg))
      throw py::type_error("maps is a map name or a sequence of them");
    for (const py::handle &item : mapsArg.cast<py::sequence>()) {
      if (!py::isinstance<py::str>(item))
        throw py::type_error("maps is a map name or a sequence of them");
      names.push_back(item.cast<std::string>());
    }
  }
  if (names.empty()) throw py::value_error("maps: ask for at least one map");

  std::vector<qxtex::WholeMap> maps;
  py::dict out;
  for (const std::string &name : names) {
    int map = mapOf(name);
    for (const qxtex::WholeMap &m : maps)
      if (m.map == map) throw py::value_error("maps: '" + name + "' is asked for twice");
    py::array array = samples == QXE_SAMPLES_UINT8
                          ? newMap<uint8_t>(width, height, qxtex::mapKind(map).channels)
                      : samples == QXE_SAMPLES_UINT16
                          ? newMap<uint16_t>(width, height, qxtex::mapKind(map).channels)
                          : newMap<float>(width, height, qxtex::mapKind(map).channels);
    maps.push_back({map, array.mutable_data(), samples, 0});
    out[py::str(name)] = array;
  }

  DrawState state;
  state.progress = progress;
  qxtex::TexturePtr texture = copyTexture(self.get());
  if (seed != 0)
    if (int16_t r = qxtex::applySeed(texture.get(), seed); r != QX_OK)
      throw py::value_error("the seed cannot be applied: " + resultText(r));
  setNormalStyle(texture.get(), self.get(), normalStrength, normalConvention);
  if (tile) {
    if (!qxtex::setPeriodicTile(texture.get())) throw std::bad_alloc();
    auto warn = py::module_::import("warnings").attr("warn");
    for (const qxtex::TilePlace &place : qxtex::tilePlaces(
             texture.get(), static_cast<int16_t>(width), static_cast<int16_t>(height)))
      if (const std::string fallback = qxtex::tileFallback(place); !fallback.empty())
        warn("tile: " + fallback);
  }
  qxtex::PixMapPtr pixmap(
      QX_AllocPixMap(static_cast<int16_t>(width), static_cast<int16_t>(height)));
  if (!pixmap) throw std::bad_alloc();
  const qxtex::DrawHooks hooks = pythonHooks(state);
  drawReleased(state, true, [&] {
    qxtex::drawWholeMaps(texture.get(), pixmap.get(), width, height, static_cast<int16_t>(step),
                         threads, hooks, "texture", qxtex::PictureCheck::Warn, maps);
  });
  if (!state.warnings.empty()) {
    auto warn = py::module_::import("warnings").attr("warn");
    for (const std::string &w : state.warnings) warn(w + " (drawn black)");
  }
  if (single) return out[py::str(names[0])];
  return out;
}

// Draws texture into the picture file path (PNG, BMP or EXR by its name) with
// the maps asked for beside it, as qxtex render and vary write them.
void writePicture(const TextureObject &self, const std::string &path, int width, int height,
                  int threads, const std::vector<std::string> &mapNames, int depth) {
  checkSize(width, height, 1, threads);
  qxtex::RenderRequest request;
  request.width = static_cast<int16_t>(width);
  request.height = static_cast<int16_t>(height);
  request.threads = threads;
  request.pictures = qxtex::PictureCheck::Quiet;
  qxtex::PictureMaps maps;
  for (const std::string &name : mapNames) {
    int map = mapOf(name);
    if (map != QXE_MAP_LIT) maps.maps.push_back(map);
  }
  qxtex::PictureFormat format = qxtex::pictureFormat(path, "");
  qxtex::TexturePtr texture = copyTexture(self.get());
  DrawState state;
  const qxtex::DrawHooks hooks = pythonHooks(state);
  drawReleased(state, false, [&] {
    qxtex::drawPicture(texture.get(), request, path, format, depth, hooks, path, maps);
  });
}

// The bare C drawing, with nothing of render around it (no arrays, no
// callbacks; a copy of the texture, as render draws, so that threads of
// Python may call it at once): what the package's benchmark holds render against.
// With withMaps it is the call render makes (the lit map into a buffer of
// its own), else the plain threaded drawing of qxtex render.
void drawReference(const TextureObject &self, int width, int height, int threads, bool withMaps) {
  checkSize(width, height, 1, threads);
  qxtex::PixMapPtr pixmap(
      QX_AllocPixMap(static_cast<int16_t>(width), static_cast<int16_t>(height)));
  if (!pixmap) throw std::bad_alloc();
  qxtex::TexturePtr copy = copyTexture(self.get());
  DrawState state;
  drawReleased(state, true, [&] {
    if (withMaps) {
      std::vector<uint8_t> lit(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
      QXE_Maps maps{};
      maps.buffers[QXE_MAP_LIT].pixels = lit.data();
      maps.buffers[QXE_MAP_LIT].samples = QXE_SAMPLES_UINT8;
      qxtex::drawWhole(copy.get(), pixmap.get(), 1, threads, {}, "texture",
                       qxtex::PictureCheck::Quiet, &maps);
    } else {
      qxtex::drawWhole(copy.get(), pixmap.get(), 1, threads, {}, "texture");
    }
  });
}

} // namespace

void bindRender(py::module_ &m) {
  py::class_<TextureObject> texture = m.attr("_Texture");
  texture.def("render", &render, py::arg("width"), py::arg("height"), py::arg("threads") = 0,
              py::arg("step") = 1, py::arg("dtype") = "uint8", py::arg("maps") = "lit",
              py::arg("seed") = 0, py::arg("progress") = py::none(),
              py::arg("normal_strength") = py::none(), py::arg("normal_convention") = py::none(),
              py::arg("tile") = false);
  texture.def("write_picture", &writePicture, py::arg("path"), py::arg("width"), py::arg("height"),
              py::arg("threads") = 0, py::arg("maps") = std::vector<std::string>{},
              py::arg("depth") = 8);
  texture.def("draw_reference", &drawReference, py::arg("width"), py::arg("height"),
              py::arg("threads") = 1, py::arg("with_maps") = true);
  py::list maps;
  for (int m = 0; m < qxtex::kMapCount; ++m) {
    const qxtex::MapKind &kind = qxtex::mapKind(m);
    maps.append(py::make_tuple(kind.name, kind.channels, kind.colour, kind.holds));
  }
  m.attr("MAP_TABLE") = py::tuple(maps);
  m.def(
      "map_path",
      [](const std::string &path, const std::string &name) {
        return qxtex::mapPath(path, mapOf(name));
      },
      "The file of a map beside a picture's: OUT-albedo.png for OUT.png.");
}

} // namespace qxpy
