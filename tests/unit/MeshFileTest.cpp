/*
 * Tests the binary mesh file that Mesh writes and reads. MeshBytes builds the expected bytes as a
 * header followed by vertex records, and triangleFile and triangleMesh describe the same triangle,
 * once as bytes and once through the Mesh API, so the writer and the reader are checked against
 * one expectation. The tests cover each vertex field, how stored bone weights are normalized, how
 * the mesh type splits records into polygons, how malformed or missing files are refused and
 * logged, and reads that start partway through an open OSFILE. Relative paths such as mesh.bin
 * name the files the fixture's scratch folder writes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "OSBasics.h"
#include "ZarnAssetWriter.h"
#include "ZarnLogger.h"
#include "ZarnMesh.h"
#include "fixtures/files/FileFixtures.h"

using namespace Zarnock;
using FileFixtures::FileLayerTest;
using FileFixtures::ScratchFolder;

namespace {

// Only the position is set; every other field keeps its MeshFileVertex default. Runs of these
// records use x as the record's index.
MeshFileVertex at(float x, float y = 0, float z = 0)
{
    MeshFileVertex record;
    record.position = {x, y, z};
    return record;
}

// Mesh file bytes, with runs of vertex records at x = 0, 1, 2...
class MeshBytes : public MeshFileRecords<MeshBytes> {
public:
    // Appends count records at x = 0, 1, 2 and so on, so a test can check that a vertex read back
    // has x equal to its record index. It returns *this so it chains after header().
    MeshBytes& vertices(int count)
    {
        for (int i = 0; i < count; ++i)
            vertex(at(static_cast<float>(i)));
        return *this;
    }
};

// The triangle (0,0,0), (1,0,0), (1,1,0) with distinct attributes.
MeshBytes triangleFile()
{
    // Only the first vertex carries a normal, a color and two bone assignments; the others differ
    // only in position and uv. Every field must match triangleMesh, because the writer test
    // compares the two byte for byte.
    MeshFileVertex first = at(0);
    first.normal.z = 1;
    first.color = {0.5f, 0.25f, 0.125f, 1};
    first.bones = {{3, 0.25f}, {9, 0.75f}};
    MeshFileVertex second = at(1);
    second.uv = {1, 0};
    MeshFileVertex third = at(1, 1);
    third.uv = {1, 1};
    return MeshBytes().header(MESH_TRIANGLES, 1).vertex(first).vertex(second).vertex(third);
}

// Builds the same triangle as triangleFile through the Mesh API: the last two addVertex arguments
// are the uv pair. The caller owns the returned mesh.
Mesh* triangleMesh()
{
    auto* mesh = new Mesh(MESH_TRIANGLES);
    auto* polygon = new Polygon();
    Vertex* first = polygon->addVertex(0, 0, 0, 0, 0);
    first->setNormal(0, 0, 1);
    first->vertexColor = Color(0.5, 0.25, 0.125, 1.0);
    first->addBoneAssignment(3, 0.25);
    first->addBoneAssignment(9, 0.75);
    polygon->addVertex(1, 0, 0, 1, 0);
    polygon->addVertex(1, 1, 0, 1, 1);
    mesh->addPolygon(polygon);
    return mesh;
}

// Every vertex of a mesh in drawing order, as the file stores it.
struct FlatVertex {
    // Holds position, normal, RGBA color and texture coordinate, in the order flatten fills them.
    // Because the comparison uses memcmp, it is bitwise: 0 and -0 differ.
    float values[12];
    std::vector<std::pair<unsigned int, float>> bones;
    bool operator==(const FlatVertex& other) const
    {
        return std::memcmp(values, other.values, sizeof values) == 0 && bones == other.bones;
    }
};

// Walks polygons in order and, within each, vertices in order. It narrows each Number to float so
// that a mesh built in memory compares equal to the same mesh after a trip through the file.
std::vector<FlatVertex> flatten(const Mesh& mesh)
{
    std::vector<FlatVertex> flat;
    for (unsigned int p = 0; p < mesh.getPolygonCount(); ++p) {
        const Polygon* polygon = mesh.getPolygon(p);
        for (unsigned int i = 0; i < polygon->getVertexCount(); ++i) {
            const Vertex& v = *polygon->getVertex(i);
            FlatVertex f;
            const Number values[12] = {v.x,
                                       v.y,
                                       v.z,
                                       v.normal.x,
                                       v.normal.y,
                                       v.normal.z,
                                       v.vertexColor.r,
                                       v.vertexColor.g,
                                       v.vertexColor.b,
                                       v.vertexColor.a,
                                       v.texCoord.x,
                                       v.texCoord.y};
            for (int k = 0; k < 12; ++k)
                f.values[k] = static_cast<float>(values[k]);
            for (int b = 0; b < v.getNumBoneAssignments(); ++b)
                f.bones.emplace_back(v.getBoneAssignment(b)->boneID,
                                     static_cast<float>(v.getBoneAssignment(b)->weight));
            flat.push_back(f);
        }
    }
    return flat;
}

// Gives one vertex count per polygon, in order, which is the compact form the tests use to assert
// how records were grouped into faces.
std::vector<unsigned int> polygonSizes(const Mesh& mesh)
{
    std::vector<unsigned int> sizes;
    for (unsigned int p = 0; p < mesh.getPolygonCount(); ++p)
        sizes.push_back(mesh.getPolygon(p)->getVertexCount());
    return sizes;
}

class MeshFileTest : public ::testing::Test {
protected:
    // Loads the bytes through a native file into the mesh.
    bool load(Mesh& mesh, const std::string& bytes)
    {
        scratch.write("mesh.bin", bytes);
        return mesh.loadMesh("mesh.bin");
    }

    // Each test gets its own scratch folder, so files such as mesh.bin never leak between tests.
    ScratchFolder scratch;
};

TEST_F(MeshFileTest, WriterLaysOutTypeCountAndVertexRecords)
{
    std::unique_ptr<Mesh> mesh(triangleMesh());
    ASSERT_TRUE(mesh->saveToFile("out.bin"));
    // The writer's output must equal the MeshBytes layout exactly, so any change to either one
    // breaks this test.
    EXPECT_EQ(scratch.read("out.bin"), triangleFile().bytes);
}

TEST_F(MeshFileTest, ReaderTakesEveryFieldOfTheRecord)
{
    // The mesh starts as quads so the test can show that the file's type replaces it.
    Mesh mesh(MESH_QUADS);
    ASSERT_TRUE(load(mesh, triangleFile().bytes));
    EXPECT_EQ(mesh.getMeshType(), MESH_TRIANGLES);
    ASSERT_EQ(polygonSizes(mesh), std::vector<unsigned int>({3}));
    const Polygon* polygon = mesh.getPolygon(0);
    const Vertex& first = *polygon->getVertex(0);
    EXPECT_EQ(first.restPosition.x, 0);
    EXPECT_EQ(first.normal.z, 1);
    EXPECT_EQ(first.restNormal.z, 1) << "the stored normal is the rest normal too";
    EXPECT_EQ(first.vertexColor.r, 0.5);
    EXPECT_EQ(first.vertexColor.b, 0.125);
    ASSERT_EQ(first.getNumBoneAssignments(), 2);
    EXPECT_EQ(first.getBoneAssignment(1)->boneID, 9u);
    EXPECT_EQ(first.getBoneAssignment(1)->weight, 0.75);
    // The file stores only bone IDs, so the bone pointer stays null until something resolves it.
    EXPECT_EQ(first.getBoneAssignment(1)->bone, nullptr);
    const Vertex& third = *polygon->getVertex(2);
    EXPECT_EQ(third.y, 1);
    EXPECT_EQ(third.restPosition.y, 1);
    EXPECT_EQ(third.texCoord.y, 1);

    // In this triangle u grows from 0 to 1 along x, so the computed tangent is expected at x = 1.
    // The face normal stays 0 because loading does not compute it.
    EXPECT_EQ(polygon->getFaceTangent().x, 1) << "tangents are computed after reading";
    EXPECT_EQ(first.tangent.x, 1);
    EXPECT_EQ(polygon->getFaceNormal().z, 0) << "face normals are not";
}

TEST_F(MeshFileTest, StoredWeightsAreClampedThenDividedByTheirSum)
{
    // Each case stores weights under bone ID 4. Example: {1.5, 0.5} clamps to {1, 0.5}, whose sum
    // is 1.5, which gives about 0.667 and 0.333. With {-1, 0.5} the first weight clamps to 0, so
    // the sum is 0.5 and the second weight reads back as 1.
    const struct {
        std::string name;
        std::vector<float> stored;
        std::vector<Number> read;
    } cases[] = {
        {"equal pair", {0.2f, 0.2f}, {0.5, 0.5}},
        {"above one counts as one", {1.5f, 0.5f}, {1 / 1.5, 0.5 / 1.5}},
        {"below zero counts as zero", {-1.0f, 0.5f}, {0, 1}},
        {"zero sum stays zero", {0.0f, 0.0f}, {0, 0}},
        {"none", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MeshFileVertex record = at(1);
        for (float w : c.stored)
            record.bones.emplace_back(4, w);
        Mesh mesh(MESH_POINTS);
        ASSERT_TRUE(load(mesh, MeshBytes().header(MESH_POINTS, 1).vertex(record).bytes));
        const Vertex& vertex = *mesh.getPolygon(0)->getVertex(0);
        // The number of assignments is kept even when their weights read back as zero.
        ASSERT_EQ(vertex.getNumBoneAssignments(), static_cast<int>(c.read.size()));
        for (size_t i = 0; i < c.read.size(); ++i)
            EXPECT_DOUBLE_EQ(vertex.getBoneAssignment(i)->weight, c.read[i]) << i;
    }
}

TEST_F(MeshFileTest, TheTypeGivesTheVerticesOfAFace)
{
    // Quads take 4 records a face and triangles 3. Every other type, including the unknown 7 and
    // the negative -3, takes one record a face. The face count times that size gives the number of
    // records that follow the header.
    const struct {
        std::string name;
        int meshType;
        uint32_t faces;
        std::vector<unsigned int> sizes;
    } cases[] = {
        {"quads", MESH_QUADS, 1, {4}},
        {"triangles", MESH_TRIANGLES, 2, {3, 3}},
        {"fan", MESH_TRIANGLE_FAN, 3, {1, 1, 1}},
        {"lines", MESH_LINES, 3, {1, 1, 1}},
        {"points", MESH_POINTS, 2, {1, 1}},
        {"unknown type", 7, 2, {1, 1}},
        {"negative type", -3, 1, {1}},
        {"no faces", MESH_TRIANGLES, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int records = 0;
        for (unsigned int size : c.sizes)
            records += size;
        Mesh mesh(MESH_QUADS);
        ASSERT_TRUE(load(mesh, MeshBytes().header(c.meshType, c.faces).vertices(records).bytes));
        // The stored type is kept as it stands, even when it is unknown or negative.
        EXPECT_EQ(mesh.getMeshType(), c.meshType);
        EXPECT_EQ(polygonSizes(mesh), c.sizes);
        // The index i / size picks the polygon and i % size picks the vertex. For triangles,
        // record 4 is polygon 1, vertex 1, with x = 4. For no faces, records is 0, so c.sizes[0]
        // is never read.
        for (int i = 0; i < records; ++i)
            EXPECT_EQ(mesh.getPolygon(i / c.sizes[0])->getVertex(i % c.sizes[0])->x, i);
    }
}

TEST_F(MeshFileTest, PolygonsReadAreAppendedAndTheArraysMarkedDirty)
{
    Mesh mesh(MESH_QUADS);
    mesh.addPolygon(new Polygon());
    // The flags are cleared first, so only the load can have set them. Only the first
    // RENDER_ARRAY_TYPE_COUNT of the RENDER_ARRAY_SLOTS flags are expected to be set again.
    for (bool& flag : mesh.arrayDirty)
        flag = false;
    ASSERT_TRUE(load(mesh, triangleFile().bytes));
    // The empty polygon already in the mesh stays first, and the polygon that was read is appended
    // after it.
    EXPECT_EQ(polygonSizes(mesh), std::vector<unsigned int>({0, 3}));
    for (int type = 0; type < RENDER_ARRAY_SLOTS; ++type)
        EXPECT_EQ(mesh.arrayDirty[type], type < RENDER_ARRAY_TYPE_COUNT) << type;
}

TEST_F(MeshFileTest, MalformedFilesAreRefusedAndLeaveTheMeshAlone)
{
    MeshFileVertex oneBone = at(0);
    oneBone.bones = {{1, 0.5f}};
    const std::string twoRecords = MeshBytes().vertices(2).bytes;

    // The offsets assume an 8-byte header and 52 bytes for a record with no bones. So 8 + 52 * 2 +
    // 30 cuts 30 bytes into the third record, and header(...).substr(0, 6) stops inside the
    // header. A face count of 0xFFFFFFFF has all bits set, which a signed 32-bit read sees as -1.
    // The second argument to vertex() is the bone count written, whatever the record holds.
    const struct {
        std::string name;
        std::string bytes;
    } cases[] = {
        {"empty file", ""},
        {"header cut short", MeshBytes().header(MESH_TRIANGLES, 1).bytes.substr(0, 6)},
        {"face count larger than the file",
         MeshBytes().header(MESH_TRIANGLES, 5).vertices(3).bytes},
        {"negative face count", MeshBytes().header(MESH_TRIANGLES, 0xFFFFFFFFu).vertices(3).bytes},
        {"last record cut",
         MeshBytes().header(MESH_TRIANGLES, 1).vertices(3).bytes.substr(0, 8 + 52 * 2 + 30)},
        {"bone count larger than the file",
         MeshBytes().header(MESH_POINTS, 1).vertex(at(0), 0xFFFFFFFFu).bytes},
        // 13 assignments are 104 bytes: the two records after it.
        {"bone count reaching into the next records",
         MeshBytes().header(MESH_POINTS, 3).vertex(at(0), 13).raw(twoRecords).bytes},
        {"bone assignments cut", MeshBytes().header(MESH_POINTS, 1).vertex(oneBone, 2).bytes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh(MESH_LINES);
        mesh.addPolygon(new Polygon());
        testing::internal::CaptureStderr();
        EXPECT_FALSE(load(mesh, c.bytes));
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("Error reading mesh file"), std::string::npos) << log;
        // On failure the mesh keeps its type and its one empty polygon, so no partly read polygons
        // are appended.
        EXPECT_EQ(mesh.getMeshType(), MESH_LINES);
        EXPECT_EQ(polygonSizes(mesh), std::vector<unsigned int>({0}));
    }
}

// Each failure is a line of its own, so the next log line starts afresh.
TEST_F(MeshFileTest, MissingFilesAreLoggedWithTheirPathOnALineOfTheirOwn)
{
    Mesh mesh(MESH_LINES);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(mesh.loadMesh("missing/mesh.bin"));
    EXPECT_FALSE(mesh.saveToFile("no-such-folder/out.bin"));
    Logger::log("next line\n");
    // Each message ends in a newline, so the following log line starts at the beginning of a line.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error opening mesh file missing/mesh.bin\n"
              "Error opening mesh file for saving: no-such-folder/out.bin\n"
              "next line\n");
    EXPECT_EQ(mesh.getMeshType(), MESH_LINES);
}

// /dev/full takes the open and refuses every byte. A small mesh stays in
// the stream's buffer until the close, whose failure is logged too.
TEST_F(MeshFileTest, AFileTheDiskRefusesIsLoggedAndAnswersFalse)
{
    // The test is skipped where the system has no /dev/full.
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "this system has no /dev/full to fill";
    Mesh mesh(MESH_LINES);
    mesh.addPolygon(new Polygon());
    // Two vertices are small enough to stay buffered, so the failure shows up only at the close,
    // and that is the only message expected.
    mesh.getPolygon(0)->addVertex(1, 2, 3);
    mesh.getPolygon(0)->addVertex(4, 5, 6);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(mesh.saveToFile("/dev/full"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error writing file: closing /dev/full failed\n");
}

TEST_F(MeshFileTest, TheFileConstructorStartsAsTrianglesAndTakesTheFileType)
{
    scratch.write("lines.bin", MeshBytes().header(MESH_LINES, 2).vertices(2).bytes);
    // Loading a file replaces the constructor's starting type with the type stored in the file.
    const Mesh fromFile(String("lines.bin"));
    EXPECT_EQ(fromFile.getMeshType(), MESH_LINES);
    EXPECT_EQ(fromFile.getPolygonCount(), 2u);

    testing::internal::CaptureStderr();
    const Mesh missing(String("absent.bin"));
    // The error message for the missing file is captured and thrown away, which keeps the test
    // output quiet.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(missing.getMeshType(), MESH_TRIANGLES);
    EXPECT_EQ(missing.getPolygonCount(), 0u);
}

TEST_F(MeshFileTest, NullFilesAreRefused)
{
    Mesh mesh(MESH_TRIANGLES);
    EXPECT_FALSE(mesh.loadFromFile(nullptr));
    // The result of this save is not examined. The test requires only that it returns and leaves
    // the mesh without polygons.
    mesh.saveToFile(static_cast<OSFILE*>(nullptr));
    EXPECT_EQ(mesh.getPolygonCount(), 0u);
}

// The mesh must have a first polygon with at least one vertex. The two weights already sum to 1,
// so normalizing on read leaves them as 0.25 and 0.75, and the round trip compares equal.
Mesh* withBones(Mesh* mesh)
{
    Vertex* vertex = mesh->getPolygon(0)->getVertex(0);
    vertex->addBoneAssignment(2, 0.25);
    vertex->addBoneAssignment(5, 0.75);
    return mesh;
}

// Returns a new mesh of the given type after build fills it. The caller owns the mesh.
Mesh* generated(int meshType, const std::function<void(Mesh&)>& build)
{
    auto* mesh = new Mesh(meshType);
    build(*mesh);
    return mesh;
}

// Vertex i sits at (i, i*i, -i) with uv (0.1i, 0.2i), so no two vertices are alike and a change in
// their order would show.
Polygon* strip(int count)
{
    auto* polygon = new Polygon();
    for (int i = 0; i < count; ++i)
        polygon->addVertex(i, i * i, -i, 0.1 * i, 0.2 * i);
    return polygon;
}

// A written mesh reads back with the same vertices in the same order; types
// of one-vertex faces come back as one polygon a vertex.
TEST_F(MeshFileTest, WrittenMeshesReadBackVertexForVertex)
{
    // One-vertex types change how the polygons are split but not the vertex sequence. A fan of
    // five reads back as five one-vertex polygons, and two 2-vertex lines read back as four.
    // flatten compares the vertex sequences regardless of that split.
    const struct {
        std::string name;
        std::function<Mesh*()> make;
        std::vector<unsigned int> readSizes;
    } cases[] = {
        {"box of quads",
         [] { return withBones(generated(MESH_QUADS, [](Mesh& m) { m.createBox(1, 2, 3); })); },
         std::vector<unsigned int>(6, 4)},
        {"sphere of triangles",
         [] { return generated(MESH_TRIANGLES, [](Mesh& m) { m.createSphere(1, 3, 4); }); },
         std::vector<unsigned int>(16, 3)},
        {"fan of five",
         [] { return generated(MESH_TRIANGLE_FAN, [](Mesh& m) { m.addPolygon(strip(5)); }); },
         std::vector<unsigned int>(5, 1)},
        {"lines",
         [] {
             return generated(MESH_LINES, [](Mesh& m) {
                 m.addPolygon(strip(2));
                 m.addPolygon(strip(2));
             });
         },
         std::vector<unsigned int>(4, 1)},
        {"empty", [] { return new Mesh(MESH_QUADS); }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Mesh> written(c.make());
        ASSERT_TRUE(written->saveToFile("round.bin"));
        Mesh read(MESH_POINTS);
        ASSERT_TRUE(read.loadMesh("round.bin"));
        EXPECT_EQ(read.getMeshType(), written->getMeshType());
        EXPECT_EQ(polygonSizes(read), c.readSizes);
        EXPECT_TRUE(flatten(read) == flatten(*written));
    }
}

TEST_F(MeshFileTest, PolygonsOfTheWrongSizeAreSkippedSoTheFileStillReads)
{
    Mesh written(MESH_QUADS);
    written.addPolygon(strip(4));
    written.addPolygon(strip(3));
    written.addPolygon(strip(4));
    // The 42 marks the third polygon. Reading it back as polygon 1 shows that the skipped 3-vertex
    // polygon wrote no records at all.
    written.getPolygon(2)->getVertex(0)->x = 42;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(written.saveToFile("quads.bin"));
    const std::string log = testing::internal::GetCapturedStderr();
    // A 3-vertex polygon does not fit a quad mesh, so the writer skips it and reports the count of
    // skipped polygons in the log.
    EXPECT_NE(log.find("1 polygons skipped"), std::string::npos) << log;

    Mesh read(MESH_QUADS);
    ASSERT_TRUE(read.loadMesh("quads.bin"));
    EXPECT_EQ(polygonSizes(read), std::vector<unsigned int>({4, 4}));
    EXPECT_EQ(read.getPolygon(1)->getVertex(0)->x, 42);
}

// Scene files embed meshes: the reader starts at the file's position and
// stops right after the mesh, in archives as on disk.
class EmbeddedMeshTest : public FileLayerTest {};

TEST_F(EmbeddedMeshTest, ReadingStopsAfterTheMesh)
{
    // The reader starts at offset 4, after HEAD, and must stop exactly at the end of the mesh. The
    // request for 8 bytes of tail then yields only the 4 bytes of TAIL.
    const std::string contents = "HEAD" + triangleFile().bytes + "TAIL";
    mountZip("content.zip", {{"packed/scene.bin", contents}});
    scratch.write("native/scene.bin", contents);
    const struct {
        std::string name;
        std::string path;
        int fileType;
    } cases[] = {
        {"archive", "packed/scene.bin", OSFILE_ARCHIVE},
        {"native", "native/scene.bin", OSFILE_NATIVE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same bytes are opened both from the mounted archive and from the scratch folder, and
        // fileType confirms which layer served each one.
        OSFILE* file = OSBasics::open(c.path, "rb");
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->fileType, c.fileType);
        char head[4];
        ASSERT_EQ(OSBasics::read(head, 1, 4, file), 4u);
        Mesh mesh(MESH_QUADS);
        EXPECT_TRUE(mesh.loadFromFile(file));
        char tail[8] = {};
        EXPECT_EQ(OSBasics::read(tail, 1, sizeof tail, file), 4u);
        EXPECT_EQ(std::string(tail, 4), "TAIL");
        OSBasics::close(file);
        EXPECT_EQ(polygonSizes(mesh), std::vector<unsigned int>({3}));
    }
}

TEST_F(EmbeddedMeshTest, ACountReachingPastTheEmbeddedMeshIsCaughtAtTheFileEnd)
{
    // The header announces 2 triangles, which is 6 records, but only 3 records and TAIL follow.
    // The read runs into the end of the archive entry and is refused, so no polygons are added.
    const std::string contents = MeshBytes().header(MESH_TRIANGLES, 2).vertices(3).bytes + "TAIL";
    mountZip("content.zip", {{"scene.bin", contents}});
    OSFILE* file = OSBasics::open("scene.bin", "rb");
    ASSERT_NE(file, nullptr);
    Mesh mesh(MESH_QUADS);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(mesh.loadFromFile(file));
    testing::internal::GetCapturedStderr();
    OSBasics::close(file);
    EXPECT_EQ(mesh.getPolygonCount(), 0u);
}

}  // namespace
