// PNG and JPEG readers for the library's picture-reader hook.
//
// The decoders report errors by longjmp, which must not cross a frame with
// C++ objects to destroy: the functions that call setjmp hold only plain
// data, keep what they allocate in a Decode record outside their own frame
// (so that it is not a register the jump may lose), and release it on every
// path.

#include "picture_readers.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>
#include <png.h>

namespace qxtex {
namespace {

// Pixels a file's bytes may justify: below the floor any picture is taken,
// above it the file must hold at least one byte for every kExpansion bytes
// of pixels.
constexpr uint64_t kFreePixelBytes = uint64_t{64} << 20;
constexpr uint64_t kExpansion = 1100;
// Scans a JPEG picture may have; a baseline one has one per component, a
// progressive one a dozen or so.
constexpr int kScansMax = 500;
// Memory libpng may take for one ancillary chunk, and libjpeg beyond the
// pixels (its tables, coefficient buffers of a progressive picture).
constexpr png_alloc_size_t kChunkBytesMax = png_alloc_size_t{8} << 20;
constexpr uint64_t kJpegWorkBytes = uint64_t{64} << 20;

// The host's bound on a picture's pixels (setPicturePixelLimit); 0: none.
std::atomic<int64_t> gPixelLimit{0};

// Where the bytes come from: an open file or a block in memory.
struct Source {
  std::FILE *file = nullptr;
  const uint8_t *data = nullptr;
  size_t size = 0; // of the file or the block
  size_t at = 0;   // next byte of the block
  bool ended = false;
};

// What one decoding took and found.
struct Decode {
  Source *source;
  const QXE_PictureBound *bound;
  unsigned char *buffer = nullptr;     // the pixels, once taken
  int16_t error = QXE_PICTURE_DAMAGED; // the answer when the decoder fails
  bool truncated = false;
  uint32_t truncatedAt = 0; // JPEG: the first row decoded after the data ran out
  // The shape of the pixels, known before the buffer is taken.
  uint32_t width = 0, height = 0;
  int channels = 0, depth = 0;
  size_t stride = 0;
  jmp_buf jump;
};

// Whether a width x height picture of `stride` bytes a row fits the bound,
// the host's pixel limit and the file's size; *answer says why not. Asked
// once the header has given the size, before the pixels take any memory.
bool fits(const Decode &d, uint64_t width, uint64_t height, uint64_t stride, int16_t *answer) {
  *answer = QXE_PICTURE_TOO_LARGE;
  if (width == 0 || height == 0) {
    *answer = QXE_PICTURE_DAMAGED;
    return false;
  }
  if (width > static_cast<uint64_t>(d.bound->maxWidth) ||
      height > static_cast<uint64_t>(d.bound->maxHeight))
    return false;
  // Both sides are below 2^32: the product cannot overflow.
  const int64_t limit = gPixelLimit.load(std::memory_order_relaxed);
  if (limit > 0 && width * height > static_cast<uint64_t>(limit)) return false;
  const uint64_t bytes = height * stride; // both below 2^32
  if (bytes > d.bound->maxBytes) return false;
  if (bytes > kFreePixelBytes && bytes / kExpansion > d.source->size) {
    *answer = QXE_PICTURE_DAMAGED;
    return false;
  }
  return true;
}

void answerPixels(const Decode &d, QXE_PicturePixels *pixels) {
  pixels->width = static_cast<int32_t>(d.width);
  pixels->height = static_cast<int32_t>(d.height);
  pixels->channels = d.channels;
  pixels->depth = d.depth;
  pixels->stride = static_cast<int64_t>(d.stride);
  pixels->samples = d.buffer;
  pixels->owner = d.buffer;
}

// ---- PNG -----------------------------------------------------------------------

void pngFailed(png_structp png, png_const_charp message) {
  auto *d = static_cast<Decode *>(png_get_error_ptr(png));
  if (message && std::strstr(message, "memory")) d->error = QXE_PICTURE_NO_MEMORY;
  std::longjmp(d->jump, 1);
}

void pngWarned(png_structp, png_const_charp) {}

void pngRead(png_structp png, png_bytep to, size_t n) {
  auto *d = static_cast<Decode *>(png_get_io_ptr(png));
  Source &s = *d->source;
  bool whole;
  if (s.file) {
    whole = std::fread(to, 1, n, s.file) == n;
  } else {
    whole = n <= s.size - s.at;
    if (whole) std::memcpy(to, s.data + s.at, n);
    if (whole) s.at += n;
  }
  if (!whole) {
    s.ended = true;
    png_error(png, "the file ends early");
  }
}

// The pixels of a PNG; the answer. Neither png nor info is null.
int16_t decodePng(Decode *d, png_structp png, png_infop info, QXE_PicturePixels *pixels) {
  if (setjmp(d->jump)) {
    // A file cut short inside its image data still gives its pixels.
    if (d->buffer && d->source->ended) {
      answerPixels(*d, pixels);
      return QXE_PICTURE_TRUNCATED;
    }
    return d->source->ended ? QXE_PICTURE_DAMAGED : d->error;
  }
  png_set_read_fn(png, d, pngRead);
  png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF); // the bound is checked below
  png_set_chunk_malloc_max(png, kChunkBytesMax);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
  png_read_info(png, info);
  png_set_expand(png); // palettes to RGB, grey below 8 bits to 8, transparency to alpha
  if (png_get_bit_depth(png, info) == 16 && std::endian::native == std::endian::little)
    png_set_swap(png);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  d->width = png_get_image_width(png, info);
  d->height = png_get_image_height(png, info);
  d->channels = png_get_channels(png, info);
  d->depth = png_get_bit_depth(png, info);
  d->stride = png_get_rowbytes(png, info);
  int16_t answer;
  if (!fits(*d, d->width, d->height, d->stride, &answer)) return answer;
  if ((d->depth != 8 && d->depth != 16) || d->channels < 1 || d->channels > 4)
    return QXE_PICTURE_UNSUPPORTED;
  d->buffer = static_cast<unsigned char *>(std::calloc(d->height, d->stride));
  if (!d->buffer) return QXE_PICTURE_NO_MEMORY;
  for (int pass = 0; pass < passes; ++pass)
    for (png_uint_32 y = 0; y < d->height; ++y)
      png_read_row(png, d->buffer + size_t{y} * d->stride, nullptr);
  png_read_end(png, nullptr);
  answerPixels(*d, pixels);
  return 0;
}

int16_t readPng(Source *source, const QXE_PictureBound *bound, QXE_PicturePixels *pixels) {
  Decode d{};
  d.source = source;
  d.bound = bound;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &d, pngFailed, pngWarned);
  if (!png) return QXE_PICTURE_NO_MEMORY;
  png_infop info = png_create_info_struct(png);
  int16_t answer = QXE_PICTURE_NO_MEMORY;
  if (info) answer = decodePng(&d, png, info, pixels);
  png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  if (answer != 0 && answer != QXE_PICTURE_TRUNCATED) {
    std::free(d.buffer);
    std::memset(pixels, 0, sizeof *pixels);
  }
  return answer;
}

