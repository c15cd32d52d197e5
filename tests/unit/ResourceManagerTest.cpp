// The resource registry, its lookups and fallback, the archive search path and
// the folder passes, on small folders and zips made in a scratch folder.
#include <gtest/gtest.h>
#include <physfs.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "FakeRenderer.h"
#include "ZarnCoreServices.h"
#include "ZarnImage.h"
#include "ZarnModule.h"
#include "ZarnResourceManager.h"
#include "ZarnTexture.h"
#include "fixtures/files/FileFixtures.h"

using namespace Zarnock;
using FileFixtures::ScratchFolder;
using FileFixtures::ZipMember;

namespace {

// A resource that notes its deletion.
class TestResource : public Resource {
public:
    // The destructor appends to newDeletions, so that vector must outlive the resource. Left null,
    // the resource's deletion is not noted.
    TestResource(int type, const char* name, std::vector<std::string>* newDeletions = nullptr)
        : Resource(type), deletions(newDeletions)
    {
        setResourceName(name);
    }
    // Records the name at deletion, so a test can tell which resources the manager deleted and in
    // what order. A resource deleted twice would appear twice.
    ~TestResource() override
    {
        if (deletions)
            deletions->push_back(getResourceName().getSTLString());
    }

private:
    // Not owned by the resource. Null when deletions are not watched.
    std::vector<std::string>* deletions;
};

// The lines of a log that start with one of the prefixes, in order.
std::vector<std::string> linesStartingWith(const std::string& log,
                                           const std::vector<std::string>& prefixes)
{
    std::vector<std::string> lines;
    size_t start = 0;
    // Each pass takes one line with its trailing newline kept, and a last line without one runs to
    // the end of the log. For "Adding a\nnoise\nSkipping b" and the prefixes {"Adding",
    // "Skipping"}, the result is {"Adding a\n", "Skipping b"}. An empty log gives an empty result.
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        end = end == std::string::npos ? log.size() : end + 1;
        const std::string line = log.substr(start, end - start);
        for (const std::string& prefix : prefixes) {
            // Comparing only prefix.size() characters tests the start of the line. A line shorter
            // than the prefix compares unequal.
            if (line.compare(0, prefix.size(), prefix) == 0) {
                lines.push_back(line);
                // Stopping at the first matching prefix keeps a line that matches two prefixes
                // only once.
                break;
            }
        }
        start = end;
    }
    return lines;
}

// Names in registry order, made into std::string so tests can compare them with literals.
std::vector<std::string> namesOf(const std::vector<Resource*>& resources)
{
    std::vector<std::string> names;
    for (const Resource* resource : resources)
        names.push_back(resource->getResourceName().c_str());
    return names;
}

// ---------------------------------------------------------------- lookups

struct LookupCase {
    const char* name;
    std::vector<std::pair<int, const char*>> registered;
    int type;
    const char* asked;
    int expectedIndex;  // into `registered`, or -1 for null
    // The whole of standard error written by the one getResource call, with its lines in order.
    const char* expectedLog;
};

