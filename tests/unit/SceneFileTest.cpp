// The scene file: byte fixtures made in the tests and read into scenes
// (header, the four kinds of record, strings, properties, malformed counts
// and lengths, files cut short), and scenes saved and read back. No GL.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "CapturedOutput.h"
#include "HeapProbe.h"
#include "LittleEndianBytes.h"
#include "OSBasics.h"
#include "SceneTestRig.h"
#include "ZarnCamera.h"
#include "ZarnMaterial.h"
#include "ZarnMesh.h"
#include "ZarnResourceManager.h"
#include "ZarnSceneFile.h"
#include "ZarnSceneMesh.h"
#include "ZarnShader.h"

using namespace Zarnock;

namespace {

// A scene file written field by field.
class SceneBytes : public LittleEndianBytes<SceneBytes> {
public:
    // A scene-file string is an i32 byte count followed by the bytes themselves, with no
    // terminator. For example, "stone" takes 4 + 5 = 9 bytes.
    SceneBytes& str(const std::string& text)
    {
        i32(static_cast<int32_t>(text.size()));
        return raw(text);
    }
    // The header is six doubles, a one-byte lightmap flag and a u32 record count: 6 × 8 + 1 + 4 =
    // 53 bytes. The doubles 0.1 to 0.3 become the clear colour's r, g and b, and 0.4 to 0.6 the
    // ambient colour's. The file carries no alpha for either colour.
    SceneBytes& header(uint8_t lightmapFlag, uint32_t objects)
    {
        for (double c : {0.1, 0.2, 0.3, 0.4, 0.5, 0.6})
            f64(c);
        return byte(lightmapFlag).u32(objects);
    }
    // Position, quaternion w first, type.
    SceneBytes& common(int32_t type, Vector3 position = Vector3(), double w = 1, double x = 0,
                       double y = 0, double z = 0)
    {
        f64(position.x).f64(position.y).f64(position.z);
        // Seven doubles and an i32 make 60 bytes. That is the whole record for a type that needs
        // nothing more, such as types 1 and 9 below. The defaults give the identity rotation.
        return f64(w).f64(x).f64(y).f64(z).i32(type);
    }
    // A mesh file body: one triangle, no bone assignments.
    SceneBytes& triangleMesh()
    {
        // MESH_TRIANGLES is followed by a u32 polygon count of 1. Its three corners follow, each
        // 12 floats plus a u32 bone-assignment count, so 52 bytes per corner.
        i32(MESH_TRIANGLES).u32(1);
        for (int corner = 0; corner < 3; ++corner) {
            // Each comparison gives 1 only on its own corner, so the corners land at (0,0,0),
            // (1,0,0) and (0,1,0).
            f32(corner == 1).f32(corner == 2).f32(0);  // position
            f32(0).f32(0).f32(1);                      // normal
            f32(1).f32(1).f32(1).f32(1);               // colour
            f32(0).f32(0).u32(0);                      // uv, no assignments
        }
        return *this;
    }
    // The properties are an i32 pair count, then each name and value as strings. An empty list is
    // just a four-byte zero.
    SceneBytes& props(const std::vector<std::pair<std::string, std::string>>& pairs)
    {
        i32(static_cast<int32_t>(pairs.size()));
        for (const auto& [name, value] : pairs)
            str(name).str(value);
        return *this;
    }
    SceneBytes& meshRecord(const std::string& material,
                           const std::vector<std::pair<std::string, std::string>>& pairs = {})
    {
        // Type 0 is a mesh record: material name, four colour doubles, the mesh, then properties.
        // No lightmap index is written before the name, so this layout reads correctly only after
        // a header whose flag is not 1.
        common(0).str(material).f64(1).f64(0.5).f64(0.25).f64(1);
        return triangleMesh().props(pairs);
    }
};

// Records each loadCollisionChild call the reader makes, instead of building collision, so a test
// can count the calls and check their arguments.
class CollisionCountingScene : public Scene {
public:
    CollisionCountingScene() : Scene(true) {}
    void loadCollisionChild(SceneEntity* entity, bool flag, int type) override
    {
        calls.push_back({entity, flag, type});
    }
    struct Call {
        SceneEntity* entity;
        bool flag;
        int type;
    };
    std::vector<Call> calls;
};

}  // namespace

class SceneFileTest : public SceneTestRig {
protected:
    SceneFileTest() { scene.ownsChildren = true; }