// ---- JPEG ----------------------------------------------------------------------

struct JpegErrors {
  jpeg_error_mgr base;
  Decode *decode;
};

struct JpegProgress {
  jpeg_progress_mgr base;
  Decode *decode;
};

Decode *decodeOf(j_common_ptr cinfo) {
  return reinterpret_cast<JpegErrors *>(cinfo->err)->decode;
}

void jpegFailed(j_common_ptr cinfo) {
  Decode *d = decodeOf(cinfo);
  switch (cinfo->err->msg_code) {
  case JERR_OUT_OF_MEMORY:
    d->error = QXE_PICTURE_NO_MEMORY;
    break;
  case JERR_NO_BACKING_STORE:
  case JERR_IMAGE_TOO_BIG:
    d->error = QXE_PICTURE_TOO_LARGE;
    break;
  default:
    break;
  }
  std::longjmp(d->jump, 1);
}

// Warnings (corrupt data the decoder steps over) are not printed; the end of
// the data is noted, with the row the decoding had reached.
void jpegMessage(j_common_ptr cinfo, int level) {
  if (level >= 0 || cinfo->err->msg_code != JWRN_JPEG_EOF) return;
  Decode *d = decodeOf(cinfo);
  if (d->truncated) return;
  d->truncated = true;
  d->truncatedAt = reinterpret_cast<j_decompress_ptr>(cinfo)->output_scanline;
}