TEST(ResourceLookup, FirstMatchOfTypeAndNameWithTheDefaultTextureAsFallback)
{
    // The cases show several rules. Only a missing texture falls back, by asking again for
    // default.png. A failed lookup ends with a return NULL line. Type and name must both match
    // exactly. The name is logged as plain text, even with printf format characters in it.
    const LookupCase cases[] = {
        {"texture found",
         {{RES_TEXTURE, "stone.png"}},
         RES_TEXTURE,
         "stone.png",
         0,
         "requested stone.png\n"},
        {"missing texture answers the default",
         {{RES_TEXTURE, "stone.png"}, {RES_TEXTURE, "default.png"}},
         RES_TEXTURE,
         "grass.png",
         1,
         "requested grass.png\nrequested default.png\n"},
        {"missing texture without a default",
         {{RES_TEXTURE, "stone.png"}},
         RES_TEXTURE,
         "grass.png",
         -1,
         "requested grass.png\nrequested default.png\nreturn NULL\n"},
        {"missing default itself",
         {{RES_TEXTURE, "stone.png"}},
         RES_TEXTURE,
         "default.png",
         -1,
         "requested default.png\nreturn NULL\n"},
        {"missing material has no fallback",
         {{RES_TEXTURE, "default.png"}},
         RES_MATERIAL,
         "Rock",
         -1,
         "requested Rock\nreturn NULL\n"},
        {"missing cube map has no fallback",
         {{RES_TEXTURE, "default.png"}},
         RES_CUBEMAP,
         "sky",
         -1,
         "requested sky\nreturn NULL\n"},
        {"same name as texture, asked as material",
         {{RES_TEXTURE, "Rock"}, {RES_MATERIAL, "Rock"}},
         RES_MATERIAL,
         "Rock",
         1,
         "requested Rock\n"},
        {"same name as material, asked as texture",
         {{RES_MATERIAL, "Rock"}, {RES_TEXTURE, "Rock"}},
         RES_TEXTURE,
         "Rock",
         1,
         "requested Rock\n"},
        {"first of two registered wins",
         {{RES_SHADER, "Lit"}, {RES_SHADER, "Lit"}},
         RES_SHADER,
         "Lit",
         0,
         "requested Lit\n"},
        {"names compare case-sensitively",
         {{RES_MATERIAL, "rock"}},
         RES_MATERIAL,
         "Rock",
         -1,
         "requested Rock\nreturn NULL\n"},
        {"a prefix of a name is not the name",
         {{RES_PROGRAM, "lit.vert"}},
         RES_PROGRAM,
         "lit.ver",
         -1,
         "requested lit.ver\nreturn NULL\n"},
        {"a longer name is not the name",
         {{RES_PROGRAM, "lit.vert"}},
         RES_PROGRAM,
         "lit.verts",
         -1,
         "requested lit.verts\nreturn NULL\n"},
        {"an empty registry",
         {},
         RES_TEXTURE,
         "",
         -1,
         "requested \nrequested default.png\nreturn NULL\n"},
        {"format characters in a name are text",
         {{RES_MATERIAL, "%s%n"}},
         RES_MATERIAL,
         "%s%n",
         0,
         "requested %s%n\n"},
    };
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh manager for each case. Every resource added to it is deleted by the manager, not
        // by the test.
        ResourceManager manager;
        // Non-owning copies of the pointers, in registration order, so expectedIndex can name the
        // one that should be found.
        std::vector<Resource*> made;
        for (const auto& [type, name] : c.registered) {
            made.push_back(new TestResource(type, name));
            manager.addResource(made.back());
        }
        // Only output written after this point is compared, so whatever registration printed is
        // left out.
        testing::internal::CaptureStderr();
        Resource* found = manager.getResource(c.type, c.asked);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.expectedLog);
        // An index of -1 stands for null. Any other index picks the resource out of made.
        EXPECT_EQ(found, c.expectedIndex < 0 ? nullptr : made[c.expectedIndex]);
    }
}

TEST(ResourceRegistry, DeletesEachResourceOnceInRegistryOrder)
{
    // Declared before the manager and kept past its deletion, so both resources' destructors can
    // write to it.
    std::vector<std::string> deletions;
    auto* manager = new ResourceManager();
    auto* first = new TestResource(RES_TEXTURE, "first", &deletions);
    auto* second = new TestResource(RES_MATERIAL, "second", &deletions);
    manager->addResource(first);
    manager->addResource(second);
    // Adding a pointer that is already registered leaves the registry unchanged, and so does
    // adding null, as the names check shows. Otherwise first would be deleted twice and appear
    // twice in deletions.
    manager->addResource(first);  // scripts can hand the same handle in again
    manager->addResource(nullptr);
    EXPECT_EQ(namesOf(manager->getResources()), (std::vector<std::string>{"first", "second"}));

    testing::internal::CaptureStdout();
    // Deleting the manager prints its shutdown line on standard output. It then deletes each
    // registered resource once, first to last.
    delete manager;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Shutting down resource manager...\n");
    EXPECT_EQ(deletions, (std::vector<std::string>{"first", "second"}));
}

