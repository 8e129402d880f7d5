// The texture record, its colour layers, bump layer and lights, and the
// colour-layer list operations.
//
// Fields keep their declared order: the object stream walks them in this order
// and element transfer copies runs of consecutive fields. "Host data" fields
// are stored, restored and copied, and otherwise never read or written by the
// library; "transient" fields carry meaning only in memory.
#pragma once

#include "frame/sample_state.h"
#include "support/memory.h"
#include "support/types.h"
#include "support/vartable.h"

#include <cstdint>

struct QX_Texture;

namespace qx {

struct HostSettings;

// A colour map is a variable table of ColorSpan records.
using ColorMap = VarTable;

struct BumpLayer {
  char name[32];          // attribute 0
  int16_t kind;           // Bump Shader Type, 0 "None"
  Point3 rotation;        // degrees; default 0, 0, 0
  Point3 scale;           // default 1, 1, 1
  Point3 translate;       // default 0, 0, 0
  double magnification;   // default 1.0
  double turbulence;      // default 0
  double variance;        // default 0
  double amplitude;       // default 0.5
  double frequency;       // default 2.0
  double phase;           // default 0
  int16_t hostShortA[2];  // host data
  char hostText64[64];    // host data
  int16_t hostShortB;     // host data
  char hostText128[128];  // host data
  VarTable *hostTableA;   // host data: table of int32
  void *hostTransient;    // transient
  int16_t hostShortC;     // host data
  char pictureFile[128];  // attribute 65: the Bump Map picture
  VarTable *hostTableB;   // host data: table of int32
  int16_t pictureMapping; // Picture Mapping Mode; also bump kind 8's sub-mode
  double userValues[3];   // User Value #1..#3
  double tiling;          // exactly 1.0 turns seamless tiling on
  double reserved;        // stored, not used
};

struct Light {
  int16_t state; // 0 off, 1 on
  int16_t type;
  Point3 location;
  Rgba color;
  double angle;
  double diffuse;
  double specular;
  double randomness;
};

struct ColorLayer {
  char name[32];        // attribute 0 (Layer Name)
  int16_t kind;         // Color Shader Type, default 1 "Solid Color"
  int16_t transferMode; // negative: left out of compositing
  int16_t reserved1;
  ColorMap *colorMap;    // owned; default from opaque black to opaque white
  int16_t autoColorMode; // set by QX_AutoColor
  int16_t reserved2;
  int16_t autoColorFlag; // cleared by QX_AutoColor; host reaches it via QX_GetTextureInfo
  Rgba foreColor;        // default 0, 0, 0, 1
  Rgba backColor;        // default 1, 1, 1, 1
  Point3 rotation;       // default 0, 0, 0
  Point3 scale;          // default 1, 1, 1
  Point3 translate;      // default 0, 0, 0
  int16_t variation;     // default 0
  double magnification;  // default 1.0
  double turbulence;     // default 0.5
  double variance;       // default 0
  double contrast;       // default 1.0
  double extraParams[3]; // default 1.0, 0, 0; stored and restored
  int16_t washType;      // default 2
  int16_t reserved3;
  char pictureFile[128];  // attribute 65: the Image Map picture
  VarTable *hostTableA;   // host data: table of int32
  int16_t pictureMapping; // Picture Mapping Mode
  int16_t layerOption;    // default 1; stored and restored
  char hostText64A[64];   // host data from here ...
  int16_t hostShortA[3];
  char hostText64B[64];
  int16_t hostShortB;
  char hostText128A[128];
  VarTable *hostTableB;
  void *hostTransientA; // transient
  VarTable *hostTableC;
  int16_t hostShortC;
  char hostText64C[64];
  int16_t hostShortD;
  char hostText128B[128];
  VarTable *hostTableD;
  void *hostTransientB; // ... to here (transient)
  double userValues[3]; // User Value #1..#3
  double tiling;        // exactly 1.0 turns seamless tiling on
  double reserved4;     // stored, not used
  int16_t hostHandle;   // transient: a handle the host may park here
  ColorLayer *next;     // the next layer in the list (index + 1)
  int32_t reserved5;    // transient
};

// The colour layers by index, kept beside the list so that an index finds its
// layer at once: at[i] is the layer at index i while the table is in step
// with the list, which is while `count` and `head` are the list's layer count
// and head. Every list operation below keeps it in step. When it is not (no
// memory for it, or a list linked up elsewhere, as reading a stored texture
// does), an index is looked up along the list until SyncLayerTable brings
// it back in step. All zero: no table. Its memory is the platform's, outside
// the library's block counts and failure hook: it holds nothing that the
// list does not, and without it lookups only take longer.
struct LayerTable {
  ColorLayer **at;  // room entries; null: no table
  int32_t room;     // entries `at` has room for
  int32_t count;    // layers the table holds
  ColorLayer *head; // the list's head when the table was last in step
};

} // namespace qx

