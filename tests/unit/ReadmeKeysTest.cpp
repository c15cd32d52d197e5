// README.md's Keys part says which keys never reach a script in the words of
// the script reference, whose Key codes part the reference's writer makes
// from the platform's own rule for system keys (and the docs_scripting test
// keeps current): so the README cannot drift from what the platform does.
#include <gtest/gtest.h>

#include <string>

#include "ReadmeBlocks.h"

using namespace Zarnock;

namespace {

// The sentence of the text that holds the words, from the start of its line
// to its full stop.
std::string sentenceWith(const std::string& text, const std::string& words)
{
    const size_t at = text.find(words);
    if (at == std::string::npos)
        return "";
    const size_t lineStart = text.rfind('\n', at) + 1;
    const size_t stop = text.find(". ", at);
    return text.substr(lineStart, stop == std::string::npos ? stop : stop + 1 - lineStart);
}

}  // namespace

TEST(ReadmeKeys, SayWhichKeysNeverReachAScriptAsTheReferenceDoes)
{
    std::string reference, readme;
    ASSERT_TRUE(readSourceText("docs/scripting.md", reference));
    ASSERT_TRUE(readReadmeText(readme));
    const std::string keyCodes = markdownPart(reference, "## Key codes");
    const std::string keys = markdownPart(readme, "### Keys");
    ASSERT_FALSE(keyCodes.empty()) << "docs/scripting.md has a part \"## Key codes\"";
    ASSERT_FALSE(keys.empty()) << "README.md has a part \"### Keys\"";

    const std::string heldBack = sentenceWith(keyCodes, "never reach a script");
    ASSERT_FALSE(heldBack.empty()) << "the Key codes part says which keys never reach a script";
    EXPECT_NE(joinedLines(keys).find(heldBack), std::string::npos)
        << "README.md's Keys part should say, as the reference does:\n"
        << heldBack;
}