TEST(ResourceRegistry, ReadFileNeverReads)
{
    ScratchFolder scratch;
    // Writing present.txt shows that readFile answers false even for a file that exists, not only
    // for a missing or empty name.
    scratch.write("present.txt", "bytes");
    ResourceManager manager;
    for (const char* name : {"present.txt", "missing.txt", ""})
        EXPECT_FALSE(manager.readFile(name)) << name;
}

// ---------------------------------------------------------- file system

TEST(ResourceFileSystem, OnlyTheManagerThatStartedPhysicsFSStopsIt)
{
    ScratchFolder scratch;
    scratch.write("mounted/inside.txt", "x");
    // The test starts and stops PhysicsFS itself, so it must not already be running. ASSERT stops
    // here rather than reading state left by another test.
    ASSERT_FALSE(PHYSFS_isInit()) << "another test left PhysicsFS running";

    // Constructing this manager starts PhysicsFS, which makes it the manager that will stop it.
    auto* owner = new ResourceManager();
    EXPECT_TRUE(PHYSFS_isInit());
    owner->addArchive(scratch.path("mounted").string());
    // A manager made while PhysicsFS already runs neither stops it nor drops existing mounts when
    // deleted.
    delete new ResourceManager();  // as a script may make and delete one
    EXPECT_TRUE(PHYSFS_isInit());
    EXPECT_TRUE(PHYSFS_exists("inside.txt")) << "a second manager must not unmount the first's";
    delete owner;
    // Deleting the manager that started PhysicsFS stops it.
    EXPECT_FALSE(PHYSFS_isInit());

    // Started outside any manager: a manager made now does not take over stopping it, so the test
    // must deinit it itself.
    ASSERT_NE(PHYSFS_init(nullptr), 0);
    delete new ResourceManager();
    EXPECT_TRUE(PHYSFS_isInit()) << "PhysicsFS started elsewhere stays running";
    PHYSFS_deinit();
}

struct ArchiveCase {
    const char* name;
    const char* path;  // in the scratch folder
    const char* expectedLog;
};

TEST(ResourceFileSystem, ArchivesAreAppendedAndRefusalsLogged)
{
    ScratchFolder scratch;
    // Both zips hold shared.txt with different text, so reading it shows which archive is searched
    // first. Only the second zip holds only.txt.
    scratch.write("first.zip", FileFixtures::makeZip({{"shared.txt", "first"}}));
    scratch.write("second.zip",
                  FileFixtures::makeZip({{"shared.txt", "second"}, {"only.txt", "2"}}));
    scratch.write("plain.txt", "not an archive");
    ResourceManager manager;
    // The trailing slash makes the folder case's path the scratch root itself, because its
    // relative path is empty.
    const std::string root = scratch.root.string() + "/";
    const ArchiveCase cases[] = {
        {"zip", "first.zip", "Added archive: %s\n"},
        {"second zip", "second.zip", "Added archive: %s\n"},
        {"folder", "", "Added archive: %s\n"},
        {"missing file", "missing.zip", "Error adding archive to resource manager... not found\n"},
        {"file of no archive format", "plain.txt",
         "Error adding archive to resource manager... unsupported\n"},
    };
    for (const ArchiveCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = root + c.path;
        // The %s in an expected log stands for the full path passed to addArchive and is replaced
        // before comparing. The error lines have no %s and stay as written.
        std::string expected = c.expectedLog;
        if (size_t at = expected.find("%s"); at != std::string::npos)
            expected.replace(at, 2, path);
        testing::internal::CaptureStderr();
        manager.addArchive(path);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);
    }
    // The archive mounted first is read first.
    char text[8] = {};
    // Opened through the PhysicsFS search path, which the successful addArchive calls above
    // extended in order.
    PHYSFS_File* file = PHYSFS_openRead("shared.txt");
    ASSERT_NE(file, nullptr);
    // One byte of the buffer stays zero, so after reading at most seven bytes the text is still
    // terminated. Reading 5 bytes means first.zip's "first", not second.zip's six-byte "second".
    EXPECT_EQ(PHYSFS_readBytes(file, text, sizeof text - 1), 5);
    PHYSFS_close(file);
    EXPECT_STREQ(text, "first");
    EXPECT_TRUE(PHYSFS_exists("only.txt"));
}

