// A GL fixture for the README's examples of GLSL materials, drawn as printed:
// the rig of lit and filtered scenes, the code blocks and inline code of one
// part of README.md, and the media archive (unpacked as "media.pak" into the
// working folder) with the part's material files written into its material
// folder, mounted and loaded as the game loads it at start-up.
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
        std::string markdown;
        ASSERT_TRUE(readReadmeText(markdown));
        part = markdownPart(markdown, partHeading);
        ASSERT_FALSE(part.empty()) << "README.md has no line " << partHeading;
        blocks = fencedBlocks(part);
    }

    // The part's first inline code that starts with the lead, as printed.
    testing::AssertionResult readCodeSpan(const std::string& lead, std::string& code) const
    {
        code = codeSpanStarting(part, lead);
        if (code.empty())
            return testing::AssertionFailure() << "README.md's \"" << partHeading
                                               << "\" quotes no code that starts with " << lead;
        return testing::AssertionSuccess();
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
        return loadMediaWithReadmeFiles({name + ".mat", name + ".vert", name + ".frag"});
    }

    // The files by their names in content/media/media/material/, each from
    // the block that names it, a definition (".mat") in an XML comment and a
    // source in a "//" comment.
    testing::AssertionResult loadMediaWithReadmeFiles(const std::vector<std::string>& files) const
    {
        namespace fs = std::filesystem;
        const fs::path working = fs::current_path();
        testing::AssertionResult done = copyPackedArchivesUnpacking(working, "media");
        const std::string folder = "media/material/";
        for (const std::string& file : files) {
            const std::string path = "content/media/" + folder + file;
            const bool definition = fs::path(file).extension() == ".mat";
            std::string block;
            if (done)
                done = readBlock(definition ? "<!-- " + path + " -->" : "// " + path, block);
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
    std::string part;
    std::vector<std::string> blocks;
};

}  // namespace Zarnock
