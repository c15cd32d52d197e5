#include "voxel_loader.h"

#include <lodepng.h>
#include <physfs.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "SceneEcho.h"
#include "ZarnCollisionSceneEntity.h"
#include "ZarnColor.h"
#include "ZarnLogger.h"
#include "ZarnMesh.h"
#include "ZarnSceneMesh.h"
#include "physics.h"
#include "room.h"

namespace Zarnock {

namespace {

struct voxel_box {
    int x, y, z, w, h, d;
};

// Voxel (x, y, z) is the word in column z * X + x of row Y - 1 - y: the
// stride is the image width, not X * Z. The caller has checked the fit.
class voxel_grid {
public:
    voxel_grid(std::vector<uint32_t>& newWords, size_t newWidth, int newSizeX, int newSizeY)
        : words(newWords), width(newWidth), sizeX(newSizeX), sizeY(newSizeY)
    {
    }

    uint32_t at(int x, int y, int z) const { return words[index(x, y, z)]; }

    bool holds(const voxel_box& box, uint32_t word) const
    {
        for (int z = box.z; z < box.z + box.d; ++z)
            for (int y = box.y; y < box.y + box.h; ++y)
                for (int x = box.x; x < box.x + box.w; ++x)
                    if (at(x, y, z) != word)
                        return false;
        return true;
    }

    // A box's rows are contiguous runs of words.
    void clear(const voxel_box& box)
    {
        for (int z = box.z; z < box.z + box.d; ++z)
            for (int y = box.y; y < box.y + box.h; ++y)
                std::fill_n(words.begin() + index(box.x, y, z), box.w, 0u);
    }

private:
    size_t index(int x, int y, int z) const
    {
        return static_cast<size_t>(sizeY - 1 - y) * width + static_cast<size_t>(z) * sizeX + x;
    }

    std::vector<uint32_t>& words;
    size_t width;
    int sizeX;
    int sizeY;
};

// Which voxels held a word when the merge began, a column of bits along z for
// each (x, y). A voxel only ever turns empty during the merge, so its walk
// need look only at the voxels marked here, most of a level being air.
class voxel_marks {
public:
    voxel_marks(const voxel_grid& grid, int levelX, int levelY, int levelZ)
        : sizeY(levelY),
          wordsPerColumn((static_cast<size_t>(levelZ) + 63) / 64),
          bits(static_cast<size_t>(levelX) * levelY * wordsPerColumn, 0)
    {
        // In the grid's memory order, x fastest.
        for (int y = levelY - 1; y >= 0; --y)
            for (int z = 0; z < levelZ; ++z)
                for (int x = 0; x < levelX; ++x)
                    if (grid.at(x, y, z) != 0)
                        bits[column(x, y) + z / 64] |= uint64_t{1} << (z % 64);
    }

    // visit(z) for every z marked at (x, y), in increasing order.
    template <class Visit>
    void forEachMarked(int x, int y, Visit visit) const
    {
        const size_t first = column(x, y);
        for (size_t word = 0; word < wordsPerColumn; ++word) {
            for (uint64_t left = bits[first + word]; left != 0; left &= left - 1)
                visit(static_cast<int>(word * 64) + std::countr_zero(left));
        }
    }

private:
    size_t column(int x, int y) const
    {
        return (static_cast<size_t>(x) * sizeY + y) * wordsPerColumn;
    }