// -------------------------------------------------------- folder passes

// A shader module that makes a program for every file of the extensions it
// accepts, except those it is told to refuse, and notes what it was asked.
class TestShaderModule : public ZarnockShaderModule {
public:
    // newManager points at a pointer the test owns. Through it, the module can count the manager's
    // textures at each call without taking the manager itself.
    TestShaderModule(std::set<std::string> newExtensions, const ResourceManager** newManager)
        : extensions(std::move(newExtensions)), manager(newManager)
    {
    }

    bool acceptsExtension(const String& extension) override
    {
        // An exact, case-sensitive match against the set, without the dot: "VERT" does not match
        // "vert".
        return extensions.count(extension.getSTLString()) != 0;
    }
    Resource* createProgramFromFile(const String& extension, const String& fullPath) override
    {
        calls.push_back(extension.getSTLString() + " " + fullPath.getSTLString());
        // Every call is noted, refused ones too, together with the texture count at that moment.
        // Tests can then check both which files were offered and what the manager had loaded
        // before programs.
        texturesAtCall.push_back(countTextures());
        // A refused path yields null, and the manager registers nothing for it.
        if (refused.count(fullPath.getSTLString()))
            return nullptr;
        // The registry later shows file names, not "unnamed", so the manager renames what a module
        // returns.
        return new TestResource(RES_PROGRAM, "unnamed");
    }
    String getShaderType() override { return "test"; }
    Shader* createShader(TiXmlNode*) override { return nullptr; }
    bool applyShaderMaterial(Renderer*, Material*, ShaderBinding*, unsigned int) override
    {
        return false;
    }
    void clearShader() override {}
    void reloadPrograms() override {}

    std::set<std::string> refused;
    std::vector<std::string> calls;
    std::vector<int> texturesAtCall;

private:
    int countTextures() const
    {
        int count = 0;
        // The pointer is dereferenced at each call, so it reads the manager's registry as it is at
        // that moment.
        for (const Resource* resource : (*manager)->getResources())
            count += resource->getResourceType() == RES_TEXTURE;
        return count;
    }

    std::set<std::string> extensions;
    const ResourceManager** manager;
};

// Services with a recording renderer, so textures can be made, in a scratch
// folder that is the current folder.
class ResourceFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets its own core services, set as the shared instance. The fake renderer is
        // attached before the manager is fetched, so folder loads can create textures.
        services = new CoreServices();
        CoreServices::setInstance(services);
        renderer.Resize(64, 64);
        services->setRenderer(&renderer);
        manager = services->getResourceManager();
    }
    // Pairs with SetUp. The texture test calls both in turn so that each case starts from new
    // services.
    void TearDown() override { delete services; }

    // A PNG file of the given size, as bytes.
    std::string pngBytes(int width, int height)
    {
        // The PNG is written through Image, its bytes are read back, and the file is removed.
        // Removing it keeps made.png out of any folder a test later loads, the scratch root
        // included.
        Image image(width, height, PIXEL_RGBA);
        image.fill(1, 0, 0, 1);
        const std::string path = scratch.path("made.png").string();
        EXPECT_TRUE(image.savePNG(path));
        std::string bytes = scratch.read("made.png");
        std::filesystem::remove(path);
        return bytes;
    }
    void writePng(const std::string& relative, int width = 2, int height = 1)
    {
        scratch.write(relative, pngBytes(width, height));
    }

    // Runs the load and keeps the log lines of the passes.
    std::vector<std::string> load(void (ResourceManager::*pass)(const String&, bool),
                                  const char* folder, bool recursive)
    {
        // Both streams are captured so nothing reaches the test output. Standard output is read
        // and dropped, and standard error is filtered to lines starting with the four prefixes.
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        (manager->*pass)(folder, recursive);
        testing::internal::GetCapturedStdout();
        return linesStartingWith(testing::internal::GetCapturedStderr(),
                                 {"Adding", "Skipping", "XML Error", "Registering"});
    }
    std::vector<std::string> loadAll(const char* folder, bool recursive)
    {
        return load(&ResourceManager::addDirResource, folder, recursive);
    }

    Texture* texture(size_t index)
    {
        // at throws on a bad index, and the dynamic_cast gives null for a non-texture. Callers
        // check that with ASSERT before reading sizes.
        return dynamic_cast<Texture*>(manager->getResources().at(index));
    }

    ScratchFolder scratch;
    FakeRenderer renderer;
    CoreServices* services = nullptr;
    ResourceManager* manager = nullptr;
};

