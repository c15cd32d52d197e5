// README.md's code blocks as the tests that build its examples read them:
// the text of the README (or another text file) in the source folder CTest
// names, one part of it by its heading, and its fenced blocks without their
// fences. A block that is a file names the file on its first line, in a
// comment of its own format.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GameProcess.h"

namespace Zarnock {

// A text file of the source folder, by its path there (such as
// "docs/scripting.md"); a failure when it is missing or empty.
inline testing::AssertionResult readSourceText(const std::filesystem::path& path, std::string& text)
{
    const char* source = std::getenv("ZARN_SOURCE_DIR");
    if (!source)
        return testing::AssertionFailure() << "CTest sets ZARN_SOURCE_DIR";
    text = readFile(std::filesystem::path(source) / path);
    if (text.empty())
        return testing::AssertionFailure() << "no " << path << " in " << source;
    return testing::AssertionSuccess();
}

inline testing::AssertionResult readReadmeText(std::string& markdown)
{
    return readSourceText("README.md", markdown);
}

// The fenced code blocks of a Markdown text, each without its fences.
inline std::vector<std::string> fencedBlocks(const std::string& markdown)
{
    std::vector<std::string> blocks;
    std::optional<std::string> open;
    std::istringstream lines(markdown);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("```", 0) == 0) {
            if (open)
                blocks.push_back(*open);
            open = open ? std::nullopt : std::optional<std::string>("");
        } else if (open) {
            *open += line + "\n";
        }
    }
    return blocks;
}

inline std::string firstLine(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}

// The lines from the heading line (such as "### Lights") to the next heading
// of its level or a higher one; "" when no line is the heading. Lines inside
// fenced blocks are never headings, so a "#" comment there ends nothing.
inline std::string markdownPart(const std::string& markdown, const std::string& heading)
{
    const size_t level = heading.find_first_not_of('#');
    std::string part;
    bool inside = false;
    bool fenced = false;
    std::istringstream lines(markdown);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("```", 0) == 0)
            fenced = !fenced;
        const size_t hashes = fenced ? 0 : line.find_first_not_of('#');
        const bool isHeading = hashes > 0 && hashes != std::string::npos && line[hashes] == ' ';
        if (inside && isHeading && hashes <= level)
            break;
        inside = inside || (!fenced && line == heading);
        if (inside)
            part += line + "\n";
    }
    return part;
}

// The block whose first line is the heading; "" when there is none.
inline std::string blockHeaded(const std::vector<std::string>& blocks, const std::string& heading)
{
    for (const std::string& block : blocks) {
        if (firstLine(block) == heading)
            return block;
    }
    return "";
}

}  // namespace Zarnock