    // Loads quietly; the log is kept.
    void load(const SceneBytes& bytes, Scene& into)
    {
        // Captures the reader's stderr so the run stays quiet and log holds it for logged(). Each
        // load replaces the log of the previous one.
        testing::internal::CaptureStderr();
        SceneFile::loadScene(&into, bytes.save("scene.bin"));
        log = testing::internal::GetCapturedStderr();
    }
    void load(const SceneBytes& bytes) { load(bytes, scene); }
    // This is a substring match, so a line counts wherever it appears in the log.
    bool logged(const std::string& line) const { return log.find(line) != std::string::npos; }

    CollisionCountingScene scene;
    std::string log;
};

// The header alone is 6 × 8 colour bytes, plus 1 flag byte, plus a 4-byte count: 53 bytes. No
// records follow it.
TEST_F(SceneFileTest, HeaderAloneSetsColoursAndTheLightmapFlag)
{
    SceneBytes bytes;
    bytes.header(1, 0);
    ASSERT_EQ(bytes.bytes.size(), 53u);
    load(bytes);
    EXPECT_EQ(scene.clearColor.r, 0.1);
    EXPECT_EQ(scene.clearColor.b, 0.3);
    EXPECT_EQ(scene.clearColor.a, 1);
    EXPECT_EQ(scene.ambientColor.g, 0.5);
    EXPECT_EQ(scene.ambientColor.a, 1);
    EXPECT_TRUE(scene.hasLightmaps);
    // Reading a clear colour from the file does not turn useClearColor on.
    EXPECT_FALSE(scene.useClearColor);
    EXPECT_EQ(scene.getNumEntities(), 0);
    EXPECT_TRUE(logged("Loading scene (0 objects)\n"));
    EXPECT_FALSE(logged("Error"));
}

TEST_F(SceneFileTest, LightmapFlagOtherThanOneReadsNoLightmapIndex)
{
    SceneBytes bytes;
    // Flag 2 is neither 0 nor 1, and meshRecord writes no lightmap index. The record therefore
    // parses only if the reader skips the index for every flag but 1.
    bytes.header(2, 1).meshRecord("none");
    load(bytes);
    EXPECT_FALSE(scene.hasLightmaps);
    ASSERT_EQ(scene.getNumStaticGeometry(), 1);
    // No index was read, so the mesh keeps 0.
    EXPECT_EQ(scene.getStaticGeometry(0)->lightmapIndex, 0);
    EXPECT_FALSE(logged("Error"));
}

TEST_F(SceneFileTest, MeshRecordBecomesAStaticMeshInTheEntityList)
{
    SceneBytes bytes;
    // With the flag at 1, the mesh record carries an i32 lightmap index (7) before the material
    // name. A quaternion of w 0, y 1 is a half turn about y.
    bytes.header(1, 1).common(0, Vector3(1, 2, 3), 0, 0, 1, 0).i32(7).str("stone");
    // The colour is (1, 0.5, 0.25, 0.75), checked below through its g and a.
    bytes.f64(1).f64(0.5).f64(0.25).f64(0.75).triangleMesh().props({{"kind", "wall"}});
    load(bytes);
    ASSERT_EQ(scene.getNumStaticGeometry(), 1);
    SceneMesh* mesh = scene.getStaticGeometry(0);
    EXPECT_EQ(scene.getEntity(0), mesh);
    EXPECT_EQ(mesh->lightmapIndex, 7);
    EXPECT_EQ(mesh->color.g, 0.5);
    EXPECT_EQ(mesh->color.a, 0.75);
    EXPECT_EQ(mesh->getMesh()->getPolygonCount(), 1u);
    EXPECT_EQ(mesh->getMesh()->getMeshType(), MESH_TRIANGLES);
    EXPECT_EQ(mesh->getRenderer(), &renderer);
    EXPECT_EQ(mesh->getPosition().z, 3);
    EXPECT_EQ(mesh->getRotationQuat().y, 1);
    // Loading leaves the transform's matrix rebuilt rather than dirty.
    EXPECT_FALSE(mesh->isMatrixDirty());
    EXPECT_EQ(mesh->getEntityProp("kind"), String("wall"));
    EXPECT_EQ(mesh->getMaterial(), nullptr) << "no material of that name";
    EXPECT_TRUE(logged("adding mesh (texture: stone)\n"));
}