struct TextureFolderCase {
    const char* name;
    bool recursive;
    std::vector<std::string> registered;
    std::vector<std::string> log;
};

TEST_F(ResourceFolderTest, TexturesComeFromPngFilesOnly)
{
    // Distinct sizes tell the three textures that can load apart.
    writePng("content/a.png", 2, 1);
    // An upper-case .PNG extension is not loaded in either case.
    writePng("content/b.PNG");
    scratch.write("content/notes.txt", "text");
    // dir.png is a folder, so it is not loaded as a texture. In the recursive case the inner.png
    // inside it is loaded.
    writePng("content/dir.png/inner.png", 3, 2);  // a folder with a file's name
    writePng("content/sub/c.png", 1, 4);
    const TextureFolderCase cases[] = {
        {"top folder only", false, {"a.png"}, {"Adding texture a\n"}},
        {"whole tree in listing order",
         true,
         {"a.png", "inner.png", "c.png"},
         {"Adding texture a\n", "Adding texture inner\n", "Adding texture c\n"}},
    };
    for (const TextureFolderCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh services for each case, so the recursive case's registry does not begin with the
        // first case's texture.
        TearDown();
        SetUp();
        // Log lines use the name without its extension, while the registry keeps the full file
        // name.
        EXPECT_EQ(load(&ResourceManager::parseTextures, "content", c.recursive), c.log);
        EXPECT_EQ(namesOf(manager->getResources()), c.registered);
    }
    // These checks run against the last case's manager, the recursive one, whose registry holds
    // a.png, inner.png and c.png in that order.
    const unsigned int expectedSizes[][2] = {{2, 1}, {3, 2}, {1, 4}};
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_NE(texture(i), nullptr);
        EXPECT_EQ(texture(i)->getWidth(), expectedSizes[i][0]);
        EXPECT_EQ(texture(i)->getHeight(), expectedSizes[i][1]);
        // The path equals the name, for example "a.png" rather than "content/a.png".
        EXPECT_EQ(texture(i)->getResourcePath(), texture(i)->getResourceName())
            << "the path is the bare file name";
    }
}

TEST_F(ResourceFolderTest, UnreadablePngFilesAreSkippedAndTheDefaultKeepsItsName)
{
    const std::string good = pngBytes(2, 2);
    // Every PNG file is announced with an Adding line before it is read. One that fails to load
    // then gets a Skipping line with its folder path and is not registered.
    scratch.write("content/broken.png", "not a png at all");
    writePng("content/default.png", 4, 4);
    scratch.write("content/empty.png", "");
    // The first 40 bytes of a valid PNG are still refused as a whole texture.
    scratch.write("content/truncated.png", good.substr(0, 40));
    writePng("content/zz.png");

    EXPECT_EQ(load(&ResourceManager::parseTextures, "content", true),
              (std::vector<std::string>{
                  "Adding texture broken\n",
                  "Skipping texture content/broken.png: it could not be loaded\n",
                  "Adding texture default\n",
                  "Adding texture empty\n",
                  "Skipping texture content/empty.png: it could not be loaded\n",
                  "Adding texture truncated\n",
                  "Skipping texture content/truncated.png: it could not be loaded\n",
                  "Adding texture zz\n",
              }));
    EXPECT_EQ(namesOf(manager->getResources()),
              (std::vector<std::string>{"default.png", "zz.png"}));
    testing::internal::CaptureStderr();
    // broken.png was never registered, so the lookup falls back to default.png. That texture sits
    // first in the registry under its own name.
    EXPECT_EQ(manager->getResource(RES_TEXTURE, "broken.png"), manager->getResources()[0]);
    testing::internal::GetCapturedStderr();
}

