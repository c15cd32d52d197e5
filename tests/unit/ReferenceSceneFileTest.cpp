// The script reference's "Scene files" section lists a scene file byte by byte.
// The listing as printed is loaded as Scene_loadScene loads a file: the scene
// must then hold what the section says the file holds, and saving that scene
// must write the listed bytes again, no more and no fewer. No GL.
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>

#include "ArchiveFolders.h"
#include "ReadmeBlocks.h"
#include "SceneTestRig.h"
#include "ZarnMesh.h"
#include "ZarnPolygon.h"
#include "ZarnSceneMesh.h"
#include "ZarnMathTesting.h"
#include "ZarnVertex.h"

using namespace Zarnock;

namespace {

constexpr const char* SECTION_HEADING = "## Scene files";
constexpr const char* EXAMPLE_FIRST_LINE = "# example.scene";

bool isByteToken(const std::string& token)
{
    return token.size() == 2 && std::isxdigit(static_cast<unsigned char>(token[0])) &&
           std::isxdigit(static_cast<unsigned char>(token[1]));
}

// The bytes of a listing of two-digit hexadecimal numbers between spaces,
// where "#" starts a comment; a failure names the first word that is no byte.
testing::AssertionResult bytesOfListing(const std::string& listing, std::string& bytes)
{
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line.substr(0, line.find('#')));
        for (std::string word; words >> word;) {
            if (!isByteToken(word))
                return testing::AssertionFailure()
                       << "\"" << word << "\" is not a byte, in the line: " << line;
            bytes += static_cast<char>(std::stoi(word, nullptr, 16));
        }
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult readExampleBytes(std::string& bytes)
{
    std::string reference;
    testing::AssertionResult read = readSourceText("docs/scripting.md", reference);
    if (!read)
        return read;
    const std::string section = markdownPart(reference, SECTION_HEADING);
    if (section.empty())
        return testing::AssertionFailure() << "docs/scripting.md has no line " << SECTION_HEADING;
    const std::string block = blockHeaded(fencedBlocks(section), EXAMPLE_FIRST_LINE);
    if (block.empty())
        return testing::AssertionFailure()
               << "docs/scripting.md's \"" << SECTION_HEADING
               << "\" has no code block whose first line is " << EXAMPLE_FIRST_LINE;
    return bytesOfListing(block, bytes);
}

// Where two byte strings first differ, for the failure message.
size_t firstDifference(const std::string& a, const std::string& b)
{
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    return at;
}

}  // namespace

class ReferenceSceneFile : public SceneTestRig {
protected:
    ReferenceSceneFile() { scene.ownsChildren = true; }

    // The listed bytes as a scratch file, loaded into the scene; the log kept.
    void loadExample()
    {
        ASSERT_TRUE(readExampleBytes(example));
        const std::string path = ::testing::TempDir() + "example.scene";
        ASSERT_TRUE(writeFile(path, example)) << path;
        testing::internal::CaptureStderr();
        scene.loadScene(path);
        log = testing::internal::GetCapturedStderr();
        ASSERT_EQ(log.find("Error"), std::string::npos) << log;
    }

    // The example's material, which the media archive defines in the game.
    Material* material = registerMaterial("CubeMaterial");
    Scene scene{true};
    std::string example;
    std::string log;
};

TEST_F(ReferenceSceneFile, ExampleLoadsAsTheReferenceDescribesIt)
{
    ASSERT_NO_FATAL_FAILURE(loadExample());
    EXPECT_NE(log.find("Loading scene (2 objects)\n"), std::string::npos) << log;
    EXPECT_EQ(example.size(), 417u) << "the size the reference gives";

    EXPECT_EQ(scene.clearColor.r, 0.25);
    EXPECT_EQ(scene.clearColor.g, 0.5);
    EXPECT_EQ(scene.clearColor.b, 0.75);
    EXPECT_EQ(scene.ambientColor.b, 0.125);
    EXPECT_FALSE(scene.hasLightmaps);

    ASSERT_EQ(scene.getNumStaticGeometry(), 1);
    ASSERT_EQ(scene.getNumEntities(), 1) << "the mesh alone is drawn";
    SceneMesh* mesh = scene.getStaticGeometry(0);
    EXPECT_EQ(mesh->getMaterial(), material);
    EXPECT_TRUE(vectorsNear(mesh->getPosition(), Vector3(1, 2, 3), 0));
    EXPECT_TRUE(quaternionsNear(mesh->getRotationQuat(), Quaternion(1, 0, 0, 0), 0));
    EXPECT_EQ(mesh->color.r, 1);
    EXPECT_EQ(mesh->color.g, 0.5);
    EXPECT_EQ(mesh->color.b, 0.25);
    EXPECT_EQ(mesh->color.a, 1);
    EXPECT_TRUE(mesh->entityProps.empty());
    EXPECT_EQ(mesh->getMesh()->getMeshType(), MESH_TRIANGLES);
    ASSERT_EQ(mesh->getMesh()->getPolygonCount(), 1u);
    const Polygon* triangle = mesh->getMesh()->getPolygon(0);
    ASSERT_EQ(triangle->getVertexCount(), 3u);
    EXPECT_EQ(triangle->getVertex(1)->x, 1);
    EXPECT_EQ(triangle->getVertex(2)->y, 1);
    EXPECT_EQ(triangle->getVertex(2)->texCoord.y, 1);
    EXPECT_EQ(triangle->getVertex(0)->normal.z, 1);

    ASSERT_EQ(scene.getCustomEntitiesByType("spawn").size(), 1u);
    SceneEntity* spawn = scene.getCustomEntityByType("spawn");
    EXPECT_TRUE(vectorsNear(spawn->getPosition(), Vector3(-2, 0, 4), 0));
    EXPECT_TRUE(quaternionsNear(spawn->getRotationQuat(), Quaternion(0, 0, 1, 0), 0)) << "w first";
    ASSERT_EQ(spawn->entityProps.size(), 1u);
    EXPECT_EQ(spawn->entityProps[0].name, String("team"));
    EXPECT_EQ(spawn->entityProps[0].value, String("red"));
}

TEST_F(ReferenceSceneFile, SavingTheLoadedExampleWritesItsBytesAgain)
{
    ASSERT_NO_FATAL_FAILURE(loadExample());
    const std::string path = ::testing::TempDir() + "example-saved.scene";
    scene.saveScene(path);
    const std::string saved = readFile(path);
    EXPECT_EQ(saved.size(), example.size());
    EXPECT_TRUE(saved == example) << "they differ from byte " << firstDifference(saved, example);
}
