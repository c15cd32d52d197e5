// The voxel level loader: the greedy merge on small grids, level images read
// from a mounted folder (grid-size chunks, colour types, malformed files,
// images smaller than their grid), tiled boxes, and what a room gets from a
// level. No GL context.
#include <gtest/gtest.h>
#include <lodepng.h>

#include <climits>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <btBulletCollisionCommon.h>

#include "SceneEcho.h"
#include "SceneTestRig.h"
#include "ZarnCollisionSceneEntity.h"
#include "ZarnMaterial.h"
#include "ZarnMathTesting.h"
#include "ZarnMesh.h"
#include "ZarnResourceManager.h"
#include "ZarnSceneMesh.h"
#include "ZarnShader.h"
#include "fixtures/files/FileFixtures.h"
#include "physics.h"
#include "room.h"
#include "voxel_loader.h"

using namespace Zarnock;

namespace {

// One box reported by the loader: corner, size in voxels and the 32-bit word. The defaulted ==
// lets EXPECT_EQ compare whole vectors of boxes.
struct box {
    int x, y, z, w, h, d;
    unsigned int colour;
    bool operator==(const box&) const = default;
};

// Found by googletest through argument-dependent lookup to print boxes in failure messages.
// std::dec restores decimal output after the hex colour.
void PrintTo(const box& b, std::ostream* out)
{
    *out << "(" << b.x << ", " << b.y << ", " << b.z << ") size " << b.w << " x " << b.h << " x "
         << b.d << " colour 0x" << std::hex << b.colour << std::dec;
}

// Records every box passed to voxel in call order, so the merge and file tests check the loader's
// output without a scene.
class box_recorder : public voxel_loader {
public:
    void voxel(int x, int y, int z, int w, int h, int d, unsigned int colour) override
    {
        boxes.push_back({x, y, z, w, h, d, colour});
    }

    std::vector<box> boxes;
};

// A level image as words: slice z at columns z * X .. z * X + X - 1, the top
// row the highest layer, with optional padding right of and below the grid.
struct level {
    // Z slices of X columns sit side by side, so the image is X * Z + padColumns pixels wide and Y
    // + padRows high. Every word starts at 0, which merge treats as empty.
    level(int sizeX, int sizeY, int sizeZ, int padColumns = 0, int padRows = 0)
        : X(sizeX),
          Y(sizeY),
          Z(sizeZ),
          width(sizeX * sizeZ + padColumns),
          height(sizeY + padRows),
          words(width * height, 0)
    {
    }

    // Rows are flipped so layer y = 0 is the bottom grid row. For example, level(2, 2, 2).set(1,
    // 0, 1, w) writes row 1, column 1 * 2 + 1 = 3, which is index 7 of a 4-wide image.
    void set(int x, int y, int z, uint32_t word) { words[(Y - 1 - y) * width + z * X + x] = word; }
    // Only grid cells are written; padding keeps its words.
    void fill(uint32_t word)
    {
        for (int x = 0; x < X; ++x)
            for (int y = 0; y < Y; ++y)
                for (int z = 0; z < Z; ++z)
                    set(x, y, z, word);
    }

    // merge clears the words it consumes (see the stride test), so this helper empties the level
    // it runs on. A failed merge is recorded, but the boxes are still returned.
    std::vector<box> merged()
    {
        box_recorder recorder;
        EXPECT_TRUE(recorder.merge(words, width, X, Y, Z));
        return recorder.boxes;
    }

    // Each word goes out low byte first, so 0xFF336699 becomes the bytes 99 66 33 FF: the low byte
    // is red and the high byte alpha, as lodepng's RGBA input expects.
    std::vector<unsigned char> rgba() const
    {
        std::vector<unsigned char> bytes;
        for (uint32_t word : words)
            for (int shift = 0; shift < 32; shift += 8)
                bytes.push_back(static_cast<unsigned char>(word >> shift));
        return bytes;
    }

