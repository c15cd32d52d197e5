#include "ZarnXmlNesting.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace Zarnock {

namespace {

// The scan reads the text step by step as TinyXML 2.6's parser reads it, and
// stops where the parser stops. Counting tags alone would not do: the parser
// carries a quote, a '<' or a comment's start along inside a numeric
// character reference ("&#x<g><g>x41;" is one) or inside a UTF-8 sequence
// whose lead byte announces more bytes than follow, and a text built to
// exploit the difference would still overflow the stack.

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isLetter(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isHexDigit(char c)
{
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The parser takes every byte from 127 up for a letter.
bool isNameStart(unsigned char c)
{
    return isLetter(c) || c == '_' || c >= 127;
}

bool isNameByte(unsigned char c)
{
    return isNameStart(c) || isDigit(c) || c == '-' || c == '.' || c == ':';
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

bool startsWith(const char* p, std::string_view prefix)
{
    return std::strncmp(p, prefix.data(), prefix.size()) == 0;
}

bool startsWithIgnoringCase(const char* p, std::string_view prefix)
{
    for (char wanted : prefix) {
        const char c = *p++;
        if (c != wanted && !(isLetter(c) && (c | 0x20) == wanted))
            return false;
    }
    return true;
}

// Past the first `end` from p on, or null when there is none.
const char* after(const char* p, const char* end)
{
    const char* found = std::strstr(p, end);
    return found ? found + std::strlen(end) : nullptr;
}

// The bytes a UTF-8 lead byte announces, as the parser's table gives them.
int sequenceLength(unsigned char lead)
{
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 1;
}

bool isByteOrderMark(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return u[0] == 0xEF &&
           ((u[1] == 0xBB && u[2] == 0xBF) || (u[1] == 0xBF && (u[2] == 0xBE || u[2] == 0xBF)));
}

// A reference "&#...;" or "&#x...;" reaches the first ';' after it, however
// far, as long as the bytes before that ';' back to a '#' (an 'x') are
// digits; otherwise the parser stops. Any other '&' is read as one byte.
const char* readReference(const char* p)
{
    if (p[1] != '#' || !p[2])
        return p + 1;
    const bool hex = p[2] == 'x';
    if (hex && !p[3])
        return nullptr;
    const char* semicolon = std::strchr(p + (hex ? 3 : 2), ';');
    if (!semicolon)
        return nullptr;
    for (const char* q = semicolon - 1; *q != (hex ? 'x' : '#'); --q) {
        if (!(hex ? isHexDigit(*q) : isDigit(*q)))
            return nullptr;
    }
    return semicolon + 1;
}

class NestingScan {
public:
    // UTF-8 sequences are read whole from the start, as the parser does
    // after a byte order mark, or from the end of the first declaration
    // outside any element, as it does when that declaration names UTF-8 or
    // no encoding; otherwise byte by byte.
    NestingScan(const char* scanned, int levels, bool utf8FromStart, bool utf8AfterFirstDeclaration)
        : text(scanned),
          limit(levels),
          utf8(utf8FromStart),
          utf8AfterDeclaration(utf8AfterFirstDeclaration)
    {
    }

    const char* find();

private:
    const char* skipBlanks(const char* p) const;
    const char* readCharacter(const char* p) const;
    const char* readMarkup(const char* p);
    const char* readStartTag(const char* p);
    const char* readEndTag(const char* p);
    const char* readAttribute(const char* p) const;
    const char* readQuoted(const char* p, char quote) const;
    const char* readDeclaration(const char* p) const;
    const char* readText(const char* p) const;

    const char* text;
    const int limit;
    bool utf8;
    const bool utf8AfterDeclaration;
    // The names of the open elements, which their end tags must repeat.
    std::vector<std::string_view> open;
    const char* found = nullptr;
};

// Null at the end of the text, as the parser's own skip returns.
const char* NestingScan::skipBlanks(const char* p) const
{
    if (!p || !*p)
        return nullptr;
    while (*p) {
        if (utf8 && isByteOrderMark(p))
            p += 3;
        else if (isBlank(*p))
            ++p;
        else
            break;
    }
    return p;
}

const char* NestingScan::readCharacter(const char* p) const
{
    const int length = utf8 ? sequenceLength(static_cast<unsigned char>(*p)) : 1;
    if (length > 1)
        return p + length;
    return *p == '&' ? readReference(p) : p + 1;
}

const char* NestingScan::find()
{
    const char* p = skipBlanks(text);
    while (p && *p && !found) {
        if (open.empty()) {
            // Outside any element the parser stops at the first text it meets.
            if (*p != '<')
                return nullptr;
            const bool declaration = startsWithIgnoringCase(p, "<?xml");
            p = readMarkup(p);
            utf8 = utf8 || (declaration && utf8AfterDeclaration);
        } else if (*p != '<') {
            p = readText(p);
        } else if (p[1] == '/') {
            p = readEndTag(p);
        } else {
            p = readMarkup(p);
        }
        p = skipBlanks(p);
    }
    return found;
}

const char* NestingScan::readMarkup(const char* p)
{
    if (startsWithIgnoringCase(p, "<?xml"))
        return readDeclaration(p);
    if (startsWith(p, "<!--"))
        return after(p + 4, "-->");
    if (startsWith(p, "<![CDATA["))
        return after(p + 9, "]]>");
    if (isNameStart(p[1]))
        return readStartTag(p);
    return after(p + 1, ">");
}

const char* NestingScan::readStartTag(const char* p)
{
    if (static_cast<int>(open.size()) >= limit) {
        found = p;
        return nullptr;
    }
    const char* q = skipBlanks(p + 1);
    const std::string_view name = q ? nameAt(q) : std::string_view();
    if (name.empty())
        return nullptr;
    q += name.size();
    // A name given twice stops the parser.
    std::vector<std::string_view> attributes;
    while (q && *q) {
        q = skipBlanks(q);
        if (!q || !*q)
            return nullptr;
        if (*q == '/')
            return q[1] == '>' ? q + 2 : nullptr;
        if (*q == '>') {
            open.push_back(name);
            return q + 1;
        }
        const std::string_view attribute = nameAt(q);
        if (std::find(attributes.begin(), attributes.end(), attribute) != attributes.end())
            return nullptr;
        attributes.push_back(attribute);
        q = readAttribute(q);
    }
    return nullptr;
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

const char* NestingScan::readAttribute(const char* p) const
{
    const std::string_view name = nameAt(p);
    if (name.empty())
        return nullptr;
    p = skipBlanks(p + name.size());
    if (!p || *p != '=')
        return nullptr;
    p = skipBlanks(p + 1);
    if (!p)
        return nullptr;
    if (*p == '"' || *p == '\'')
        return readQuoted(p + 1, *p);
    // An unquoted value runs to a blank or the tag's end; a quote in it stops
    // the parser.
    for (; *p && !isBlank(*p) && *p != '/' && *p != '>'; ++p) {
        if (*p == '"' || *p == '\'')
            return nullptr;
    }
    return p;
}

const char* NestingScan::readQuoted(const char* p, char quote) const
{
    while (p && *p && *p != quote)
        p = readCharacter(p);
    if (!p || !*p || !p[1])
        return nullptr;
    return p + 1;
}

// The parser reads the values of "version", "encoding" and "standalone" as
// attributes, quotes and all, and passes over any other word.
const char* NestingScan::readDeclaration(const char* p) const
{
    p += 5;
    while (p && *p) {
        if (*p == '>')
            return p + 1;
        p = skipBlanks(p);
        if (!p || !*p)
            return nullptr;
        if (startsWithIgnoringCase(p, "version") || startsWithIgnoringCase(p, "encoding") ||
            startsWithIgnoringCase(p, "standalone")) {
            p = readAttribute(p);
        } else {
            while (*p && *p != '>' && !isBlank(*p))
                ++p;
        }
    }
    return nullptr;
}

// Text runs to the next '<', which the parser wants text after.
const char* NestingScan::readText(const char* p) const
{
    while (p && *p && *p != '<')
        p = isBlank(*p) ? p + 1 : readCharacter(p);
    if (!p || !*p || !p[1])
        return nullptr;
    return p;
}

}  // namespace

const char* findElementDeeperThan(const char* text, int limit)
{
    const auto* u = reinterpret_cast<const unsigned char*>(text);
    const bool byteOrderMark = u[0] == 0xEF && u[1] == 0xBB && u[2] == 0xBF;
    if (byteOrderMark)
        return NestingScan(text, limit, true, false).find();
    // Which encoding the parser takes from a declaration is not worth
    // repeating: either reading may be the one it makes.
    const char* found = NestingScan(text, limit, false, false).find();
    return found ? found : NestingScan(text, limit, false, true).find();
}

}  // namespace Zarnock
