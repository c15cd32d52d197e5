// Voxel levels: a PNG in the mounted archives whose pixels are voxels, merged
// into boxes of equal voxel words and reported once each to `voxel`.
// `physics_voxel_loader` turns the boxes into a room's level: entities in the
// room's collision scene (owned by the room), the player's start, exits and
// the two marker lists. Loaders hold no engine objects and live for one load.
// Main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ZarnVector3.h"

namespace Zarnock {

class ExtCollisionScene;
class Mesh;
class room_auto;

// A voxel word is the pixel's R | G << 8 | B << 16 | A << 24; 0 is empty.
constexpr unsigned int voxel_player_start = 0xFFFFFFFFu;  // opaque white
constexpr unsigned int voxel_exit = 0xFF000000u;          // opaque black

class voxel_loader {
public:
    virtual ~voxel_loader() = default;
    // One merged box: lowest corner (x, y, z), size (w, h, d) in voxels, each
    // at least 1, and its voxel word. The base does nothing.
    virtual void voxel(int x, int y, int z, int w, int h, int d, unsigned int colour);
    // Reads the image from the archives only, then loadFromMemory. False for
    // a file that is missing (silently) or cannot be read (logged).
    virtual bool load(const std::string& path);

    // Decodes the PNG to RGBA, takes the grid size from its text chunks
    // "VoxelGridDimX/Y/Z" and merges. False, logged, when it does not decode,
    // a size is missing or 0, or the image is smaller than the grid (narrower
    // than X * Z or lower than Y). A negative size gives true and no box.
    // `name` only goes into log lines.
    bool loadFromMemory(const std::vector<unsigned char>& png, const std::string& name);

    // The greedy merge over voxel words in rows of `width` words, top row the
    // highest layer, the z slices side by side: x grows first, then y, then
    // z. Every reported voxel is set to 0. A grid with a size below 1 holds no
    // voxel. False, with nothing read or reported, when the grid does not fit
    // the words.
    bool merge(std::vector<uint32_t>& words, size_t width, int sizeX, int sizeY, int sizeZ);
};

// Fills a room: level boxes become textured box meshes in the collision
// scene, translucent ones also enter the room's marker lists.
class physics_voxel_loader : public voxel_loader {
public:
    // Neither is owned. A null room makes every box do nothing.
    physics_voxel_loader(ExtCollisionScene* scene, room_auto* room);

    void voxel(int x, int y, int z, int w, int h, int d, unsigned int colour) override;
    // dest_scene, created on first use when null; the loader never deletes it.
    ExtCollisionScene* scene();

    ExtCollisionScene* dest_scene = nullptr;
    room_auto* room = nullptr;

private:
    void addExit(const Vector3& centre);
    void addLevelBox(const Vector3& centre, int w, int h, int d, unsigned int colour);
};

// Appends the six quads of a w x h x d box centred on the origin, with texture
// coordinates that repeat once per unit of edge (faces y = 0 and x = 0 are
// stretched where the box is not square). Shifts every vertex of the mesh, so
// give it an empty mesh; then smooth normals and tangents over the mesh.
void createTiledBox(Mesh* mesh, double w, double h, double d);

}  // namespace Zarnock