TEST_F(ResourceFolderTest, FoldersInsideArchivesAreLoadedLikeNativeOnes)
{
    // Both archives hold the same member path with different widths, so the width shows which
    // archive the folder pass read.
    scratch.write("first.zip", FileFixtures::makeZip({{"pack/tex/a.png", pngBytes(3, 1)}}));
    scratch.write("second.zip", FileFixtures::makeZip({{"pack/tex/a.png", pngBytes(5, 5)},
                                                       {"pack/tex/b.png", pngBytes(1, 1)}}));
    testing::internal::CaptureStderr();
    manager->addArchive(scratch.path("first.zip").string());
    manager->addArchive(scratch.path("second.zip").string());
    testing::internal::GetCapturedStderr();

    EXPECT_EQ(load(&ResourceManager::parseTextures, "pack", true),
              (std::vector<std::string>{"Adding texture a\n", "Adding texture b\n"}));
    ASSERT_EQ(namesOf(manager->getResources()), (std::vector<std::string>{"a.png", "b.png"}));
    // Width 3 is first.zip's a.png. Only one a.png is registered, although both archives hold one.
    EXPECT_EQ(texture(0)->getWidth(), 3u) << "the archive mounted first wins";
}

TEST_F(ResourceFolderTest, EveryAcceptingModuleMakesItsOwnProgram)
{
    // A local copy of the fixture's pointer. The modules keep its address, so it must outlive
    // them.
    const ResourceManager* seen = manager;
    TestShaderModule glsl({"vert", "frag"}, &seen);
    TestShaderModule fragmentsOnly({"frag"}, &seen);
    // The second module refuses c.frag, so that file gets a program only from the first module.
    fragmentsOnly.refused = {"shaders/c.frag"};
    manager->addShaderModule(&glsl);
    manager->addShaderModule(&fragmentsOnly);
    scratch.write("shaders/a.vert", "void main() {}");
    scratch.write("shaders/b.frag", "void main() {}");
    scratch.write("shaders/c.frag", "void main() {}");
    // VERT in upper case, e.txt and noextension match no module. sub/f.vert lies below a
    // non-recursive load, so none of these files reach a module.
    scratch.write("shaders/d.VERT", "void main() {}");
    scratch.write("shaders/e.txt", "text");
    scratch.write("shaders/noextension", "text");
    scratch.write("shaders/sub/f.vert", "void main() {}");

    EXPECT_TRUE(load(&ResourceManager::parsePrograms, "shaders", false).empty())
        << "programs are added without a log line";

    // Each module is offered only its own extensions. The extension is passed without its dot, and
    // the path is relative to the current folder.
    EXPECT_EQ(glsl.calls, (std::vector<std::string>{"vert shaders/a.vert", "frag shaders/b.frag",
                                                    "frag shaders/c.frag"}));
    EXPECT_EQ(fragmentsOnly.calls,
              (std::vector<std::string>{"frag shaders/b.frag", "frag shaders/c.frag"}));
    const std::vector<Resource*>& programs = manager->getResources();
    // The registry order shows each file offered to the modules in the order they were added.
    // b.frag gets one program from each accepting module, and c.frag gets only one because the
    // second module refused it. The manager gives each program its file name and its folder path.
    EXPECT_EQ(namesOf(programs),
              (std::vector<std::string>{"a.vert", "b.frag", "b.frag", "c.frag"}));
    const char* paths[] = {"shaders/a.vert", "shaders/b.frag", "shaders/b.frag", "shaders/c.frag"};
    for (size_t i = 0; i < programs.size(); ++i) {
        EXPECT_EQ(programs[i]->getResourcePath(), paths[i]) << i;
        EXPECT_EQ(programs[i]->getResourceType(), RES_PROGRAM) << i;
    }
}

