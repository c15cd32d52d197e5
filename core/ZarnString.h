// The engine's one text type: a value wrapper around a byte string holding
// UTF-8. Lengths and positions count bytes, not characters; nothing here
// validates or normalises the text. `contents` is the first and only member,
// so a script handle to a String is also the address of its contents.
#pragma once

#include <string>
#include <vector>

#include "ZarnGlobals.h"

namespace Zarnock {

// The only encoding code the encoding accessors act on.
constexpr int ENCODING_UTF8 = 0;

class String {
public:
    // What the searches answer when nothing matches (scripts see -1).
    static constexpr size_t npos = std::string::npos;

    // The conversions are implicit on purpose: a String stands wherever a
    // text literal, a std::string or wide text is handed to the engine.
    String() = default;
    String(const char* text);                 // null gives an empty String
    String(const char* data, size_t length);  // NULs included; null gives empty
    String(const std::string& bytes);
    String(const WideString& wide);
    String(const wchar16* wide);  // NUL-terminated; null gives empty

    const std::string& getSTLString() const { return contents; }
    const char* c_str() const { return contents.c_str(); }
    size_t size() const { return contents.size(); }
    size_t length() const { return contents.size(); }

    // Only ENCODING_UTF8 acts: other codes give null, 0, or change nothing.
    const char* getDataWithEncoding(int encoding) const;
    size_t getDataSizeWithEncoding(int encoding) const;
    void setDataWithEncoding(const char* data, int encoding);

    bool operator==(const String& other) const { return contents == other.contents; }
    String& operator+=(const String& tail);
    String operator+(const char* tail) const;

    size_t find(const String& what, size_t pos = 0) const;
    size_t rfind(const String& what, size_t pos = npos) const;
    size_t find_last_of(const String& set, size_t pos = npos) const;
    // A start beyond the end gives an empty String.
    String substr(size_t pos, size_t n = npos) const;

    static String IntToString(int value);        // "%d"
    static String NumberToString(Number value);  // "%.2f", never an exponent
    // Text that reads back (strtod) as the same number: "%.2f" where two
    // decimals do, else the fewest significant digits that do. NaN and the
    // infinities keep their "%.2f" text, which reads back as they were.
    static String NumberToExactString(Number value);

    // ASCII letters change; every other byte, UTF-8 sequences included, stays.
    String toUpperCase() const;
    String toLowerCase() const;

    // The pieces between any single bytes of `delimiters`; n delimiters give
    // n + 1 pieces, empty ones included.
    std::vector<String> split(const String& delimiters) const;
    // Every byte that occurs in `set` becomes the whole of `with`.
    String replace(const String& set, const String& with) const;

    std::string contents;
};

String operator+(const String& head, const String& tail);

// Each 16-bit unit becomes its own UTF-8 sequence (surrogates are not paired).
void wstrToUtf8(std::string& dest, const WideString& src);
// Two readings of UTF-8 as 16-bit units, alike on well-formed text below
// U+10000 and apart on the rest.
//
// utf8toWStr is for code that hands text on as UTF-16 units and may replace
// what is malformed (no engine code calls it): one unit per sequence as its
// lead byte announces it. A malformed sequence gives U+FFFD (none for one cut
// short by a lead byte), an overlong form or an encoded surrogate is decoded
// as it stands, and a code point above U+FFFF keeps only its low 16 bits.
void utf8toWStr(WideString& dest, const std::string& src);
// utf8toCharacterCodes is for drawing and measuring text, as labels do, where
// no byte may be lost: a well-formed sequence (RFC 3629) gives its code point
// (U+FFFD for one above U+FFFF, which 16 bits cannot hold), and a byte that
// starts none (a Latin-1 letter, a sequence cut short, an overlong form, a
// surrogate) gives its own value, the decoding going on at the next byte.
WideString utf8toCharacterCodes(const std::string& src);

}  // namespace Zarnock
