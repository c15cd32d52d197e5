// The bytes of an XML text as TinyXML 2.6's parser reads them: blanks, the
// bytes of names, how far one character reaches, and the line and column it
// gives a place. The loader and its nesting scan read through these, so that
// both read a text exactly as the parser will. Texts end in NULs.
#pragma once

#include <string_view>

namespace Zarnock {

// Which encoding the parser reads a text in: byte by byte, unless a byte order
// mark begins the text or its first declaration names UTF-8 or no encoding.
// Then it reads UTF-8 sequences whole from `utf8From` on: the text's start,
// or where the parser last marks a place inside that declaration.
struct XmlReading {
    const char* utf8From = nullptr;

    bool readsUtf8At(const char* p) const { return utf8From && p >= utf8From; }
};

namespace XmlText {

// Blanks and name bytes as the parser takes them: every byte from 127 up
// counts as a letter. Inline: the scan asks them of nearly every byte.
inline bool isBlank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

inline bool isNameStart(unsigned char c)
{
    return ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || c == '_' || c >= 127;
}

inline bool isNameByte(unsigned char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':';
}

inline bool startsWith(const char* p, std::string_view prefix)
{
    // The text's NUL differs from every byte of a prefix.
    for (char c : prefix) {
        if (*p++ != c)
            return false;
    }
    return true;
}

// `prefix` in lower case; only ASCII letters match their capitals.
bool startsWithIgnoringCase(const char* p, std::string_view prefix);

// Past the first `end` from p on, or null when there is none.
const char* after(const char* p, const char* end);

// The bytes of the character at p: a UTF-8 sequence counts by the length its
// lead byte announces, whatever follows it.
int characterLength(const char* p, bool utf8);

// U+FEFF (the byte order mark), U+FFFE and U+FFFF, which the parser takes
// for blanks of no width when it reads UTF-8.
bool isByteOrderMark(const char* p);

struct Place {
    int line = 1;
    int column = 1;
};

// Lines and columns from 1 in a text whose lines end in LF, counted as the
// parser counts them: a tab runs to the next multiple of four; where the
// parser reads UTF-8, a sequence is one column and a byte order mark none;
// elsewhere every byte is a column.
Place placeOf(const char* text, const char* at, const XmlReading& reading);

}  // namespace XmlText

}  // namespace Zarnock
