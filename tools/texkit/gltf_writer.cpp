/*
 * Builds a textured square plane as a glTF 2.0 asset and writes it either as JSON with three PNG
 * files beside it or as one binary container. writeGltf checks the pictures, lays out the plane's
 * vertices and has assetJson describe them; after that the two forms part, each adding its own
 * images and buffer. The pieces refer to one another by index, so the order in which buffer views,
 * accessors, textures and images are appended must stay in step. The pictures go in as base
 * colour, normal, orm in both forms.
 */
#include "gltf_writer.h"

#include "errors.h"
#include "json_text.h"
#include "output_file.h"
#include "png_writer.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace qxtex {
namespace {

// glTF takes these numbers over from OpenGL for buffer targets, component types, filters and wrap
// modes; they go into the JSON as they are.
constexpr int kArrayBuffer = 34962, kElementArrayBuffer = 34963;
constexpr int kFloat = 5126, kUnsignedShort = 5123;
constexpr int kLinear = 9729, kLinearMipmapLinear = 9987;
constexpr int kRepeat = 10497, kClampToEdge = 33071;

// Shifts the lowest byte out first, so the result is little-endian, as glTF requires, whatever the
// host's byte order: 2 becomes 02 00 00 00.
void putU32(std::string &out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i) & 0xFF);
}

// The bit pattern is copied with memcpy because reading a float through an integer pointer is
// undefined; 1.0f is 0x3F800000 and goes out as 00 00 80 3F.
void putFloat(std::string &out, float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  putU32(out, bits);
}

void putU16(std::string &out, uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}

// Adds nothing when the size is already a multiple of four: 5 bytes grow to 8, 8 stay 8.
void padTo4(std::string &out, char fill) {
  while (out.size() % 4) out += fill;
}

// The bytes of a PNG of the picture (at 8 bits, encoded on this thread).
std::string pngOf(const GltfPicture &picture, const std::string &origin) {
  // Widened before multiplying, so that the row offsets below are computed in size_t and not in
  // int.
  const size_t rowBytes = static_cast<size_t>(picture.width) * picture.channels;
  return pngBytes(picture.width, picture.height, origin, PngLayout(8, picture.channels, false), 1,
                  picture.colour, [&](PngWriter &writer) {
                    for (int y = 0; y < picture.height; ++y)
                      writer.writeSamples(&picture.pixels[y * rowBytes]);
                  });
}

// Writes bytes out to file without putting it in place (commit does).
void writeOut(OutputFile &file, const std::string &bytes) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), file.stream()) != bytes.size())
    fail(file.path(), std::string("cannot write: ") + std::strerror(errno));
  // fwrite may leave bytes in the stream's buffer, so they are flushed here, ahead of the commit.
  file.flush();
}

// For an asset of one file. Where several files belong together, writeOut is called for each and
// the commits wait until all are written.
void writeFile(OutputFile &file, const std::string &bytes) {
  writeOut(file, bytes);
  file.commit();
}

