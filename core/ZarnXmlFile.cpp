#include "ZarnXmlFile.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "OSBasics.h"
#include "ZarnLogger.h"
#include "ZarnXmlNesting.h"

namespace Zarnock {

namespace {

// TinyXML steps over a UTF-8 sequence by the length its lead byte announces
// without looking for the end of the text, so a file that ends inside one
// would take the parser past a single NUL: the text ends in as many NULs as
// the longest sequence.
constexpr long TEXT_END_NULS = 4;

// TinyXML's columns: a tab runs to the next multiple of four.
constexpr int TAB_SIZE = 4;

constexpr const char* NUL_REASON = "A NUL byte: the file is not text.";
constexpr const char* UTF16_REASON = "UTF-16 text: only UTF-8 is read.";

struct FileText {
    std::unique_ptr<char[]> bytes;
    long length = 0;
};

// The whole file plus NULs for the parser; no bytes when it cannot be read.
FileText readWholeFile(OSFILE* file)
{
    FileText text;
    text.length = OSBasics::measure(file);
    if (text.length <= 0 || text.length >= INT_MAX - TEXT_END_NULS)
        return text;
    text.bytes.reset(new (std::nothrow) char[text.length + TEXT_END_NULS]);
    if (text.bytes && OSBasics::read(text.bytes.get(), text.length, 1, file) != 1)
        text.bytes.reset();
    if (text.bytes)
        std::fill(text.bytes.get() + text.length, text.bytes.get() + text.length + TEXT_END_NULS,
                  '\0');
    return text;
}

// CR-LF and lone CR become LF, as TinyXML's own file loader does, so values
// read from files with Windows line ends carry no "\r". The new length, to
// the first NUL.
long normaliseLineEnds(char* text)
{
    char* out = text;
    for (const char* in = text; *in; ++in) {
        if (*in == '\r') {
            *out++ = '\n';
            if (in[1] == '\n')
                ++in;
        } else {
            *out++ = *in;
        }
    }
    *out = '\0';
    return out - text;
}

constexpr const char* BLANKS = " \t\n\v\f\r";

bool startsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Past the first `end` from p on, or null when there is none.
char* after(char* p, const char* end)
{
    char* found = std::strstr(p, end);
    return found ? found + std::strlen(end) : nullptr;
}

// Past the declaration, comments and processing instructions that may come
// before a document type; null when one of them does not end.
char* skipProlog(char* p)
{
    if (startsWith(p, "\xEF\xBB\xBF"))
        p += 3;
    while (p) {
        p += std::strspn(p, BLANKS);
        if (startsWith(p, "<?"))
            p = after(p, "?>");
        else if (startsWith(p, "<!--"))
            p = after(p + 4, "-->");
        else
            return p;
    }
    return nullptr;
}

// The '>' that ends a document type whose body begins at p, over quoted
// literals, the internal subset and the comments in it; null when none does.
char* endOfDocumentType(char* p)
{
    bool inSubset = false;
    while (p && *p) {
        if (*p == '>' && !inSubset)
            return p;
        if (*p == '"' || *p == '\'') {
            const char quote[] = {*p, '\0'};
            p = after(p + 1, quote);
        } else if (inSubset && startsWith(p, "<!--")) {
            p = after(p + 4, "-->");
        } else {
            if (*p == '[' || *p == ']')
                inSubset = *p == '[';
            ++p;
        }
    }
    return nullptr;
}

// TinyXML ends a document type at its first '>', which inside an internal
// subset leaves the rest of the subset as text before the root, where the
// parser stops. The subset is not read (the entities it declares stay
// unexpanded), so the type's body is blanked, keeping its line breaks so
// that the places of later faults stay true.
void blankDocumentType(char* text)
{
    char* type = skipProlog(text);
    if (!type || !startsWith(type, "<!DOCTYPE"))
        return;
    char* body = type + std::strlen("<!DOCTYPE");
    char* end = endOfDocumentType(body);
    if (!end)
        return;
    std::replace_if(
        body, end, [](char c) { return c != '\n'; }, ' ');
}

struct Place {
    int line = 1;
    int column = 1;
};

// Lines and columns from 1, as TinyXML counts them: a UTF-8 sequence is one
// column.
Place placeOf(const char* text, const char* at)
{
    int line = 1;
    int column = 0;
    for (const char* p = text; p < at; ++p) {
        const auto byte = static_cast<unsigned char>(*p);
        if (byte == '\n') {
            ++line;
            column = 0;
        } else if (byte == '\t') {
            column = (column / TAB_SIZE + 1) * TAB_SIZE;
        } else if ((byte & 0xC0) != 0x80) {
            ++column;
        }
    }
    return {line, column + 1};
}

XmlLoad result(XmlLoad::Outcome outcome, std::string reason = {}, int line = 0, int column = 0)
{
    return {outcome, std::move(reason), line, column};
}

XmlLoad unparsedAt(const char* text, const char* at, const char* reason)
{
    const Place place = placeOf(text, at);
    return result(XmlLoad::unparsed, reason, place.line, place.column);
}

// TinyXML's own description of an error it has a number for.
XmlLoad tinyXmlFailure(TiXmlDocument& document, XmlLoad::Outcome outcome, int error)
{
    document.SetError(error, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
    return result(outcome, document.ErrorDesc());
}

// A byte order mark of either order, or a first character whose other byte
// is 0. No such text loads: TinyXML reads none of it, or only a '<'.
bool isUtf16(const char* text, long length)
{
    const auto* u = reinterpret_cast<const unsigned char*>(text);
    return length >= 2 && ((u[0] == 0xFF && u[1] == 0xFE) || (u[0] == 0xFE && u[1] == 0xFF) ||
                           (u[0] == '<' && u[1] == 0) || (u[0] == 0 && u[1] == '<'));
}

// TinyXML calls a text empty when it finds no markup at its start, whatever
// the bytes there are; the loader tells what they are. `end` is the text's
// first NUL, `cut` true when the file goes on after it.
XmlLoad parserFailure(TiXmlDocument& document, const char* text, const char* end, bool cut)
{
    if (document.ErrorId() == TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY) {
        if (cut)
            return unparsedAt(text, end, NUL_REASON);
        const char* start = text + std::strspn(text, BLANKS);
        if (start < end)
            return unparsedAt(text, start, "Text before the first element.");
    }
    const bool placed = document.ErrorRow() > 0;
    return result(XmlLoad::unparsed, document.ErrorDesc(), placed ? document.ErrorRow() : 0,
                  placed ? document.ErrorCol() : 0);
}

// Why a node may not stand outside the root element; null when it may.
const char* topLevelFault(const TiXmlNode* node, bool afterRoot)
{
    if (node->ToElement())
        return afterRoot ? "A second root element." : nullptr;
    // Only character data is read as text here.
    if (node->ToText())
        return "Text outside the root element.";
    if (!node->ToUnknown())
        return nullptr;
    const char* value = node->Value();
    if (value[0] == '/')
        return "An end tag with no start tag.";
    if (value[0] == '?' || (!afterRoot && startsWith(value, "!DOCTYPE")))
        return nullptr;
    return "Unknown markup outside the root element.";
}

// TinyXML reads a second root, and stops without a word at text it meets
// outside the root: `rest` is where it stopped, null at the text's end.
XmlLoad checkWellFormed(const TiXmlDocument& document, const char* text, const char* rest)
{
    bool afterRoot = false;
    for (const TiXmlNode* node = document.FirstChild(); node; node = node->NextSibling()) {
        if (const char* fault = topLevelFault(node, afterRoot))
            return result(XmlLoad::unparsed, fault, node->Row(), node->Column());
        afterRoot = afterRoot || node->ToElement();
    }
    if (rest && *rest)
        return unparsedAt(text, rest, "Text outside the root element.");
    return result(XmlLoad::read);
}

XmlLoad tooDeep(const String& fileName, const char* text, const char* element)
{
    const Place place = placeOf(text, element);
    Logger::log(
        "XML file %s is not read: elements nest deeper than %d levels at line %d, "
        "column %d\n",
        fileName.c_str(), MAX_XML_NESTING, place.line, place.column);
    return result(XmlLoad::told);
}

XmlLoad parseText(TiXmlDocument& document, const String& fileName, const FileText& file,
                  XmlStrictness strictness)
{
    char* text = file.bytes.get();
    if (isUtf16(text, file.length))
        return result(XmlLoad::unparsed, UTF16_REASON, 1, 1);
    // Everything reads the text to its first NUL; a NUL inside the file cuts
    // it there.
    const bool cut = std::memchr(text, '\0', file.length) != nullptr;
    const char* end = text + normaliseLineEnds(text);
    blankDocumentType(text);
    if (cut && strictness == XmlStrictness::wellFormed)
        return unparsedAt(text, end, NUL_REASON);
    // Measured before parsing: the parser itself would overflow the stack.
    if (const char* element = findElementDeeperThan(text, MAX_XML_NESTING))
        return tooDeep(fileName, text, element);
    const char* rest = document.Parse(text, nullptr, TIXML_DEFAULT_ENCODING);
    if (document.Error())
        return parserFailure(document, text, end, cut);
    if (strictness == XmlStrictness::wellFormed)
        return checkWellFormed(document, text, rest);
    return result(XmlLoad::read);
}

bool isNameStart(unsigned char byte)
{
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || byte == '_' ||
           byte >= 0x80;
}

bool isNameByte(unsigned char byte)
{
    return isNameStart(byte) || (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' ||
           byte == ':';
}

}  // namespace

XmlLoad loadXmlDocument(TiXmlDocument& document, const String& fileName, XmlStrictness strictness)
{
    std::printf("Reading xml from %s\n", fileName.c_str());
    document.Clear();
    document.ClearError();
    OSFILE* file = OSBasics::open(fileName, "rb");
    if (!file)
        return tinyXmlFailure(document, XmlLoad::unopened, TiXmlBase::TIXML_ERROR_OPENING_FILE);
    FileText text = readWholeFile(file);
    OSBasics::close(file);
    if (text.length <= 0)
        return tinyXmlFailure(document, XmlLoad::unparsed, TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY);
    if (!text.bytes)
        return tinyXmlFailure(document, XmlLoad::unopened, TiXmlBase::TIXML_ERROR_OPENING_FILE);
    XmlLoad load = parseText(document, fileName, text, strictness);
    if (!load)
        document.Clear();
    return load;
}

bool saveXmlDocument(const TiXmlDocument& document, const String& fileName)
{
    // A file opened for writing through the layer is always native: archive
    // names fail to open for writing.
    OSFILE* file = OSBasics::open(fileName, "w");
    if (!file)
        return false;
    bool written = file->file && document.SaveFile(file->file);
    return OSBasics::close(file) == 0 && written;
}

bool isXmlName(const String& name)
{
    const std::string& bytes = name.getSTLString();
    if (bytes.empty() || !isNameStart(bytes[0]))
        return false;
    for (unsigned char byte : bytes) {
        if (!isNameByte(byte))
            return false;
    }
    return true;
}

}  // namespace Zarnock