TEST_F(SceneFileTest, MaterialIsFoundByName)
{
    Material* material = registerMaterial("stone");
    SceneBytes bytes;
    // The flag is 0, so meshRecord's layout, which has no index, fits.
    bytes.header(0, 1).meshRecord("stone");
    load(bytes);
    ASSERT_EQ(scene.getNumStaticGeometry(), 1);
    EXPECT_EQ(scene.getStaticGeometry(0)->getMaterial(), material);
}

TEST_F(SceneFileTest, PropertiesAskForFaceNormalsAndCollision)
{
    SceneBytes bytes;
    bytes.header(0, 2)
        .meshRecord("a", {{"vertexnormals", "false"}, {"collision", "mesh"}})
        .meshRecord("b", {{"vertexnormals", "False"}, {"collision", "box"}});
    load(bytes);
    ASSERT_EQ(scene.getNumStaticGeometry(), 2);
    // Only the lowercase "false" switches vertex normals off; "False" leaves them on.
    EXPECT_FALSE(scene.getStaticGeometry(0)->getMesh()->getPolygon(0)->useVertexNormals);
    EXPECT_TRUE(scene.getStaticGeometry(1)->getMesh()->getPolygon(0)->useVertexNormals);
    // Only "mesh" leads to a loadCollisionChild call, here with false and 3; "box" leads to none.
    ASSERT_EQ(scene.calls.size(), 1u);
    EXPECT_EQ(scene.calls[0].entity, scene.getStaticGeometry(0));
    EXPECT_FALSE(scene.calls[0].flag);
    EXPECT_EQ(scene.calls[0].type, 3);
}

TEST_F(SceneFileTest, OtherTypesTakeSixtyBytesAndCustomEntitiesFollow)
{
    SceneBytes bytes;
    // Types 1 and 9 are 60-byte records with nothing after the common part. Type 3 is a custom
    // entity: a type-name string, then properties.
    bytes.header(0, 3).common(1).common(9);
    bytes.common(3, Vector3(4, 5, 6)).str("spawn").props({{"team", "red"}});
    load(bytes);
    SceneEntity* spawn = scene.getCustomEntityByType("spawn");
    ASSERT_NE(spawn, nullptr);
    EXPECT_EQ(spawn->getPosition().y, 5);
    EXPECT_EQ(spawn->getEntityProp("team"), String("red"));
    EXPECT_EQ(scene.getNumEntities(), 0) << "custom entities are not drawn";
    EXPECT_EQ(spawn->getRenderer(), nullptr);
    EXPECT_TRUE(logged("loading entity\n"));
    EXPECT_FALSE(logged("Error"));
}

TEST_F(SceneFileTest, CameraRecordMovesTheDefaultCameraAndAddsItsProperties)
{
    Camera* camera = scene.getDefaultCamera();
    // A property added before loading shows that the file's properties are appended to the list,
    // not written over it.
    camera->entityProps.push_back({"mine", "1"});
    SceneBytes bytes;
    // Type 2 moves the existing default camera. Unlike type 3, it has no name string, only
    // properties after the common part.
    bytes.header(0, 1).common(2, Vector3(0, 10, -5), 0, 1, 0, 0).props({{"fov", "60"}});
    load(bytes);
    EXPECT_EQ(camera->getPosition().y, 10);
    EXPECT_EQ(camera->getRotationQuat().x, 1);
    ASSERT_EQ(camera->entityProps.size(), 2u);
    EXPECT_EQ(camera->entityProps[0].name, String("mine"));
    EXPECT_EQ(camera->entityProps[1].value, String("60"));
}

TEST_F(SceneFileTest, StringStopsAtItsFirstZeroByteButConsumesItsCount)
{
    SceneBytes bytes;
    // A count of 5 over "ab\0cd" gives a name that ends at the zero, yet all five bytes are
    // consumed. That is why the properties after it still parse.
    bytes.header(0, 1).common(3).i32(5).raw(std::string("ab\0cd", 5)).props({{"k", "v"}});
    load(bytes);
    SceneEntity* entity = scene.getCustomEntityByType("ab");
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(entity->getEntityProp("k"), String("v"));
}

TEST_F(SceneFileTest, StringLongerThanItsBufferKeeps1023BytesAndStaysAligned)
{
    // 1500 bytes overflow the reader's buffer: the first 1023 are kept and the rest skipped. The
    // following "exit" record being found proves the reader stayed aligned.
    const std::string longName(1500, 'x');
    SceneBytes bytes;
    bytes.header(0, 2).common(3).str(longName).props({});
    bytes.common(3).str("exit").props({});
    load(bytes);
    EXPECT_NE(scene.getCustomEntityByType(longName.substr(0, 1023)), nullptr);
    EXPECT_NE(scene.getCustomEntityByType("exit"), nullptr);
}