    int X, Y, Z;
    size_t width, height;
    std::vector<uint32_t> words;
};

// Two distinct opaque words, each with a high byte of FF.
constexpr uint32_t slate = 0xFFCD5A6A;
constexpr uint32_t moss = 0xFF3C8040;

struct merge_case {
    const char* name;
    // A builder rather than a level, so each test instance merges a fresh grid.
    std::function<level()> build;
    std::vector<box> expected;
};

class VoxelMergeCases : public testing::TestWithParam<merge_case> {};

TEST_P(VoxelMergeCases, ReportsTheBoxesInScanOrder)
{
    level grid = GetParam().build();
    // Order matters: the whole list is compared, so the scan order is part of what is tested.
    EXPECT_EQ(grid.merged(), GetParam().expected);
}

const merge_case mergeCases[] = {
    {"SolidBlockIsOneBox",
     [] {
         level l(3, 2, 4);
         l.fill(slate);
         return l;
     },
     {{0, 0, 0, 3, 2, 4, slate}}},
    {"DistinctWordsAreUnitBoxesXOutermostZInnermost",
     [] {
         level l(2, 2, 2);
         // Every voxel gets a different word, so nothing merges and the expected list shows the
         // scan order: x outermost, then y, then z.
         uint32_t word = 1;
         for (int x = 0; x < 2; ++x)
             for (int y = 0; y < 2; ++y)
                 for (int z = 0; z < 2; ++z)
                     l.set(x, y, z, word++);
         return l;
     },
     {{0, 0, 0, 1, 1, 1, 1},
      {0, 0, 1, 1, 1, 1, 2},
      {0, 1, 0, 1, 1, 1, 3},
      {0, 1, 1, 1, 1, 1, 4},
      {1, 0, 0, 1, 1, 1, 5},
      {1, 0, 1, 1, 1, 1, 6},
      {1, 1, 0, 1, 1, 1, 7},
      {1, 1, 1, 1, 1, 1, 8}}},
    {"LShapeGrowsAlongXFirst",
     [] {
         level l(2, 2, 1);
         // From (0, 0) the box grows along x to width 2. It cannot then grow in y because (1, 1)
         // is empty, so (0, 1) becomes a box of its own.
         l.set(0, 0, 0, slate);
         l.set(1, 0, 0, slate);
         l.set(0, 1, 0, slate);
         return l;
     },
     {{0, 0, 0, 2, 1, 1, slate}, {0, 1, 0, 1, 1, 1, slate}}},
    {"SameColourOtherAlphaIsAnotherBox",
     [] {
         level l(2, 1, 1);
         // Same RGB with a different alpha is a different word; merging compares all 32 bits.
         l.set(0, 0, 0, 0xFF112233);
         l.set(1, 0, 0, 0x80112233);
         return l;
     },
     {{0, 0, 0, 1, 1, 1, 0xFF112233}, {1, 0, 0, 1, 1, 1, 0x80112233}}},
    {"OnlyTheZeroWordIsEmpty",
     [] {
         level l(3, 1, 1);
         // A word with zero alpha but a nonzero colour byte is still a voxel.
         l.set(1, 0, 0, 0x00000001);
         return l;
     },
     {{1, 0, 0, 1, 1, 1, 0x00000001}}},
    {"ShorterLayerStopsTheHeight",
     [] {
         level l(2, 3, 1);
         l.fill(slate);
         // The top layer is not all slate across the box's width 2, so the first box stops at
         // height 2. The top layer then splits into one slate voxel and one moss voxel.
         l.set(1, 2, 0, moss);
         return l;
     },
     {{0, 0, 0, 2, 2, 1, slate}, {0, 2, 0, 1, 1, 1, slate}, {1, 2, 0, 1, 1, 1, moss}}},
    {"ShorterSliceStopsTheDepth",
     [] {
         level l(1, 2, 3);
         l.fill(slate);
         // The box grows x, then y to 2, then z until slice 2, which lacks (0, 1). That leaves (0,
         // 0, 2) alone.
         l.set(0, 1, 2, 0);
         return l;
     },
     {{0, 0, 0, 1, 2, 2, slate}, {0, 0, 2, 1, 1, 1, slate}}},
    {"OddCornerSplitsTheBlock",
     [] {
         level l(2, 2, 2);
         l.fill(slate);
         // The first box fills slice 0. Slice 1 is not uniform, so it gets a 2-wide row at y = 0,
         // then the lone slate voxel, then moss.
         l.set(1, 1, 1, moss);
         return l;
     },
     {{0, 0, 0, 2, 2, 1, slate},
      {0, 0, 1, 2, 1, 1, slate},
      {0, 1, 1, 1, 1, 1, slate},
      {1, 1, 1, 1, 1, 1, moss}}},
    {"TouchingRunsOfTwoColours",
     [] {
         level l(4, 1, 1);
         l.set(0, 0, 0, slate);
         l.set(1, 0, 0, slate);
         l.set(2, 0, 0, moss);
         l.set(3, 0, 0, moss);
         return l;
     },
     {{0, 0, 0, 2, 1, 1, slate}, {2, 0, 0, 2, 1, 1, moss}}},
    {"DeepColumnsPastSixtyFourSlices",
     [] {
         level l(2, 2, 130);
         // Voxels at z = 63 and 64 straddle the 64-slice mark and must merge into one box of depth
         // 2. The moss at 65 stops that run, and 129 is the last slice.
         for (int z : {0, 63, 64, 129})
             l.set(0, 0, z, slate);
         l.set(0, 0, 65, moss);
         l.set(1, 1, 70, moss);
         l.set(1, 0, 128, slate);
         return l;
     },
     {{0, 0, 0, 1, 1, 1, slate},
      {0, 0, 63, 1, 1, 2, slate},
      {0, 0, 65, 1, 1, 1, moss},
      {0, 0, 129, 1, 1, 1, slate},
      {1, 0, 128, 1, 1, 1, slate},
      {1, 1, 70, 1, 1, 1, moss}}},
};

INSTANTIATE_TEST_SUITE_P(VoxelLoader, VoxelMergeCases, testing::ValuesIn(mergeCases),
                         [](const testing::TestParamInfo<merge_case>& test) {
                             return test.param.name;
                         });

// Laid out by hand, so the addressing is checked apart from the `level` helper.
TEST(VoxelMerge, StrideIsTheImageWidthAndTheTopRowIsTheHighestLayer)
{
    // Padding is nonzero, so any read outside the grid would show up as an extra box.
    const uint32_t P = 0xFFABCDEF;  // padding, right of the grid and below it
    // The image is 6 pixels wide: 2 slices of 2 columns, then 2 columns of padding. The third row
    // is padding below the grid.
    std::vector<uint32_t> words = {
        11, 12, 13, 14, P, P,  // y = 1: x = 0, 1 of z = 0, then of z = 1
        21, 22, 23, 24, P, P,  // y = 0
        P,  P,  P,  P,  P, P,
    };
    box_recorder recorder;
    // The stride is 6, the image width, not X * Z = 4.
    ASSERT_TRUE(recorder.merge(words, 6, 2, 2, 2));

    const std::vector<box> expected = {
        {0, 0, 0, 1, 1, 1, 21}, {0, 0, 1, 1, 1, 1, 23}, {0, 1, 0, 1, 1, 1, 11},
        {0, 1, 1, 1, 1, 1, 13}, {1, 0, 0, 1, 1, 1, 22}, {1, 0, 1, 1, 1, 1, 24},
        {1, 1, 0, 1, 1, 1, 12}, {1, 1, 1, 1, 1, 1, 14},
    };
    EXPECT_EQ(recorder.boxes, expected);
    // Merge zeroes every grid word it reports and leaves the padding as it was.
    const std::vector<uint32_t> after = {
        0, 0, 0, 0, P, P, 0, 0, 0, 0, P, P, P, P, P, P, P, P,
    };
    EXPECT_EQ(words, after) << "the grid is cleared and the padding never touched";
}

struct refused_grid {
    const char* name;
    size_t wordCount;
    size_t width;
    int X, Y, Z;
};

class VoxelRefusedGrids : public testing::TestWithParam<refused_grid> {};

TEST_P(VoxelRefusedGrids, ReportNothingAndLeaveTheWords)
{
    const refused_grid& g = GetParam();
    // Every word is a voxel, so a grid that was wrongly accepted would report boxes.
    std::vector<uint32_t> words(g.wordCount, slate);
    box_recorder recorder;
    EXPECT_FALSE(recorder.merge(words, g.width, g.X, g.Y, g.Z));
    EXPECT_TRUE(recorder.boxes.empty());
    EXPECT_EQ(words, std::vector<uint32_t>(g.wordCount, slate));
}

// 4 < 2 * 3 columns. 12 words / 4 = 3 rows < Y = 4. INT_MAX sizes overflow any product of int. An
// empty buffer cannot hold even a 1 x 1 x 1 grid.
const refused_grid refusedGrids[] = {
    {"NarrowerThanXTimesZ", 12, 4, 2, 3, 3},
    {"LowerThanY", 12, 4, 2, 4, 2},
    {"LargestSizes", 16, 4, INT_MAX, INT_MAX, INT_MAX},
    {"NoWords", 0, 0, 1, 1, 1},
};

INSTANTIATE_TEST_SUITE_P(VoxelLoader, VoxelRefusedGrids, testing::ValuesIn(refusedGrids),
                         [](const testing::TestParamInfo<refused_grid>& test) {
                             return test.param.name;
                         });

TEST(VoxelMerge, NegativeSizeHoldsNoVoxel)
{
    std::vector<uint32_t> words(4, slate);
    box_recorder recorder;
    // A negative size is not refused: merge returns true with no boxes and leaves the words alone.
    EXPECT_TRUE(recorder.merge(words, 2, -2, 2, 1));
    EXPECT_TRUE(recorder.boxes.empty());
    EXPECT_EQ(words, std::vector<uint32_t>(4, slate));
}

// ---- level images in the archives

using texts = std::vector<std::pair<std::string, std::string>>;

texts gridTexts(const std::string& x, const std::string& y, const std::string& z)
{
    // Three PNG text chunks giving the grid size, which load reads by these exact keywords.
    return {{"VoxelGridDimX", x}, {"VoxelGridDimY", y}, {"VoxelGridDimZ", z}};
}

std::vector<unsigned char> encodePng(const level& image, const texts& chunks,
                                     LodePNGColorType colourType = LCT_RGBA)
{
    lodepng::State state;
    // auto_convert = 0 writes the requested colour type instead of one lodepng would pick.
    // text_compression = 0 writes plain tEXt chunks rather than zTXt.
    state.encoder.auto_convert = 0;
    state.encoder.text_compression = 0;
    state.info_png.color.colortype = colourType;
    for (const auto& [key, text] : chunks)
        lodepng_add_text(&state.info_png, key.c_str(), text.c_str());
    std::vector<unsigned char> png;
    const unsigned error = lodepng::encode(png, image.rgba(), static_cast<unsigned>(image.width),
                                           static_cast<unsigned>(image.height), state);
    // A broken fixture fails here with lodepng's own message.
    EXPECT_EQ(error, 0u) << lodepng_error_text(error);
    return png;
}

std::string bytesOf(const std::vector<unsigned char>& png)
{
    // The PNG bytes as a string, the form scratch.write takes.
    return std::string(png.begin(), png.end());
}

// Two slate voxels in a row, then a moss one: boxes (0,0,0,2,1,1) and (2,0,0,1,1,1).
level threeInARow()
{
    level l(3, 1, 1);
    l.set(0, 0, 0, slate);
    l.set(1, 0, 0, slate);
    l.set(2, 0, 0, moss);
    return l;
}

const std::vector<box> threeInARowBoxes = {{0, 0, 0, 2, 1, 1, slate}, {2, 0, 0, 1, 1, 1, moss}};

struct file_case {
    const char* name;
    std::function<std::string()> file;
    bool loads;
    std::vector<box> expected;
    bool logged;
};

class VoxelLevelFiles : public FileFixtures::FileLayerTest,
                        public testing::WithParamInterface<file_case> {};

TEST_P(VoxelLevelFiles, LoadFromTheArchives)
{
    const file_case& c = GetParam();
    // The file goes under media and load is given its path relative to that mounted folder.
    scratch.write("media/overlay/room/level.png", c.file());
    mountFolder("media");
    box_recorder recorder;
    // stderr is captured so each case can state whether a diagnostic was printed.
    testing::internal::CaptureStderr();
    EXPECT_EQ(recorder.load("overlay/room/level.png"), c.loads);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(recorder.boxes, c.expected);
    EXPECT_EQ(!log.empty(), c.logged) << log;
}

std::string png3x1x1(const texts& chunks)
{
    return bytesOf(encodePng(threeInARow(), chunks));
}

const file_case fileCases[] = {
    {"Level", [] { return png3x1x1(gridTexts("3", "1", "1")); }, true, threeInARowBoxes, false},
    {"LastChunkOfAKeywordWins",
     [] {
         // X is given twice; the later value 3 is the one used.
         return png3x1x1({{"VoxelGridDimX", "1"},
                          {"VoxelGridDimY", "1"},
                          {"VoxelGridDimZ", "1"},
                          {"VoxelGridDimX", "3"}});
     },
     true, threeInARowBoxes, false},
    {"SizesReadAsAtoi", [] { return png3x1x1(gridTexts("  +3 wide", "1x", "01")); }, true,
     threeInARowBoxes, false},
    {"SmallerGridLeavesTheRestUnread",
     [] { return png3x1x1(gridTexts("2", "1", "1")); },
     true,
     {{0, 0, 0, 2, 1, 1, slate}},
     false},
    {"NegativeSizeLoadsNothingAndIsTold",
     [] { return png3x1x1(gridTexts("3", "-1", "1")); },
     true,
     {},
     true},
    {"ZeroSize", [] { return png3x1x1(gridTexts("3", "0", "1")); }, false, {}, true},
    {"SizeWithoutDigits", [] { return png3x1x1(gridTexts("three", "1", "1")); }, false, {}, true},
    {"MissingSize",
     [] {
         return png3x1x1({{"VoxelGridDimX", "3"}, {"VoxelGridDimY", "1"}});
     },
     false,
     {},
     true},
    {"KeywordsAreCaseSensitive",
     [] {
         return png3x1x1({{"voxelgriddimx", "3"}, {"VoxelGridDimY", "1"}, {"VoxelGridDimZ", "1"}});
     },
     false,
     {},
     true},
    {"NarrowerThanTheGrid", [] { return png3x1x1(gridTexts("2", "1", "2")); }, false, {}, true},
    {"LowerThanTheGrid", [] { return png3x1x1(gridTexts("3", "2", "1")); }, false, {}, true},
    {"HugeSizeIsClampedAndRefused",
     [] { return png3x1x1(gridTexts("99999999999999999999", "1", "1")); },
     false,
     {},
     true},
    {"NotAPng", [] { return std::string("level, but not an image"); }, false, {}, true},
    {"EmptyFile", [] { return std::string(); }, false, {}, true},
    {"TruncatedPng",
     [] {
         std::string png = png3x1x1(gridTexts("3", "1", "1"));
         // Cuts off the 12-byte IEND chunk and the end of the chunk before it.
         return png.substr(0, png.size() - 20);
     },
     false,
     {},
     true},
};

INSTANTIATE_TEST_SUITE_P(VoxelLoader, VoxelLevelFiles, testing::ValuesIn(fileCases),
                         [](const testing::TestParamInfo<file_case>& test) {
                             return test.param.name;
                         });

class VoxelLevelArchive : public FileFixtures::FileLayerTest {};

TEST_F(VoxelLevelArchive, MissingFileIsRefusedSilently)
{
    mountFolder("media");
    box_recorder recorder;
    testing::internal::CaptureStderr();
    // A missing file returns false and prints nothing.
    EXPECT_FALSE(recorder.load("overlay/room/level.png"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(VoxelLevelArchive, NativeFilesAreNotSearched)
{
    // Written beside the mounted media folder, not inside it, so load must not find it.
    scratch.write("level.png", png3x1x1(gridTexts("3", "1", "1")));
    mountFolder("media");
    box_recorder recorder;
    EXPECT_FALSE(recorder.load("level.png"));
    EXPECT_TRUE(recorder.boxes.empty());
}

TEST_F(VoxelLevelArchive, FolderIsNoLevel)
{
    std::filesystem::create_directories(scratch.path("media/level.png"));
    mountFolder("media");
    box_recorder recorder;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(recorder.load("level.png"));
    // Whatever a folder prints is discarded; only the result and the empty box list are checked.
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(recorder.boxes.empty());
}

// Any colour type decodes to 8-bit RGBA: grey white and black become the
// opaque player-start and exit words.
TEST_F(VoxelLevelArchive, GreyImageGivesOpaqueWords)
{
    level image(2, 1, 1);
    image.set(0, 0, 0, 0xFFFFFFFF);
    image.set(1, 0, 0, 0xFF000000);
    // Encoded as an 8-bit grey image. It must still come back as the RGBA words the markers use.
    scratch.write("media/level.png", bytesOf(encodePng(image, gridTexts("2", "1", "1"), LCT_GREY)));
    mountFolder("media");
    box_recorder recorder;
    ASSERT_TRUE(recorder.load("level.png"));
    const std::vector<box> expected = {{0, 0, 0, 1, 1, 1, voxel_player_start},
                                       {1, 0, 0, 1, 1, 1, voxel_exit}};
    EXPECT_EQ(recorder.boxes, expected);
}

// ---- tiled boxes

void forEachVertex(const Mesh& mesh, const std::function<void(unsigned int, const Vertex&)>& visit)
{
    for (unsigned int p = 0; p < mesh.getPolygonCount(); ++p) {
        const Polygon& polygon = *mesh.getPolygon(p);
        for (unsigned int i = 0; i < polygon.getVertexCount(); ++i)
            visit(p, *polygon.getVertex(i));
    }
}

TEST(VoxelTiledBox, UnitBoxHasCornersAtHalfAndTexturesOfOne)
{
    Mesh mesh(MESH_QUADS);
    createTiledBox(&mesh, 1, 1, 1);
    // Six quads with four vertices each, with no vertex shared between faces.
    ASSERT_EQ(mesh.getPolygonCount(), 6u);
    EXPECT_EQ(mesh.getVertexCount(), 24);
    forEachVertex(mesh, [](unsigned int, const Vertex& v) {
        // The box is centred on the origin, so every coordinate is ±half of size 1.
        for (Number c : {v.x, v.y, v.z})
            EXPECT_EQ(std::fabs(c), 0.5) << describe(v);
        for (Number t : {v.texCoord.x, v.texCoord.y})
            EXPECT_TRUE(t == 0 || t == 1) << t;
    });
    // The bounding box equals the requested size.
    EXPECT_TRUE(vectorsNear(mesh.calculateBBox(), Vector3(1, 1, 1), 0));
}

// Smooth normals average the three faces at a corner, so every corner normal
// points out along the corner's diagonal only when all six faces face out.
TEST(VoxelTiledBox, CornerNormalsPointOutOfTheBox)
{
    Mesh mesh(MESH_QUADS);
    createTiledBox(&mesh, 2, 3, 5);
    forEachVertex(mesh, [](unsigned int face, const Vertex& v) {
        // A unit diagonal has each component 1 / √3, with the sign of the vertex's coordinate on
        // that axis.
        const Number third = 1 / std::sqrt(3.0);
        const Vector3 outward(std::copysign(third, v.x), std::copysign(third, v.y),
                              std::copysign(third, v.z));
        EXPECT_TRUE(vectorsNear(v.normal, outward, 1e-6))
            << "face " << face + 1 << " at " << describe(v);
    });
}

// A face lies across one axis; u and v each change along another axis, from
// their value at the low end to their value at the high end.
struct face_expectation {
    int axis;
    Number at;
    int uAxis;
    Number uLow, uHigh;
    int vAxis;
    Number vLow, vHigh;
};

Number along(const Vertex& v, int axis)
{
    // 0 is x and 1 is y; any other value is z.
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

// With w, h, d = 2, 3, 5: faces 2, 3, 4 and 6 repeat the texture once per
// unit of edge; faces 1 and 5 take their ranges from the other edge.
TEST(VoxelTiledBox, TextureCoordinatesFollowTheFaceTable)
{
    // at is ± half the size along the face's axis (1, 1.5 or 2.5). Because the box is centred, a
    // vertex is at the high end of an axis exactly when its coordinate there is positive.
    const face_expectation faces[6] = {
        {1, -1.5, 2, 0, 2, 0, 0, 5},  // y = 0: u along z over 0..w, v along x over 0..d
        {1, 1.5, 0, 0, 2, 2, 0, 5},   // y = h
        {2, -2.5, 0, 0, 2, 1, 0, 3},  // z = 0
        {2, 2.5, 0, 0, 2, 1, 0, 3},   // z = d
        {0, -1, 1, 0, 5, 2, 0, 3},    // x = 0: u along y over 0..d, v along z over 0..h
        {0, 1, 2, 5, 0, 1, 3, 0},     // x = w: both run backwards
    };
    Mesh mesh(MESH_QUADS);
    createTiledBox(&mesh, 2, 3, 5);
    ASSERT_EQ(mesh.getPolygonCount(), 6u);
    for (unsigned int p = 0; p < 6; ++p) {
        const face_expectation& f = faces[p];
        const Polygon& polygon = *mesh.getPolygon(p);
        ASSERT_EQ(polygon.getVertexCount(), 4u);
        for (unsigned int i = 0; i < 4; ++i) {
            const Vertex& v = *polygon.getVertex(i);
            SCOPED_TRACE("face " + std::to_string(p + 1) + " vertex " + std::to_string(i + 1));
            EXPECT_EQ(along(v, f.axis), f.at);
            EXPECT_EQ(v.texCoord.x, along(v, f.uAxis) > 0 ? f.uHigh : f.uLow);
            EXPECT_EQ(v.texCoord.y, along(v, f.vAxis) > 0 ? f.vHigh : f.vLow);
        }
    }
}

TEST(VoxelTiledBox, LongBoxStretchesTheBottomAlongItsShortEdge)
{
    Mesh mesh(MESH_QUADS);
    // Width 3 with depth 1: the bottom face's u runs along z but spans w, so it reaches 3.
    createTiledBox(&mesh, 3, 1, 1);
    const Polygon& bottom = *mesh.getPolygon(0);
    for (unsigned int i = 0; i < 4; ++i) {
        const Vertex& v = *bottom.getVertex(i);
        EXPECT_EQ(v.texCoord.x, v.z > 0 ? 3 : 0) << "u runs 0..3 along the edge of length 1";
    }
}

// ---- a room's level

// A room as its insertion leaves it before the level loads: the scene and the
// echo block first in `owned`, so that its death deletes the scene before the
// level entities.
class VoxelRoomLevel : public SceneTestRig {
protected:
    VoxelRoomLevel()
    {
        // The scene and the echo block take indices 0 and 1, which levelEntities skips.
        room.owned.push_back(scene);
        room.echo_block = new SceneEntity();
        room.owned.push_back(room.echo_block);
    }
    // die() releases what is in owned; the class comment gives the order that matters.
    ~VoxelRoomLevel() override { room.die(); }

    // What the loader appended to `owned`, past the scene and the echo block.
    std::vector<EventDispatcher*> levelEntities() const
    {
        return std::vector<EventDispatcher*>(room.owned.begin() + 2, room.owned.end());
    }

    // Returns (-1, -1, -1) when the entity has no collision or its shape is not a box. No real
    // half extent equals that, so the comparison fails visibly. The margin is included, hence the
    // 1e-6 tolerance.
    Vector3 halfExtentsOf(SceneEntity* entity) const
    {
        CollisionSceneEntity* collision = scene->getCollisionByScreenEntity(entity);
        auto* shape = collision ? dynamic_cast<btBoxShape*>(collision->shape) : nullptr;
        return shape ? fromBullet(shape->getHalfExtentsWithMargin()) : Vector3(-1, -1, -1);
    }

    void addCubeMaterial()
    {
        cubeMaterial = new Material("CubeMaterial");
        auto* shader = new FixedShader();
        cubeMaterial->addShader(shader, shader->createBinding(), true);
        cubeMaterial->setResourceName("CubeMaterial");
        services->getResourceManager()->addResource(cubeMaterial);
    }

    // Members are built in declaration order, so room and scene exist before the loader is given
    // their addresses.
    room_auto room{"", "", false};
    ExtCollisionScene* scene = new ExtCollisionScene();
    physics_voxel_loader loader{scene, &room};
    Material* cubeMaterial = nullptr;
};

TEST_F(VoxelRoomLevel, LevelBoxIsATiledBoxInTheScene)
{
    addCubeMaterial();
    // The centre is corner + size / 2 = (1 + 1, 2 + 0.5, 3 + 2), and the collision half extents
    // are size / 2 = (1, 0.5, 2).
    loader.voxel(1, 2, 3, 2, 1, 4, 0xFF336699);
    ASSERT_EQ(levelEntities().size(), 1u);
    auto* box = dynamic_cast<SceneMesh*>(levelEntities()[0]);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(vectorsNear(box->getPosition(), Vector3(2, 2.5, 5), 0));
    EXPECT_TRUE(vectorsNear(box->bBox, Vector3(2, 1, 4), 0));
    EXPECT_EQ(box->getMesh()->getMeshType(), MESH_QUADS);
    EXPECT_EQ(box->getMesh()->getVertexCount(), 24);
    // Channels come from the word's bytes, low byte first: 0x99 red, 0x66 green, 0x33 blue, and
    // alpha 0xFF gives 1.
    EXPECT_EQ(box->color.r, 0x99 / 255.0);
    EXPECT_EQ(box->color.g, 0x66 / 255.0);
    EXPECT_EQ(box->color.b, 0x33 / 255.0);
    EXPECT_EQ(box->color.a, 1.0);
    EXPECT_EQ(box->getMaterial(), cubeMaterial);
    ASSERT_EQ(scene->getNumEntities(), 1);
    EXPECT_EQ(scene->getEntity(0), box);
    EXPECT_TRUE(vectorsNear(halfExtentsOf(box), Vector3(1, 0.5, 2), 1e-6));
    EXPECT_TRUE(room.diamonds.empty());
    EXPECT_TRUE(room.carpets.empty());
}

TEST_F(VoxelRoomLevel, MissingCubeMaterialLeavesTheBoxWithout)
{
    testing::internal::CaptureStderr();
    loader.voxel(0, 0, 0, 1, 1, 1, 0xFF336699);
    // Whatever the missing material prints is discarded.
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(levelEntities().size(), 1u);
    EXPECT_EQ(dynamic_cast<SceneMesh*>(levelEntities()[0])->getMaterial(), nullptr);
}

struct translucent_case {
    const char* name;
    unsigned int colour;
    Vector3 diamond;
};

class VoxelTranslucentBoxes : public VoxelRoomLevel,
                              public testing::WithParamInterface<translucent_case> {};

TEST_P(VoxelTranslucentBoxes, AreDrawnOpaqueAndMarked)
{
    // Any alpha below 0xFF still draws an opaque box, lists it as a carpet, and adds one diamond
    // at the position the case gives.
    const translucent_case& c = GetParam();
    testing::internal::CaptureStderr();
    loader.voxel(0, 0, 0, 1, 1, 1, c.colour);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(levelEntities().size(), 1u);
    auto* box = dynamic_cast<SceneMesh*>(levelEntities()[0]);
    ASSERT_EQ(room.diamonds.size(), 1u);
    EXPECT_TRUE(vectorsNear(room.diamonds[0], c.diamond, 0));
    EXPECT_EQ(room.carpets, std::vector<SceneEntity*>{box});
    EXPECT_EQ(box->color.a, 1.0);
    EXPECT_EQ(box->color.r, (c.colour & 0xFF) / 255.0);
}

const translucent_case translucentCases[] = {
    {"Alpha5A", 0x5A0000FF, Vector3(10, 5, 0)},
    {"AlphaZeroWithAColour", 0x00000001, Vector3(0, 0, 0)},
    {"AlphaFE", 0xFE102030, Vector3(14, 15, 0)},
};

INSTANTIATE_TEST_SUITE_P(VoxelLoader, VoxelTranslucentBoxes, testing::ValuesIn(translucentCases),
                         [](const testing::TestParamInfo<translucent_case>& test) {
                             return test.param.name;
                         });

TEST_F(VoxelRoomLevel, PlayerStartIsTheCentreOfTheLastWhiteBox)
{
    // The start is the centre of the box, (1, 1, 1), and a later marker box replaces it: (4 + 0.5,
    // 0 + 1.5, 1 + 0.5). Neither box creates an entity.
    loader.voxel(0, 0, 0, 2, 2, 2, voxel_player_start);
    EXPECT_TRUE(vectorsNear(room.player_start, Vector3(1, 1, 1), 0));
    loader.voxel(4, 0, 1, 1, 3, 1, voxel_player_start);
    EXPECT_TRUE(vectorsNear(room.player_start, Vector3(4.5, 1.5, 1.5), 0));
    EXPECT_TRUE(levelEntities().empty());
    EXPECT_EQ(scene->getNumEntities(), 0);
}

TEST_F(VoxelRoomLevel, ExitEchoesTheEchoBlockWithAUnitBox)
{
    // The exit sits at the centre of the 3 x 1 x 1 box, (5.5, 0.5, 0.5), but its visual bounds and
    // collision are always a unit box.
    loader.voxel(4, 0, 0, 3, 1, 1, voxel_exit);
    ASSERT_EQ(levelEntities().size(), 1u);
    auto* exit = dynamic_cast<SceneEcho*>(levelEntities()[0]);
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(exit->getEntity(), room.echo_block);
    EXPECT_TRUE(vectorsNear(exit->getPosition(), Vector3(5.5, 0.5, 0.5), 0));
    EXPECT_EQ(exit->custEntityType.getSTLString(), "exit");
    EXPECT_EQ(exit->color.r + exit->color.g + exit->color.b + exit->color.a, 4.0);
    EXPECT_TRUE(vectorsNear(exit->bBox, Vector3(1, 1, 1), 0));
    EXPECT_TRUE(vectorsNear(halfExtentsOf(exit), Vector3(0.5, 0.5, 0.5), 1e-6));
    EXPECT_TRUE(room.diamonds.empty());
}

TEST_F(VoxelRoomLevel, NoRoomMakesNothing)
{
    // With no room, boxes and exits add nothing to the scene.
    physics_voxel_loader roomless(scene, nullptr);
    roomless.voxel(0, 0, 0, 1, 1, 1, 0xFF336699);
    roomless.voxel(1, 0, 0, 1, 1, 1, voxel_exit);
    EXPECT_EQ(scene->getNumEntities(), 0);
}

TEST_F(VoxelRoomLevel, SceneIsMadeOnceWhenNoneWasGiven)
{
    physics_voxel_loader sceneless(nullptr, &room);
    // Made on first use and returned again on later calls.
    ExtCollisionScene* made = sceneless.scene();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(sceneless.scene(), made);
    // Handed to the room, so its death deletes the scene the loader made.
    room.owned.insert(room.owned.begin(), made);
}

// The whole road: a level image in the archives becomes the room's level.
class VoxelRoomArchive : public VoxelRoomLevel {
protected:
    FileFixtures::ScratchFolder scratch;
    FileFixtures::ArchiveSearchPath archives;
};

TEST_F(VoxelRoomArchive, LevelImageFillsTheRoom)
{
    // The image holds a 2 x 1 x 2 slate block, a two-voxel exit at x = 3, the start at (2, 1, 1)
    // and one translucent voxel at (0, 1, 0).
    level image(4, 2, 2);
    image.set(0, 0, 0, slate);
    image.set(1, 0, 0, slate);
    image.set(0, 0, 1, slate);
    image.set(1, 0, 1, slate);
    image.set(3, 0, 0, voxel_exit);
    image.set(3, 0, 1, voxel_exit);
    image.set(2, 1, 1, voxel_player_start);
    image.set(0, 1, 0, 0x5A0000FF);
    scratch.write("media/overlay/room/level.png",
                  bytesOf(encodePng(image, gridTexts("4", "2", "2"))));
    ASSERT_TRUE(archives.mount(scratch.path("media")));

    testing::internal::CaptureStderr();
    ASSERT_TRUE(loader.load("overlay/room/level.png"));
    testing::internal::GetCapturedStderr();

    // Scan order is x outermost, so the entities come as the block, then the translucent box at x
    // = 0, y = 1, then the exit at x = 3. The start creates no entity.
    ASSERT_EQ(levelEntities().size(), 3u) << "one slate block, one marker box, one exit";
    EXPECT_EQ(scene->getNumEntities(), 3);
    auto* block = dynamic_cast<SceneMesh*>(levelEntities()[0]);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(vectorsNear(block->bBox, Vector3(2, 1, 2), 0));
    // The block's centre is (0 + 1, 0 + 0.5, 0 + 1).
    EXPECT_TRUE(vectorsNear(block->getPosition(), Vector3(1, 0.5, 1), 0));
    ASSERT_EQ(room.carpets.size(), 1u);
    EXPECT_EQ(room.carpets[0], levelEntities()[1]);
    EXPECT_TRUE(vectorsNear(room.carpets[0]->getPosition(), Vector3(0.5, 1.5, 0.5), 0));
    EXPECT_TRUE(vectorsNear(room.diamonds.at(0), Vector3(10, 5, 0), 0));
    auto* exit = dynamic_cast<SceneEcho*>(levelEntities()[2]);
    ASSERT_NE(exit, nullptr);
    // The exit box (3, 0, 0, 1, 1, 2) is centred at (3.5, 0.5, 1), and the start voxel's centre is
    // (2.5, 1.5, 1.5).
    EXPECT_TRUE(vectorsNear(exit->getPosition(), Vector3(3.5, 0.5, 1), 0));
    EXPECT_TRUE(vectorsNear(room.player_start, Vector3(2.5, 1.5, 1.5), 0));
}

}  // namespace
