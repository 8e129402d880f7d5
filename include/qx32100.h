/*
 * qx32100.h - the public C interface of libqx32100, a procedural-texture library.
 *
 * A host creates and edits textures (colour layers with noise shaders and colour
 * maps of pins, a bump layer, three lights, bevelled surfaces), renders them into
 * pixel maps, samples single colours, and stores them (object-stream files, data
 * blocks, cookies, textures inside TIFF files).
 *
 * Conventions shared by every export:
 *   - 16-bit results are signed status codes: 0 success, otherwise an error number
 *     (QX_ERR_..., QXE_ERR_...; QXE_ResultName and QXE_ResultMessage name them).
 *     Yes/no operations answer 1 or 0; attribute operations answer -1 (done) or
 *     0 (refused); layer-making operations answer an index or -999.
 *   - 16-bit arguments (indices, kinds, scopes, attribute ids) are signed.
 *   - Pointer arguments must point at what their type says: a live object made
 *     by the library, or host memory of the size the comment gives. NULL is
 *     allowed only where a comment says what it answers; a freed object is
 *     never allowed. Every failure leaves the objects valid and freeable.
 *   - The host owns what it allocates through the interface and frees it through
 *     the matching export: QX_AllocTexture / loaders -> QX_FreeTexture,
 *     QX_AllocPixMap -> QX_FreePixMap, QX_Texture2Cookie -> QX_FreeTextureCookie.
 *   - Threads: the library runs on the caller's thread (QXE_DrawTextureThreads
 *     adds threads of its own for the one drawing). Once QX_InitLibrary has
 *     returned, any number of threads may call the library at once, each on its
 *     own textures, pixel maps and cookies; one call at a time per object (a
 *     call uses the objects it is given, and a prepared texture also the pixel
 *     map it was prepared for). A host needs no lock of its own. Shared by the
 *     whole process, and safe from any thread: the colour-map preserve slot,
 *     one per process (the last preserve on any thread wins, and a restore
 *     takes the map from it); the block counts that QX_FreeTexture and
 *     QX_ApplyTextureElements answer, which count every thread's blocks.
 *     QX_InitLibrary must not run while other threads use the library. Every
 *     setting a host makes belongs to a texture, not to the process. Serial
 *     drawings and random automatic colour maps draw from the calling thread's
 *     own random generator, so the same calls on a fresh thread give the same
 *     results.
 *
 * This header is C99 and includes only <stdint.h> and <stddef.h>.
 */
#ifndef QX32100_H
#define QX32100_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(QX_STATIC_DEFINE)
#define QX_API
#elif defined(__GNUC__)
#define QX_API __attribute__((visibility("default")))
#else
#define QX_API
#endif

#define QX_VERSION_MAJOR 1
#define QX_VERSION_MINOR 0
#define QX_VERSION_PATCH 0
#define QX_VERSION_NUMBER (QX_VERSION_MAJOR * 10000 + QX_VERSION_MINOR * 100 + QX_VERSION_PATCH)

/* ====================================================================== */
/* Result codes shared by the exports                                      */
/* ====================================================================== */

#define QX_OK 0
#define QX_ERR_SHORT_READ 5      /* a stream or record delivered fewer bytes */
#define QX_ERR_NO_TEXTURE 7      /* no texture or pixel map given */
#define QX_ERR_NO_MEMORY 8       /* out of memory */
#define QX_ERR_BAD_RANGE 10      /* bad table range */
#define QX_ERR_SCOPE_MISMATCH 19 /* element scopes differ */
#define QX_ERR_INCOMPLETE 21     /* incomplete write */
#define QX_LAYER_NONE (-999)     /* no layer was made */

/* ====================================================================== */
/* Types                                                                   */
/* ====================================================================== */

typedef struct QX_Texture QX_Texture;             /* opaque */
typedef struct QX_PixMap QX_PixMap;               /* opaque */
typedef struct QX_TextureCookie QX_TextureCookie; /* opaque */

/* A colour: four doubles, nominally 0..1; a is opacity (a pin's transparency). */
typedef struct QX_Rgba {
  double r, g, b, a;
} QX_Rgba;

/* A rectangle with inclusive edges. */
typedef struct QX_Rect {
  int32_t left, top, right, bottom;
} QX_Rect;

/* A value stored after a texture in a file or data block. */
typedef struct QX_TrailingElement {
  int16_t kind; /* 1 bytes, 2 16-bit, 3 32-bit, 4 64-bit values; others skipped */
  int32_t size; /* bytes */
  void *data;
} QX_TrailingElement;

/* Progress of QX_DrawTexture: a non-zero answer stops the drawing. */
typedef int16_t (*QX_ProgressProc)(int16_t height, int16_t rowsDone, QX_PixMap *map);

/* The device context of QX_DrawPixMap: a software surface that the host owns.
   Pixels are 32 bits, bytes B, G, R, X in memory (the layout of cairo's RGB24
   and ARGB32 image surfaces on little-endian machines), rows top-down, stride
   in bytes. */
typedef struct QX_Surface {
  int32_t width, height, stride;
  unsigned char *data;
} QX_Surface;
typedef QX_Surface *QX_DeviceContext;

/* ====================================================================== */
/* Library start and end                                                   */
/* ====================================================================== */

/* Builds the process-wide noise tables. Call once before anything is rendered
   and while no other thread uses the library.
   Answers 0, or 8 when memory runs out (nothing may be rendered then; calling
   again may succeed). A second call builds new tables that continue the
   stored random sequence (a different noise space). */
QX_API int16_t QX_InitLibrary(void);

/* Does nothing: the tables live until the process ends. */
QX_API void QX_FiniLibrary(void);

/* ====================================================================== */
/* Pixel maps                                                              */
/* ====================================================================== */

/* A new pixel map of width x height pixels (24-bit colour and an alpha plane),
   all black with alpha 0, or NULL when out of memory or a side is below 1.
   The host owns it; free with QX_FreePixMap. */
QX_API QX_PixMap *QX_AllocPixMap(int16_t width, int16_t height);
/* Frees the map and its layer caches, however often it is locked.
   Answers 0, or 7 for NULL. A texture prepared for this map
   (QX_RenderPrepare) must be cleaned up first: it keeps using the map. */
QX_API int16_t QX_FreePixMap(QX_PixMap *map);
/* Count a lock of the map and its layer caches (the blocks never move);
   an unlock of a map that is not locked changes nothing. Locks only count:
   they give no exclusion between threads. Answer 0, or 7 for NULL. */
QX_API int16_t QX_LockPixMap(QX_PixMap *map);
QX_API int16_t QX_UnlockPixMap(QX_PixMap *map);
/* Writes one pixel (row 0 at the top) from three channel values 0..1, each
   stored as the integer part of value x 255 (0.999 gives 254); values are not
   clamped. Outside the map nothing is written. The map and the three values
   must not be NULL. Answers 0. */
QX_API int16_t QX_SetPixel(QX_PixMap *map, int16_t x, int16_t y, const double *r, const double *g,
                           const double *b);
/* Reads one pixel as channel values byte / 255; outside the map it reads
   black. The map and the three outputs must not be NULL. Answers 0. */
QX_API int16_t QX_GetPixel(QX_PixMap *map, int16_t x, int16_t y, double *r, double *g, double *b);
/* Stretches the source rectangle of the map (NULL: the whole map; row 0 at the
   top) onto the destination rectangle of the host's surface *dc by nearest-
   neighbour sampling, clipped to the surface and to the map; both rectangles
   inclusive. The fourth byte of every pixel written is 255. A NULL dc or *dc,
   an empty or inverted rectangle, or a stride below 4 x width draws nothing.
   The map remembers *dc. Answers 0. */
QX_API int16_t QX_DrawPixMap(QX_PixMap *map, const QX_Rect *source, QX_DeviceContext *dc,
                             const QX_Rect *destination);
/* Paints every pixel black; the alpha plane is left as it is. The map must not
   be NULL. Answers 0. */
QX_API int16_t QX_ClearPixMap(QX_PixMap *map);
/* Stores the address of the map's DIB block in *dib: a 40-byte bitmap info
   header (width, positive height, 1 plane, 24 bits, uncompressed), then the
   rows bottom-up, blue-green-red, each padded to 4 bytes. The host may read
   and write it in place; the map keeps ownership and the address stays valid
   until the map is freed. Neither map nor dib may be NULL. */
QX_API void QX_GetPlatformBuffer(QX_PixMap *map, void **dib);

/* ====================================================================== */
/* Layer caches of a pixel map                                             */
/* ====================================================================== */

/* Slots: 0..n hold the colour layers' colour and alpha (slot n a spare that
   QX_AddCacheLayer recycles), -3 the light preview; -1 stands for every layer
   slot in QX_SetCacheDirty. Each slot is a pixel map of the holder's size,
   owned by the holder: the host reads it, never frees it. Every function
   below needs a live map, never NULL. */

/* Gives the map n + 1 layer slots and the light slot, all dirty, replacing
   any it had. Answers 1, or 0 (the map unchanged, nothing left allocated)
   when n is below 0 or above 15 or memory runs out. */
QX_API int16_t QX_AllocCaches(QX_PixMap *map, int16_t layers);
/* Frees the slots; answers width x height x 4 summed over the layer slots
   (at most INT32_MAX), 0 when the map has none. */
QX_API int32_t QX_FreeCaches(QX_PixMap *map);
/* Sets the dirty flag of a slot (-1: of every layer slot, not the light
   slot); other slot numbers change nothing. Answers 0. */
QX_API int16_t QX_SetCacheDirty(QX_PixMap *map, int16_t slot, int16_t flag);
/* The dirty flag of a slot; 0 for a slot number that names no slot. */
QX_API int16_t QX_IsCacheDirty(QX_PixMap *map, int16_t slot);
/* The pixel map in a slot, owned by the holder; NULL if none. */
QX_API QX_PixMap *QX_GetLayerCache(QX_PixMap *map, int16_t slot);
/* After a layer was inserted at index: the last slot moves to index, dirty,
   the slots from index on move up. Answers 1, or 0 (nothing changes) for an
   index outside 0..slots - 1. */
