// README.md's code blocks as the tests that build its examples read them:
// the text of the README (or another text file) in the source folder CTest
// names, one part of it by its heading, its fenced blocks without their
// fences, and its inline code as printed. A block that is a file names the
// file on its first line, in a comment of its own format.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GameProcess.h"

namespace Zarnock {

// The first lines of the README's additions to the garden's scripts.
inline constexpr const char* GARDEN_ON_LOAD_ADDITION =
    "-- added to the end of content/media/media/overlay/garden/onLoad.lua";
inline constexpr const char* GARDEN_ON_CLOSE_ADDITION =
    "-- added to the end of content/media/media/overlay/garden/onClose.lua";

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

// The indentation of a fence line (three backticks after spaces); npos for
// any other line.
inline size_t fenceIndent(const std::string& line)
{
    const size_t text = line.find_first_not_of(' ');
    return text != std::string::npos && line.compare(text, 3, "```") == 0 ? text
                                                                          : std::string::npos;
}

// The fenced code blocks of a Markdown text, each without its fences. A
// fence indented inside a list item is read as Markdown prints it: each line
// of its block loses as many leading spaces, up to the fence's indentation.
inline std::vector<std::string> fencedBlocks(const std::string& markdown)
{
    std::vector<std::string> blocks;
    std::optional<std::string> open;
    size_t indent = 0;
    std::istringstream lines(markdown);
    for (std::string line; std::getline(lines, line);) {
        const size_t text = line.find_first_not_of(' ');
        if (fenceIndent(line) != std::string::npos) {
            if (open)
                blocks.push_back(*open);
            open = open ? std::nullopt : std::optional<std::string>("");
            indent = text;
        } else if (open) {
            *open += line.substr(std::min(indent, text == std::string::npos ? line.size() : text)) +
                     "\n";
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
        if (fenceIndent(line) != std::string::npos)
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

// The fenced blocks of README.md's part under the heading line (such as
// "### Lights"); a failure when the README or the part is missing.
inline testing::AssertionResult readReadmePartBlocks(const std::string& heading,
                                                     std::vector<std::string>& blocks)
{
    std::string markdown;
    testing::AssertionResult read = readReadmeText(markdown);
    if (!read)
        return read;
    const std::string part = markdownPart(markdown, heading);
    if (part.empty())
        return testing::AssertionFailure() << "README.md has no line " << heading;
    blocks = fencedBlocks(part);
    return testing::AssertionSuccess();
}

// The block of a README part (its blocks, and its heading line for the
// failure) whose first line is the heading, or a failure naming both.
inline testing::AssertionResult readPartBlock(const std::vector<std::string>& blocks,
                                              const std::string& partHeading,
                                              const std::string& heading, std::string& block)
{
    block = blockHeaded(blocks, heading);
    if (block.empty())
        return testing::AssertionFailure()
               << "README.md's \"" << partHeading << "\" has no code block whose first line is "
               << heading;
    return testing::AssertionSuccess();
}

// The text with every run of white space, line ends included, as one space.
inline std::string joinedLines(const std::string& text)
{
    std::string joined;
    for (const char c : text) {
        const bool space = std::isspace(static_cast<unsigned char>(c));
        if (!space)
            joined += c;
        else if (!joined.empty() && joined.back() != ' ')
            joined += ' ';
    }
    return joined;
}

// The first inline code of a Markdown text that starts with `lead`, as
// printed (a line break inside it is a space), without its backticks; ""
// when there is none.
inline std::string codeSpanStarting(const std::string& markdown, const std::string& lead)
{
    const std::string printed = joinedLines(markdown);
    const size_t start = printed.find("`" + lead);
    if (start == std::string::npos)
        return "";
    const size_t end = printed.find('`', start + 1);
    return end == std::string::npos ? "" : printed.substr(start + 1, end - start - 1);
}

}  // namespace Zarnock
