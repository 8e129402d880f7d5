// Texture: making, loading, saving, copying, the layers, the attributes by
// name, the colour maps with their pins and the automatic colour maps.

#include "texture_object.h"

#include "attr_catalog.h"
#include "errors.h"
#include "presets.h"
#include "recipe.h"
#include "seeds.h"
#include "text.h"
#include "texture_io.h"
#include "values.h"

#include <pybind11/stl.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <sys/stat.h>
#include <vector>

namespace qxpy {

using qxtex::Attr;
using qxtex::Form;
using qxtex::Place;
using qxtex::TexturePtr;
using qxtex::Where;

// Methods reach the library through this call, so using a closed object raises a Python ValueError
// instead of handing a null pointer to the C interface. The pointer stays owned by the object; a
// caller must not free it or keep it past close.
QX_Texture *TextureObject::get() const {
  if (!texture) throw py::value_error("the texture is closed");
  return texture.get();
}

// Joins the symbolic name and the message of a result code, so code 8 gives a text that begins
// "QX_ERR_NO_MEMORY: ".
std::string resultText(int16_t code) {
  return std::string(QXE_ResultName(code)) + ": " + QXE_ResultMessage(code);
}

TexturePtr copyTexture(QX_Texture *texture) {
  // Copying fails only when memory runs out.
  try {
    return qxtex::copyTexture(texture, "texture");
  } catch (const qxtex::ToolError &) {
    // pybind11 turns std::bad_alloc into a MemoryError. Left as a ToolError, the failure would
    // reach Python as a ValueError through the translator that bindTexture registers.
    throw std::bad_alloc();
  }
}

namespace {

// The separator goes in only once out holds something, so {"a", "b"} gives "a, b" and an empty
// list gives an empty text.
std::string joined(const std::vector<std::string> &names) {
  std::string out;
  for (const std::string &name : names) out += (out.empty() ? "" : ", ") + name;
  return out;
}

// Turns an unknown place name into a ValueError that lists the valid ones, so callers can use the
// result without testing an optional.
Where whereOf(const std::string &name) {
  if (std::optional<Where> where = qxtex::whereOfName(name)) return *where;
  throw py::value_error("'" + name + "' is no place; the places are " + qxtex::whereNames());
}

// The place of (where, index), checked against the texture.
Place placeOf(QX_Texture *texture, const std::string &whereName, int index) {
  Where where = whereOf(whereName);
  if (where == Where::Layer) {
    // The count is asked for at each call because layers come and go between calls. Indices do not
    // count from the end as in Python: -1 is an IndexError, and with 3 layers only 0 to 2 pass.
    int count = QX_CountColorLayers(texture);
    if (index < 0 || index >= count)
      throw py::index_error("layer " + std::to_string(index) + " does not exist (the texture has " +
                            std::to_string(count) + " layers)");
  } else if (where == Where::Light) {
    // Lights count from 1, unlike layers, so index 0 is refused here.
    if (index < 1 || index > 3)
      throw py::index_error("light " + std::to_string(index) + " does not exist (lights 1 to 3)");
  } else {
    // Other places exist once per texture. Whatever index the caller gave is dropped, so that
    // equal places compare and print alike.
    index = 0;
  }
  // The narrowing comes after the checks above, so a light's index is 1 to 3 here and that of an
  // unnumbered place is 0.
  return {where, static_cast<int16_t>(index)};
}

// Looks the name up only among the attributes of this kind of place, so a name valid for a layer
// can still be a KeyError for a light. The result refers to the entry that findAttr found, not to
// a copy.
const Attr &attrOf(const Place &place, const std::string &name) {
  if (const Attr *attr = qxtex::findAttr(place.where, name)) return *attr;
  throw py::key_error("'" + name + "' is no attribute of " + qxtex::describe(place) +
                      "; the attributes there are " + joined(qxtex::attrNames(place.where)));
}

// Alpha is always included, so a colour read from Python has four components even if it was set
// with three.
py::tuple rgbaTuple(const QX_Rgba &c) {
  return py::make_tuple(c.r, c.g, c.b, c.a);
}

QX_Rgba rgbaOf(const py::handle &value, const std::string &context) {
  // Text must be tested before the sequence check, because a Python str is a sequence too and
  // '#rrggbb' would otherwise be refused for having seven components.
  if (py::isinstance<py::str>(value)) {
    if (auto c = qxtex::parseHexColor(value.cast<std::string>())) return *c;
    throw py::value_error(context + ": '" + value.cast<std::string>() +
                          "' is no colour; give (r, g, b[, a]) or '#rrggbb[aa]'");
  }
  if (!py::isinstance<py::sequence>(value))
    throw py::type_error(context + ": a colour is (r, g, b[, a]) or '#rrggbb[aa]'");
  auto seq = value.cast<py::sequence>();
  if (seq.size() != 3 && seq.size() != 4)
    throw py::value_error(context + ": a colour has 3 or 4 components, not " +
                          std::to_string(seq.size()));
  // Alpha starts at 1 and is overwritten only by a fourth component: (0.2, 0.4, 0.6) becomes {0.2,
  // 0.4, 0.6, 1}.
  double parts[4] = {0, 0, 0, 1};
  for (size_t i = 0; i < seq.size(); ++i) {
    if (!py::isinstance<py::float_>(seq[i]) && !py::isinstance<py::int_>(seq[i]))
      throw py::type_error(context + ": a colour's components are numbers");
    parts[i] = seq[i].cast<double>();
  }
  return {parts[0], parts[1], parts[2], parts[3]};
}

// The counterpart of valueOf: picks the Python type from the alternative that the variant holds,
// with attr deciding where the stored type alone would mislead. The special cases must stay ahead
// of the general ones.
py::object pyValue(const Attr &attr, const qxtex::Value &value) {
  if (auto *text = std::get_if<std::string>(&value)) return py::str(*text);
  // A light is on or off (any state but 0 is on).
  if (attr.id == QX_ATTR_LIGHT_STATE) {
    // This test has to precede the plain int16 case below, which would answer 0 or 1 as an int
    // instead of False or True.
    if (auto *whole = std::get_if<int16_t>(&value)) return py::bool_(*whole != 0);
    if (auto *d = std::get_if<double>(&value)) return py::bool_(*d != 0);
  }
  if (auto *whole = std::get_if<int16_t>(&value)) return py::int_(*whole);
  if (auto *point = std::get_if<qxtex::Point3>(&value))
    return py::make_tuple((*point)[0], (*point)[1], (*point)[2]);
  if (auto *colour = std::get_if<QX_Rgba>(&value)) return rgbaTuple(*colour);
  // The other alternatives have returned by now, so a double is expected here; std::get throws if
  // the variant holds something else.
  double d = std::get<double>(value);
  // State and Type of a light are read as doubles but are whole numbers.
  if (attr.form == Form::DoubleInt16) return py::int_(static_cast<long>(d));
  return py::float_(d);
}

// Takes an int, or a text that parseInt16 resolves for this attribute. Python's bool is a subclass
// of int, so True and False pass as 1 and 0; that lets the bool which pyValue gives for a light's
// state be set again.
int16_t wholeOf(const Attr &attr, const py::handle &value, const std::string &context) {
  if (py::isinstance<py::str>(value))
    return qxtex::parseInt16(attr, value.cast<std::string>(), context);
  if (!py::isinstance<py::int_>(value))
    throw py::type_error(context + ": '" + attr.name + "' is a whole number (or a name of its " +
                         "values), not " + std::string(py::str(value.get_type().attr("__name__"))));
  long v = value.cast<long>();
  // The check is made on the long, before narrowing: 40000 is reported as out of range, where a
  // bare cast would typically store -25536.
  if (v < INT16_MIN || v > INT16_MAX)
    throw py::value_error(context + ": " + std::to_string(v) + " is outside -32768..32767");
  return static_cast<int16_t>(v);
}

// The attribute's form, not the Python type, decides which conversion applies. A mismatch throws
// before anything is written, with context naming the place and attribute.
qxtex::Value valueOf(const Attr &attr, const py::handle &value, const std::string &context) {
  switch (attr.form) {
  case Form::Text:
    if (!py::isinstance<py::str>(value))
      throw py::type_error(context + ": '" + attr.name + "' is a text");
    return value.cast<std::string>();
  case Form::Int16:
  case Form::DoubleInt16:
    return wholeOf(attr, value, context);
  case Form::Double:
    // bool is excluded by name because it is a subclass of int and would otherwise pass the
    // py::int_ test as 0.0 or 1.0.
    if (py::isinstance<py::bool_>(value) ||
        (!py::isinstance<py::float_>(value) && !py::isinstance<py::int_>(value)))
      throw py::type_error(context + ": '" + attr.name + "' is a number");
    return value.cast<double>();
  case Form::Point3: {
    // str is excluded because it is a sequence as well: "abc" has length 3 and would only fail
    // later, in the casts, with a less helpful error.
    if (!py::isinstance<py::sequence>(value) || py::isinstance<py::str>(value) ||
        py::len(value) != 3)
      throw py::type_error(context + ": '" + attr.name + "' is three numbers (x, y, z)");
    auto seq = value.cast<py::sequence>();
    return qxtex::Point3{seq[0].cast<double>(), seq[1].cast<double>(), seq[2].cast<double>()};
  }
  case Form::Rgba:
    return rgbaOf(value, context);
  }
  // Each case above returns or throws, so this is reached only with a form that the switch does
  // not list. A new form needs its own case here.
  throw py::type_error(context + ": unknown form");
}

// origin names the text in both parsing and conversion, but is not stored: source stays empty, and
// a caller who wants it set does so afterwards, as presetTexture does.
TextureObject fromRecipeText(const std::string &text, const std::string &origin) {
  return {qxtex::recipeToTexture(qxtex::parseRecipe(text, origin), origin), ""};
}

TextureObject loadFile(const std::string &path) {
  struct stat info;
  // The path is tested before loading so that a missing file raises FileNotFoundError, as Python
  // callers expect, rather than the ValueError that a ToolError becomes.
  if (stat(path.c_str(), &info) != 0) {
    // errno is copied at once, because a later library call may change it.
    int error = errno;
    if (error == ENOENT) {
      PyErr_SetFromErrnoWithFilename(PyExc_FileNotFoundError, path.c_str());
      // The Python error was set on the line before; error_already_set takes it up and carries it
      // through the C++ frames to the caller.
      throw py::error_already_set();
    }
    // Other failures, such as a directory that may not be searched, become an OSError through the
    // translator in bindTexture.
    throw std::system_error(error, std::generic_category(), path);
  }
  std::vector<qxtex::Doubt> doubts;
  return {qxtex::loadInput(path, doubts), path};
}

std::vector<std::string> presetList() {
  return qxtex::presetNames();
}

TextureObject presetTexture(const std::string &name) {
  const qxtex::PresetFile *preset = qxtex::findPreset(name);
  if (!preset)
    throw py::key_error("no preset '" + name + "'; the presets are " + joined(presetList()));
  // The same text serves twice: as the origin in recipe errors, and as the source that Python
  // reads back to tell where the texture came from.
  std::string origin = std::string("preset:") + preset->name;
  TextureObject texture = fromRecipeText(preset->text, origin);
  texture.source = origin;
  return texture;
}

// Used for its exception only; the place that placeOf builds is dropped. Methods call it before
// they narrow a layer index to int16_t for the C interface.
void checkLayer(QX_Texture *texture, int layer) {
  placeOf(texture, "layer", layer);
}

} // namespace

// Must run before bindRender and bindBatch, which fetch the _Texture class registered here from
// the module to add their methods to it. The translator set up first also serves the errors that
// those methods let through.
void bindTexture(py::module_ &m) {
  py::register_exception_translator([](std::exception_ptr p) {
    try {
      // An exception that neither handler below matches leaves this function again, and pybind11
      // then offers it to its other translators. So py::value_error and std::bad_alloc keep their
      // usual Python types.
      if (p) std::rethrow_exception(p);
    } catch (const qxtex::ToolError &e) {
      PyErr_SetString(PyExc_ValueError, e.what());
    } catch (const std::system_error &e) {
      // Without this handler a std::system_error, being a std::runtime_error, would arrive in
      // Python as a RuntimeError.
      PyErr_SetString(PyExc_OSError, e.what());
    }
  });

  m.def("presets", &presetList, "The names of the presets, for Texture.preset.");
  m.def(
      "result_name", [](int code) { return std::string(QXE_ResultName(int16_t(code))); },
      "The name of a result code of the library (\"QX_ERR_NO_MEMORY\" for 8).");
  m.def(
      "seed_offset",
      [](uint64_t seed, uint64_t purpose) { return qxtex::seedOffset(seed, purpose); },
      "The shift of the place that purpose names under seed, in units of Translate.");
  m.def(
      "seed_draws",
      [](uint64_t seed, uint64_t purpose, int count, const std::string &kind) {
        // The stream starts afresh at each call and is advanced once per number, so a caller who
        // needs more draws asks for a larger count instead of calling again.
        qxtex::SeedStream stream(seed, purpose);
        py::list out;
        // A count of 0 or less gives an empty list. Any kind other than "unit" selects the raw
        // 64-bit draws.
        for (int i = 0; i < count; ++i) {
          if (kind == "unit")
            out.append(stream.unit());
          else
            out.append(stream.next());
        }
        return out;
      },
      "count numbers drawn from the stream of (seed, purpose): kind 'unit' in [0, 1), else the "
      "64-bit draws.");
  m.attr("SETTING_PURPOSE") = qxtex::kSettingPurpose;

  py::class_<TextureObject>(m, "_Texture")
      .def(py::init([] {
        return TextureObject{qxtex::newTexture(), ""};
      }))
      .def_static("preset", &presetTexture)
      .def_static("load", &loadFile)
      .def_static("from_recipe_text", &fromRecipeText, py::arg("text"),
                  py::arg("origin") = "recipe")
      .def_static(
          "from_block",
          [](const py::bytes &block, const std::string &folder) {
            // The bytes are copied with their length, so zero bytes inside the block survive.
            std::string data = block;
            // The C interface takes the length as an int32_t; a larger block would be passed with
            // a wrong size after the cast.
            if (data.size() > INT32_MAX) throw py::value_error("the data block is too large");
            TexturePtr texture(
                QX_DataBlock2Texture(data.data(), static_cast<int32_t>(data.size()), 0, nullptr));
            // The result is already held by a TexturePtr, so the throws here and below leave no
            // texture behind. The folder is set only once there is a texture to set it on.
            if (!texture) throw py::value_error("not a texture data block");
            if (!folder.empty() && QXE_SetPictureFolder(texture.get(), folder.c_str()) != QX_OK)
              throw py::value_error("the picture folder '" + folder + "' is too long");
            return TextureObject{std::move(texture), ""};
          },
          py::arg("block"), py::arg("folder") = "")
      .def("close", &TextureObject::close)
      .def_property_readonly("closed", [](const TextureObject &t) { return !t.texture; })
      .def("copy",
           [](const TextureObject &t) {
             // The copy is independent of the original, so closing or changing one leaves the
             // other as it is; it keeps the source text.
             return TextureObject{copyTexture(t.get()), t.source};
           })
      .def_readonly("source", &TextureObject::source)
      .def("to_block",
           [](const TextureObject &t) {
             QX_Texture *texture = t.get();
             // Works in two steps: ask for the size, then fill a buffer of that size. filled
             // enters as the buffer's size and is read back afterwards, and the block is cut to it
             // so that no unused bytes reach Python.
             int32_t size = QX_GetDataBlockSize(texture, 0, nullptr);
             if (size <= 0) throw std::bad_alloc();
             std::string block(static_cast<size_t>(size), '\0');
             int32_t filled = size;
             if (QX_Texture2DataBlock(texture, block.data(), &filled, 0, nullptr) != 0)
               throw std::bad_alloc();
             block.resize(static_cast<size_t>(filled));
             return py::bytes(block);
           })
      .def(
          "to_recipe_text",
          [](const TextureObject &t, bool full) {
            return qxtex::recipeText(qxtex::textureToRecipe(t.get(), full));
          },
          py::arg("full") = false)
      .def("save",
           [](const TextureObject &t, const std::string &path) {
             qxtex::saveOutput(t.get(), path, qxtex::outputFormat(path, ""));
           })
      .def_property(
          "picture_folder",
          [](const TextureObject &t) {
            const char *folder = QXE_GetPictureFolder(t.get());
            // A null folder becomes an empty text, since building a std::string from a null
            // pointer is undefined.
            return std::string(folder ? folder : "");
          },
          [](const TextureObject &t, const std::string &folder) {
            if (QXE_SetPictureFolder(t.get(), folder.c_str()) != QX_OK)
              throw py::value_error("the picture folder '" + folder + "' is too long");
          })
      .def(
          "resolve_picture_name",
          [](const TextureObject &t, const std::string &name) {
            char final[QXE_PICTURE_NAME_BYTES];
            if (QXE_ResolvePictureName(t.get(), name.c_str(), final, sizeof final) != QX_OK)
              throw py::value_error("'" + name + "' is no picture name");
            return std::string(final);
          },
          "The file a drawing opens for a picture name: the picture folder and, for a name "
          "without a dot, \".BMP\" applied.")
      .def("apply_seed",
           [](const TextureObject &t, uint64_t seed) {
             // Changes this texture itself, whereas render and draw_files apply their seed to a
             // copy. They also skip a seed of 0, which is passed on here.
             if (int16_t r = qxtex::applySeed(t.get(), seed); r != QX_OK)
               throw py::value_error("the seed cannot be applied: " + resultText(r));
           })
      // The layers.
      .def("layer_count", [](const TextureObject &t) { return QX_CountColorLayers(t.get()); })
      .def("insert_layer",
           [](const TextureObject &t, int index) {
             QX_Texture *texture = t.get();
             int count = QX_CountColorLayers(texture);
             // An index equal to the count is allowed and means the end: a texture of 2 layers
             // takes 0, 1 or 2, and 2 appends.
             if (index < 0 || index > count)
               throw py::index_error("a layer is inserted at 0.." + std::to_string(count) +
                                     ", not " + std::to_string(index));
             int32_t r = index == count ? QX_AddColorLayer(texture)
                                        : QX_InsertColorLayer(texture, static_cast<int16_t>(index));
             // Success needs both a result that is not negative and a count that grew by exactly
             // one, so a call that added nothing is reported even if its result looks good.
             if (r < 0 || QX_CountColorLayers(texture) != count + 1)
               throw py::value_error("the layer cannot be added (at most 32767 layers, or out of "
                                     "memory)");
           })
      .def("delete_layer",
           [](const TextureObject &t, int index) {
             checkLayer(t.get(), index);
             if (QX_DeleteColorLayer(t.get(), static_cast<int16_t>(index)) != 1)
               throw py::value_error("the last layer of a texture cannot be deleted");
           })
      // The layer at from comes to index to; the library moves a layer before
      // the one at its second argument.
      .def("move_layer",
           [](const TextureObject &t, int from, int to) {
             checkLayer(t.get(), from);
             checkLayer(t.get(), to);
             if (from == to) return;
             // Taking the layer out shifts those above it down by one, so a move upwards names the
             // layer after the target. With A B C D, from 0 to 2 gives before = 3: A goes before
             // D, leaving B C A D with A at index 2. A move downwards needs no correction.
             int before = to > from ? to + 1 : to;
             if (QX_MoveColorLayer(t.get(), static_cast<int16_t>(from),
                                   static_cast<int16_t>(before)) != 1)
               throw py::value_error("the layer cannot be moved");
           })
      // The attributes.
      .def_static(
          "attr_names", [](const std::string &where) { return qxtex::attrNames(whereOf(where)); },
          "The names of the attributes at a place.")
      .def(
          "get_attr",
          [](const TextureObject &t, const std::string &where, int index, const std::string &name,
             int pin) {
            Place place = placeOf(t.get(), where, index);
            const Attr &attr = attrOf(place, name);
            // An empty result means that the attribute has no value to read there. For an
            // attribute kept per pin the message adds the likely cause, a pin that does not exist.
            auto value = qxtex::readAttr(t.get(), place, attr, static_cast<int16_t>(pin));
            if (!value)
              throw py::key_error("'" + attr.name + "' of " + qxtex::describe(place) +
                                  " cannot be read" + (attr.perPin ? " (no such pin)" : ""));
            return pyValue(attr, *value);
          },
          py::arg("where"), py::arg("index"), py::arg("name"), py::arg("pin") = 0)
      .def(
          "set_attr",
          [](const TextureObject &t, const std::string &where, int index, const std::string &name,
             const py::object &value, int pin) {
            Place place = placeOf(t.get(), where, index);
            const Attr &attr = attrOf(place, name);
            std::string context = qxtex::describe(place) + ": " + attr.name;
            // Tested before the value is converted, so a read-only attribute is a KeyError
            // whatever value was given.
            if (!attr.settable) throw py::key_error(context + " can be read, not set");
            // valueOf runs as an argument, before writeAttr is entered, so a value of the wrong
            // type or range leaves the texture unchanged.
            qxtex::writeAttr(t.get(), place, attr, valueOf(attr, value, context), context,
                             static_cast<int16_t>(pin));
          },
          py::arg("where"), py::arg("index"), py::arg("name"), py::arg("value"), py::arg("pin") = 0)
      // The colour maps.
      .def("pins",
           [](const TextureObject &t, int layer) {
             checkLayer(t.get(), layer);
             // Indexed by the kind that QX_EnumPins answers, 1 to 4. Entry 0 only fills the place
             // of the result that ends the loop.
             static const char *kKinds[] = {"", "start", "end", "smooth", "step"};
             py::list out;
             for (int16_t pin = 0;; ++pin) {
               double location = 0;
               QX_Rgba left{}, right{};
               int16_t kind =
                   QX_EnumPins(t.get(), static_cast<int16_t>(layer), pin, &location, &left, &right);
               // The number of pins is not asked for beforehand: the loop runs until the library
               // answers no known kind. The upper bound also keeps the index inside kKinds.
               if (kind <= 0 || kind > 4) break;
               out.append(
                   py::make_tuple(kKinds[kind], location, rgbaTuple(left), rgbaTuple(right)));
               // Leaves before ++pin could run past the largest int16_t and turn negative, which
               // would keep the loop going.
               if (pin == INT16_MAX) break;
             }
             return out;
           })
      .def("insert_pin",
           [](const TextureObject &t, int layer, double location, const py::object &left,
              const py::object &right) {
             checkLayer(t.get(), layer);
             // With right left as None both sides get the same colour, so the map has no jump at
             // the pin; two different colours make a hard edge there.
             QX_Rgba l = rgbaOf(left, "left"), r = rgbaOf(right.is_none() ? left : right, "right");
             int16_t pin = QX_InsertPin(t.get(), static_cast<int16_t>(layer), location, &l, &r);
             if (pin < 0)
               throw py::value_error("no pin can be put at " + std::to_string(location) +
                                     " (the map spans 0..1)");
             return pin;
           })
      .def("modify_pin",
           [](const TextureObject &t, int layer, int pin, const py::object &location,
              const py::object &left, const py::object &right) {
             checkLayer(t.get(), layer);
             // The 0 only gives loc a value. When location is None the call below receives a null
             // pointer instead, so a location not given stays distinct from a real location of 0.
             double loc = location.is_none() ? 0 : location.cast<double>();
             QX_Rgba l{}, r{};
             if (!left.is_none()) l = rgbaOf(left, "left");
             if (!right.is_none()) r = rgbaOf(right, "right");
             int16_t at =
                 QX_ModifyPin(t.get(), static_cast<int16_t>(layer), static_cast<int16_t>(pin),
                              location.is_none() ? nullptr : &loc, left.is_none() ? nullptr : &l,
                              right.is_none() ? nullptr : &r);
             if (at < 0) throw py::value_error("the pin cannot move to " + std::to_string(loc));
             // The index comes from the library's answer and not from the argument, since a pin
             // that changes its location may change its place in the order.
             return at;
           })
      .def("delete_pin",
           [](const TextureObject &t, int layer, int pin) {
             checkLayer(t.get(), layer);
             if (!QX_DeletePin(t.get(), static_cast<int16_t>(layer), static_cast<int16_t>(pin)))
               throw py::index_error("pin " + std::to_string(pin) +
                                     " is an end pin or names none; only inner pins are deleted");
           })
      .def("color_at",
           [](const TextureObject &t, int layer, double where) {
             checkLayer(t.get(), layer);
             // Starts at zeros, so the tuple holds defined numbers whatever the call writes.
             QX_Rgba c{};
             QX_GetColorAt(t.get(), static_cast<int16_t>(layer), where, &c);
             return rgbaTuple(c);
           })
      .def("auto_color", [](const TextureObject &t, int layer, const py::object &foreground,
                            const py::object &background, int mode) {
        checkLayer(t.get(), layer);
        if (mode < 0 || mode > 16)
          throw py::value_error("the automatic colour map modes are 0 to 16, not " +
                                std::to_string(mode));
        // Both colours are converted before the library is called, so a bad background leaves the
        // layer's colour map as it was.
        QX_Rgba c1 = rgbaOf(foreground, "foreground"), c2 = rgbaOf(background, "background");
        QX_AutoColor(t.get(), static_cast<int16_t>(layer), &c1, &c2, static_cast<int16_t>(mode));
      });
}

} // namespace qxpy