QX_API int16_t QX_AddCacheLayer(QX_PixMap *map, int16_t index);
/* After layer index was deleted: its slot goes last, dirty, the slots above
   move down. Answers 1, or 0 (nothing changes) for an index outside
   0..slots - 1. */
QX_API int16_t QX_DeleteCacheLayer(QX_PixMap *map, int16_t index);
/* After the layer at from was moved before the layer that was at to: the slot
   follows, keeping its flag. Answers 1; 0 when nothing moves (from outside
   the slots, to below 0, to = from or from + 1) and when the target lies past
   the last slot, which leaves the slot of from last and dirty. */
QX_API int16_t QX_MoveCacheLayer(QX_PixMap *map, int16_t from, int16_t to);

/* ====================================================================== */
/* Textures and colour layers                                              */
/* ====================================================================== */

/* A new texture with every default and one colour layer; NULL when out of
   memory (a texture without layers when only the layer could not be made). */
QX_API QX_Texture *QX_AllocTexture(void);
/* Frees the texture and its layers; answers the pointer blocks still
   allocated in the library afterwards, by every thread (0 for NULL). A
   prepared texture's work area is not freed here: call QX_RenderCleanup
   first. */
QX_API int32_t QX_FreeTexture(QX_Texture *texture);
/* kind 1: address of the layer's auto-colour flag; 2: the layer's host handle;
   3: address of the current layer index; 4: address of the layer view mode.
   The addresses are of int16_t fields inside the texture, which the host may
   read and write until the layer or the texture goes. Answers 1 when
   answered, 0 otherwise (out untouched): a NULL texture or out, another kind,
   or for kinds 1 and 2 an index that names no layer. */
QX_API int16_t QX_GetTextureInfo(QX_Texture *texture, int16_t kind, int16_t index, intptr_t *out);
/* The number of colour layers; 0 for NULL. */
QX_API int16_t QX_CountColorLayers(QX_Texture *texture);
/* Gives the layer a new layer's settings (kind 1, Solid Color, and a new
   black-to-white colour map), keeping its name and Tiling. Answers 0, also
   when index names no layer (nothing changes); out of memory leaves the
   layer without a colour map, on which the pin operations give their empty
   answers. */
QX_API int16_t QX_InitColorLayer(QX_Texture *texture, int16_t index);
/* Appends a new layer (index 0 lies on top, the new one at the bottom).
   Answers the new layer's index, or -999 (QX_LAYER_NONE: nothing added) for
   NULL, a texture of 32767 layers or out of memory. A layer whose colour map
   could not be made is added without one. */
QX_API int32_t QX_AddColorLayer(QX_Texture *texture);
/* Inserts a new layer at index, the layers from index on moving down; an
   index outside 0..count appends. Answers the index as passed (also when it
   appended: -1 answers -1), or -999 as QX_AddColorLayer. */
QX_API int32_t QX_InsertColorLayer(QX_Texture *texture, int16_t index);
/* Deletes the layer and its colour map. Answers 1, or 0 (nothing changes) for
   NULL, an index that names no layer, or the texture's last layer. */
QX_API int16_t QX_DeleteColorLayer(QX_Texture *texture, int16_t index);
/* Moves the layer at from before the layer at to (to = count: to the
   bottom). Answers 1, or 0 (nothing changes) for NULL, fewer than two layers,
   from outside 0..count - 1, to outside 0..count, or to = from or from + 1.
   A prepared texture needs a new QX_RenderPrepare after any change of its
   layer list. */
QX_API int16_t QX_MoveColorLayer(QX_Texture *texture, int16_t from, int16_t to);
/* The name of the layer's kind ("Marble"; kinds 15..26 take the bump names),
   or "" for NULL, an index that names no layer or a kind without a name.
   Constant text owned by the library, safe from any thread. */
QX_API const char *QX_GetColorLayerName(QX_Texture *texture, int16_t index);
/* The name of the bump layer's kind ("Waves"), or "" for NULL or a kind
   without a name; constant, owned by the library. */
QX_API const char *QX_GetBumpLayerName(QX_Texture *texture);

/* ====================================================================== */
/* Rendering                                                               */
/* ====================================================================== */

/* Prepares the texture for drawing into pixel maps of this map's size: a
   work area, owned by the texture, with every layer's and the bump layer's
   transform, the picture maps of Image Map layers and of a Bump Map (their
   files are read when a drawing starts) and the light preview. The first
   preparation makes the map the texture's cache holder, locked until
   QX_RenderCleanup: its layer caches take part in continued and threaded
   drawings, so it must outlive the preparation. Preparing again refreshes
   the transforms, pictures and preview and keeps the work area and holder;
   any change of the layer list, a transform, an Image Map or Bump Map
   choice, the map size or the lights needs it. Nothing happens for a NULL
   texture or map. Out of memory: a first preparation leaves the texture
   unprepared, a later one keeps the earlier work area; a picture map that
   cannot be made shows no picture. */
QX_API void QX_RenderPrepare(QX_Texture *texture, QX_PixMap *map);
/* 1 when the texture has a work area (it was prepared and not cleaned up),
   0 otherwise and for NULL. */
QX_API int32_t QX_IsRenderPrepared(QX_Texture *texture);
/* Frees the work area and unlocks the cache holder; a continued or strip
   drawing in progress ends. Nothing happens for NULL or an unprepared
   texture. Called from the progress callback of QXE_DrawTextureThreads, it
   takes effect once that drawing's threads are done. */
QX_API void QX_RenderCleanup(QX_Texture *texture);
/* Draws the prepared texture into the whole map, sampling every step-th column
   of every step-th row (step > 1 fills step x step blocks: a coarse preview).
   Each sample starts from the map's pixel and no layer caches take part.
   After every interval-th sample row (rowsDone a multiple of interval) the
   progress callback, if not NULL, gets (map height, rows done, map); a
   non-zero answer stops the drawing, leaving the rows drawn so far; an
   interval of 0 never reports. Answers 0; a NULL or unprepared texture, a
   NULL map or a step below 1 draws nothing. The callback may call
   QX_RenderCleanup, which ends the drawing after that row. */
QX_API int16_t QX_DrawTexture(QX_Texture *texture, QX_PixMap *map, int16_t step, int16_t interval,
                              QX_ProgressProc progress);
/* Draws strip `index` of a width x height picture into the strip map, whose
   height is the strip height: picture rows index x strip height onward, each
   sample starting from opaque black. The first call of a drawing sets it up;
   strips may come in any order. Every strip reads the pictures anew, laid
   onto the whole picture, and gives the pixels that QX_DrawTexture gives a
   fresh width x height map (for textures that draw no random numbers),
   whatever map the texture was prepared for. rect, if not NULL, receives left 0, the
   strip's first picture row, width, and that row + strip height. Answers 1
   while rows remain after this strip, 0 when the picture is complete; 0 with
   nothing drawn for a NULL or unprepared texture, a NULL strip map or a strip
   map narrower than width. */
QX_API int16_t QX_DrawTextureStrip(QX_Texture *texture, QX_PixMap *strip, int16_t width,
                                   int16_t height, int16_t index,
                                   int16_t *rect /* 4 values or NULL */);
/* Draws the next `rows` sample rows of a drawing into the map, keeping the
   position in the texture: the first call (or the first after the drawing
   finished or was aborted) starts from the top with this map's size and
   step; later calls keep that setup. Layer caches of the map take part, and
   the light preview is drawn into its slot -3; a drawing completed at step 1
   leaves the caches of the layers in view and slot -3 clean. Stores the last
   pixel row reached in *lastRow (if not NULL). Answers 1 while unfinished, 0
   when finished; 0 with nothing drawn for a NULL or unprepared texture, a
   NULL map or a step below 1 at the start. */
QX_API int16_t QX_DrawTextureContinue(QX_Texture *texture, QX_PixMap *map, int16_t step,
                                      int16_t rows, int16_t *lastRow);
/* Ends a continued or strip drawing in progress; the next call starts again
   from the top. Pixels drawn so far stay, caches stay dirty. Nothing happens
   for NULL or an unprepared texture. */
QX_API void QX_DrawTextureAbort(QX_Texture *texture);
/* The colour of one sample of a prepared texture at world point (x, y, z)
   with surface normal (nx, ny, nz) and picture position (u, v) in 0..1:
   *colour gives the working colour (the background) and receives the
   result, opaque black outside the surface. Answers 0; a NULL or unprepared
   texture or a NULL colour leaves everything unchanged. The texture's layer
   list must not have changed since it was prepared. */
QX_API int16_t QX_GetTextureColor(QX_Texture *texture, double x, double y, double z, double nx,
                                  double ny, double nz, double u, double v, QX_Rgba *colour);
/* Lights a flat mid-grey surface at world point (x, y, 1.477), facing the
   viewer, with the texture's lights and lighting, and writes the result to
   pixel (column, row) of the map (nothing outside it): one pixel of a light
   preview. The texture needs no preparation. Answers 0; nothing happens for
   a NULL texture or map. */
QX_API int16_t QX_DoLightSample(QX_Texture *texture, QX_PixMap *map, int16_t column, int16_t row,
                                double x, double y);

/* ====================================================================== */
/* Storing and loading                                                     */
/* ====================================================================== */

/* Trailing elements: count records (none for a count of 0 or below) of host
   data stored after the texture, kind 1 as bytes, kinds 2, 3, 4 as 16-, 32- and
   64-bit values big-endian. Loads read them into the records' buffers only
   when the bytes after the texture hold their sizes. The records and their
   buffers are the host's: elements must hold count records, each buffer its
   size in bytes, while the call runs; the library keeps no pointer to them.
   Textures read by these functions belong to the host (QX_FreeTexture). */

/* A new texture read from the file, which the host frees; NULL when the file
   cannot be opened or its header fails (a texture as far as it was read when
   its body fails). A file beginning "II" or "MM" is read as a TIFF file
   carrying the texture in tag 49152, without elements; its pins are made
   opaque. Only regular files are read. QXE_LoadTextureEx (below) also tells
   why a load failed and where. */
