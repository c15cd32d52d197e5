#include "ZarnString.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace Zarnock {

namespace {

// Formats the whole text, however long: the size is asked for first.
__attribute__((format(printf, 1, 2))) String formatted(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int needed = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (needed < 0) {
        return String();
    }
    std::string text(static_cast<size_t>(needed), '\0');
    va_start(args, format);
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);
    return String(text);
}

// The C locale's case mapping of one byte, independent of the process locale.
char toUpperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}
char toLowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

String mapBytes(const std::string& text, char (*map)(char))
{
    std::string result(text);
    for (char& c : result) {
        c = map(c);
    }
    return String(result);
}

constexpr wchar16 REPLACEMENT_CHARACTER = 0xFFFD;

// The UTF-8 sequence that starts at a byte, read as its lead byte announces
// it, with no check of the code point it spells. Both decoders below read
// text so; they differ in what they make of a sequence that is not well
// formed and of a code point above U+FFFF.
struct Utf8Sequence {
    unsigned lead = 0;
    // The bytes the lead announces; 1 for ASCII and for a byte that starts
    // no sequence (a continuation byte, 0xF8 and above).
    size_t length = 1;
    // The lead and the continuation bytes after it, at most `length`.
    size_t present = 1;
    // The bits of those bytes.
    char32_t code = 0;

    bool startsSequence() const { return lead < 0x80 || (lead >= 0xC0 && lead < 0xF8); }
    bool complete() const { return present == length; }
};

Utf8Sequence sequenceAt(const std::string& text, size_t pos)
{
    const unsigned lead = static_cast<unsigned char>(text[pos]);
    Utf8Sequence sequence;
    sequence.lead = lead;
    sequence.length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF8 ? 4 : 1;
    sequence.code = sequence.length == 1 ? lead : lead & (0x7F >> sequence.length);
    while (sequence.present < sequence.length && pos + sequence.present < text.size()) {
        const unsigned next = static_cast<unsigned char>(text[pos + sequence.present]);
        if ((next & 0xC0) != 0x80)
            break;
        sequence.code = (sequence.code << 6) | (next & 0x3F);
        ++sequence.present;
    }
    return sequence;
}

// One character of text taken as UTF-8: its code point and its length in
// bytes.
struct Utf8Character {
    char32_t code = 0;
    size_t length = 1;
};

// The well-formed UTF-8 sequence (RFC 3629) that starts at `pos`, or else the
// byte there alone, standing for its own value.
Utf8Character characterAt(const std::string& text, size_t pos)
{
    // The smallest code point of each length: anything below is an overlong form.
    constexpr char32_t LOWEST_CODE[] = {0, 0, 0x80, 0x800, 0x10000};
    const Utf8Sequence sequence = sequenceAt(text, pos);
    const char32_t code = sequence.code;
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    if (!sequence.complete() || code < LOWEST_CODE[sequence.length] || code > 0x10FFFF || surrogate)
        return {sequence.lead, 1};
    return {code, sequence.length};
}

}  // namespace

String::String(const char* text) : contents(text ? text : "") {}

String::String(const char* data, size_t length)
{
    if (data) {
        contents.assign(data, length);
    }
}

String::String(const std::string& bytes) : contents(bytes) {}

String::String(const WideString& wide)
{
    wstrToUtf8(contents, wide);
}

String::String(const wchar16* wide)
{
    if (wide) {
        wstrToUtf8(contents, WideString(wide));
    }
}

const char* String::getDataWithEncoding(int encoding) const
{
    return encoding == ENCODING_UTF8 ? contents.c_str() : nullptr;
}

size_t String::getDataSizeWithEncoding(int encoding) const
{
    return encoding == ENCODING_UTF8 ? contents.size() : 0;
}

void String::setDataWithEncoding(const char* data, int encoding)
{
    if (encoding == ENCODING_UTF8) {
        contents = data ? data : "";
    }
}

