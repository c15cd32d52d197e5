#include "ZarnXmlNesting.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace Zarnock {

namespace {

using namespace XmlText;

// The scan reads the text step by step as TinyXML 2.6's parser reads it, and
// stops where the parser stops. Counting tags alone would not do: the parser
// carries a quote, a '<' or a comment's start along inside a numeric
// character reference ("&#x<g><g>x41;" is one) or inside a UTF-8 sequence
// whose lead byte announces more bytes than follow, and a text built to
// exploit the difference would still overflow the stack.

// The markup that begins at a '<', as the parser tells it apart.
enum class Markup { declaration, comment, characterData, element, other };

Markup markupAt(const char* p)
{
    if (isNameStart(p[1]))
        return Markup::element;
    if (startsWithIgnoringCase(p, "<?xml"))
        return Markup::declaration;
    if (startsWith(p, "<!--"))
        return Markup::comment;
    if (startsWith(p, "<![CDATA["))
        return Markup::characterData;
    return Markup::other;
}

// The parser takes "<?xml-stylesheet" for a declaration too.
bool isXmlDeclaration(const char* p)
{
    return startsWithIgnoringCase(p, "<?xml") && !isNameByte(p[5]);
}

bool isUtf8ByteOrderMark(const char* p)
{
    return startsWith(p, "\xEF\xBB\xBF");
}

// The name that begins at p, empty when none does.
std::string_view nameAt(const char* p)
{
    if (!isNameStart(*p))
        return {};
    const char* end = p;
    while (*end && isNameByte(*end))
        ++end;
    return std::string_view(p, end - p);
}

int digitValue(char c, bool hex)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (hex && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (hex && c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

struct NamedEntity {
    std::string_view text;
    char byte;
};

constexpr NamedEntity NAMED_ENTITIES[] = {
    {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};

// A '&' as the parser reads it byte by byte: where it ends (null where the
// parser stops) and the byte it stands for, or -1 for a '&' that begins no
// reference, which the parser leaves out.
struct Reference {
    const char* end = nullptr;
    int byte = -1;
};

// "&#...;" and "&#x...;" reach the first ';' after them, however far, as long
// as the bytes before that ';' back to a '#' (an 'x') are digits; the value
// is summed in the parser's unsigned arithmetic and cut to a byte.
Reference readReference(const char* p)
{
    if (p[1] != '#' || !p[2]) {
        for (const NamedEntity& entity : NAMED_ENTITIES) {
            if (startsWith(p, entity.text))
                return {p + entity.text.size(), static_cast<unsigned char>(entity.byte)};
        }
        return {p + 1, -1};
    }
    const bool hex = p[2] == 'x';
    if (hex && !p[3])
        return {};
    const char* semicolon = std::strchr(p + (hex ? 3 : 2), ';');
    if (!semicolon)
        return {};
    unsigned long value = 0;
    unsigned long weight = 1;
    for (const char* q = semicolon - 1; *q != (hex ? 'x' : '#'); --q) {
        const int digit = digitValue(*q, hex);
        if (digit < 0)
            return {};
        value += weight * static_cast<unsigned long>(digit);
        weight *= hex ? 16 : 10;
    }
    return {semicolon + 1, static_cast<unsigned char>(value)};
}

// One character read byte by byte, with the byte it stands for appended to
// `value`; null where the parser stops.
const char* decodeByte(const char* p, std::string* value)
{
    if (*p != '&') {
        value->push_back(*p);
        return p + 1;
    }
    const Reference reference = readReference(p);
    if (reference.byte >= 0)
        value->push_back(static_cast<char>(reference.byte));
    return reference.end;
}

// What the parser keeps of a declaration.
struct Declaration {
    // Past its '>'; null where the parser stops inside it.
    const char* end = nullptr;
    // Where the parser last marks a place in it: its '<', or the start of
    // the last of its "version", "encoding" and "standalone" attributes.
    const char* lastPlace = nullptr;
    // The value of its last "encoding" attribute as the parser decodes it.
    std::string encoding;
};

// Attributes a start tag may have before their names are looked up in a set.
constexpr size_t FEW_ATTRIBUTES = 16;

class NestingScan {
public:
    NestingScan(const char* scanned, int levels) : text(scanned), limit(levels) {}

    XmlScan run();

private:
    const char* skipBlanks(const char* p) const;
    const char* skipPlainBytes(const char* p, char stop) const;
    const char* readCharacter(const char* p) const;
    const char* readOutsideRoot(const char* p);
    const char* readMarkup(const char* p);
    const char* readStartTag(const char* p);
    const char* readAttributes(const char* p);
    bool isNewAttribute(std::string_view attribute);
    const char* readEndTag(const char* p);
    const char* readAttribute(const char* p, std::string_view name, std::string* value) const;
    const char* readQuoted(const char* p, char quote, std::string* value) const;
    Declaration readDeclaration(const char* p) const;
    const char* readText(const char* p) const;
    void chooseEncoding(const Declaration& declaration);
    XmlOutsideFault misplaced(Markup markup, const char* p) const;
    void noteOutsideFault(XmlOutsideFault fault, const char* at);

    const char* text;
    const int limit;
    // Whether the parser reads UTF-8 sequences whole, and whether a byte
    // order mark or the first declaration has settled it.
    bool utf8 = false;
    bool encodingChosen = false;
    bool rootRead = false;
    // The names of the open elements, which their end tags must repeat.
    std::vector<std::string_view> open;
    // The attribute names of the start tag being read: a name given twice
    // stops the parser. The set holds them only for a tag of many.
    std::vector<std::string_view> tagAttributes;
    std::unordered_set<std::string_view> attributesSeen;
    XmlScan result;
};

XmlScan NestingScan::run()
{
    if (isUtf8ByteOrderMark(text)) {
        utf8 = encodingChosen = true;
        result.reading.utf8From = text;
    }
    const char* p = skipBlanks(text);
    while (p && *p && !result.tooDeep) {
        if (open.empty())
            p = readOutsideRoot(p);
        else if (*p != '<')
            p = readText(p);
        else if (p[1] == '/')
            p = readEndTag(p);
        else
            p = readMarkup(p);
        p = skipBlanks(p);
    }
    return result;
}

// Null at the end of the text, as the parser's own skip returns.
const char* NestingScan::skipBlanks(const char* p) const
{
    if (!p || !*p)
        return nullptr;
    while (*p) {
        if (utf8 && static_cast<unsigned char>(*p) == 0xEF && isByteOrderMark(p))
            p += 3;
        else if (isBlank(*p))
            ++p;
        else
            break;
    }
    return p;
}

// Past the bytes from p on that are characters of one byte with no meaning
// to the parser, up to `stop`: the bulk of every text and value.
const char* NestingScan::skipPlainBytes(const char* p, char stop) const
{
    const unsigned end = static_cast<unsigned char>(stop);
    const unsigned firstLead = utf8 ? 0xC2 : 0x100;
    for (unsigned c = static_cast<unsigned char>(*p);
         c != end && c != '&' && c != 0 && c < firstLead; c = static_cast<unsigned char>(*++p)) {
    }
    return p;
}

// One character, however many bytes the parser takes for it.
const char* NestingScan::readCharacter(const char* p) const
{
    const int length = characterLength(p, utf8);
    if (length > 1)
        return p + length;
    return *p == '&' ? readReference(p).end : p + 1;
}

// Outside the root the parser stops at the first text it meets, and takes
// any markup for a node of the document.
const char* NestingScan::readOutsideRoot(const char* p)
{
    if (*p != '<') {
        noteOutsideFault(XmlOutsideFault::text, p);
        return nullptr;
    }
    const Markup markup = markupAt(p);
    noteOutsideFault(misplaced(markup, p), p);
    if (markup == Markup::element) {
        rootRead = true;
        return readStartTag(p);
    }
    const char* end = nullptr;
    if (markup == Markup::declaration) {
        const Declaration declaration = readDeclaration(p);
        chooseEncoding(declaration);
        end = declaration.end;
    } else {
        end = readMarkup(p);
    }
    if (end)
        return end;
    if (markup == Markup::comment)
        noteOutsideFault(XmlOutsideFault::openComment, p);
    else if (isXmlDeclaration(p))
        noteOutsideFault(XmlOutsideFault::openDeclaration, p);
    else if (p[1] == '?')
        noteOutsideFault(XmlOutsideFault::openInstruction, p);
    else if (startsWith(p + 1, "!DOCTYPE"))
        noteOutsideFault(XmlOutsideFault::openDocumentType, p);
    return nullptr;
}

// What a well-formed document may not hold where this markup stands outside
// the root: processing instructions and comments go anywhere there, document
// types before the root.
XmlOutsideFault NestingScan::misplaced(Markup markup, const char* p) const
{
    switch (markup) {
    case Markup::element:
        return rootRead ? XmlOutsideFault::secondRoot : XmlOutsideFault::none;
    case Markup::characterData:
        return XmlOutsideFault::text;
    case Markup::declaration:
        return rootRead && isXmlDeclaration(p) ? XmlOutsideFault::lateDeclaration
                                               : XmlOutsideFault::none;
    case Markup::comment:
        return XmlOutsideFault::none;
    case Markup::other:
        break;
    }
    if (p[1] == '/')
        return XmlOutsideFault::endTag;
    if (p[1] == '?' || (!rootRead && startsWith(p + 1, "!DOCTYPE")))
        return XmlOutsideFault::none;
    return XmlOutsideFault::unknownMarkup;
}

void NestingScan::noteOutsideFault(XmlOutsideFault fault, const char* at)
{
    if (fault == XmlOutsideFault::none || result.outsideFault != XmlOutsideFault::none)
        return;
    result.outsideFault = fault;
    result.outsideAt = at;
}

// The first declaration outside the root settles the reading, unless a byte
// order mark has: UTF-8 when it names UTF-8 (or "UTF8", in any case, as the
// start of its value) or no encoding, else byte by byte. The parser counts
// columns in the new reading from the last place it marked.
void NestingScan::chooseEncoding(const Declaration& declaration)
{
    if (encodingChosen)
        return;
    encodingChosen = true;
    const char* name = declaration.encoding.c_str();
    utf8 = !*name || startsWithIgnoringCase(name, "utf-8") || startsWithIgnoringCase(name, "utf8");
    if (utf8)
        result.reading.utf8From = declaration.lastPlace;
}

const char* NestingScan::readMarkup(const char* p)
{
    switch (markupAt(p)) {
    case Markup::declaration:
        return readDeclaration(p).end;
    case Markup::comment:
        return after(p + 4, "-->");
    case Markup::characterData:
        return after(p + 9, "]]>");
    case Markup::element:
        return readStartTag(p);
    case Markup::other:
        break;
    }
    return after(p + 1, ">");
}

const char* NestingScan::readStartTag(const char* p)
{
    if (static_cast<int>(open.size()) >= limit) {
        result.tooDeep = p;
        return nullptr;
    }
    const char* q = skipBlanks(p + 1);
    const std::string_view name = q ? nameAt(q) : std::string_view();
    if (name.empty())
        return nullptr;
    const char* close = readAttributes(q + name.size());
    if (!attributesSeen.empty()) {
        for (std::string_view attribute : tagAttributes)
            attributesSeen.erase(attribute);
    }
    tagAttributes.clear();
    if (!close)
        return nullptr;
    if (*close == '/')
        return close[1] == '>' ? close + 2 : nullptr;
    open.push_back(name);
    return close + 1;
}

// The '/' or '>' after a start tag's attributes; null where the parser stops.
const char* NestingScan::readAttributes(const char* p)
{
    while (true) {
        p = skipBlanks(p);
        if (!p || !*p)
            return nullptr;
        if (*p == '/' || *p == '>')
            return p;
        const std::string_view attribute = nameAt(p);
        if (!isNewAttribute(attribute))
            return nullptr;
        p = readAttribute(p, attribute, nullptr);
    }
}

// Whether the start tag being read has not given the name yet; notes it.
// The few names of most tags are compared one by one; a tag of more is
// looked up in a set, so that an element of many attributes costs no more
// than its length.
bool NestingScan::isNewAttribute(std::string_view attribute)
{
    if (tagAttributes.size() < FEW_ATTRIBUTES) {
        if (std::find(tagAttributes.begin(), tagAttributes.end(), attribute) != tagAttributes.end())
            return false;
    } else {
        if (attributesSeen.empty())
            attributesSeen.insert(tagAttributes.begin(), tagAttributes.end());
        if (!attributesSeen.insert(attribute).second)
            return false;
    }
    tagAttributes.push_back(attribute);
    return true;
}

const char* NestingScan::readEndTag(const char* p)
{
    const std::string_view name = open.back();
    if (!startsWith(p + 2, name))
        return nullptr;
    const char* q = skipBlanks(p + 2 + name.size());
    if (!q || *q != '>')
        return nullptr;
    open.pop_back();
    return q + 1;
}

// Past an attribute whose name begins at p; null where the parser stops.
// `value`, when given, gets the value as the parser decodes it byte by byte,
// the only reading it is asked for in.
const char* NestingScan::readAttribute(const char* p, std::string_view name,
                                       std::string* value) const
{
    if (name.empty())
        return nullptr;
    p = skipBlanks(p + name.size());
    if (!p || *p != '=')
        return nullptr;
    p = skipBlanks(p + 1);
    if (!p)
        return nullptr;
    if (*p == '"' || *p == '\'')
        return readQuoted(p + 1, *p, value);
    // An unquoted value runs to a blank or the tag's end; a quote in it stops
    // the parser.
    const char* start = p;
    for (; *p && !isBlank(*p) && *p != '/' && *p != '>'; ++p) {
        if (*p == '"' || *p == '\'')
            return nullptr;
    }
    if (value)
        value->assign(start, p);
    return p;
}

const char* NestingScan::readQuoted(const char* p, char quote, std::string* value) const
{
    while (p && *p && *p != quote) {
        if (value) {
            p = decodeByte(p, value);
        } else {
            p = skipPlainBytes(p, quote);
            if (*p && *p != quote)
                p = readCharacter(p);
        }
    }
    if (!p || !*p || !p[1])
        return nullptr;
    return p + 1;
}

// The parser reads the values of words that begin with "version", "encoding"
// or "standalone" (in any case) as attributes, quotes and all, and passes
// over any other word.
Declaration NestingScan::readDeclaration(const char* p) const
{
    Declaration declaration;
    declaration.lastPlace = p;
    p += 5;
    while (p && *p) {
        if (*p == '>') {
            declaration.end = p + 1;
            break;
        }
        p = skipBlanks(p);
        if (!p || !*p)
            break;
        const bool encoding = startsWithIgnoringCase(p, "encoding");
        if (encoding || startsWithIgnoringCase(p, "version") ||
            startsWithIgnoringCase(p, "standalone")) {
            declaration.lastPlace = p;
            // Decoded only while the reading is not settled: byte by byte.
            const bool decoded = encoding && !encodingChosen;
            if (decoded)
                declaration.encoding.clear();
            p = readAttribute(p, nameAt(p), decoded ? &declaration.encoding : nullptr);
        } else {
            while (*p && *p != '>' && !isBlank(*p))
                ++p;
        }
    }
    return declaration;
}

// Text runs to the next '<', which the parser wants text after.
const char* NestingScan::readText(const char* p) const
{
    while (p && *p && *p != '<') {
        p = skipPlainBytes(p, '<');
        if (*p && *p != '<')
            p = readCharacter(p);
    }
    if (!p || !*p || !p[1])
        return nullptr;
    return p;
}

}  // namespace

XmlScan scanXmlText(const char* text, int limit)
{
    return NestingScan(text, limit).run();
}

}  // namespace Zarnock