QX_API QX_Texture *QX_LoadTexture(const char *file, int16_t count, QX_TrailingElement *elements);
/* Stores the texture and elements as the file; answers 1 stored, 0 failed. A
   failed save leaves the file that was there as it was: a regular file is
   replaced by a complete temporary written beside it (its permissions and,
   where allowed, its owner kept); a file with several hard links, or in a
   folder that takes no new file, is made in memory first and then written
   over; a device or a FIFO is written as it is. Symbolic links are followed.
   Answers 0 also for a NULL texture or file name, out of memory, or an
   element not written completely. */
QX_API int16_t QX_SaveTexture(QX_Texture *texture, const char *file, int16_t count,
                              const QX_TrailingElement *elements);
/* The size of the data block of the texture and elements (a multiple of 2048,
   at least 8192); 0 for a NULL texture or out of memory. */
QX_API int32_t QX_GetDataBlockSize(QX_Texture *texture, int16_t count,
                                   const QX_TrailingElement *elements);
/* Reads a texture (and elements) from the size bytes of a data block that
   the host owns and keeps; NULL as for QX_LoadTexture, and when out of
   memory. */
QX_API QX_Texture *QX_DataBlock2Texture(const void *block, int32_t size, int16_t count,
                                        QX_TrailingElement *elements);
/* Fills the host's block of *size bytes when *size is at least the block
   size, and then sets *size to it; bytes after the data are zero. A smaller
   block gets nothing (call QX_GetDataBlockSize first). size must not be
   NULL. Answers 0 (also for a block too small), 7 no texture, 8 out of
   memory, 21 an element not written, or the result of writing the texture. */
QX_API int16_t QX_Texture2DataBlock(QX_Texture *texture, void *block, int32_t *size, int16_t count,
                                    const QX_TrailingElement *elements);
/* A new texture read from the cookie, which stays as it was; NULL for a
   pointer that names no live cookie (NULL, a freed cookie) and when out of
   memory. */
QX_API QX_Texture *QX_Cookie2Texture(QX_TextureCookie *cookie);
/* A cookie (the texture stored in the library's memory) kept by the host
   until QX_FreeTextureCookie; NULL for a NULL texture or out of memory. */
QX_API QX_TextureCookie *QX_Texture2Cookie(QX_Texture *texture);
/* Nothing for NULL or a pointer that names no live cookie. */
QX_API void QX_FreeTextureCookie(QX_TextureCookie *cookie);
/* QX_ApplyTextureElements with the texture read from the cookie as source
   (no ids); 7 and nothing applied when the cookie yields no texture. The
   cookie stays as it was. */
QX_API int32_t QX_ApplyCookie(QX_TextureCookie *cookie, QX_Texture **target, int16_t kind);
/* Applies part of *source to *target and consumes the source: kind 0 frees
   the target and stores the source in *target; kinds 1..8 copy or move a
   group (1 the current element, 2 the current colour map, 3 the ids at the
   current scope, 4 lighting, 5 every colour map, 6 the ids at every scope,
   7 the surface settings, 8 the bump layer), then free the source and set
   *source to NULL. Answers the pointer blocks still allocated; any other kind
   changes nothing and answers the kind; 7 and nothing changed when a texture
   is missing or both are the same (the answer alone cannot tell 7 from a
   block count of 7). Once a kind 0..8 was applied the source is not the
   host's to free: kinds 1..8 freed it, kind 0 made it the target (*source
   still points at it). ids, when count is above 0, holds count attribute
   ids. */
QX_API int32_t QX_ApplyTextureElements(QX_Texture **source, QX_Texture **target, int16_t kind,
                                       int16_t count, const int16_t *ids);

/* ====================================================================== */
/* Colour maps and pins                                                    */
/* ====================================================================== */

/* A colour layer's map runs over 0..1 through pins 0..N: pin 0 and pin N are
   its ends, each pin between has a left and a right colour (equal: a smooth
   pin, different: a step). Every function below finds the layer by index; a
   NULL texture, an index that names no layer, or a layer without a map (out
   of memory, an unknown automatic mode) gives the empty answer it names and
   changes nothing. */

/* Copies the layer's colour map into the preserve slot, one for the whole
   process: the last preserve on any thread is the one kept. Out of memory
   keeps the slot as it was. */
QX_API void QX_PreserveColorMap(QX_Texture *texture, int16_t layer);
/* Answers 0 when nothing is preserved (or no map is found), else the byte
   size of the layer's map block (the map is restored only when that size
   equals the preserved one). The slot keeps its copy. */
QX_API int32_t QX_RestoreColorMap(QX_Texture *texture, int16_t layer);
/* The map's colour at t (clamped to 0..1) into *colour, which must not be
   NULL; transparent black (all four 0) when no map is found. */
QX_API void QX_GetColorAt(QX_Texture *texture, int16_t layer, double t, QX_Rgba *colour);
/* Inserts a pin at location with the given left and right colours (neither
   NULL). Answers the new pin's index, or -1 (nothing changes) when no map is
   found, the location lies outside the map, or memory runs out. */
QX_API int16_t QX_InsertPin(QX_Texture *texture, int16_t layer, double location,
                            const QX_Rgba *left, const QX_Rgba *right);
/* Changes a pin: location, left and right may each be NULL (kept). An end pin
   takes only its inner colour and never moves; a pin moved past others
   takes its new place. Answers the pin's index after the change (the index
   as given when it did not move, also for an index that names no pin), or
   -1 when no map is found or the new location lies outside the map (the pin
   then keeps its place). */
QX_API int16_t QX_ModifyPin(QX_Texture *texture, int16_t layer, int16_t pin, const double *location,
                            const QX_Rgba *left, const QX_Rgba *right);
/* Answers the pin kind 0..4 (0: no such pin, nothing written; 1 start, 2 end,
   3 smooth, 4 step) and writes the pin's location and colours to the outputs
   that are not NULL. */
QX_API int16_t QX_EnumPins(QX_Texture *texture, int16_t layer, int16_t pin, double *location,
                           QX_Rgba *left, QX_Rgba *right);
/* The index of the pin nearest to location (the first of equally near ones);
   0 when no map is found. */
QX_API int16_t QX_FindClosestPin(QX_Texture *texture, int16_t layer, double location);
/* Deletes a pin between the ends. Answers 1, or 0 (nothing changes) when no
   map is found or pin is an end pin or names none. */
QX_API int16_t QX_DeletePin(QX_Texture *texture, int16_t layer, int16_t pin);
/* Replaces the layer's map by an automatic one of mode 0..16 made from
   colour1 (the foreground) and colour2 (the background), which the layer
   keeps; random modes draw from the calling thread's own generator. Neither
   colour may be NULL when the layer exists. A mode outside 0..16 (or out of
   memory) leaves the layer without a map. Answers 0, also when index names
   no layer (nothing changes). */
QX_API int16_t QX_AutoColor(QX_Texture *texture, int16_t layer, const QX_Rgba *colour1,
                            const QX_Rgba *colour2, int16_t mode);

/* ====================================================================== */
/* Attributes                                                              */
/* ====================================================================== */

/* QX_GetAttr copies setting `id` into buffer, QX_SetAttr takes it from
   buffer (which it does not change). scope: a layer index, -1 the bump
   layer, -2 the texture, -3 the lights; sub is the pin index for the pin
   ids 32..36 and the light number 1..3 for the ids of one light (45..58),
   and is not read otherwise. The buffer holds the value in the C type that
   QX_GetAttrType reports: 0 int16_t, 1 double, 2 three doubles, 3 QX_Rgba;
   but for the ids that type 1 stands for although they are none: texts (id
   0 at scopes 0 and above and -1, id 65: zero-terminated, at most 31 and 127
   characters, cut to fit on set; the buffer of a get takes 32 and 128
   bytes), the texture's and the lighting's name (id 0 at -2 and -3: 32 bytes
   both ways, zero-padded, without a terminator after 32 characters), the
   Geometry Type (60: int16_t both ways), and a light's State and Type (45,
   46: read as a double, set from an int16_t). User Value #5 (id 5) is
   answered done and moves nothing. Answer -1 done, 0 refused with
   texture and buffer untouched: a NULL texture, an unknown id or scope, an
   id that the scope does not have or only reads (a set), a layer index that
   names no layer, a light number outside 1..3, or a pin that the layer's map
   does not have. A change shows in a prepared texture after the next
   QX_RenderPrepare where QX_RenderPrepare says so. */
QX_API int16_t QX_GetAttr(QX_Texture *texture, int16_t scope, int16_t sub, int16_t id,
                          void *buffer);
QX_API int16_t QX_SetAttr(QX_Texture *texture, int16_t scope, int16_t sub, int16_t id,
                          void *buffer);
/* The value type code of id as QX_GetAttr describes it: 0, 1, 2 or 3; 1 for
   ids outside 0..66. */
QX_API int16_t QX_GetAttrType(int16_t id);
/* The name of id 0..64 ("Turbulence"), constant and owned by the library;
   NULL for 65, 66 and any other id. */
QX_API const char *QX_GetAttrName(int16_t id);

/* Compares two texts without regard to the case of A..Z, characters as signed
   8-bit values: the difference of the first that differ, 0 when equal.
   Neither may be NULL. */
QX_API int32_t strcmpi(const char *a, const char *b);

/* ====================================================================== */
/* Numbers of the texture model                                            */
/* ====================================================================== */

/* Scopes of the attribute operations and of QXE_GetAttrInfo: a colour layer
   by its index (0 and above), or one of these. */
#define QX_SCOPE_BUMP (-1)   /* the bump layer */
#define QX_SCOPE_GLOBAL (-2) /* the texture as a whole */
#define QX_SCOPE_LIGHTS (-3) /* the lighting; with sub 1..3, one light */

/* Value type codes that QX_GetAttrType answers. Texts and the 16-bit
   Geometry Type and light State and Type report QX_TYPE_DOUBLE; the types
   that really move are those of QXE_GetAttrInfo. */
#define QX_TYPE_INT16 0
#define QX_TYPE_DOUBLE 1
#define QX_TYPE_POINT3 2 /* three doubles x, y, z */
#define QX_TYPE_RGBA 3   /* a QX_Rgba */

