/*
 * Hands the library its pictures as file bytes through openServed and decodes them through one
 * process-wide cache. openPicturesInside ties the opener to a texture and its folder, while
 * installServedPictureReader puts readCached and releaseCached in place for the whole process.
 * Decoded pixels go out with a heap-allocated shared_ptr as their owner, so a picture dropped from
 * the cache lives until its last user releases it. The cache's mutex covers the list, not the
 * decoding.
 */
#include "serve_pictures.h"

#include "picture_bounds.h"
#include "picture_readers.h"

#include <cstring>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace qxtex {
namespace {

void releaseBytes(void *releaseContext, const void *, size_t) {
  delete static_cast<std::string *>(releaseContext);
}

// Turns the library's full path back into a name inside the folder: with root /srv/tex,
// /srv/tex/a.png becomes a.png, and a path elsewhere is refused.
int16_t openServed(void *context, const char *name, const void **bytes, size_t *size,
                   QXE_PictureBytesReleaseProc *release, void **releaseContext) {
  const auto &folder = *static_cast<const ServedFolder *>(context);
  const std::string full = name;
  const std::string prefix = folder.root() == "/" ? "/" : folder.root() + "/";
  if (!full.starts_with(prefix)) return QXE_PICTURE_REFUSED;
  const std::string inside = full.substr(prefix.size());
  if (!ServedFolder::plainName(inside)) return QXE_PICTURE_REFUSED;
  try {
    std::string why;
    Descriptor fd = folder.openToRead(inside, &why);
    if (!fd) return why == "no such file" ? QXE_PICTURE_NOT_FOUND : QXE_PICTURE_REFUSED;
    // Owned here until the last step, so an early return or an exception frees the string; after
    // release(), releaseBytes deletes it.
    auto held = std::make_unique<std::string>();
    std::optional<std::string> read = folder.readFile(inside, kMaxPictureFileBytes, &why);
    if (!read) return QXE_PICTURE_TOO_LARGE;
    *held = std::move(*read);
    if (std::optional<PictureSize> s = pictureSize(*held);
        s && s->width * s->height > kMaxPicturePixels)
      return QXE_PICTURE_TOO_LARGE;
    *bytes = held->data();
    *size = held->size();
    *release = releaseBytes;
    *releaseContext = held.release();
    return 0;
  } catch (...) {
    return QXE_PICTURE_NO_MEMORY; // nothing may be thrown into the library
  }
}

// A decoded picture, released by the reader that made it when the last
// drawing and the cache let go of it.
struct Decoded {
  QXE_PicturePixels pixels{};
  int16_t result = 0;
  size_t bytes = 0; // what its samples take
  ~Decoded() { releasePicture(&pixels, nullptr); }
};

// The bounds are part of the key, so a picture decoded for one bound is not handed to a caller
// asking for another.
struct CacheEntry {
  size_t size;
  size_t hash;
  int32_t maxWidth, maxHeight;
  std::shared_ptr<Decoded> decoded;
};

class DecodedCache {
public:
  int16_t read(const void *bytes, size_t size, const QXE_PictureBound *bound,
               QXE_PicturePixels *pixels) {
    const size_t hash =
        std::hash<std::string_view>{}(std::string_view(static_cast<const char *>(bytes), size));
    std::shared_ptr<Decoded> decoded;
    {
      std::lock_guard lock(mutex_);
      for (auto it = entries_.begin(); it != entries_.end(); ++it)
        if (it->size == size && it->hash == hash && it->maxWidth == bound->maxWidth &&
            it->maxHeight == bound->maxHeight) {
          entries_.splice(entries_.begin(), entries_, it); // the latest first
          decoded = it->decoded;
          break;
        }
    }
    if (!decoded) {
      auto made = std::make_shared<Decoded>();
      made->result = readPictureFromBytes(bytes, size, bound, &made->pixels, nullptr);
      // A truncated picture is kept with its result, so a later hit reports the truncation again;
      // other failures are not cached.
      if (made->result != 0 && made->result != QXE_PICTURE_TRUNCATED) {
        const int16_t result = made->result;
        // Emptied so that ~Decoded has no pixels of a failed read to release.
        made->pixels = {};
        return result;
      }
      made->bytes =
          static_cast<size_t>(made->pixels.stride) * static_cast<size_t>(made->pixels.height);
      decoded = made;
      keep(CacheEntry{size, hash, bound->maxWidth, bound->maxHeight, made});
    }
    *pixels = decoded->pixels;
    // The caller's copy gets its own owner, while decoded->pixels keeps the reader's for ~Decoded.
    pixels->owner = new std::shared_ptr<Decoded>(decoded);
    return decoded->result;
  }

  static void release(QXE_PicturePixels *pixels) {
    delete static_cast<std::shared_ptr<Decoded> *>(pixels->owner);
    pixels->owner = nullptr;
  }

private:
  void keep(CacheEntry entry) {
    std::lock_guard lock(mutex_);
    // A picture larger than the whole budget is not kept, though the caller still gets it.
    // Otherwise the oldest go until the rest fits: with 150 MiB held, 60 more make 210, and
    // dropping an oldest of 30 leaves 180 of 192.
    if (entry.decoded->bytes > kDecodedPictureBudget) return;
    held_ += entry.decoded->bytes;
    entries_.push_front(std::move(entry));
    while (held_ > kDecodedPictureBudget && !entries_.empty()) {
      held_ -= entries_.back().decoded->bytes;
      entries_.pop_back(); // freed once no drawing holds it
    }
  }

  std::mutex mutex_;
  std::list<CacheEntry> entries_; // the latest used first
  size_t held_ = 0;
};

DecodedCache gDecoded;

int16_t readCached(const void *bytes, size_t size, const QXE_PictureBound *bound,
                   QXE_PicturePixels *pixels, void *) {
  try {
    return gDecoded.read(bytes, size, bound, pixels);
  } catch (...) {
    return QXE_PICTURE_NO_MEMORY;
  }
}

void releaseCached(QXE_PicturePixels *pixels, void *) {
  DecodedCache::release(pixels);
}

} // namespace

// The const_cast serves the library's untyped context pointer; openServed reads the folder as
// const again.
int16_t openPicturesInside(QX_Texture *texture, const ServedFolder &folder) {
  return QXE_SetPictureOpener(texture, openServed, const_cast<ServedFolder *>(&folder));
}

void installServedPictureReader() {
  setPicturePixelLimit(kMaxPicturePixels);
  QXE_SetPictureBytesReader(readCached, releaseCached, nullptr);
}

} // namespace qxtex