TEST_F(SceneFileTest, MalformedFilesStopWithALogLineKeepingWholeRecords)
{
    struct Case {
        const char* name;
        SceneBytes bytes;
        int customEntities;  // "spawn" entities that stay
    };
    // This is one whole custom-entity record, appended after each header so each case shows
    // whether records before the fault survive.
    SceneBytes spawn;
    spawn.common(3).str("spawn").props({});
    // b is taken by value, so each case gets its own copy with the spawn record added.
    const auto withSpawn = [&spawn](SceneBytes b) { return b.raw(spawn.bytes); };
    // Most headers claim two records, where the spawn is whole and the second is broken. "header
    // cut short" is 20 bytes, under the 53-byte header. "count larger than the file" keeps not
    // even the whole spawn.
    Case cases[] = {
        {"header cut short", SceneBytes().raw(std::string(20, '\0')), 0},
        {"count larger than the file", withSpawn(SceneBytes().header(0, 0xFFFFFFFFu)), 0},
        {"negative string count", withSpawn(SceneBytes().header(0, 2)).common(3).i32(-4), 1},
        {"string count larger than the file",
         withSpawn(SceneBytes().header(0, 2)).common(3).i32(1 << 30).raw("abc"), 1},
        {"property count larger than the file",
         withSpawn(SceneBytes().header(0, 2)).common(3).str("spawn").i32(1 << 30), 1},
        {"negative property count",
         withSpawn(SceneBytes().header(0, 2)).common(3).str("spawn").i32(-1), 1},
        {"mesh cut short",
         withSpawn(SceneBytes().header(0, 2))
             .common(0)
             .str("m")
             .f64(1)
             .f64(1)
             .f64(1)
             .f64(1)
             .i32(MESH_TRIANGLES)
             .u32(5),
         1},
        {"record cut short", withSpawn(SceneBytes().header(0, 2)).raw(std::string(50, '\0')), 1},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh scene per case, so entities kept by an earlier case cannot be counted here.
        CollisionCountingScene target;
        target.ownsChildren = true;
        load(c.bytes, target);
        // Every case logs the same line whatever the fault. The log is printed if the check fails.
        EXPECT_TRUE(logged("Error reading scene file\n")) << log;
        const std::vector<SceneEntity*> kept = target.getCustomEntitiesByType("spawn");
        EXPECT_EQ(static_cast<int>(kept.size()), c.customEntities);
        // No case leaves a mesh, including "mesh cut short", whose header promises 5 polygons with
        // no data after it.
        EXPECT_EQ(target.getNumStaticGeometry(), 0);
    }
}

