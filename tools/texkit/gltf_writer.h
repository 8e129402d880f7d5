// A material as a glTF 2.0 asset: one square plane (two triangles with
// positions, normals, tangents and texture coordinates, +y up, facing +z)
// carrying a metallic-roughness material. A .gltf file is JSON with its
// pictures beside it (OUT-basecolor.png, OUT-normal.png, OUT-orm.png) and its
// small geometry buffer inside as a data URI; a .glb file holds everything in
// one binary container. Every file is written through an OutputFile (a
// temporary put in place once complete), the pictures before the file that
// names them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qxtex {

// An 8-bit picture, rows top first, channels values per pixel.
struct GltfPicture {
  int width = 0, height = 0, channels = 0;
  std::vector<unsigned char> pixels;
  bool colour = false; // sRGB colour (else data without a colour tag)
};

enum class GltfAlpha { Opaque, Mask, Blend };

struct GltfMaterial {
  std::string name = "material";
  GltfPicture baseColor; // RGBA: the colour (sRGB) and its coverage
  GltfPicture normal;    // RGB: the tangent-space normal, +y up the picture
  GltfPicture orm;       // RGB: R occlusion, G roughness, B metallic
  GltfAlpha alpha = GltfAlpha::Opaque;
  bool repeat = false; // the pictures tile: sampled wrapping around
};

// How the base colour's alpha is used: opaque when every value is 255, a
// mask when each is 0 or 255, else blended.
GltfAlpha alphaModeOf(const GltfPicture &rgba);

// The picture beside a .gltf file: OUT-basecolor.png for OUT.gltf and
// "basecolor".
std::string gltfPicturePath(const std::string &path, const std::string &what);

// Writes material to path, a .glb file when binary, else a .gltf file with
// its pictures beside it; answers the files written, the asset last. Throws
// a ToolError naming the file.
std::vector<std::string> writeGltf(const std::string &path, const GltfMaterial &material,
                                   bool binary);

} // namespace qxtex
