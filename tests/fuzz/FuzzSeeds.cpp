// Writes the seed corpora that the engine's own writers can make, one folder
// per fuzz target under the folder given: fuzz_seeds <corpus root>. Seeds that
// are files of the content or the system (fonts, drawings, materials, module
// scripts, level images) are copied by scripts/fuzz.
#include <cstdio>
#include <filesystem>
#include <string>

#include "FuzzInput.h"
#include "SoundFiles.h"
#include "ZarnAssetWriter.h"
#include "ZarnConfig.h"
#include "ZarnImage.h"
#include "ZarnMesh.h"
#include "ZarnObject.h"
#include "ZarnPolygon.h"
#include "ZarnScene.h"
#include "ZarnSceneFile.h"
#include "ZarnSceneMesh.h"
#include "save_file.h"

using namespace Zarnock;
namespace fs = std::filesystem;

namespace {

Mesh* quadMesh()
{
    auto* mesh = new Mesh(MESH_QUADS);
    auto* polygon = new Polygon();
    polygon->addVertex(0, 0, 0, 0, 0);
    polygon->addVertex(1, 0, 0, 1, 0);
    polygon->addVertex(1, 1, 0, 1, 1);
    polygon->addVertex(0, 1, 0, 0, 1);
    mesh->addPolygon(polygon);
    return mesh;
}

void writeMeshAndScene(const fs::path& root)
{
    fuzz::FakeServices services;
    std::unique_ptr<Mesh> mesh(quadMesh());
    mesh->saveToFile((root / "Mesh" / "quad.mesh").string());
    Scene scene(true);
    scene.ownsChildren = true;
    auto* geometry = new SceneMesh(quadMesh());
    scene.addStaticGeometry(geometry);
    scene.addEntity(geometry);
    SceneFile::saveScene(&scene, (root / "Scene" / "quad.scene").string());
}

// A root and a child, every pose at rest.
void writeSkeleton(const fs::path& root)
{
    SkeletonFileWriter().restingBones({-1, 0}).saveTo(
        (root / "Skeleton" / "two.skeleton").string());
}

void writeImage(const fs::path& root)
{
    Image image(4, 3, PIXEL_RGBA);
    image.setPixel(1, 1, 1, 0.5, 0, 1);
    image.savePNG((root / "Png" / "small.png").string());
}

void writeTreesAndConfig(const fs::path& root)
{
    Object tree;
    tree.root.name = "room";
    tree.root.addChild("name", String("title"));
    tree.root.addChild("level", 2);
    tree.root.addChild("exits")->addChild("exit", String("media/overlay/level1"));
    tree.saveToXML((root / "ObjectXml" / "tree.xml").string());
    tree.root.Clear();

    Config config;
    config.setStringValue("fuzz", "title", "Harrowmede");
    config.setNumericValue("fuzz", "scale", 1.5);
    config.saveConfig("fuzz", (root / "Config" / "settings.xml").string());
}

void writeSaveRecord(const fs::path& root)
{
    const fs::path here = fs::current_path();
    fs::current_path(root / "SaveRecord");
    save_file record;
    record.priority = 2;
    record.file = "media/title.svg";
    record.save();
    fs::current_path(here);
}

// A tenth of a second of a stereo tone; the encoder writes where the tests
// keep their files, so the seed is moved into place.
void writeOgg(const fs::path& root)
{
    const std::string made = saveOggTone("tone.ogg", 2205, 2, 22050, 440);
    fs::copy_file(made, root / "Ogg" / "tone.ogg", fs::copy_options::overwrite_existing);
    fs::remove(made);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds <corpus root>\n");
        return 2;
    }
    const fs::path root = argv[1];
    for (const char* target :
         {"Mesh", "Scene", "Skeleton", "Png", "ObjectXml", "Config", "SaveRecord", "Ogg"})
        fs::create_directories(root / target);
    writeMeshAndScene(root);
    writeSkeleton(root);
    writeImage(root);
    writeTreesAndConfig(root);
    writeSaveRecord(root);
    writeOgg(root);
    return 0;
}
