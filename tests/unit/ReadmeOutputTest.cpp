// README.md's "Running" part lists every line the engine and the game write
// to standard output. The writes are found in the sources themselves: every
// call of a C output function on standard output (printf, puts, fputs(...,
// stdout) and their kin) and every Logger::logw, with the message it prints
// as the README quotes it, a "…" for each value put into it. A write of text
// that is not its own (a file's bytes, a script's text) is known here by its
// call and named in the README by the row that makes it. So a new write to
// standard output fails this test until the README lists it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "ReadmeBlocks.h"

using namespace Zarnock;

namespace {

namespace fs = std::filesystem;

// The folders of the engine and the game, whose code runs in the game.
constexpr const char* ENGINE_FOLDERS[] = {"platform", "core",     "render", "scene",
                                          "physics",  "bindings", "game"};

// Functions that always write to standard output, and those that write to
// the stream among their arguments.
const std::set<std::string> STDOUT_WRITERS = {"printf", "vprintf", "puts", "putchar", "wprintf"};
const std::set<std::string> STREAM_WRITERS = {"fprintf", "vfprintf", "fputs",  "fputc",
                                              "putc",    "fwrite",   "fputws", "fwprintf"};

// A write to standard output: where it is, its call as written (white space
// joined), and its message as the README quotes it, empty when the call
// writes no text of its own.
struct OutputWrite {
    std::string file;
    std::string call;
    std::string message;
};

// The writes of text that is not their own, by file and call, and the row
// that the README names for them.
struct PassedOnWrite {
    const char* file;
    const char* call;
    const char* row;
};
const PassedOnWrite PASSED_ON[] = {
    {"core/ZarnLogger.cpp", "fputs(text, stdout)", "Logger_logw"},
    {"core/ZarnLogger.cpp", "fputc('\\n', stdout)", "Logger_logw"},
    {"core/OSBasics.cpp", "fputc(byte, stdout)", "OSFILE_debugDump"},
};

bool isIdentifierChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The index just past the string or character literal that starts at
// `start` (at its quote).
size_t literalEnd(const std::string& text, size_t start)
{
    const char quote = text[start];
    size_t at = start + 1;
    while (at < text.size() && text[at] != quote)
        at += text[at] == '\\' ? 2 : 1;
    return std::min(at + 1, text.size());
}

// The source without its comments; literals stay as they are, so a "//"
// inside one is no comment.
std::string withoutComments(const std::string& text)
{
    std::string code;
    for (size_t at = 0; at < text.size();) {
        if (text[at] == '"' || text[at] == '\'') {
            const size_t end = literalEnd(text, at);
            code += text.substr(at, end - at);
            at = end;
        } else if (text.compare(at, 2, "//") == 0) {
            at = text.find('\n', at);
        } else if (text.compare(at, 2, "/*") == 0) {
            const size_t end = text.find("*/", at + 2);
            at = end == std::string::npos ? end : end + 2;
            code += ' ';
        } else {
            code += text[at++];
        }
    }
    return code;
}

// The index of the parenthesis that closes the one at `open`, literals
// skipped; npos when it is not closed.
size_t closingParenthesis(const std::string& code, size_t open)
{
    int depth = 0;
    for (size_t at = open; at < code.size();) {
        if (code[at] == '"' || code[at] == '\'') {
            at = literalEnd(code, at);
            continue;
        }
        if (code[at] == '(')
            ++depth;
        else if (code[at] == ')' && --depth == 0)
            return at;
        ++at;
    }
    return std::string::npos;
}

// The text of the first string literal of the arguments with its escapes
// read, joined with the literals right after it; empty when there is none.
std::string firstStringLiteral(const std::string& arguments)
{
    std::string text;
    size_t at = arguments.find('"');
    while (at != std::string::npos && arguments[at] == '"') {
        const size_t end = literalEnd(arguments, at);
        for (size_t i = at + 1; i + 1 < end; ++i) {
            if (arguments[i] != '\\') {
                text += arguments[i];
                continue;
            }
            const char escaped = arguments[++i];
            text += escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped;
        }
        at = arguments.find_first_not_of(" \t\n", end);
    }
    return text;
}

// Whether a whole word of the text is the name.
bool holdsWord(const std::string& text, const std::string& name)
{
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
        const bool startsWord = at == 0 || !isIdentifierChar(text[at - 1]);
        const size_t end = at + name.size();
        if (startsWord && (end == text.size() || !isIdentifierChar(text[end])))
            return true;
    }
    return false;
}

