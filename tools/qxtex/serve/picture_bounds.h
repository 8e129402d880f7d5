// The size a picture file says it has, read from its header alone, so that
// the editor's server can refuse a picture that would unpack to far more
// pixels than editing needs before anything decodes it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace qxtex {

// The pictures the editor takes: what a layer's picture may unpack to.
constexpr int64_t kMaxPicturePixels = int64_t{4096} * 4096;

struct PictureSize {
  int64_t width = 0, height = 0;
};

// The width and height a PNG, JPEG or BMP file's header gives; nullopt when
// bytes are none of these or the header is damaged.
std::optional<PictureSize> pictureSize(std::string_view bytes);

} // namespace qxtex
