// Writes TIFF files for the tests: a header, the out-of-line data of every
// field, then the directories in order, each linked to the next. Numbers
// follow the chosen byte order; the bytes of a field's data are given as the
// file holds them (shorts() and longs() encode numbers in that order).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace qx::test {

struct TiffField {
  uint16_t tag;
  uint16_t type;
  uint32_t count;
  std::vector<unsigned char> data; // up to 4 bytes sit in the value field
};

class TiffWriter {
public:
  explicit TiffWriter(bool bigEndian) : big_(bigEndian) {}

  std::vector<unsigned char> shorts(std::initializer_list<uint16_t> values) const {
    std::vector<unsigned char> out;
    for (uint16_t v : values) put(out, v, 2);
    return out;
  }
  std::vector<unsigned char> longs(std::initializer_list<uint32_t> values) const {
    std::vector<unsigned char> out;
    for (uint32_t v : values) put(out, v, 4);
    return out;
  }

  // The whole file. The last directory's next offset is 0 unless lastNext is
  // given; the magic may be changed to make a file that is not a TIFF.
  std::vector<unsigned char> file(const std::vector<std::vector<TiffField>> &directories,
                                  uint32_t lastNext = 0, uint16_t magic = 42) const {
    std::vector<unsigned char> out = {static_cast<unsigned char>(big_ ? 'M' : 'I'),
                                      static_cast<unsigned char>(big_ ? 'M' : 'I')};
    put(out, magic, 2);
    put(out, 0, 4); // first directory, set below
    std::vector<std::vector<uint32_t>> offsets;
    for (const auto &directory : directories) {
      offsets.emplace_back();
      for (const TiffField &f : directory) {
        offsets.back().push_back(static_cast<uint32_t>(out.size()));
        if (f.data.size() > 4) out.insert(out.end(), f.data.begin(), f.data.end());
      }
    }
    size_t link = 4;
    for (size_t d = 0; d < directories.size(); ++d) {
      set(out, link, static_cast<uint32_t>(out.size()));
      put(out, directories[d].size(), 2);
      for (size_t i = 0; i < directories[d].size(); ++i) {
        const TiffField &f = directories[d][i];
        put(out, f.tag, 2);
        put(out, f.type, 2);
        put(out, f.count, 4);
        if (f.data.size() > 4) {
          put(out, offsets[d][i], 4);
        } else {
          std::vector<unsigned char> value = f.data;
          value.resize(4, 0);
          out.insert(out.end(), value.begin(), value.end());
        }
      }
      link = out.size();
      put(out, 0, 4);
    }
    set(out, link, lastNext);
    return out;
  }

  // Writes a 32-bit number at offset in the file's byte order.
  void set(std::vector<unsigned char> &out, size_t at, uint32_t value) const {
    for (int i = 0; i < 4; ++i)
      out[at + static_cast<size_t>(i)] =
          static_cast<unsigned char>(value >> (8 * (big_ ? 3 - i : i)));
  }
  void put(std::vector<unsigned char> &out, uint64_t value, int size) const {
    for (int i = 0; i < size; ++i)
      out.push_back(static_cast<unsigned char>(value >> (8 * (big_ ? size - 1 - i : i))));
  }

private:
  bool big_;
};

} // namespace qx::test