TEST_F(ResourceFolderTest, EveryTextureOfTheTreeExistsBeforeAnyProgram)
{
    const ResourceManager* seen = manager;
    TestShaderModule glsl({"vert"}, &seen);
    manager->addShaderModule(&glsl);
    scratch.write("content/a/first.vert", "void main() {}");
    writePng("content/b/one.png");
    writePng("content/z/two.png");

    loadAll("content", true);

    // The program file lies in folder a, which lists before the textures' folders b and z. Yet
    // when it is offered, both textures are already registered, so a whole-folder load runs the
    // texture pass over the full tree before programs.
    EXPECT_EQ(glsl.texturesAtCall, (std::vector<int>{2}));
    EXPECT_EQ(namesOf(manager->getResources()),
              (std::vector<std::string>{"one.png", "two.png", "first.vert"}));
}

// One definition file with its three sections in an order other than the passes' order, so each
// pass must find its own section wherever it stands under the root.
const char* const FULL_DEFINITIONS =
    "<definitions>\n"
    "  <materials><material name=\"Rock\"/></materials>\n"
    "  <!-- sections in any order -->\n"
    "  <shaders><shader type=\"glsl\" name=\"Lit\"/></shaders>\n"
    "  <cubemaps><cubemap name=\"sky\">a.png,a.png,a.png,a.png,a.png,a.png</cubemap></cubemaps>\n"
    "</definitions>\n";

struct DefinitionFolderCase {
    const char* name;
    bool recursive;
    std::vector<std::string> log;
};

TEST_F(ResourceFolderTest, DefinitionFilesAreReadOncePerPassInPassOrder)
{
    scratch.write("content/a.mat", FULL_DEFINITIONS);
    scratch.write("content/broken.mat", "<definitions><shaders></definitions>");
    scratch.write("content/comment.mat", "<!-- nothing defined yet -->\n");
    scratch.write("content/empty.mat", "");
    // An upper-case .MAT extension is not read, so this full copy adds nothing.
    scratch.write("content/notes.MAT", FULL_DEFINITIONS);
    scratch.write("content/Regular.ttf", "font bytes");
    // Only lower-case .ttf files register fonts. The log names them without the extension.
    scratch.write("content/Upper.TTF", "font bytes");
    // Each pass logs an Adding line for b, whatever the root element's name and even for sections
    // the file lacks. This happens only in the recursive case.
    scratch.write("content/sub/b.mat", "<root><materials/></root>");
    scratch.write("content/sub/c.ttf", "font bytes");

    // The errors of broken.mat, comment.mat and empty.mat, in that listing order, logged once by
    // every pass.
    const std::vector<std::string> unreadable = {
        "XML Error: Error reading end tag.\n",
        "XML Error: No root element\n",
        "XML Error: Error document empty.\n",
    };
    // One pass's expected lines: a's Adding line, the three errors, then b from the subfolder when
    // recursing.
    auto pass = [&](const char* section, bool withSub) {
        std::vector<std::string> lines = {std::string("Adding ") + section + " from a\n"};
        lines.insert(lines.end(), unreadable.begin(), unreadable.end());
        if (withSub)
            lines.push_back(std::string("Adding ") + section + " from b\n");
        return lines;
    };
    auto expected = [&](bool withSub) {
        std::vector<std::string> lines;
        // Passes run in the order shaders, cubemaps, materials, each reading every definition file
        // again, and fonts come after them.
        for (const char* section : {"shaders", "cubemaps", "materials"}) {
            const std::vector<std::string> one = pass(section, withSub);
            lines.insert(lines.end(), one.begin(), one.end());
        }
        lines.push_back("Registering font: Regular\n");
        if (withSub)
            lines.push_back("Registering font: c\n");
        return lines;
    };
    const DefinitionFolderCase cases[] = {
        {"top folder only", false, expected(false)},
        {"whole tree", true, expected(true)},
    };
    for (const DefinitionFolderCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(loadAll("content", c.recursive), c.log);
    }
}