// The scene deletes the mesh and custom entities its file made, once each,
// and nothing else: not what the caller deleted first or took out with
// removeEntity (the caller deletes that one after the scene), nor a custom
// entity added by hand.
TEST_F(SceneFileTest, EntitiesTheFileMadeGoWithTheirSceneOnceEach)
{
    using Action = std::function<SceneEntity*(Scene&)>;  // answers what the caller keeps
    const auto spawnOf = [](Scene& s) { return s.getCustomEntityByType("spawn"); };
    const auto meshOf = [](Scene& s) -> SceneEntity* { return s.getStaticGeometry(0); };
    // Builds an action that deletes the found entity before the scene goes. The caller keeps
    // nothing, and the scene must not delete that entity again.
    const auto deleting = [](auto find) -> Action {
        return [find](Scene& s) -> SceneEntity* {
            delete find(s);
            return nullptr;
        };
    };
    // Builds an action that takes the entity out with removeEntity and hands it back. The caller
    // deletes it after the scene, so the scene must not.
    const auto takingOut = [](auto find) -> Action {
        return [find](Scene& s) {
            SceneEntity* entity = find(s);
            s.removeEntity(entity);
            return entity;
        };
    };
    const Action nothing = [](Scene&) -> SceneEntity* { return nullptr; };
    struct Case {
        const char* name;
        bool ownsChildren;
        Action before;
    } cases[] = {
        {"left alone", false, nothing},
        {"left alone, owning its children", true, nothing},
        {"custom entity deleted first", false, deleting(spawnOf)},
        {"mesh deleted first", false, deleting(meshOf)},
        {"mesh deleted first, owning its children", true, deleting(meshOf)},
        {"custom entity taken out", false, takingOut(spawnOf)},
        {"mesh taken out, owning its children", true, takingOut(meshOf)},
    };
    // One mesh and two custom entities, written once and loaded into a new scene for each case.
    SceneBytes bytes;
    bytes.header(0, 3).meshRecord("m").common(3).str("spawn").props({});
    bytes.common(3).str("exit").props({{"to", "hall"}});
    const String path = bytes.save("owned.scene");
    // The recording renderer's log grows as a camera dies: dropped whole.
    const auto dropRecordedCalls = [this] { std::vector<std::string>().swap(renderer.calls); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dropRecordedCalls();
        // Counts heap blocks from here on. Everything made inside the braces must be freed by the
        // time they close.
        const HeapProbe probe;
        {
            int handDeletions = 0;
            // A stack entity added by hand: the scene must neither delete it nor stay registered
            // with it after the scene's own deletion.
            CountingEntity byHand;
            byHand.deletions = &handDeletions;
            auto* target = new Scene(true);
            target->ownsChildren = c.ownsChildren;
            target->addCustomEntity(&byHand);
            CaptureStderr();
            SceneFile::loadScene(target, path);
            std::vector<LifetimeWatch> loaded;
            // Watches all three entities the file made, so their deaths can be counted once the
            // scene is gone.
            for (SceneEntity* entity :
                 {meshOf(*target), spawnOf(*target), target->getCustomEntityByType("exit")})
                loaded.push_back(entity->watchLife());
            SceneEntity* kept = c.before(*target);
            // With nothing kept, a default watch is held, and the check below expects it to report
            // not alive.
            const LifetimeWatch keptLife = kept ? kept->watchLife() : LifetimeWatch();
            delete target;
            GetCapturedStderr();
            dropRecordedCalls();
            // Only the entity the caller kept may survive: 1 when an action took one out,
            // otherwise 0.
            EXPECT_EQ(std::count_if(loaded.begin(), loaded.end(),
                                    [](const LifetimeWatch& life) { return life.alive(); }),
                      kept ? 1 : 0);
            EXPECT_EQ(keptLife.alive(), kept != nullptr);
            EXPECT_EQ(handDeletions, 0) << "added by hand";
            EXPECT_EQ(byHand.getHoldingSceneCount(), 0u);
            // The caller deletes the taken-out entity only after its scene. When kept is nullptr,
            // this delete does nothing.
            delete kept;
        }
        EXPECT_EQ(probe.blocksLeft(), 0) << "left behind, or freed twice";
    }
}

TEST_F(SceneFileTest, MissingFileLeavesTheSceneAsItWas)
{
    testing::internal::CaptureStderr();
    // Loads through the scene's own loadScene, using a name in the temp directory that no test
    // writes.
    scene.loadScene(::testing::TempDir() + "no-such-scene.bin");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error opening scene file\n");
    // The clear colour keeps the 0.13 red it had before the failed load.
    EXPECT_EQ(scene.clearColor.r, Color(0.13f, 0.13f, 0.13f, 1.0f).r);
}