/* Attribute ids 0..66, by the name QX_GetAttrName answers (65 and 66 have
   none). QXE_GetAttrInfo tells where each applies and what it moves. */
#define QX_ATTR_NAME 0 /* "Layer Name": of a layer, the bump layer, the texture, the lighting */
#define QX_ATTR_USER_VALUE_1 1
#define QX_ATTR_USER_VALUE_2 2
#define QX_ATTR_USER_VALUE_3 3
#define QX_ATTR_USER_VALUE_4 4 /* refused everywhere */
#define QX_ATTR_USER_VALUE_5 5 /* accepted, holds nothing */
#define QX_ATTR_ROTATION_X 6
#define QX_ATTR_ROTATION_Y 7
#define QX_ATTR_ROTATION_Z 8
#define QX_ATTR_SCALE_X 9
#define QX_ATTR_SCALE_Y 10
#define QX_ATTR_SCALE_Z 11
#define QX_ATTR_SCALE_XYZ 12 /* set: all three; get: x */
#define QX_ATTR_TRANSLATE_X 13
#define QX_ATTR_TRANSLATE_Y 14
#define QX_ATTR_TRANSLATE_Z 15
#define QX_ATTR_TURBULENCE 16
#define QX_ATTR_VARIANCE 17
#define QX_ATTR_CONTRAST 18
#define QX_ATTR_COLOR_KIND 19    /* "Color Shader Type": QX_COLOR_KIND_... */
#define QX_ATTR_TRANSFER_MODE 20 /* QX_TRANSFER_... */
#define QX_ATTR_FOREGROUND 21    /* "Forground Color" */
#define QX_ATTR_FOREGROUND_RED 22
#define QX_ATTR_FOREGROUND_GREEN 23
#define QX_ATTR_FOREGROUND_BLUE 24
#define QX_ATTR_FOREGROUND_ALPHA 25 /* get only */
#define QX_ATTR_BACKGROUND 26
#define QX_ATTR_BACKGROUND_RED 27
#define QX_ATTR_BACKGROUND_GREEN 28
#define QX_ATTR_BACKGROUND_BLUE 29
#define QX_ATTR_BACKGROUND_ALPHA 30 /* get only */
#define QX_ATTR_PICTURE_MAPPING 31  /* QX_MAPPING_...; bump kind 8's sub-mode */
#define QX_ATTR_PIN_COLOR_LEFT 32   /* pin sub of the layer's colour map */
#define QX_ATTR_PIN_COLOR_RIGHT 33
#define QX_ATTR_PIN_TRANSPARENCY_LEFT 34 /* "Pin Transparancy (Left)": the alpha */
#define QX_ATTR_PIN_TRANSPARENCY_RIGHT 35
#define QX_ATTR_PIN_LOCATION 36
#define QX_ATTR_BUMP_KIND 37 /* "Bump Shader Type": QX_BUMP_KIND_... */
#define QX_ATTR_AMPLITUDE 38
#define QX_ATTR_FREQUENCY 39
#define QX_ATTR_PHASE 40
#define QX_ATTR_ROUGHNESS 41
#define QX_ATTR_BRILLIANCE 42
#define QX_ATTR_AMBIENT 43 /* "Ambient Light" */
#define QX_ATTR_METALLICITY 44
#define QX_ATTR_LIGHT_STATE 45 /* "State (0=off 1=on)" of light sub: QX_LIGHT_... */
#define QX_ATTR_LIGHT_TYPE 46  /* "Type" of light sub */
#define QX_ATTR_LIGHT_LOCATION 47
#define QX_ATTR_LIGHT_LOCATION_X 48
#define QX_ATTR_LIGHT_LOCATION_Y 49
#define QX_ATTR_LIGHT_LOCATION_Z 50
#define QX_ATTR_LIGHT_COLOR 51
#define QX_ATTR_LIGHT_RED 52
#define QX_ATTR_LIGHT_GREEN 53
#define QX_ATTR_LIGHT_BLUE 54
#define QX_ATTR_LIGHT_ANGLE 55
#define QX_ATTR_LIGHT_DIFFUSE 56
#define QX_ATTR_LIGHT_SPECULAR 57
#define QX_ATTR_LIGHT_RANDOMNESS 58
#define QX_ATTR_BEVEL_WIDTH 59
#define QX_ATTR_GEOMETRY 60  /* "Geometry Type": QX_GEOMETRY_... */
#define QX_ATTR_VARIATION 61 /* the marble type of kind 3: QX_MARBLE_... */
#define QX_ATTR_MAGNIFICATION 62
#define QX_ATTR_WASH_TYPE 63      /* QX_WASH_...; a sub-mode of kinds 18 and 21 */
#define QX_ATTR_TILING 64         /* "Tiling (0=off 1=on)": exactly 1.0 tiles */
#define QX_ATTR_PICTURE_FILE 65   /* no name: the picture of kind 10 or bump kind 6 */
#define QX_ATTR_ALL_RANDOMNESS 66 /* no name: Randomness of all three lights */
#define QX_ATTR_COUNT 67

/* Colour kinds (QX_ATTR_COLOR_KIND), by the name QX_GetColorLayerName
   answers; from kind 15 on the names are those of the bump kinds, and the
   constants say what the kinds draw. Kinds 12, 14, 22, 23, 25, 26 and any
   other value paint opaque black under the transfer mode, as kind 0 does. */
#define QX_COLOR_KIND_NONE 0
#define QX_COLOR_KIND_SOLID 1 /* "Solid Color" */
#define QX_COLOR_KIND_CLOUDS 2
#define QX_COLOR_KIND_MARBLE 3
#define QX_COLOR_KIND_WOOD 4
#define QX_COLOR_KIND_CHECKERS 5
#define QX_COLOR_KIND_SPOTS 6
#define QX_COLOR_KIND_AGATE 7
#define QX_COLOR_KIND_GRANITE 8
#define QX_COLOR_KIND_GRADIENT_WASH 9
#define QX_COLOR_KIND_IMAGE_MAP 10
#define QX_COLOR_KIND_FILTER 11              /* contributes nothing */
#define QX_COLOR_KIND_LAYER_OFF 13           /* contributes nothing */
#define QX_COLOR_KIND_SQUARED_SINES 15       /* "None" */
#define QX_COLOR_KIND_SPHERICAL_RINGS 16     /* "Waves" */
#define QX_COLOR_KIND_RIDGED_MULTIFRACTAL 17 /* "Ripples" */
#define QX_COLOR_KIND_COSINE_LOBES 18        /* "Wrinkles"; the Wash Type picks the mode */
#define QX_COLOR_KIND_POWERED_NOISE 19       /* "Bumps" */
#define QX_COLOR_KIND_RANDOM_GRAIN 20        /* "Dents" */
#define QX_COLOR_KIND_CELLULAR 21            /* "Bump Map"; the Wash Type picks the pattern */
#define QX_COLOR_KIND_VECTOR_NOISE 24        /* "Unused" */
#define QX_COLOR_KIND_COUNT 27               /* kinds 0..26 have a name */

/* Bump kinds (QX_ATTR_BUMP_KIND), by the name QX_GetBumpLayerName answers.
   Kinds 7, 10, 11 and any other value leave the surface flat, as kind 0. */
#define QX_BUMP_KIND_NONE 0
#define QX_BUMP_KIND_WAVES 1
#define QX_BUMP_KIND_RIPPLES 2
#define QX_BUMP_KIND_WRINKLES 3
#define QX_BUMP_KIND_BUMPS 4
#define QX_BUMP_KIND_DENTS 5
#define QX_BUMP_KIND_BUMP_MAP 6
#define QX_BUMP_KIND_CELLULAR 8     /* "Unused"; the Picture Mapping Mode picks the relief */
#define QX_BUMP_KIND_COSINE_LOBES 9 /* "Unused" */
#define QX_BUMP_KIND_COUNT 12       /* kinds 0..11 have a name */

/* Geometry types (QX_ATTR_GEOMETRY); any other value is flat. */
#define QX_GEOMETRY_FLAT 0
#define QX_GEOMETRY_BEVEL 1
#define QX_GEOMETRY_ROUNDED 2
#define QX_GEOMETRY_SIDE_WALLS 3
#define QX_GEOMETRY_FRAME 4

/* Transfer modes (QX_ATTR_TRANSFER_MODE): how a layer colour S changes the
   working colour D. A negative mode leaves the layer out; 11 and above leave
   D as it is. */
#define QX_TRANSFER_OFF (-1)
#define QX_TRANSFER_REPLACE 0       /* S, and D's alpha becomes S's */
#define QX_TRANSFER_BLEND_75 1      /* D + (S - D) x 0.75 */
#define QX_TRANSFER_BLEND_50 2      /* D + (S - D) x 0.5 */
#define QX_TRANSFER_BLEND_25 3      /* D + (S - D) x 0.25 */
#define QX_TRANSFER_ADD 4           /* D + S, clamped */
#define QX_TRANSFER_SUBTRACT 5      /* D - S, clamped */
#define QX_TRANSFER_ADD_GREY 6      /* D + the mean of S, clamped */
#define QX_TRANSFER_SUBTRACT_GREY 7 /* D - the mean of S, clamped */
#define QX_TRANSFER_ADD_OFFSET 8    /* D + (S - 0.5), clamped */
#define QX_TRANSFER_HUE_SHIFT 9     /* D's hue turned by S's value */
#define QX_TRANSFER_MULTIPLY 10     /* D x S */

/* Wash types (QX_ATTR_WASH_TYPE) of a gradient wash; any other value gives
   no colour. A Solid Color layer becomes a wash of type -1. */
#define QX_WASH_SOLID (-1)
#define QX_WASH_RIGHT 0
#define QX_WASH_LEFT 1
#define QX_WASH_DOWN 2
#define QX_WASH_UP 3
#define QX_WASH_ANGULAR 4
#define QX_WASH_RADIAL 5
#define QX_WASH_UP_RIGHT 6
#define QX_WASH_UP_LEFT 7
#define QX_WASH_DOWN_RIGHT 8
#define QX_WASH_DOWN_LEFT 9
#define QX_WASH_UP_LEFT_RADIAL 10
#define QX_WASH_UP_RIGHT_RADIAL 11
#define QX_WASH_LOWER_LEFT_RADIAL 12
#define QX_WASH_LOWER_RIGHT_RADIAL 13

