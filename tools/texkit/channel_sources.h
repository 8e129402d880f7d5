// Textures of the physically based channels: a recipe's "channels" key
// gives the roughness, metallic or ao map a texture of its own in place of
// the value worked out from the lighting (pbr_maps.h). A loaded texture has
// nowhere to keep them, so the host keeps them here, in a registry keyed by
// the texture's handle: recipeToTexture fills it, TextureFree (handles.h)
// releases the entry, copyTexture copies it, applySeed notes the seed and
// the host's maps (HostMaps) draw from it. Every caller that reads a recipe
// and draws its maps thus gets the channels without doing anything of its
// own. The registry is locked; its entries are never changed in place, so
// that threads drawing different textures only share the lock.
//
// A channel is drawn at the size of the main drawing, with the main
// texture's seeds (in place of its own "seed") and Tiling, as the Rec. 709
// luma (0.2126 R + 0.7152 G + 0.0722 B) of its lit picture's 8-bit samples,
// taken as they are (no gamma is undone), 0..1.
//
// A channel named by a file takes it from the main texture's picture
// folder (the recipe's folder for a recipe file), by a plain relative name
// only (no "..", no absolute name, nothing reached through a link that
// leads out of the folder); the pictures of a channel's Image Map layers and
// Bump Map are held to the same rule, through a picture opener.
#pragma once

#include "json_text.h"
#include "map_table.h"

#include "qx32100.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qxtex {

// The channel names a recipe's "channels" takes: "roughness", "metallic",
// "ao", and the map of each.
int channelMapOf(const std::string &name); // -1 for another name
const char *channelName(int map);          // nullptr for a map that is no channel

// Reads the "channels" value of a recipe (the key's path within origin is
// "channels"), checking each channel's recipe as far as can be done before
// the texture's folder is known, and keeps them for texture together with
// the seed its recipe applied. Throws a ToolError naming the key for an
// unknown channel name, a value that is neither a recipe object nor a text,
// an unknown preset, a channel that has channels of its own, or a channel
// recipe that does not read.
void setChannelSources(QX_Texture *texture, const Json &channels, const std::string &origin,
                       uint64_t seed);
// Reads the channels that name files now, from the texture's picture
// folder, so that a missing or damaged one fails where the texture is read
// rather than when its maps are drawn. Nothing for a texture without them.
void resolveChannelFiles(QX_Texture *texture, const std::string &origin);

// The "channels" value as the recipe gave it; null for a texture without.
Json channelsJson(QX_Texture *texture);
// Whether texture has a source for map.
bool hasChannelSource(QX_Texture *texture, int map);

// The registry's bookkeeping: a copy of texture takes its channels, a seed
// applied to it is noted for its channels, and a freed texture's entry goes.
// None of them throws (a copy without memory for its entry has none).
void copyChannelSources(QX_Texture *from, QX_Texture *to) noexcept;
void noteChannelSeed(QX_Texture *texture, uint64_t seed) noexcept;
void releaseChannelSources(QX_Texture *texture) noexcept;

// The channel of texture for map drawn at width x height: width x height
// grey values, rows top first; empty when texture has no source for map.
// Throws a ToolError naming origin and the channel's key.
std::vector<float> drawChannel(QX_Texture *texture, int map, int width, int height,
                               const std::string &origin);

} // namespace qxtex