void jpegProgress(j_common_ptr cinfo) {
  const auto *in = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (in->input_scan_number > kScansMax) {
    decodeOf(cinfo)->error = QXE_PICTURE_DAMAGED;
    std::longjmp(decodeOf(cinfo)->jump, 1);
  }
}

int16_t decodeJpeg(Decode *d, jpeg_decompress_struct *in, jpeg_progress_mgr *progress,
                   QXE_PicturePixels *pixels) {
  if (setjmp(d->jump)) return d->error;
  jpeg_create_decompress(in);
  in->progress = progress;
  if (d->source->file)
    jpeg_stdio_src(in, d->source->file);
  else
    jpeg_mem_src(in, d->source->data, static_cast<unsigned long>(d->source->size));
  if (jpeg_read_header(in, TRUE) != JPEG_HEADER_OK) return QXE_PICTURE_DAMAGED;
  switch (in->jpeg_color_space) {
  case JCS_GRAYSCALE:
    in->out_color_space = JCS_GRAYSCALE;
    break;
  case JCS_YCbCr:
  case JCS_RGB:
    in->out_color_space = JCS_RGB;
    break;
  default: // CMYK, YCCK and anything unknown
    return QXE_PICTURE_UNSUPPORTED;
  }
  in->dct_method = JDCT_ISLOW;
  d->channels = in->out_color_space == JCS_GRAYSCALE ? 1 : 3;
  d->depth = 8;
  d->width = in->image_width;
  d->height = in->image_height;
  d->stride = size_t{d->width} * static_cast<size_t>(d->channels);
  int16_t answer;
  if (!fits(*d, d->width, d->height, d->stride, &answer)) return answer;
  const uint64_t bytes = uint64_t{d->height} * d->stride;
  in->mem->max_memory_to_use = static_cast<long>(kJpegWorkBytes + 4 * bytes);
  d->buffer = static_cast<unsigned char *>(std::calloc(d->height, d->stride));
  if (!d->buffer) return QXE_PICTURE_NO_MEMORY;
  jpeg_start_decompress(in);
  if (in->output_width != d->width || in->output_height != d->height ||
      in->output_components != d->channels)
    return QXE_PICTURE_DAMAGED;
  while (in->output_scanline < in->output_height) {
    JSAMPROW row = d->buffer + size_t{in->output_scanline} * d->stride;
    if (jpeg_read_scanlines(in, &row, 1) != 1) return QXE_PICTURE_DAMAGED;
  }
  jpeg_finish_decompress(in);
  answerPixels(*d, pixels);
  if (!d->truncated) return 0;
  // The rows decoded once the data had run out are made up: black instead.
  const size_t from = d->truncatedAt < d->height ? d->truncatedAt : d->height;
  std::memset(d->buffer + from * d->stride, 0, (d->height - from) * d->stride);
  return QXE_PICTURE_TRUNCATED;
}

int16_t readJpeg(Source *source, const QXE_PictureBound *bound, QXE_PicturePixels *pixels) {
  Decode d{};
  d.source = source;
  d.bound = bound;
  jpeg_decompress_struct in;
  std::memset(&in, 0, sizeof in);
  JpegErrors errors;
  in.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = jpegFailed;
  errors.base.emit_message = jpegMessage;
  errors.decode = &d;
  JpegProgress progress;
  progress.base.progress_monitor = jpegProgress;
  progress.decode = &d;
  const int16_t answer = decodeJpeg(&d, &in, &progress.base, pixels);
  jpeg_destroy_decompress(&in);
  if (answer != 0 && answer != QXE_PICTURE_TRUNCATED) {
    std::free(d.buffer);
    std::memset(pixels, 0, sizeof *pixels);
  }
  return answer;
}