/* Picture mapping modes (QX_ATTR_PICTURE_MAPPING) of kind 10 and bump kind
   6; -1 acts as 2, any other value draws nothing. */
#define QX_MAPPING_STRETCH 0 /* "Stretch Image" */
#define QX_MAPPING_CENTER 1  /* "Center Image on Grey" */
#define QX_MAPPING_TILE 2    /* "Tile Image" */

/* Marble types (QX_ATTR_VARIATION of kind 3). */
#define QX_MARBLE_SHARP_BANDS 0
#define QX_MARBLE_CLOUDY_STREAKS 1
#define QX_MARBLE_WHISPY_SPLOTCHES 2

/* Light states (QX_ATTR_LIGHT_STATE); any value but 0 is on. */
#define QX_LIGHT_OFF 0
#define QX_LIGHT_ON 1

/* Kinds of QX_GetTextureInfo. */
#define QX_INFO_AUTO_COLOR_FLAG 1 /* address of the layer's auto-colour flag */
#define QX_INFO_HOST_HANDLE 2     /* the layer's host handle */
#define QX_INFO_CURRENT_LAYER 3   /* address of the current layer index */
#define QX_INFO_VIEW_MODE 4       /* address of the layer view mode */

/* Layer view modes: which layers colour evaluation shows. Any other value
   shows every layer and the lighting. */
#define QX_VIEW_ALL 0          /* every layer and the lighting */
#define QX_VIEW_FROM_CURRENT 1 /* the current layer and the layers under it */
#define QX_VIEW_CURRENT 2      /* the current layer alone, without lighting */

/* ====================================================================== */
/* Additions beyond the original exports                                   */
/* ====================================================================== */

/* The library's version, QX_VERSION_NUMBER of the build. */
QX_API int32_t QXE_VersionNumber(void);

/* Progress of QXE_DrawTextureEx: as QX_ProgressProc, with the host's context
   pointer. A non-zero answer stops the drawing. */
typedef int16_t (*QXE_ProgressProcEx)(int16_t height, int16_t rowsDone, QX_PixMap *map,
                                      void *context);

/* QX_DrawTexture whose progress callback also receives `context`, passed
   through untouched (the library never reads it). Same drawing, same answers. */
QX_API int16_t QXE_DrawTextureEx(QX_Texture *texture, QX_PixMap *map, int16_t step,
                                 int16_t interval, QXE_ProgressProcEx progress, void *context);

/* Result of the drawings below when a worker thread could not be started. */
#define QXE_ERR_NO_THREADS 30

/* QXE_DrawTextureEx on `threads` threads (0: one per core the process may
   run on), the calling thread one of them; rows are shared out as they come.
   Every sample is evaluated as QX_DrawTexture evaluates it, from the map's
   pixel, so a texture that draws no random numbers gives the same pixels
   whatever the thread count. Kind 20 grain and light Randomness draw from a
   generator seeded anew at each sample row from the row number, so their
   picture does not depend on the thread count either (it differs from
   QX_DrawTexture's); the calling thread's own random state is left as the
   drawing found it, so what it draws afterwards does not depend on which
   rows it happened to draw. As a continued drawing does, the map's layer caches take
   part and the light preview is drawn into its slot -3; a drawing completed
   at step 1 leaves the caches of the layers in view and slot -3 clean. The
   continued drawing's position is neither read nor changed.
   The progress callback runs on the calling thread only, with the arguments
   QX_DrawTexture gives it, once the rows above the reported count are all
   drawn; meanwhile other threads draw further rows, so the callback may read
   the map's rows above rowsDone but must not change the texture or the map.
   A non-zero answer stops the drawing: rows begun are finished, no other is
   begun, the caches stay dirty. QX_RenderCleanup called from the callback
   stops the drawing the same way and takes effect once its threads are done,
   before this function returns.
   Answers 0 (also after a stop); 7 with nothing drawn for a NULL or
   unprepared texture or a NULL map; 10 for a step below 1 or a negative
   thread count; 8 (out of memory) or QXE_ERR_NO_THREADS with nothing drawn
   and nothing left allocated or running. */
QX_API int16_t QXE_DrawTextureThreads(QX_Texture *texture, QX_PixMap *map, int16_t step,
                                      int16_t interval, int32_t threads,
                                      QXE_ProgressProcEx progress, void *context);

/* Pixel formats of QXE_DrawTextureFloat: four values r, g, b, a per pixel. */
#define QXE_PIXELS_FLOAT 1  /* float each */
#define QXE_PIXELS_DOUBLE 2 /* double each: a QX_Rgba per pixel */

/* QXE_DrawTextureThreads that also writes every sample's colour, before it
   is cut to 8 bits, to `pixels`: map width x height pixels of the format,
   rows top first, no padding, owned by the host; a sample at step > 1 fills
   its step x step block there too. r, g, b are those the map receives
   (each byte of the map is the integer part of the value x 255); a is the
   sample's alpha: 0 when lit, else the working colour's after compositing.
   Layers served by a clean cache slot give their colour at the 8 bits the
   slot keeps. Answers as QXE_DrawTextureThreads; 10 also for NULL pixels or
   an unknown format. */
QX_API int16_t QXE_DrawTextureFloat(QX_Texture *texture, QX_PixMap *map, int16_t step,
                                    int16_t interval, int32_t threads, void *pixels, int16_t format,
                                    QXE_ProgressProcEx progress, void *context);

/* ---- Material maps ---- */

/* Beside the lit picture, a drawing can write maps of the surface for other
   programs (game engines, renderers, image editors):
   QXE_MAP_LIT     4 values: r, g, b as the pixel map receives them, a the
                   alpha map's value (the pixel map's own alpha plane stays
                   as it is);
   QXE_MAP_ALBEDO  4 values: the composited colour of the layers before
                   lighting and geometry, with its opacity;
   QXE_MAP_ALPHA   1 value: the surface's coverage (1 on the surface, 0
                   where the geometry leaves none, such as inside the Frame)
                   times the composited opacity;
   QXE_MAP_NORMAL  3 values: the unit shading normal after geometry and bump
                   in the picture's tangent space: +x to the right, +y up the
                   picture, +z out of it (the convention engines call OpenGL
                   style; for the other, negate y). A flat surface without a
                   bump gives (0, 0, 1). The bump is worked out for this map
                   even when no light is on, in a state of its own, so the lit
                   picture and its random draws do not change;
   QXE_MAP_HEIGHT  1 value: the surface's height, 1 on its top face, lowered
                   as the geometry lowers the surface in units of the bevel's
                   width down to 0, times the Bump Map picture's brightness
                   when the bump layer reads one; 0 where there is no surface.
                   A procedural bump (every bump kind but Bump Map) adds its
                   relief, in units of the picture's width: a relief value d
                   stands d x width pixels deep, so that a program that
                   displaces a plane of side L by the map takes a displacement
                   scale of L (the bevel's part keeps its own units). The
                   relief is the height whose slopes, by central differences
                   over the pixels, come nearest to those the bump gives the
                   normal map (a least-squares solution over the picture, on a
                   torus when the bump tiles, else with free edges); its
                   highest point on the surface is 0, so the top face stays at
                   1 and the relief goes below it. Bumps that are not the slope
                   of any height (Bumps' vector noise, some cellular modes)
                   keep what no height can follow, and the geometry's own
                   tilt (the bevel's) is not integrated. The relief needs the
                   whole picture's slopes before any height is written, kept
                   in memory of the library's (about 90 bytes a pixel, 40
                   when the bump tiles): a drawing in bands first draws the
                   relief alone (the picture once more, the progress
                   callback told 0 rows done and able to stop it), so that
                   its bands hold what the whole drawing's do. The relief is
                   drawn for pictures of up to QXE_RELIEF_MAX_PIXELS pixels;
                   larger ones get the height map without it, whole or in
                   bands. It is worked out in double precision and quantised
                   once, and scales with the normal-map strength
                   (QXE_SetNormalMapStyle).
   Samples are QXE_SAMPLES_UINT8, QXE_SAMPLES_UINT16 or QXE_SAMPLES_FLOAT. In
   integer samples the lit map's r, g, b are cut as the pixel map cuts them
   (the integer part of value x 255); every other value is clamped to 0..1
   and rounded to the nearest step, a normal's components from -1..1 taken
   as (v + 1) / 2. Float samples hold the values as they are. Maps are data:
   no colour transform is applied to any of them. */

/* How a texture's normal maps are written, a drawing setting of the texture
   in memory only, kept as the picture folder is (no file, data block or
   cookie stores it, a loaded texture starts without it, the element
   transfers copy none, QX_ApplyTextureElements kind 0 hands it on).
   strength scales the normal map's slopes: n -> normalize(strength nx,
   strength ny, nz), and the height map's relief with it, so that the two
   stay consistent (the bevel's and the Bump Map picture's part of the
   height is left as it is); the
   convention is QXE_NORMALS_OPENGL (y up the picture) or QXE_NORMALS_DIRECTX
   (y down it: green flipped). Strength 1 with QXE_NORMALS_OPENGL, the
   setting of a new texture, gives the normals as they are. Answers 0; 7 for
   a NULL texture; 10, leaving the setting as it was, for a strength that is
   not finite, 0 or less, or above QXE_NORMAL_STRENGTH_MAX, or an unknown
   convention; 8 when out of memory. */
#define QXE_NORMALS_OPENGL 0
#define QXE_NORMALS_DIRECTX 1
#define QXE_NORMAL_STRENGTH_MAX 32.0
QX_API int16_t QXE_SetNormalMapStyle(QX_Texture *texture, double strength, int16_t convention);
/* The texture's normal-map strength (1 when never set, also for NULL) and
   convention (QXE_NORMALS_OPENGL when never set, also for NULL). */
