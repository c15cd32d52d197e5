// A GL fixture for the README's examples of GLSL materials, drawn as printed:
// the rig of lit and filtered scenes, the code blocks of one part of
// README.md, and the media archive (unpacked as "media.pak" into the working
// folder) with the part's material files written into its material folder,
// mounted and loaded as the game loads it at start-up.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ArchiveFolders.h"
#include "ReadmeBlocks.h"
#include "SceneLightingRig.h"
#include "ZarnResourceManager.h"

namespace Zarnock {

class ReadmeMaterialRig : public SceneLightingRig {
protected:
    // The part by its heading line, such as "### Lights".
    ReadmeMaterialRig(int side, const char* heading) : SceneLightingRig(side), partHeading(heading)
    {
    }

    void SetUp() override
    {
        SceneLightingRig::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(readReadmePartBlocks(partHeading, blocks));
    }

    // The part's block under the heading, or a failure naming both.
    testing::AssertionResult readBlock(const std::string& heading, std::string& block) const
    {
        return readPartBlock(blocks, partHeading, heading, block);
    }

    // The material's definition "<name>.mat" and its sources "<name>.vert"
    // and "<name>.frag", from the blocks that name them as files of
    // content/media/media/material/.
    testing::AssertionResult loadMediaWithReadmeMaterial(const std::string& name) const
    {
        namespace fs = std::filesystem;
        const fs::path working = fs::current_path();
        testing::AssertionResult done = copyPackedArchivesUnpacking(working, "media");
        const std::string folder = "media/material/";
        const std::string files[][2] = {
            {"<!-- content/media/" + folder + name + ".mat -->", name + ".mat"},
            {"// content/media/" + folder + name + ".vert", name + ".vert"},
            {"// content/media/" + folder + name + ".frag", name + ".frag"},
        };
        for (const auto& [heading, file] : files) {
            std::string block;
            if (done)
                done = readBlock(heading, block);
            if (done)
                done = writeFile(working / "Internal" / "media.pak" / folder / file, block);
        }
        if (!done)
            return done;
        resources()->addArchive("Internal/media.pak");
        resources()->addDirResource(folder, false);
        return testing::AssertionSuccess();
    }

private:
    const char* partHeading;
    std::vector<std::string> blocks;
};

}  // namespace Zarnock