// A relative URI of a file name: every byte outside the unreserved ones
// percent-encoded.
std::string uriOf(const std::string &name) {
  static const char *hex = "0123456789ABCDEF";
  std::string out;
  // Taken as unsigned, since a negative char would index hex out of range. A space (0x20) becomes
  // %20, and a two-byte UTF-8 character C3 A9 becomes %C3%A9.
  for (unsigned char c : name) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// The pictures lie in the same directory as the .gltf file, so their relative URI needs the last
// path component alone.
std::string baseName(const std::string &path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Packs three bytes into 24 bits and writes them as four digits of 6 bits, highest first: "Man"
// (4D 61 6E) gives 19, 22, 5, 46, which is "TWFu".
std::string base64(const std::string &bytes) {
  static const char *digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const uint32_t v = static_cast<unsigned char>(bytes[i]) << 16 |
                       static_cast<unsigned char>(bytes[i + 1]) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
    for (int k = 3; k >= 0; --k) out += digits[v >> (6 * k) & 63];
  }
  // One or two bytes are left over; the absent ones count as zero bits and '=' fills the group up
  // to four characters: "M" gives "TQ==".
  if (i < bytes.size()) {
    uint32_t v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += digits[v >> 18 & 63];
    out += digits[v >> 12 & 63];
    out += i + 1 < bytes.size() ? digits[v >> 6 & 63] : '=';
    out += '=';
  }
  return out;
}

// The plane's vertices and triangles: positions, normals, tangents and
// texture coordinates of the four corners (the picture's top left at
// (-0.5, 0.5, 0) with uv (0, 0)), then the six indices.
struct Geometry {
  std::string bytes;
  size_t positions = 0, normals = 0, tangents = 0, uvs = 0, indices = 0;
};

// Lays the blocks end to end: positions at 0, normals at 48, tangents at 96, uvs at 160, indices
// at 192, 204 bytes in all. assetJson takes each block's length from the start of the next, so a
// block added or moved here must be matched there.
Geometry planeGeometry() {
  const float corners[4][2] = {{-0.5f, 0.5f}, {0.5f, 0.5f}, {-0.5f, -0.5f}, {0.5f, -0.5f}};
  const float uvs[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  Geometry g;
  g.positions = g.bytes.size();
  for (const auto &c : corners) {
    putFloat(g.bytes, c[0]);
    putFloat(g.bytes, c[1]);
    putFloat(g.bytes, 0.0f);
  }
  g.normals = g.bytes.size();
  for (int i = 0; i < 4; ++i) {
    putFloat(g.bytes, 0.0f);
    putFloat(g.bytes, 0.0f);
    putFloat(g.bytes, 1.0f);
  }
  // The tangent runs along +u (+x); with w 1 the bitangent, normal x
  // tangent, is +y: up the picture, as the normal map's green is.
  g.tangents = g.bytes.size();
  for (int i = 0; i < 4; ++i) {
    putFloat(g.bytes, 1.0f);
    putFloat(g.bytes, 0.0f);
    putFloat(g.bytes, 0.0f);
    putFloat(g.bytes, 1.0f);
  }
  g.uvs = g.bytes.size();
  for (const auto &uv : uvs) {
    putFloat(g.bytes, uv[0]);
    putFloat(g.bytes, uv[1]);
  }
  // Counter-clockwise seen from +z: the front face looks at the viewer.
  g.indices = g.bytes.size();
  for (uint16_t i : {0, 2, 1, 1, 2, 3}) putU16(g.bytes, i);
  return g;
}

// A target of 0 leaves the property out, as for the views that hold PNG bytes, which are neither
// vertices nor indices.
Json bufferView(size_t offset, size_t length, int target) {
  Json view = {{"buffer", 0}, {"byteOffset", offset}, {"byteLength", length}};
  if (target) view["target"] = target;
  return view;
}

// Without a byteOffset the accessor starts at the first byte of its view, so each attribute needs
// a view of its own.
Json accessor(int view, int componentType, int count, const char *type) {
  return {{"bufferView", view}, {"componentType", componentType}, {"count", count}, {"type", type}};
}

// The asset's JSON without its buffer and images, which differ between the
// two forms.
Json assetJson(const GltfMaterial &m, const Geometry &g) {
  Json gltf;
  gltf["asset"] = {{"version", "2.0"}, {"generator", "qxtex material"}};
  gltf["scene"] = 0;
  gltf["scenes"] = Json::array({{{"nodes", {0}}}});
  gltf["nodes"] = Json::array({{{"mesh", 0}, {"name", m.name}}});
  gltf["meshes"] = Json::array(
      {{{"name", m.name},
        {"primitives",
         Json::array(
             {{{"attributes", {{"POSITION", 0}, {"NORMAL", 1}, {"TANGENT", 2}, {"TEXCOORD_0", 3}}},
               {"indices", 4},
               {"material", 0},
               {"mode", 4}}})}}});
  // Views 0 to 4 are pushed in the order of the accessors below, and the mesh names those
  // accessors by number. The .glb form appends its picture views after these.
  Json views = Json::array();
  views.push_back(bufferView(g.positions, g.normals - g.positions, kArrayBuffer));
  views.push_back(bufferView(g.normals, g.tangents - g.normals, kArrayBuffer));
  views.push_back(bufferView(g.tangents, g.uvs - g.tangents, kArrayBuffer));
  views.push_back(bufferView(g.uvs, g.indices - g.uvs, kArrayBuffer));
  views.push_back(bufferView(g.indices, g.bytes.size() - g.indices, kElementArrayBuffer));
  gltf["bufferViews"] = views;
  // glTF requires the bounds of the POSITION accessor; they must follow the corners in
  // planeGeometry if those change.
  Json position = accessor(0, kFloat, 4, "VEC3");
  position["min"] = {-0.5, -0.5, 0.0};
  position["max"] = {0.5, 0.5, 0.0};
  gltf["accessors"] =
      Json::array({position, accessor(1, kFloat, 4, "VEC3"), accessor(2, kFloat, 4, "VEC4"),
                   accessor(3, kFloat, 4, "VEC2"), accessor(4, kUnsignedShort, 6, "SCALAR")});
  const int wrap = m.repeat ? kRepeat : kClampToEdge;
  gltf["samplers"] = Json::array({{{"magFilter", kLinear},
                                   {"minFilter", kLinearMipmapLinear},
                                   {"wrapS", wrap},
                                   {"wrapT", wrap}}});
  // Each source is an index into the images that writeGltf adds later: 0 base colour, 1 normal, 2
  // orm.
  gltf["textures"] = Json::array({{{"sampler", 0}, {"source", 0}},
                                  {{"sampler", 0}, {"source", 1}},
                                  {{"sampler", 0}, {"source", 2}}});
  // Texture 2 serves twice: glTF reads occlusion from its red channel, roughness from green and
  // metallic from blue, so one picture carries all three.
  Json material = {
      {"name", m.name},
      {"pbrMetallicRoughness",
       {{"baseColorTexture", {{"index", 0}}}, {"metallicRoughnessTexture", {{"index", 2}}}}},
      {"normalTexture", {{"index", 1}}},
      {"occlusionTexture", {{"index", 2}}}};
  // Opaque writes nothing, being glTF's default. Mask keeps the default cutoff of 0.5, which parts
  // the 0 and 255 that alphaModeOf finds in a mask.
  if (m.alpha == GltfAlpha::Mask) material["alphaMode"] = "MASK";
  if (m.alpha == GltfAlpha::Blend) material["alphaMode"] = "BLEND";
  gltf["materials"] = Json::array({material});
  return gltf;
}

// pngOf reads rows straight from pixels without a bounds check, so the sizes must agree before it
// runs. The product is taken in size_t so that large pictures do not overflow int.
void checkPicture(const GltfPicture &p, int channels, const char *what) {
  if (p.width < 1 || p.height < 1 || p.channels != channels ||
      p.pixels.size() != static_cast<size_t>(p.width) * p.height * channels)
    fail(what, "internal error: the picture does not have its size");
}

} // namespace

// Looks at every fourth byte from the first alpha on. A single partial value outweighs clear ones:
// 255, 0, 255 is a mask, but 255, 0, 128 blends. A picture without pixels counts as opaque.
GltfAlpha alphaModeOf(const GltfPicture &rgba) {
  bool partial = false, clear = false;
  for (size_t i = 3; i < rgba.pixels.size(); i += 4) {
    const unsigned char a = rgba.pixels[i];
    if (a == 0)
      clear = true;
    else if (a != 255)
      partial = true;
  }
  return partial ? GltfAlpha::Blend : clear ? GltfAlpha::Mask : GltfAlpha::Opaque;
}

// A dot counts as the start of an extension only after the last slash: "a.b/out" gives
// "a.b/out-normal.png", and "dir/out.gltf" gives "dir/out-normal.png".
std::string gltfPicturePath(const std::string &path, const std::string &what) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  const size_t cut =
      dot != std::string::npos && (slash == std::string::npos || dot > slash) ? dot : path.size();
  return path.substr(0, cut) + "-" + what + ".png";
}

