#include "json_text.h"

#include "errors.h"

#include <optional>
#include <unordered_set>
#include <vector>

namespace qxtex {

namespace {

// Builds the JSON of a text from the parser's events, as nlohmann's own
// reader does, and refuses what that reader lets through: a key given twice
// in one object (the later one would win without a word), numbers beyond the
// range of a double, and nesting deeper than kMaxJsonDepth. Errors name the
// place in the text as its path ("layers[0].Turbulence").
class StrictReader {
public:
  StrictReader(std::string origin, const char *kind, Json &root)
      : origin_(std::move(origin)), kind_(kind), root_(root) {}

  // Set when reading stopped on an error.
  const std::string &error() const { return error_; }

  bool null() { return value(Json(nullptr)); }
  bool boolean(bool v) { return value(Json(v)); }
  bool number_integer(Json::number_integer_t v) { return value(Json(v)); }
  bool number_unsigned(Json::number_unsigned_t v) { return value(Json(v)); }
  bool number_float(Json::number_float_t v, const std::string &) { return value(Json(v)); }
  bool string(std::string &v) { return value(Json(std::move(v))); }
  bool binary(Json::binary_t &) { return stop("", "binary values are not JSON"); }
  bool start_object(size_t) { return open(Json::object()); }
  bool start_array(size_t) { return open(Json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(std::string &key) {
    Level &level = levels_.back();
    if (!level.keys.insert(key).second)
      return stop(pathTo(key), "the key is given twice; a key may appear once in an object");
    level.key = std::move(key);
    return true;
  }

  bool parse_error(size_t, const std::string &token, const nlohmann::detail::exception &e) {
    if (e.id == 406) {
      std::string shown = token.size() > 40 ? token.substr(0, 37) + "..." : token;
      return stop(pathTo(std::nullopt),
                  "the number " + shown +
                      " is beyond the range of a double (about 1.8e308 either way)");
    }
    std::string what = e.what();
    size_t end = what.find("] ");
    if (end != std::string::npos) what = what.substr(end + 2);
    return stop("", std::string("not a valid ") + kind_ + ": " + what);
  }

private:
  struct Level {
    Json *node;
    std::string step;                     // how its parent reaches it: "layers", "[0]"
    std::unordered_set<std::string> keys; // an object's keys so far
    std::string key;                      // an object's key of the value to come
  };

  // The path of the value to come: at key in the innermost object, or the
  // next element of the innermost list.
  std::string pathTo(const std::optional<std::string> &key) const {
    std::string path;
    for (size_t i = 1; i < levels_.size(); ++i) path = joinStep(path, levels_[i].step);
    return levels_.empty() ? path : joinStep(path, nextStep(key));
  }

  std::string nextStep(const std::optional<std::string> &key) const {
    const Level &level = levels_.back();
    if (level.node->is_array()) return "[" + std::to_string(level.node->size()) + "]";
    return key ? *key : level.key;
  }

  static std::string joinStep(const std::string &path, const std::string &step) {
    if (path.empty() || step.starts_with("[")) return path + step;
    return path + "." + step;
  }

  bool stop(const std::string &path, const std::string &what) {
    error_ = oneLine((path.empty() ? origin_ : origin_ + ": " + path) + ": " + what);
    return false;
  }

  // Puts value where the next value goes and answers where it went.
  Json *place(Json &&value) {
    if (levels_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Json &parent = *levels_.back().node;
    if (parent.is_array()) {
      parent.push_back(std::move(value));
      return &parent.back();
    }
    // The key is new (key() checked it): appended without the ordered map's
    // search for an equal key, which would make reading quadratic.
    auto &members = *parent.get_ptr<Json::object_t *>();
    members.Json::object_t::Container::emplace_back(levels_.back().key, std::move(value));
    return &members.back().second;
  }

  bool value(Json &&v) {
    place(std::move(v));
    return true;
  }

  bool open(Json &&container) {
    if (levels_.size() >= kMaxJsonDepth)
      return stop(pathTo(std::nullopt),
                  "lists and objects nest more than " + std::to_string(kMaxJsonDepth) + " deep");
    std::string step = levels_.empty() ? "" : nextStep(std::nullopt);
    Json *node = place(std::move(container));
    levels_.push_back({node, std::move(step), {}, {}});
    return true;
  }

  bool close() {
    levels_.pop_back();
    return true;
  }

  std::string origin_;
  const char *kind_;
  Json &root_;
  std::vector<Level> levels_;
  std::string error_;
};

} // namespace

Json parseJson(const std::string &text, const std::string &origin, const char *kind) {
  Json root;
  StrictReader reader(origin, kind, root);
  if (!Json::sax_parse(text, &reader))
    throw ToolError(reader.error().empty() ? origin + ": not a valid " + kind : reader.error());
  return root;
}

} // namespace qxtex