// Each XML pass reads a definition file anew, and a broken one is told by
// each. One nested too deep is told once a folder load, by the first pass.
TEST_F(ResourceFolderTest, ADefinitionFileNestedTooDeepIsToldOnceAFolderLoad)
{
    // Elements named definitions and g, opened 1,001 deep and never closed, nest past the
    // 500-level limit named in the expected line.
    std::string deep = "<definitions>";
    for (int i = 0; i < 1000; ++i)
        deep += "<g>";
    scratch.write("content/deep.mat", deep);
    scratch.write("content/broken.mat", "<definitions><shaders></definitions>");
    const std::string tooDeep =
        "XML file content/deep.mat is not read: elements nest deeper than 500 levels at line 1, "
        "column 1511\n";
    const std::string broken = "XML Error: Error reading end tag.\n";
    const std::vector<std::string> prefixes = {"XML file", "XML Error"};
    // The same folder value is used by every load below.
    const String folder("content");
    // How often each of the two lines is logged by a load.
    auto told = [&](const std::function<void()>& load) {
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        load();
        testing::internal::GetCapturedStdout();
        const std::vector<std::string> lines =
            linesStartingWith(testing::internal::GetCapturedStderr(), prefixes);
        // Only lines equal to the whole expected text count, so a different position or wording
        // counts as zero.
        return std::make_pair(std::count(lines.begin(), lines.end(), tooDeep),
                              std::count(lines.begin(), lines.end(), broken));
    };
    const auto folderLoad = [&] { manager->addDirResource(folder, false); };
    // All three passes report broken.mat, but deep.mat is reported once per folder load. The
    // second load gives the same counts, so nothing from the first load suppresses the report.
    EXPECT_EQ(told(folderLoad), std::make_pair(1L, 3L));
    EXPECT_EQ(told(folderLoad), std::make_pair(1L, 3L));
    // A pass run on its own is a load of its own.
    EXPECT_EQ(told([&] { manager->parseShaders(folder, false); }), std::make_pair(1L, 1L));
    // Run alone, a single pass reports each of the two files once.
    EXPECT_EQ(told([&] { manager->parseMaterials(folder, false); }), std::make_pair(1L, 1L));
}

TEST_F(ResourceFolderTest, LoadingAFolderTwiceRegistersItTwiceAndLookupsKeepTheFirst)
{
    writePng("content/default.png");
    writePng("content/stone.png");
    loadAll("content", true);
    // Loading is not deduplicated: the second load creates new texture objects for the same files
    // and appends them.
    loadAll("content", true);

    const std::vector<Resource*>& all = manager->getResources();
    ASSERT_EQ(namesOf(all),
              (std::vector<std::string>{"default.png", "stone.png", "default.png", "stone.png"}));
    // Four distinct pointers mean no single object was registered twice.
    std::set<const Resource*> distinct(all.begin(), all.end());
    EXPECT_EQ(distinct.size(), 4u);
    testing::internal::CaptureStderr();
    // Lookups return the first registered match, which comes from the first load.
    EXPECT_EQ(manager->getResource(RES_TEXTURE, "stone.png"), all[1]);
    // A missing texture falls back to the first default.png registered.
    EXPECT_EQ(manager->getResource(RES_TEXTURE, "moss.png"), all[0]);
    testing::internal::GetCapturedStderr();
}

TEST_F(ResourceFolderTest, AFolderThatCannotBeListedAddsNothing)
{
    scratch.write("file.png", pngBytes(1, 1));
    // A missing folder, a file's name and the empty name all add nothing and log no line of the
    // four kinds. The registry stays empty through every case.
    for (const char* folder : {"missing", "file.png", ""}) {
        SCOPED_TRACE(folder);
        EXPECT_TRUE(loadAll(folder, true).empty());
        EXPECT_TRUE(manager->getResources().empty());
    }
}

}  // namespace