std::vector<std::string> writeGltf(const std::string &path, const GltfMaterial &material,
                                   bool binary) {
  // Checked before any output is opened, so a picture of the wrong shape leaves no file behind.
  checkPicture(material.baseColor, 4, "base colour");
  checkPicture(material.normal, 3, "normal");
  checkPicture(material.orm, 3, "occlusion, roughness and metallic");
  const Geometry geometry = planeGeometry();
  Json gltf = assetJson(material, geometry);
  // This order fixes the image indices that the textures in assetJson refer to; names must run
  // parallel to it.
  const GltfPicture *pictures[3] = {&material.baseColor, &material.normal, &material.orm};
  const char *names[3] = {"basecolor", "normal", "orm"};
  std::vector<std::string> written;
  Json images = Json::array();
  if (!binary) {
    // Every file written out before any is put in place (a full disk leaves
    // none of them), the pictures put in place first, so that the asset
    // never names a missing one.
    std::vector<std::unique_ptr<OutputFile>> outputs;
    for (int i = 0; i < 3; ++i) {
      const std::string file = gltfPicturePath(path, names[i]);
      outputs.push_back(std::make_unique<OutputFile>(file));
      writeOut(*outputs.back(), pngOf(*pictures[i], file));
      images.push_back({{"uri", uriOf(baseName(file))}, {"mimeType", "image/png"}});
    }
    gltf["images"] = images;
    gltf["buffers"] =
        Json::array({{{"byteLength", geometry.bytes.size()},
                      {"uri", "data:application/octet-stream;base64," + base64(geometry.bytes)}}});
    outputs.push_back(std::make_unique<OutputFile>(path));
    writeOut(*outputs.back(), gltf.dump(1) + "\n");
    for (const auto &out : outputs) {
      out->commit();
      written.push_back(out->path());
    }
    return written;
  }
  std::string bin = geometry.bytes;
  for (int i = 0; i < 3; ++i) {
    // Pads between pictures so that each view starts on a multiple of four. The view's length is
    // the PNG's own size, without the padding.
    padTo4(bin, '\0');
    const std::string png = pngOf(*pictures[i], path);
    gltf["bufferViews"].push_back(bufferView(bin.size(), png.size(), 0));
    // The view just pushed is the last one, so the three images get views 5, 6 and 7.
    images.push_back({{"bufferView", gltf["bufferViews"].size() - 1}, {"mimeType", "image/png"}});
    bin += png;
  }
  padTo4(bin, '\0');
  gltf["images"] = images;
  // A buffer without a uri stands for the container's binary chunk; its length is taken after the
  // last padding.
  gltf["buffers"] = Json::array({{{"byteLength", bin.size()}}});
  std::string json = gltf.dump();
  // Chunks must end on a multiple of four, and spaces are the filler that keeps the text valid
  // JSON.
  padTo4(json, ' ');
  // The header takes 12 bytes and each chunk 8 more before its data: 1000 bytes of JSON and 2000
  // of binary make 3028. The format stores the lengths in 32 bits, so the sum is tested before the
  // casts below.
  if (12 + 8 + json.size() + 8 + bin.size() > UINT32_MAX)
    fail(path, "the pictures are too large for one .glb file (4 GiB); write a .gltf");
  std::string glb;
  putU32(glb, 0x46546C67); // "glTF"
  putU32(glb, 2);
  putU32(glb, static_cast<uint32_t>(12 + 8 + json.size() + 8 + bin.size()));
  putU32(glb, static_cast<uint32_t>(json.size()));
  putU32(glb, 0x4E4F534A); // "JSON"
  glb += json;
  putU32(glb, static_cast<uint32_t>(bin.size()));
  putU32(glb, 0x004E4942); // "BIN\0"
  glb += bin;
  // Opened only once the whole container is in memory, so a failure while encoding or measuring
  // comes before the output exists.
  OutputFile out(path);
  writeFile(out, glb);
  written.push_back(path);
  return written;
}

} // namespace qxtex