QX_API double QXE_GetNormalMapStrength(QX_Texture *texture);
QX_API int16_t QXE_GetNormalMapConvention(QX_Texture *texture);
#define QXE_MAP_LIT 0
#define QXE_MAP_ALBEDO 1
#define QXE_MAP_ALPHA 2
#define QXE_MAP_NORMAL 3
#define QXE_MAP_HEIGHT 4
#define QXE_MAP_COUNT 5
#define QXE_RELIEF_MAX_PIXELS 16777216 /* 4096 x 4096 */

#define QXE_SAMPLES_UINT8 1
#define QXE_SAMPLES_UINT16 2
#define QXE_SAMPLES_FLOAT 3

/* One map's buffer, owned by the host: rows of the picture's width, each
   pixel the map's values in the sample type, rows rowBytes apart (0: packed
   one after the other). NULL pixels: the map is not drawn. */
typedef struct QXE_MapBuffer {
  void *pixels;
  int32_t samples;
  int32_t reserved; /* 0 */
  int64_t rowBytes;
} QXE_MapBuffer;

/* Called on the drawing's calling thread once rows firstRow .. firstRow +
   rows - 1 are drawn, with them in the buffers' first rows; the buffers are
   the host's to read until the call returns. A non-zero answer stops the
   drawing as the progress callback's does. */
typedef int16_t (*QXE_BandProc)(void *context, int32_t firstRow, int32_t rows);

/* The maps a drawing writes. bandRows 0 (or the picture's height or more):
   the buffers hold the whole picture. Otherwise each holds bandRows rows
   (rounded up to a multiple of the step) and receives one band at a time,
   top first, each handed over through `band` before the buffers are
   reused: a host writes a picture of any size without a full-size copy of
   it. Either way the values are exactly those of the whole drawing. */
typedef struct QXE_Maps {
  QXE_MapBuffer buffers[QXE_MAP_COUNT]; /* indexed by QXE_MAP_* */
  int32_t bandRows;
  QXE_BandProc band; /* may be NULL */
  void *bandContext;
} QXE_Maps;

/* QXE_DrawTextureThreads that also writes the maps asked for: the pixel map
   receives the very bytes QXE_DrawTextureThreads gives it, at every thread
   count. Answers as QXE_DrawTextureThreads; 10 also for NULL maps, a
   negative bandRows, an unknown sample type or a rowBytes below a packed
   row's; 8 when the band buffers the library keeps beside the host's (two
   bands of each map) cannot be allocated. */
QX_API int16_t QXE_DrawTextureMaps(QX_Texture *texture, QX_PixMap *map, int16_t step,
                                   int16_t interval, int32_t threads, const QXE_Maps *maps,
                                   QXE_ProgressProcEx progress, void *context);

/* The parameter description of string id 28937..29135 as zero-terminated UTF-8
   text: for each lighting and shader parameter a title (id n), a help text
   (n + 1) and a menu "label:value;..." (n + 2) up to 29095, then group, month
   and weekday names. The text is constant and owned by the library; NULL for
   any other id. */
QX_API const char *QXE_LoadString(int32_t id);

/* ---- Seamless tiles ---- */

/* A drawing setting of one texture, in memory only (no file, data block or
   cookie stores it; a loaded texture starts without it; kind 0 of
   QX_ApplyTextureElements hands it on as it hands on the picture settings).
   With `on` 1, every colour layer and the bump tile the picture: a layer
   whose kind repeats with a period of its own (QXE_TILE_PERIODIC below) is
   drawn so that it repeats over the picture at full contrast, in one pass;
   the others are drawn with the blended tiling of a Tiling of 1. The lights
   are placed as for a bump Tiling of 1. With `on` 0 the stored Tiling values
   decide, as without the setting. It takes effect at the next preparation
   or drawing (the picture's size sets the period). Answers 0; 7 for a NULL
   texture; 8 when out of memory, leaving the setting as it was. Change it
   while no drawing of the texture runs. */
QX_API int16_t QXE_SetPeriodicTile(QX_Texture *texture, int16_t on);
/* 1 when the texture tiles periodically, 0 otherwise (also for NULL). */
QX_API int16_t QXE_GetPeriodicTile(QX_Texture *texture);

/* How one layer tiles a picture. */
#define QXE_TILE_NONE 0     /* not tiled */
#define QXE_TILE_BLEND 1    /* blended tiling (Tiling 1, or a kind without a period) */
#define QXE_TILE_PERIODIC 2 /* repeats over the picture */

/* The period of a periodic tile: the picture's width (along x) and height
   (along y), taken into the layer's texture space by its transform, are
   `exact[0]` and `exact[1]`; a periodic tile rounds each to the whole
   lattice vector `rounded[0]`, `rounded[1]` (component by component to the
   nearest integer; Agate's z to a multiple of 10, Checkers to an even
   component sum; a vector rounded to zero to one cell along its longest
   axis) and draws the layer stretched so that the picture spans exactly
   those vectors. */
typedef struct QXE_TilePeriod {
  int16_t mode;          /* QXE_TILE_NONE, QXE_TILE_BLEND or QXE_TILE_PERIODIC */
  double exact[2][3];    /* x, y, z of the two period vectors */
  int32_t rounded[2][3]; /* QXE_TILE_PERIODIC: the lattice vectors; 0 otherwise */
} QXE_TilePeriod;

/* How layer `layer` (-1: the bump) of the texture tiles a picture of width x
   height pixels under the texture's settings now. Answers 0; 7 for a NULL
   texture or result; 10 for a layer index out of range or a size below 1. */
QX_API int16_t QXE_GetTilePeriod(QX_Texture *texture, int16_t layer, int16_t width, int16_t height,
                                 QXE_TilePeriod *period);

/* ---- Pictures of Image Map layers and the Bump Map ---- */

/* Every drawing reads the picture files that its texture's Image Map layers
   and Bump Map name: once as it starts (QX_DrawTextureContinue at its first
   call), and QX_DrawTextureStrip at every strip. The folder and the report
   below, and the opener further on (QXE_SetPictureOpener), belong to one
   texture, so that hosts drawing textures on several threads give each its
   own. They live in memory only: no file, data block or cookie stores
   them, a loaded texture or one made from a cookie starts without them, the
   element transfers copy none, and QX_ApplyTextureElements (and
   QX_ApplyCookie) kind 0 hands the target's on to the texture that takes
   its place. Change them while no drawing of the texture runs. */

/* Relative picture names are looked up from `folder` (itself absolute, or
   relative to the current directory at the time of drawing); the library
   keeps a copy. NULL or "" looks them up from the current directory, as
   without the setting; absolute names are used as they are. Answers 0; 7
   for a NULL texture; 10 for a folder longer than 3967 bytes, and 8 when
   out of memory, both leaving the setting as it was. */
QX_API int16_t QXE_SetPictureFolder(QX_Texture *texture, const char *folder);
/* The texture's picture folder, "" when none is set (also for NULL); owned
   by the texture, valid until the setting changes or the texture is freed. */
QX_API const char *QXE_GetPictureFolder(QX_Texture *texture);

/* Why a picture could not be read, or was read only in part. A picture that
   cannot be read leaves its picture map as it was (black when newly
   prepared, and black for that strip in a strip drawing); the drawing goes
   on. QXE_PICTURE_TRUNCATED and QXE_PICTURE_BLACK come with a picture that
   is drawn, black where the file gives no pixels. */
#define QXE_PICTURE_NO_NAME 1     /* the layer names no file */
#define QXE_PICTURE_NOT_FOUND 2   /* no file of that name */
#define QXE_PICTURE_NOT_A_FILE 3  /* a directory, a device or a pipe */
#define QXE_PICTURE_UNREADABLE 4  /* cannot be opened or read (permission, I/O, name length) */
#define QXE_PICTURE_NOT_BMP 5     /* not a BMP picture, and no picture reader is set */
#define QXE_PICTURE_UNSUPPORTED 6 /* a form or size not read (BMP: JPEG, PNG, OS/2 Huffman ...) */
#define QXE_PICTURE_DAMAGED 7     /* headers, masks or table that contradict or are cut short */
#define QXE_PICTURE_TRUNCATED 8   /* the file ends before its pixels do */
#define QXE_PICTURE_BLACK 9       /* a bit count whose pixels are not decoded (2, 64, ...) */
#define QXE_PICTURE_NO_MEMORY 10  /* out of memory while reading or laying it out */
#define QXE_PICTURE_UNKNOWN_FORMAT 11 /* neither a BMP nor a format the picture reader knows */
#define QXE_PICTURE_TOO_LARGE 12      /* the picture reader's picture exceeds the bound */
#define QXE_PICTURE_BAD_READER 13     /* the picture reader broke its contract (see below) */
#define QXE_PICTURE_REFUSED 14        /* the host's picture opener would not open the file */
#define QXE_PICTURE_BAD_OPENER 15     /* the picture opener broke its contract (see below) */

/* A constant English text for a reason, owned by the library; "unknown
   reason" for any other number. */
QX_API const char *QXE_PictureReasonText(int16_t reason);

/* Called once for every picture that a drawing cannot read or reads only in
   part, each time the drawing reads its pictures: layer is the colour
   layer's index, or -1 for the Bump Map; file the name as it was opened,
   or handed to the picture opener (the final name, after the picture
   folder; "" for QXE_PICTURE_NO_NAME), valid during the call only; text is
   QXE_PictureReasonText(reason); context is passed through untouched. It
   runs on the thread that called the drawing, before any sample is drawn
   (QXE_DrawTextureThreads: before any thread draws a row), and must not
   prepare, draw, clean up or free the texture. */
typedef void (*QXE_PictureReportProc)(int16_t layer, const char *file, int16_t reason,
                                      const char *text, void *context);

/* Sets the texture's picture report; NULL for none (the default). Answers
   0; 7 for a NULL texture; 8 when out of memory (the setting as it was). */
QX_API int16_t QXE_SetPictureReport(QX_Texture *texture, QXE_PictureReportProc report,
                                    void *context);