// The texture record is the public opaque QX_Texture.
struct QX_Texture {
  char label[32];         // host data
  qx::SampleState sample; // transient evaluation block
  int16_t layerCount;     // number of colour layers in `layers`
  qx::ColorLayer *layers; // head of the list; index 0 lies on top
  qx::BumpLayer bump;
  qx::Light lights[3];       // light numbers 1, 2, 3
  double ambient;            // Ambient Light, default 0.25
  double roughness;          // default 0.05
  double dullness;           // 1 - Brilliance, default 0.75
  double metallicity;        // default 0
  int32_t lightingReserved;  // transient
  int16_t geometryType;      // Geometry Type
  double bevelWidth;         // fraction of half the shorter side, default 0.1
  int16_t hostShortA;        // host data
  char name[32];             // attribute 0 at the global scope (may lack a terminator)
  char lightingName[32];     // attribute 0 at the light scope (may lack a terminator)
  int16_t hostShortB;        // host data
  char hostText128[128];     // host data
  qx::VarTable *hostTable;   // host data: table of int32
  void *hostTransient;       // transient
  int16_t textureOption;     // host data, default 1
  int16_t layerViewMode;     // 0 all layers and lighting, 1 current and after, 2 current
  int16_t currentLayerIndex; // negative: none
  void *reserved[4];         // transient
  // Beyond the stored record: the settings a host gave through QXE_ calls
  // (frame/host_settings.h); owned, null until the first.
  qx::HostSettings *hostSettings;
  qx::LayerTable layerTable; // transient: the layers by index
};

namespace qx {

using Texture = QX_Texture;

Texture *AllocTexture();
// Answers the pointer blocks still allocated after the release.
int32_t FreeTexture(Texture *texture);
// The layer at index, or null when index names no layer: at once while the
// layer table is in step, else along the list. Reads the texture only, so
// that the threads of one drawing may look layers up at once.
ColorLayer *GetLayer(Texture *texture, int16_t index);
inline const ColorLayer *GetLayer(const Texture *texture, int16_t index) {
  return GetLayer(const_cast<Texture *>(texture), index); // reads the list only
}
// Brings the layer table in step with the list after the list was linked up
// by other code than the operations below (one walk of the list); nothing
// when it is in step already. Without memory for the table there is none.
void SyncLayerTable(Texture *texture);
// Whether the layer table is in step with the list.
bool LayerTableInStep(const Texture *texture);
void InitLayer(ColorLayer *layer);
ColorLayer *AddLayer(Texture *texture);
ColorLayer *InsertLayer(Texture *texture, int16_t index);
int16_t DeleteLayer(Texture *texture, int16_t index);
int16_t MoveLayer(Texture *texture, int16_t from, int16_t to);
// Releases every layer; 0, or 7 for a null texture.
int16_t ClearLayers(Texture *texture);
// Writes the defaults of a new texture into all-zero memory (no layers).
void SetTextureDefaults(Texture *texture);

// A host's view of the texture by kind 1..4: the address of the layer's
// automatic-colour flag (1), the layer's host handle (2), the address of the
// current layer index (3) or of the layer view mode (4). Answers 1 with *out
// set, 0 for a null texture or out, an unknown kind or a layer index that
// names no layer.
int16_t TextureInfo(Texture *texture, int16_t kind, int16_t index, intptr_t *out);

// Shader-kind names: colour kinds 0..26 and bump kinds 0..11; "" for others.
const char *ColorKindName(int16_t kind);
const char *BumpKindName(int16_t kind);
// The kind name of the layer at index, or of the bump layer; "" when there
// is no such layer or texture.
const char *LayerKindName(Texture *texture, int16_t index);
const char *BumpLayerKindName(const Texture *texture);

} // namespace qx