// The index just past the printf conversion that starts at `percent`, or
// `percent` itself when none does.
size_t conversionEnd(const std::string& format, size_t percent)
{
    size_t at = format.find_first_not_of("-+ #0", percent + 1);
    at = format.find_first_not_of("0123456789*", std::min(at, format.size()));
    if (at < format.size() && format[at] == '.')
        at = format.find_first_not_of("0123456789*", at + 1);
    at = format.find_first_not_of("hljztL", std::min(at, format.size()));
    const bool converts = at < format.size() && std::strchr("diouxXeEfFgGaAcsp", format[at]);
    return converts ? at + 1 : percent;
}

// A printf format as the README quotes the line it prints: each conversion
// a "…", "%%" a "%", without the line end.
std::string quotedForm(const std::string& format)
{
    std::string quoted;
    for (size_t at = 0; at < format.size();) {
        const size_t end = format[at] == '%' ? conversionEnd(format, at) : at;
        if (format.compare(at, 2, "%%") == 0) {
            quoted += '%';
            at += 2;
        } else if (end > at) {
            quoted += "\u2026";
            at = end;
        } else {
            quoted += format[at++];
        }
    }
    if (!quoted.empty() && quoted.back() == '\n')
        quoted.pop_back();
    return quoted;
}

// The call with every run of white space as one space, and none just inside
// its parentheses, as the sources are formatted.
std::string joinedWhiteSpace(const std::string& call)
{
    std::string joined;
    for (const char c : joinedLines(call)) {
        if (c == ')' && !joined.empty() && joined.back() == ' ')
            joined.pop_back();
        if (c != ' ' || joined.empty() || joined.back() != '(')
            joined += c;
    }
    return joined;
}

// Whether the call at `name` is Logger::logw called, not defined: a
// definition has its return type before the class.
bool callsLogw(const std::string& code, size_t name)
{
    const std::string qualifier = "Logger::";
    if (name < qualifier.size() ||
        code.compare(name - qualifier.size(), qualifier.size(), qualifier) != 0)
        return false;
    const size_t before = code.find_last_not_of(" \t\n", name - qualifier.size() - 1);
    return before == std::string::npos || !isIdentifierChar(code[before]);
}

bool writesToStdout(const std::string& code, size_t name, const std::string& function,
                    const std::string& arguments)
{
    if (function == "logw")
        return callsLogw(code, name);
    return STDOUT_WRITERS.contains(function) ||
           (STREAM_WRITERS.contains(function) && holdsWord(arguments, "stdout"));
}

// Every write to standard output in one source file's text.
std::vector<OutputWrite> outputWrites(const std::string& file, const std::string& text)
{
    const std::string code = withoutComments(text);
    std::vector<OutputWrite> writes;
    for (size_t at = 0; at < code.size();) {
        if (code[at] == '"' || code[at] == '\'') {
            at = literalEnd(code, at);
            continue;
        }
        if (!isIdentifierChar(code[at]) || (at > 0 && isIdentifierChar(code[at - 1]))) {
            ++at;
            continue;
        }
        size_t end = at;
        while (end < code.size() && isIdentifierChar(code[end]))
            ++end;
        const std::string function = code.substr(at, end - at);
        const size_t open = code.find_first_not_of(" \t\n", end);
        const size_t close = open != std::string::npos && code[open] == '('
                                 ? closingParenthesis(code, open)
                                 : std::string::npos;
        if (close != std::string::npos) {
            const std::string arguments = code.substr(open, close + 1 - open);
            if (writesToStdout(code, at, function, arguments))
                writes.push_back({file, joinedWhiteSpace(function + arguments),
                                  quotedForm(firstStringLiteral(arguments))});
        }
        at = end;
    }
    return writes;
}

// Every write to standard output of the engine's and the game's sources, by
// their paths from the source folder.
testing::AssertionResult engineOutputWrites(std::vector<OutputWrite>& writes)
{
    const char* source = std::getenv("ZARN_SOURCE_DIR");
    if (!source)
        return testing::AssertionFailure() << "CTest sets ZARN_SOURCE_DIR";
    for (const char* folder : ENGINE_FOLDERS) {
        const fs::path root = fs::path(source) / folder;
        if (!fs::is_directory(root))
            return testing::AssertionFailure() << "no folder " << root;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
            const std::string extension = entry.path().extension().string();
            if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h"))
                continue;
            const std::string file =
                std::string(folder) + "/" + entry.path().lexically_relative(root).generic_string();
            const std::string text = readFile(entry.path());
            for (OutputWrite& write : outputWrites(file, text))
                writes.push_back(std::move(write));
        }
    }
    return testing::AssertionSuccess();
}