TEST_F(SceneFileTest, SavedSceneReadsBackTheSame)
{
    Material* material = registerMaterial("granite");

    Scene original(true);
    original.ownsChildren = true;
    original.hasLightmaps = true;
    original.clearColor = Color(0.25, 0.5, 0.75, 1.0);
    original.ambientColor = Color(0.125, 0.0625, 1.0, 1.0);
    auto* box = new SceneMesh(MESH_QUADS);
    box->getMesh()->createBox(1, 2, 3);
    box->setMaterial(material);
    box->lightmapIndex = 4;
    box->setColor(0.5, 0.25, 1, 0.5);
    box->setPosition(1, -2, 3.5);
    box->setRotationQuat(0.5, 0.5, 0.5, 0.5);
    box->entityProps.push_back({"name", "crate"});
    auto* bare = new SceneMesh(MESH_TRIANGLES);
    bare->getMesh()->createCone(1, 1, 4);
    // Each mesh is both an entity and static geometry. The loaded copies are checked in this
    // order: box first, then bare.
    for (SceneMesh* mesh : {box, bare}) {
        original.addEntity(mesh);
        original.addStaticGeometry(mesh);
    }
    SceneEntity spawn;
    spawn.custEntityType = "spawn";
    spawn.setPosition(9, 8, 7);
    spawn.entityProps.push_back({"team", "blue"});
    // A property whose name and value are both empty must still come back, which makes two
    // properties.
    spawn.entityProps.push_back({"", ""});
    // spawn lives on the stack. A custom entity added by hand is not the scene's to delete.
    original.addCustomEntity(&spawn);

    const std::string path = ::testing::TempDir() + "roundtrip.scene";
    testing::internal::CaptureStderr();
    // Saving and loading share one capture, so an error from either one fails the check below.
    SceneFile::saveScene(&original, path);
    SceneFile::loadScene(&scene, path);
    log = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(logged("Error")) << log;

    EXPECT_TRUE(scene.hasLightmaps);
    EXPECT_EQ(scene.clearColor.b, 0.75);
    EXPECT_EQ(scene.ambientColor.g, 0.0625);
    ASSERT_EQ(scene.getNumStaticGeometry(), 2);
    SceneMesh* readBox = scene.getStaticGeometry(0);
    EXPECT_EQ(readBox->getMaterial(), material);
    EXPECT_EQ(readBox->lightmapIndex, 4);
    EXPECT_EQ(readBox->color.a, 0.5);
    EXPECT_EQ(readBox->getPosition().z, 3.5);
    EXPECT_EQ(readBox->getRotationQuat().w, 0.5);
    EXPECT_EQ(readBox->getRotationQuat().z, 0.5);
    EXPECT_EQ(readBox->getEntityProp("name"), String("crate"));
    // createBox gives six quad faces.
    EXPECT_EQ(readBox->getMesh()->getPolygonCount(), 6u);
    EXPECT_EQ(readBox->getMesh()->getMeshType(), MESH_QUADS);
    SceneMesh* readBare = scene.getStaticGeometry(1);
    EXPECT_EQ(readBare->getMaterial(), nullptr);
    // The cone's polygon count is compared with that of the mesh it was saved from.
    EXPECT_EQ(readBare->getMesh()->getPolygonCount(), bare->getMesh()->getPolygonCount());

    SceneEntity* readSpawn = scene.getCustomEntityByType("spawn");
    ASSERT_NE(readSpawn, nullptr);
    EXPECT_EQ(readSpawn->getPosition().x, 9);
    ASSERT_EQ(readSpawn->entityProps.size(), 2u);
    EXPECT_EQ(readSpawn->entityProps[0].value, String("blue"));
}

TEST_F(SceneFileTest, WrittenStringsAlwaysReadBack)
{
    struct Case {
        const char* name;
        std::string written;
        std::string read;
    } cases[] = {
        {"plain", "stone", "stone"},
        {"empty", "", ""},
        {"zero byte inside", std::string("ab\0cd", 5), "ab"},
        {"longer than the buffer", std::string(1500, 'q'), std::string(1023, 'q')},
    };
    const std::string path = ::testing::TempDir() + "strings.bin";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OSFILE* out = OSBasics::open(path, "wb");
        ASSERT_NE(out, nullptr);
        SceneFile::writeString(String(c.written), out);
        // A second string follows straight after the first. Reading it back proves the first read
        // consumed exactly its count.
        SceneFile::writeString("next", out);
        OSBasics::close(out);
        OSFILE* in = OSBasics::open(path, "rb");
        ASSERT_NE(in, nullptr);
        EXPECT_EQ(SceneFile::readString(in).getSTLString(), c.read);
        EXPECT_EQ(SceneFile::readString(in), String("next")) << "aligned after the string";
        OSBasics::close(in);
    }
}

TEST_F(SceneFileTest, UnwritablePathIsLogged)
{
    testing::internal::CaptureStderr();
    // The folder does not exist, so opening the file for writing fails.
    SceneFile::saveScene(&scene, ::testing::TempDir() + "no-such-folder/scene.bin");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Error opening scene file for writing\n"),
              std::string::npos);
}

// /dev/full takes the open and refuses every byte; a small scene reaches
// the system only as the file is closed.
TEST_F(SceneFileTest, AFileTheDiskRefusesAtItsCloseIsLogged)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "this system has no /dev/full to fill";
    testing::internal::CaptureStderr();
    SceneFile::saveScene(&scene, "/dev/full");
    // Exactly one line is logged, so nothing was reported as written before the close failed.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error writing file: closing /dev/full failed\n");
}