/* A picture reader: how a host lets Image Map layers and Bump Maps read
   formats other than BMP (PNG, JPEG, ...) without the library depending on
   their decoders. The library reads every picture file itself first; only a
   file that it finds is no BMP (QXE_PICTURE_NOT_BMP) goes to the reader, so
   BMP files always draw as the library reads them. Without a reader such a
   file is reported QXE_PICTURE_NOT_BMP, as before.

   The reader is one for the whole process, not one per texture like the
   folder and the report above: those two say where one host's document
   keeps its files and whom to tell, while the reader says which formats the
   program can decode, which is the same for every texture and must not be
   lost by a texture that is loaded, made from a cookie or takes another's
   place. Set it at start-up, before any drawing; QXE_SetPictureReader may
   be called from any thread without a data race (each picture takes the
   reader set when it is read), and it needs no QX_InitLibrary.

   The reader is called on the thread that reads the pictures (see
   QXE_PictureReportProc), possibly from several threads at once when
   several textures are drawn at once. It gets the path the file was opened
   by and the bound of what the library accepts, and answers:
     0                        the picture, in *pixels;
     QXE_PICTURE_TRUNCATED    the picture, in *pixels, of which the rows that
                              the file lacks are black (reported, and drawn);
     QXE_PICTURE_UNKNOWN_FORMAT  not a format it reads;
     QXE_PICTURE_TOO_LARGE    wider, higher or more bytes than the bound;
     QXE_PICTURE_UNSUPPORTED  a form of its format that it does not read;
     QXE_PICTURE_DAMAGED, QXE_PICTURE_NO_MEMORY, QXE_PICTURE_NOT_FOUND,
     QXE_PICTURE_NOT_A_FILE, QXE_PICTURE_UNREADABLE  as their names say.
   Any other answer is reported as QXE_PICTURE_BAD_READER.

   Ownership: *pixels is zeroed before the call. With 0 or
   QXE_PICTURE_TRUNCATED the reader hands the pixels over, and the library
   calls `release` exactly once with the same record (and the reader's
   context) when it is done with them, on every path, also when it refuses
   them or runs out of memory; release may be NULL when the pixels need no
   release. With every other answer the reader hands over nothing, keeps
   nothing, and release is not called.

   The pixels: rows top row first, `stride` bytes apart (at least one row's
   samples), `channels` samples a pixel (1 grey, 2 grey and alpha, 3 red,
   green, blue, 4 red, green, blue, alpha), each of `depth` bits (8, or 16
   in the host's byte order, no alignment required). A palette picture is
   answered as RGB or RGBA. Pixels that break these rules, or a width,
   height or byte count ((height - 1) x stride + a row's samples) beyond the
   bound, are refused as QXE_PICTURE_BAD_READER.

   How the library takes them: 16-bit samples become 8 bits as
   (v x 255 + 32767) / 65535, the nearest 8-bit value; grey gives red = green
   = blue; alpha is composited over black (c x a / max, rounded to the
   nearest), so transparent parts draw black as parts without pixels do.
   The picture is then laid onto the picture map exactly as a 24-bit BMP of
   the same pixels: a PNG and its BMP draw the same. */
typedef struct QXE_PictureBound {
  int32_t maxWidth;  /* 32767: the largest side of a picture */
  int32_t maxHeight; /* 32767 */
  uint64_t maxBytes; /* the largest pixel block: 4 x 32767 x 32767 bytes */
} QXE_PictureBound;

typedef struct QXE_PicturePixels {
  int32_t width;       /* 1..bound maxWidth */
  int32_t height;      /* 1..bound maxHeight */
  int32_t channels;    /* 1, 2, 3 or 4 */
  int32_t depth;       /* 8 or 16 */
  int64_t stride;      /* bytes from one row to the next */
  const void *samples; /* the top row's first sample */
  void *owner;         /* the reader's own, for release; the library leaves it alone */
} QXE_PicturePixels;

typedef int16_t (*QXE_PictureReaderProc)(const char *path, const QXE_PictureBound *bound,
                                         QXE_PicturePixels *pixels, void *context);
typedef void (*QXE_PictureReleaseProc)(QXE_PicturePixels *pixels, void *context);

/* Sets the process's picture reader, its release and the context both are
   given; NULL `read` for none (the default; release and context are then
   ignored). Answers 0. The context must stay valid while the reader is set
   and a drawing may call it. */
QX_API int16_t QXE_SetPictureReader(QXE_PictureReaderProc read, QXE_PictureReleaseProc release,
                                    void *context);

/* A picture bytes reader: the picture reader above for bytes in memory
   instead of a path, for the pictures a host's opener (below) answers. The
   library hands it the bytes of every opened picture that it finds is no
   BMP, with the same bound, and takes its answers, pixels and release under
   the same contract as those of QXE_SetPictureReader; `bytes` holds `size`
   bytes (not NULL, also for size 0), valid during the call only, which the
   reader only reads, never past their end. The bytes reader is one for the
   whole process too, set as the picture reader is set, and apart from it:
   files the library opens by path go to the picture reader, bytes from an
   opener go to the bytes reader. Without a bytes reader, opened bytes that
   are no BMP are reported QXE_PICTURE_NOT_BMP, as a file that is no BMP is
   without a picture reader. */
typedef int16_t (*QXE_PictureBytesReaderProc)(const void *bytes, size_t size,
                                              const QXE_PictureBound *bound,
                                              QXE_PicturePixels *pixels, void *context);

/* Sets the process's picture bytes reader, its release and their context;
   NULL `read` for none (the default; release and context are then ignored).
   Answers 0. Safe from any thread; needs no QX_InitLibrary. */
QX_API int16_t QXE_SetPictureBytesReader(QXE_PictureBytesReaderProc read,
                                         QXE_PictureReleaseProc release, void *context);

/* A picture opener: how a host opens a texture's picture files itself, for
   example to keep them inside a folder it serves, to take them from an
   archive or a network, or to refuse them. Without one the library opens
   each file by its final name: the name in the layer's Picture File (at
   most 127 characters), given ".BMP" when it holds no dot at all (the
   layer's field keeps the extension), then put after the texture's picture
   folder unless it is absolute (QXE_ResolvePictureName answers it). With
   one, the library opens no picture file of the texture: for each picture
   it calls

     answer = open(context, name, &bytes, &size, &release, &releaseContext)

   with that final name (valid during the call only) and the outputs zeroed,
   on the thread and at the moment the files would be opened: the thread
   that called the drawing, as the drawing starts (QX_DrawTextureContinue at
   its first call, QX_DrawTextureStrip at every strip, QXE_DrawTextureThreads
   and the other threaded drawings before any of their threads draws a row),
   never at QX_RenderPrepare; it may be called from several threads at once
   when several textures are drawn at once, and like the report it must not
   prepare, draw, clean up or free the texture. A picture whose layer names no
   file is reported QXE_PICTURE_NO_NAME without a call. The opener answers:
     0  the file's bytes: `size` bytes at `bytes` (NULL only when size is
        0), which stay valid and unchanged until the library calls
        release(releaseContext, bytes, size); release may be NULL when the
        bytes need none. The library only reads them, never past their end,
        and calls release exactly once, when it has read them: before the
        drawing draws a sample, whatever became of them (a damaged picture,
        out of memory, a drawing stopped later). A BMP is read from them as
        the library reads a BMP file, byte for byte the same picture; other
        bytes go to the bytes reader (QXE_SetPictureBytesReader), never to
        the path reader. Damaged or truncated bytes give the reasons a
        damaged or truncated file gives.
     QXE_PICTURE_NOT_FOUND, QXE_PICTURE_NOT_A_FILE, QXE_PICTURE_UNREADABLE,
     QXE_PICTURE_TOO_LARGE, QXE_PICTURE_NO_MEMORY, QXE_PICTURE_REFUSED
        no bytes, for the reason its name says (QXE_PICTURE_REFUSED: the host
        will not open this file, such as one outside its folder).
   The library reports a failure through the picture report with the final
   name, and the picture shows no pixels, as a missing file shows none. Any
   other answer, and 0 with NULL bytes but a size above 0, is reported as
   QXE_PICTURE_BAD_OPENER (release is still called after the latter). */
typedef void (*QXE_PictureBytesReleaseProc)(void *releaseContext, const void *bytes, size_t size);
typedef int16_t (*QXE_PictureOpenProc)(void *context, const char *name, const void **bytes,
                                       size_t *size, QXE_PictureBytesReleaseProc *release,
                                       void **releaseContext);

/* Sets the texture's picture opener and the context it is given; NULL for
   none (the default): the library opens the files by path again. A setting
   of the texture like the picture folder: never stored, not copied, handed
   on by QX_ApplyTextureElements kind 0. Answers 0; 7 for a NULL texture; 8
   when out of memory (the setting as it was). */
QX_API int16_t QXE_SetPictureOpener(QX_Texture *texture, QXE_PictureOpenProc open, void *context);

/* Bytes that hold every final picture name with its terminator. */
#define QXE_PICTURE_NAME_BYTES 4096

/* The final name of a picture name as a layer's Picture File holds it (the
   first 127 characters of `name`): the name that a drawing of the texture
   opens, or hands to its opener, now, with ".BMP" added and the texture's
   picture folder applied as described above, so that a host can check
   that file or send its bytes elsewhere. Copies it, zero-terminated, into
   `buffer` of bufferSize bytes (QXE_PICTURE_NAME_BYTES always suffice) and
   answers 0; 7 for a NULL texture; 10 for a NULL or empty name (which
   names no file), a NULL buffer, or a buffer too small for the name and its
   terminator, leaving "" in a buffer of at least one byte. Changes nothing
   (a layer's field gets its ".BMP" only when a drawing reads it). */
QX_API int16_t QXE_ResolvePictureName(QX_Texture *texture, const char *name, char *buffer,
                                      size_t bufferSize);

/* ====================================================================== */
/* Result codes by name, and loading with a report                         */
/* ====================================================================== */

/* Codes of the readers that QXE_LoadReport passes on, beside QX_ERR_SHORT_READ
   and QX_ERR_NO_MEMORY. */
