/*
 * Reads a NUL-terminated text as the parser does: placeOf walks from the text's start to a place
 * and asks the XmlReading at each step whether UTF-8 applies, so each byte before utf8From is one
 * column and each whole sequence after it is one.
 */
#include "ZarnXmlText.h"

#include <cstring>

namespace Zarnock::XmlText {

namespace {

// The parser's columns: a tab runs to the next multiple of four.
constexpr int TAB_SIZE = 4;

bool isLetter(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The bytes a UTF-8 lead byte announces, as the parser's table gives them.
int sequenceLength(unsigned char lead)
{
    // Bytes 0x80 to 0xC1, and 0xF5 up, announce no sequence here and count as one byte.
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 1;
}

}  // namespace

bool startsWithIgnoringCase(const char* p, std::string_view prefix)
{
    for (char wanted : prefix) {
        const char c = *p++;
        // Only letters fold: 'X' | 0x20 gives 'x'. A NUL or any other byte must equal the prefix
        // byte, so the text's end stops the test.
        if (c != wanted && !(isLetter(c) && (c | 0x20) == wanted))
            return false;
    }
    return true;
}

const char* after(const char* p, const char* end)
{
    const char* found = std::strstr(p, end);
    return found ? found + std::strlen(end) : nullptr;
}

int characterLength(const char* p, bool utf8)
{
    return utf8 ? sequenceLength(static_cast<unsigned char>(*p)) : 1;
}

bool isByteOrderMark(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    // Short-circuiting reads u[1] and u[2] only after the bytes before them matched, so a NUL
    // stops the reading there.
    return u[0] == 0xEF &&
           ((u[1] == 0xBB && u[2] == 0xBF) || (u[1] == 0xBF && (u[2] == 0xBE || u[2] == 0xBF)));
}

Place placeOf(const char* text, const char* at, const XmlReading& reading)
{
    int line = 1;
    int column = 0;
    const char* p = text;
    while (p < at) {
        const bool utf8 = reading.readsUtf8At(p);
        if (*p == '\n') {
            ++line;
            column = 0;
            ++p;
        } else if (*p == '\t') {
            // From column 5, (5 / 4 + 1) * 4 gives 8; from column 0 it gives 4.
            column = (column / TAB_SIZE + 1) * TAB_SIZE;
            ++p;
        } else if (utf8 && isByteOrderMark(p)) {
            p += 3;
        } else {
            p += characterLength(p, utf8);
            ++column;
        }
    }
    return {line, column + 1};
}

}  // namespace Zarnock::XmlText