// ---- formats -------------------------------------------------------------------

enum class Format { Png, Jpeg, Unknown };

Format formatOf(const uint8_t *head, size_t n) {
  static const uint8_t png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (n >= 8 && std::memcmp(head, png, 8) == 0) return Format::Png;
  if (n >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) return Format::Jpeg;
  return Format::Unknown;
}

int16_t readSource(Source *source, const uint8_t *head, size_t n, const QXE_PictureBound *bound,
                   QXE_PicturePixels *pixels) {
  std::memset(pixels, 0, sizeof *pixels);
  if (!bound) return QXE_PICTURE_BAD_READER;
  switch (formatOf(head, n)) {
  case Format::Png:
    return readPng(source, bound, pixels);
  case Format::Jpeg:
    return readJpeg(source, bound, pixels);
  default:
    return QXE_PICTURE_UNKNOWN_FORMAT;
  }
}

} // namespace

int16_t readPictureBytes(const uint8_t *data, size_t size, const QXE_PictureBound *bound,
                         QXE_PicturePixels *pixels) {
  Source source;
  source.data = data ? data : reinterpret_cast<const uint8_t *>("");
  source.size = data ? size : 0;
  return readSource(&source, source.data, source.size, bound, pixels);
}

namespace {

// Files up to this size are read whole before they are decoded.
constexpr off_t kWholeFileBytes = off_t{64} << 20;

} // namespace

int16_t readPicture(const char *path, const QXE_PictureBound *bound, QXE_PicturePixels *pixels,
                    void *) {
  std::FILE *file = std::fopen(path, "rb");
  if (!file) return QXE_PICTURE_UNREADABLE;
  struct stat about;
  int16_t answer = QXE_PICTURE_UNREADABLE;
  uint8_t head[8];
  const bool stated = fstat(fileno(file), &about) == 0;
  if (stated && S_ISREG(about.st_mode) && about.st_size <= kWholeFileBytes) {
    // A file of ordinary size is decoded from memory: a decoder that asks
    // again and again at the end of a cut-short file then costs no system
    // call each time.
    std::vector<uint8_t> bytes(static_cast<size_t>(about.st_size));
    const size_t n = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), file);
    if (!std::ferror(file)) {
      bytes.resize(n);
      answer = readPictureBytes(bytes.data(), bytes.size(), bound, pixels);
    }
  } else if (stated && S_ISREG(about.st_mode)) {
    const size_t n = std::fread(head, 1, sizeof head, file);
    if (!std::ferror(file) && std::fseek(file, 0, SEEK_SET) == 0) {
      Source source;
      source.file = file;
      source.size = static_cast<size_t>(about.st_size);
      answer = readSource(&source, head, n, bound, pixels);
    }
  } else if (stated) {
    answer = QXE_PICTURE_NOT_A_FILE;
  }
  std::fclose(file);
  return answer;
}

int16_t readPictureFromBytes(const void *bytes, size_t size, const QXE_PictureBound *bound,
                             QXE_PicturePixels *pixels, void *) {
  return readPictureBytes(static_cast<const uint8_t *>(bytes), size, bound, pixels);
}

void setPicturePixelLimit(int64_t pixels) {
  gPixelLimit.store(pixels > 0 ? pixels : 0, std::memory_order_relaxed);
}

int64_t picturePixelLimit() {
  return gPixelLimit.load(std::memory_order_relaxed);
}

void releasePicture(QXE_PicturePixels *pixels, void *) {
  if (!pixels) return;
  std::free(pixels->owner);
  pixels->owner = nullptr;
  pixels->samples = nullptr;
}

void installPictureReaders() {
  QXE_SetPictureReader(readPicture, releasePicture, nullptr);
  QXE_SetPictureBytesReader(readPictureFromBytes, releasePicture, nullptr);
}

} // namespace qxtex