#define QXE_ERR_BAD_SEEK 6          /* a seek did not reach the offset the file names */
#define QXE_ERR_CANNOT_OPEN 31      /* the file cannot be opened for reading */
#define QXE_ERR_NOT_TIFF 2560       /* wrong TIFF byte-order mark or magic */
#define QXE_ERR_NO_TEXTURE_TAG 2561 /* a TIFF file without a usable texture tag */
#define QXE_ERR_BAD_MAGIC 2851      /* the object stream does not begin with its magic */
#define QXE_ERR_BAD_REVISION 2852   /* the stream's header revision is above 1 */
#define QXE_ERR_CHECK_FAILED 2854   /* a check value of the stream is wrong */
#define QXE_ERR_BAD_TYPE_CODE 2857  /* the library's own schemas never give these three */
#define QXE_ERR_NO_HANDLER 2858
#define QXE_ERR_NO_LINK 2861

/* The name of a result code as this header spells it ("QX_ERR_NO_MEMORY" for
   8, "QX_OK" for 0, "QX_LAYER_NONE" for -999), or "unknown result" for a
   number that is none of the codes above. Constant text owned by the
   library, safe from any thread. Yes/no and attribute answers (1, 0, -1) are
   not result codes: 0 is called "QX_OK" whatever it meant. */
QX_API const char *QXE_ResultName(int16_t code);
/* One line for a person saying what the code means, without a full stop
   ("out of memory"), or "unknown result"; constant, safe from any thread. */
QX_API const char *QXE_ResultMessage(int16_t code);

/* What QXE_LoadTextureEx found. */
typedef struct QXE_LoadReport {
  int16_t result;   /* 0, or why the texture is missing or incomplete (below) */
  int64_t offset;   /* the byte of the file where reading stopped (below) */
  char detail[128]; /* what was found, zero-terminated; "" when result is 0 */
} QXE_LoadReport;

/* QX_LoadTexture that also tells what it found: the same texture (NULL, a
   texture as far as it was read, or the whole texture; the host frees it),
   the same elements, and, when report is not NULL, the report filled:
     result 0: read without failure; offset is the byte after the object
       stream, or after the trailing elements when they were read; detail "".
     result QXE_ERR_CANNOT_OPEN: no texture; offset 0; detail the system's
       reason ("No such file or directory", "not a regular file").
     the object stream's failures (QX_ERR_SHORT_READ, QX_ERR_NO_MEMORY,
       QXE_ERR_BAD_MAGIC, QXE_ERR_BAD_REVISION, QXE_ERR_CHECK_FAILED): no
       texture when the header or the version block failed, else the texture
       as far as it was read (the texture body failed).
     a file beginning "II" or "MM": the TIFF reader's failures
       (QX_ERR_SHORT_READ, QXE_ERR_BAD_SEEK, QX_ERR_NO_MEMORY,
       QXE_ERR_NOT_TIFF, QXE_ERR_NO_TEXTURE_TAG) or those of the object stream
       in its texture tag, and no texture unless that stream's body was
       reached.
   For a failure, offset is where reading stopped, counted from the start of
   the file (inside a TIFF file too): the end of the data when it ran out,
   also when a count or presence value announces more than is left (the
   file's size for a file cut short; the end of the tag's data inside a TIFF
   file); else the byte after the value that was refused (18 for a wrong check
   value of the version block); for a TIFF file without a usable texture tag,
   its first directory. detail says what was there, for example "the check
   value of the version block is 99, not 100" or "header revision 2 is not
   one the library reads (0 or 1)". A host shows QXE_ResultMessage(result)
   and detail. Same threading rule as QX_LoadTexture: the report is the
   host's, written only during the call; NULL asks for none. */
QX_API QX_Texture *QXE_LoadTextureEx(const char *file, int16_t count, QX_TrailingElement *elements,
                                     QXE_LoadReport *report);

/* What an attribute is, for a host that builds its editing controls: where
   it applies, what its get and set move, what the parameter descriptions
   say of it for a colour or bump kind, and whether drawing that kind reads it
   at all. Every pointer in it names constant data owned by the library
   (static strings and tables that live as long as the process); the host
   copies nothing and frees nothing. */

/* Forms of a value in the buffer of QX_GetAttr and QX_SetAttr. */
#define QXE_VALUE_NONE 0   /* nothing moves (refused, or accepted and holding nothing) */
#define QXE_VALUE_INT16 1  /* an int16_t */
#define QXE_VALUE_DOUBLE 2 /* a double */
#define QXE_VALUE_POINT3 3 /* three doubles x, y, z */
#define QXE_VALUE_RGBA 4   /* a QX_Rgba */
#define QXE_VALUE_TEXT 5   /* zero-terminated text; size bytes hold it with its terminator */
#define QXE_VALUE_CHARS 6  /* exactly size bytes: text padded with zeros, unterminated when full */

/* Bits of QXE_AttrInfo.scopes. */
#define QXE_IN_LAYER 1  /* colour layers: scope 0 and above */
#define QXE_IN_BUMP 2   /* QX_SCOPE_BUMP */
#define QXE_IN_GLOBAL 4 /* QX_SCOPE_GLOBAL */
#define QXE_IN_LIGHTS 8 /* QX_SCOPE_LIGHTS */

/* Bits of QXE_AttrInfo.access. */
#define QXE_CAN_GET 1
#define QXE_CAN_SET 2

/* What the sub argument of QX_GetAttr and QX_SetAttr names. */
#define QXE_SUB_NONE 0  /* nothing; any value */
#define QXE_SUB_PIN 1   /* a pin of the layer's colour map, 0 and up */
#define QXE_SUB_LIGHT 2 /* a light, 1..3 */

/* A named value of an attribute. */
typedef struct QXE_NamedValue {
  int16_t value;
  const char *name;  /* the library's name (the kind names of QX_GetColorLayerName...) */
  const char *label; /* what it draws: the name, or where that does not tell it apart
                        ("None", "Unused", a name another value bears), a description */
} QXE_NamedValue;

typedef struct QXE_AttrInfo {
  const char *name; /* QX_GetAttrName's name; "Picture File" (65), "Randomness (All Lights)" (66) */
  int16_t scopes;   /* QXE_IN_... where QX_GetAttr accepts the id */
  int16_t access;   /* QXE_CAN_... at the scope asked; 0: refused there */
  int16_t sub;      /* QXE_SUB_... */
  int16_t getType;  /* QXE_VALUE_... that QX_GetAttr writes at the scope asked */
  int16_t getSize;  /* bytes it writes at most (texts: the field's size); 0 for none */
  int16_t setType;  /* QXE_VALUE_... that QX_SetAttr reads at the scope asked */
  int16_t setSize;  /* bytes it reads at most; 0 for none */
  int16_t read;     /* 1: drawing reads it for the kind; 0: it never changes the picture */
  int32_t title;    /* string id of the kind's parameter description for it (title; help
                       title + 1, menu title + 2, see QXE_LoadString), 0 for none */
  const char *menu; /* that description's menu "label:value;...", NULL for none */
  int16_t hasRange; /* 1: minimum..maximum is the span of the menu's values (without a
                       menu: of the named values); 0: no range is given (both 0) */
  double minimum, maximum;
  int16_t valueCount;           /* entries of values; 0 when the values have no names */
  const QXE_NamedValue *values; /* the named values in value order, NULL for none */
  int32_t group;                /* title id of the kind's first parameter description, 0 for none */
  int16_t groupSize;            /* descriptions from group on (ids group, group + 3, ...) */
} QXE_AttrInfo;

/* Describes attribute id at scope (a colour layer, QX_SCOPE_BUMP,
   QX_SCOPE_GLOBAL or QX_SCOPE_LIGHTS) for kind: the colour kind at scope 0
   and above, the bump kind at QX_SCOPE_BUMP; at the other scopes kind is
   ignored. Kinds without a name (a negative one, 27 and above for colour,
   12 and above for bump) are described as the kinds that draw like them.
   Types, access and sub describe the id at the scope asked (QX_GetAttrType
   stays as it is: it reports QX_TYPE_DOUBLE for texts and for ids 45, 46 and
   60, whose values move as getType and setType say). read is 1 when drawing a
   layer (or the bump layer) of the kind reads the setting, so that changing
   it may change the picture, and 0 when nothing drawing that kind reads it;
   at the texture and light scopes it is 1 for every setting the surface
   geometry or the lighting reads (Bevel Width counts, although a flat
   geometry ignores it) and 0 for names, the light Type and Angle. An id
   refused at the scope answers access 0, no types, read 0, no description.
   The parameter descriptions cover the lighting (scopes -2, -3), bump kinds
   1..6 and colour kinds 2..9. values lists the kinds for ids 19 and 37, the
   transfer modes, geometries and light states for 20, 60 and 45, and what a
   kind reads 63, 61 or 31 as (wash types, cell patterns, marble types,
   picture mappings, relief modes).
   Answers 1 with *info filled; 0 with *info untouched for an id outside
   0..66, a scope below -3 or a NULL info. Needs no QX_InitLibrary; safe from
   any thread. */
QX_API int16_t QXE_GetAttrInfo(int16_t id, int16_t kind, int16_t scope, QXE_AttrInfo *info);

/* The SIMD path of the noise kernels, one choice for the whole process:
   "scalar" (the plain code, which every CPU runs), "sse4", "avx2" or
   "avx512". Every path gives the same pictures, bit for bit; only the speed
   differs. Until a host chooses, the best path that this CPU and this build
   have is taken. The library reads no environment variable for it (qxtex,
   the benchmarks and the tests read QX_SIMD and call this).
   QXE_SetSimdTarget chooses a path by name (exactly as above), or the best
   one for NULL, and answers 0; QX_ERR_BAD_RANGE for any other name and
   QXE_ERR_NO_SIMD_TARGET for a path this CPU or this build lacks, with the
   choice left as it was. Needs no QX_InitLibrary. Set it before drawing:
   it may be called from any thread at any time without a data race, but a
   drawing under way may then take either path for its remaining samples. */
#define QXE_ERR_NO_SIMD_TARGET 32
QX_API int16_t QXE_SetSimdTarget(const char *name);

/* The name of the path in use, one of the four above; a constant string.
   Safe from any thread. */
QX_API const char *QXE_SimdTarget(void);

#ifdef __cplusplus
}
#endif

#endif /* QX32100_H */