    int sizeY;
    size_t wordsPerColumn;
    std::vector<uint64_t> bits;
};

// Grows along x, then y, then z, each time while the next row, layer or
// slice holds nothing but the word.
voxel_box growBox(const voxel_grid& grid, int x, int y, int z, int sizeX, int sizeY, int sizeZ)
{
    const uint32_t word = grid.at(x, y, z);
    voxel_box box{x, y, z, 1, 1, 1};
    while (x + box.w < sizeX && grid.at(x + box.w, y, z) == word)
        ++box.w;
    while (y + box.h < sizeY && grid.holds({x, y + box.h, z, box.w, 1, 1}, word))
        ++box.h;
    while (z + box.d < sizeZ && grid.holds({x, y, z + box.d, box.w, box.h, 1}, word))
        ++box.d;
    return box;
}

// Whole archive files only: the native file system is never searched.
bool readArchiveFile(const std::string& path, std::vector<unsigned char>& bytes)
{
    PHYSFS_File* file = PHYSFS_openRead(path.c_str());
    if (!file)
        return false;
    const PHYSFS_sint64 length = PHYSFS_fileLength(file);
    bool whole = length >= 0;
    if (whole) {
        bytes.assign(static_cast<size_t>(length), 0);
        whole = PHYSFS_readBytes(file, bytes.data(), bytes.size()) == length;
    }
    PHYSFS_close(file);
    if (!whole)
        Logger::log("Could not read the level image %s\n", path.c_str());
    return whole;
}

// The C atoi rule, with values beyond int clamped instead of undefined.
int gridSizeOf(const char* text)
{
    const long value = std::strtol(text, nullptr, 10);
    return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

struct grid_size {
    int x = 0;
    int y = 0;
    int z = 0;
};

// tEXt and zTXt chunks in file order, so the last chunk of a keyword wins.
grid_size readGridSize(const LodePNGInfo& info)
{
    grid_size size;
    for (size_t i = 0; i < info.text_num; ++i) {
        const char* key = info.text_keys[i];
        int* target = std::strcmp(key, "VoxelGridDimX") == 0   ? &size.x
                      : std::strcmp(key, "VoxelGridDimY") == 0 ? &size.y
                      : std::strcmp(key, "VoxelGridDimZ") == 0 ? &size.z
                                                               : nullptr;
        if (target)
            *target = gridSizeOf(info.text_strings[i]);
    }
    return size;
}

// Straight from the decoder's buffer, which is never copied whole: the level
// image is large and its load should cost little over its decode.
std::vector<uint32_t> voxelWords(const unsigned char* rgba, size_t count)
{
    std::vector<uint32_t> words(count);
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* pixel = rgba + 4 * i;
        words[i] = uint32_t{pixel[0]} | uint32_t{pixel[1]} << 8 | uint32_t{pixel[2]} << 16 |
                   uint32_t{pixel[3]} << 24;
    }
    return words;
}

struct decoded_free {
    void operator()(unsigned char* pixels) const { std::free(pixels); }
};

}  // namespace

void voxel_loader::voxel(int, int, int, int, int, int, unsigned int) {}

bool voxel_loader::load(const std::string& path)
{
    std::vector<unsigned char> png;
    return readArchiveFile(path, png) && loadFromMemory(png, path);
}

bool voxel_loader::loadFromMemory(const std::vector<unsigned char>& png, const std::string& name)
{
    lodepng::State state;
    unsigned char* decoded = nullptr;
    unsigned width = 0;
    unsigned height = 0;
    const unsigned error = lodepng_decode(&decoded, &width, &height, &state,
                                          png.empty() ? nullptr : png.data(), png.size());
    const std::unique_ptr<unsigned char, decoded_free> rgba(decoded);
    if (error) {
        Logger::log("Could not decode the level image %s: %s\n", name.c_str(),
                    lodepng_error_text(error));
        return false;
    }
    const grid_size size = readGridSize(state.info_png);
    if (size.x == 0 || size.y == 0 || size.z == 0) {
        Logger::log("The level image %s has no voxel grid size\n", name.c_str());
        return false;
    }
    // A negative size is a size, of a grid with no voxels: the level loads
    // empty, but an author must hear why.
    if (size.x < 0 || size.y < 0 || size.z < 0)
        Logger::log("The level image %s has a negative voxel grid size (%d x %d x %d)\n",
                    name.c_str(), size.x, size.y, size.z);
    std::vector<uint32_t> words =
        voxelWords(rgba.get(), lodepng_get_raw_size(width, height, &state.info_raw) / 4);
    if (!merge(words, width, size.x, size.y, size.z)) {
        Logger::log("The level image %s (%u x %u) is too small for its %d x %d x %d voxel grid\n",
                    name.c_str(), width, height, size.x, size.y, size.z);
        return false;
    }
    return true;
}

bool voxel_loader::merge(std::vector<uint32_t>& words, size_t width, int sizeX, int sizeY,
                         int sizeZ)
{
    if (sizeX < 1 || sizeY < 1 || sizeZ < 1)
        return true;
    if (static_cast<uint64_t>(sizeX) * static_cast<uint64_t>(sizeZ) > width ||
        static_cast<size_t>(sizeY) > words.size() / width)
        return false;
    voxel_grid grid(words, width, sizeX, sizeY);
    const voxel_marks marks(grid, sizeX, sizeY, sizeZ);
    for (int x = 0; x < sizeX; ++x)
        for (int y = 0; y < sizeY; ++y)
            marks.forEachMarked(x, y, [&](int z) {
                const uint32_t word = grid.at(x, y, z);
                if (word == 0)
                    return;  // taken by an earlier box
                const voxel_box box = growBox(grid, x, y, z, sizeX, sizeY, sizeZ);
                grid.clear(box);
                voxel(box.x, box.y, box.z, box.w, box.h, box.d, word);
            });
    return true;
}

physics_voxel_loader::physics_voxel_loader(ExtCollisionScene* scene, room_auto* newRoom)
    : dest_scene(scene), room(newRoom)
{
}

ExtCollisionScene* physics_voxel_loader::scene()
{
    if (!dest_scene)
        dest_scene = new ExtCollisionScene();
    return dest_scene;
}

void physics_voxel_loader::voxel(int x, int y, int z, int w, int h, int d, unsigned int colour)
{
    if (!room || colour == 0)
        return;
    const Vector3 centre(x + w * 0.5, y + h * 0.5, z + d * 0.5);
    if (colour == voxel_player_start)
        room->player_start = centre;
    else if (colour == voxel_exit)
        addExit(centre);
    else
        addLevelBox(centre, w, h, d, colour);
}

// Every exit echoes the room's echo block and keeps the echo's unit box,
// whatever the size of the black run.
void physics_voxel_loader::addExit(const Vector3& centre)
{
    auto* echo = new SceneEcho(room->echo_block);
    echo->setPosition(centre);
    echo->setColor(1.0, 1.0, 1.0, 1.0);
    scene()->addCollisionChild(echo, COLLISION_SHAPE_BOX, 1);
    echo->custEntityType = "exit";
    room->owned.push_back(echo);
}

// A translucent box is drawn opaque; its alpha byte becomes a diamonds entry
// (low four bits in x, high four in y) paired with the box in carpets.
void physics_voxel_loader::addLevelBox(const Vector3& centre, int w, int h, int d,
                                       unsigned int colour)
{
    auto* box = new SceneMesh(MESH_QUADS);
    createTiledBox(box->getMesh(), w, h, d);
    box->bBox = box->getMesh()->calculateBBox();
    box->setPosition(centre);
    if ((colour & 0xFF000000u) != 0xFF000000u) {
        const unsigned int alpha = colour >> 24;
        room->diamonds.push_back(Vector3(alpha & 15, alpha >> 4, 0));
        room->carpets.push_back(box);
        colour |= 0xFF000000u;
    }
    box->setColor(Color(colour));
    box->setMaterialByName("CubeMaterial");
    scene()->addCollisionChild(box, COLLISION_SHAPE_BOX, 1);
    room->owned.push_back(box);
}

namespace {

// Which size a table entry stands for: 0, w, h or d.
enum extent : unsigned char { O, W, H, D };

struct tiled_corner {
    extent x, y, z, u, v;
};

// Faces y = 0, y = h, z = 0, z = d, x = 0, x = w, corners in drawing order.
// Faces y = 0 and x = 0 take their texture ranges from the other axis on
// purpose: stretched on boxes that are not square there.
constexpr tiled_corner tiledBoxFaces[6][4] = {
    {{W, O, D, W, D}, {O, O, D, W, O}, {O, O, O, O, O}, {W, O, O, O, D}},
    {{W, H, D, W, D}, {W, H, O, W, O}, {O, H, O, O, O}, {O, H, D, O, D}},
    {{O, H, O, O, H}, {W, H, O, W, H}, {W, O, O, W, O}, {O, O, O, O, O}},
    {{O, O, D, O, O}, {W, O, D, W, O}, {W, H, D, W, H}, {O, H, D, O, H}},
    {{O, O, D, O, H}, {O, H, D, D, H}, {O, H, O, D, O}, {O, O, O, O, O}},
    {{W, O, D, O, H}, {W, O, O, D, H}, {W, H, O, D, O}, {W, H, D, O, O}},
};

}  // namespace

void createTiledBox(Mesh* mesh, double w, double h, double d)
{
    if (!mesh)
        return;
    const double size[] = {0, w, h, d};
    for (const auto& face : tiledBoxFaces) {
        auto* polygon = new Polygon();
        for (const tiled_corner& c : face)
            polygon->addVertex(size[c.x], size[c.y], size[c.z], size[c.u], size[c.v]);
        mesh->addPolygon(polygon);
    }
    for (unsigned int p = 0; p < mesh->getPolygonCount(); ++p) {
        Polygon* polygon = mesh->getPolygon(p);
        for (unsigned int v = 0; v < polygon->getVertexCount(); ++v) {
            Vertex* vertex = polygon->getVertex(v);
            vertex->set(vertex->x + w / -2.0, vertex->y + h / -2.0, vertex->z + d / -2.0);
        }
    }
    mesh->calculateNormals(true, 90.0);
    mesh->calculateTangents();
    for (int array : {POSITION_ARRAY, COLOR_ARRAY, NORMAL_ARRAY, TEXCOORD_ARRAY, TANGENT_ARRAY})
        mesh->arrayDirty[array] = true;
}

}  // namespace Zarnock