String& String::operator+=(const String& tail)
{
    contents += tail.contents;
    return *this;
}

String String::operator+(const char* tail) const
{
    return *this + String(tail);
}

String operator+(const String& head, const String& tail)
{
    return String(head.contents + tail.contents);
}

size_t String::find(const String& what, size_t pos) const
{
    return contents.find(what.contents, pos);
}

size_t String::rfind(const String& what, size_t pos) const
{
    return contents.rfind(what.contents, pos);
}

size_t String::find_last_of(const String& set, size_t pos) const
{
    return contents.find_last_of(set.contents, pos);
}

String String::substr(size_t pos, size_t n) const
{
    // std::string::substr would throw for a start beyond the end.
    if (pos > contents.size()) {
        return String();
    }
    return String(contents.substr(pos, n));
}

String String::IntToString(int value)
{
    return formatted("%d", value);
}

String String::NumberToString(Number value)
{
    return formatted("%.2f", value);
}

String String::NumberToExactString(Number value)
{
    String text = NumberToString(value);
    if (!std::isfinite(value))
        return text;
    // Seventeen significant digits always read back the same double.
    for (int digits = 1; std::strtod(text.c_str(), nullptr) != value; ++digits)
        text = formatted("%.*g", digits, value);
    return text;
}

String String::toUpperCase() const
{
    return mapBytes(contents, toUpperAscii);
}

String String::toLowerCase() const
{
    return mapBytes(contents, toLowerAscii);
}

std::vector<String> String::split(const String& delimiters) const
{
    std::vector<String> pieces;
    size_t start = 0;
    if (!delimiters.contents.empty()) {
        size_t found;
        while ((found = contents.find_first_of(delimiters.contents, start)) != npos) {
            pieces.emplace_back(contents.substr(start, found - start));
            start = found + 1;
        }
    }
    pieces.emplace_back(contents.substr(start));
    return pieces;
}

String String::replace(const String& set, const String& with) const
{
    const std::vector<String> pieces = split(set);
    std::string result = pieces.front().contents;
    for (size_t i = 1; i < pieces.size(); ++i) {
        result += with.contents;
        result += pieces[i].contents;
    }
    return String(result);
}

void wstrToUtf8(std::string& dest, const WideString& src)
{
    dest.clear();
    for (const wchar16 unit : src) {
        const unsigned u = unit;
        if (u < 0x80) {
            dest += char(u);
        } else if (u < 0x800) {
            dest += char(0xC0 | (u >> 6));
            dest += char(0x80 | (u & 0x3F));
        } else {
            dest += char(0xE0 | (u >> 12));
            dest += char(0x80 | ((u >> 6) & 0x3F));
            dest += char(0x80 | (u & 0x3F));
        }
    }
}

void utf8toWStr(WideString& dest, const std::string& src)
{
    dest.clear();
    for (size_t pos = 0; pos < src.size();) {
        const Utf8Sequence sequence = sequenceAt(src, pos);
        pos += sequence.present;
        if (!sequence.startsSequence()) {
            dest += REPLACEMENT_CHARACTER;
        } else if (sequence.complete()) {
            // The low 16 bits, whatever the code point: overlong forms and
            // encoded surrogates too.
            dest += wchar16(sequence.code);
        } else if (pos == src.size() || static_cast<unsigned char>(src[pos]) < 0xC0) {
            // Cut short by ASCII or by the end. One cut short by a lead byte
            // (or by 0xF8 and above, which gives its own U+FFFD) is dropped
            // without a replacement.
            dest += REPLACEMENT_CHARACTER;
        }
    }
}

WideString utf8toCharacterCodes(const std::string& src)
{
    WideString codes;
    for (size_t pos = 0; pos < src.size();) {
        const Utf8Character character = characterAt(src, pos);
        codes += character.code > 0xFFFF ? REPLACEMENT_CHARACTER : wchar16(character.code);
        pos += character.length;
    }
    return codes;
}

}  // namespace Zarnock