// The inline code of a Markdown text, as printed.
std::set<std::string> codeSpans(const std::string& markdown)
{
    std::set<std::string> spans;
    const std::string printed = joinedLines(markdown);
    for (size_t open = printed.find('`'); open != std::string::npos;) {
        const size_t close = printed.find('`', open + 1);
        if (close == std::string::npos)
            break;
        spans.insert(printed.substr(open + 1, close - open - 1));
        open = printed.find('`', close + 1);
    }
    return spans;
}

const PassedOnWrite* passedOn(const OutputWrite& write)
{
    for (const PassedOnWrite& known : PASSED_ON) {
        if (write.file == known.file && write.call == known.call)
            return &known;
    }
    return nullptr;
}

}  // namespace

TEST(ReadmeOutput, SourcesAreReadForTheirWritesToStandardOutput)
{
    struct Case {
        const char* name;
        const char* source;
        std::vector<std::string> messages;  // "" for a write of no text of its own
    };
    const Case cases[] = {
        {"printf with values",
         "std::printf(\"Saving %dx%d image\\n\", w, h);",
         {"Saving …x… image"}},
        {"over lines, with two values",
         "std::printf(\n    \"Adding in target binding [%s] [%s]\\n\",\n    id, name);",
         {"Adding in target binding […] […]"}},
        {"to the error stream", "std::fprintf(stderr, \"SDL: %s\\n\", error);", {}},
        {"into a buffer", "std::snprintf(buffer, size, \"%s\", text);", {}},
        {"fputs to standard output",
         "std::fputs(\"Shutting down core\", stdout);",
         {"Shutting down core"}},
        {"fprintf to standard output, literals joined",
         "fprintf(stdout, \"%5.2f%% \" \"done\\n\", share);",
         {"…% done"}},
        {"puts", "puts(\"Plain\");", {"Plain"}},
        {"commented out", "// std::printf(\"gone\\n\");\n/* printf(\"gone\"); */", {}},
        {"a call's name inside a literal", "Logger::log(\"printf(\\\"%s\\\")\\n\", text);", {}},
        {"the format attribute", "__attribute__((format(printf, 1, 2)))", {}},
        {"the logger's line",
         "Logger::logw(\"Shutting down resource manager...\");",
         {"Shutting down resource manager..."}},
        {"the logger's own definition and declaration",
         "void Logger::logw(const char* text) {}\nstatic void logw(const char* text);",
         {}},
        {"bytes not its own", "std::fputc(byte, stdout);", {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> messages;
        for (const OutputWrite& write : outputWrites("case.cpp", c.source))
            messages.push_back(write.message);
        EXPECT_EQ(messages, c.messages) << c.source;
    }
}

TEST(ReadmeOutput, ListsEveryLineTheEngineWritesToStandardOutput)
{
    std::vector<OutputWrite> writes;
    ASSERT_TRUE(engineOutputWrites(writes));
    ASSERT_FALSE(writes.empty()) << "the XML reader alone prints \"Reading xml from %s\\n\"";
    std::string readme;
    ASSERT_TRUE(readReadmeText(readme));
    const std::string running = markdownPart(readme, "## Running");
    ASSERT_FALSE(running.empty()) << "README.md has a part \"## Running\"";
    const std::set<std::string> quoted = codeSpans(running);

    for (const OutputWrite& write : writes) {
        SCOPED_TRACE(write.file + ": " + write.call);
        if (!write.message.empty()) {
            EXPECT_TRUE(quoted.contains(write.message))
                << "README.md's \"Running\" should quote `" << write.message
                << "` among what goes to standard output";
            continue;
        }
        const PassedOnWrite* known = passedOn(write);
        if (!known) {
            ADD_FAILURE() << "a write to standard output of text not its own: say in README.md's "
                             "\"Running\" what writes it, and add it to PASSED_ON here";
            continue;
        }
        EXPECT_TRUE(quoted.contains(known->row))
            << "README.md's \"Running\" should name `" << known->row
            << "` among what writes to standard output";
    }
    for (const PassedOnWrite& known : PASSED_ON) {
        const bool there = std::any_of(writes.begin(), writes.end(), [&](const OutputWrite& write) {
            return passedOn(write) == &known;
        });
        EXPECT_TRUE(there) << known.file << " no longer has " << known.call
                           << ": take it out of PASSED_ON";
    }
}
