// The drawing's text data: numbers, tokens, commands, colours, transforms and
// straight-line path outlines.
#include "svgloader.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <locale.h>

namespace Zarnock {

namespace {

// Numbers in drawings always use '.', whatever locale a script selected.
locale_t cLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", nullptr);
    return locale;
}

bool isTokenChar(unsigned char c)
{
    return _isalpha(c) || _isnumber(c) || c == '.' || c == '+' || c == '-';
}

// The hexadecimal prefix read as a 32-bit strtoul would read it, which is
// what drawings were made against: a run too long for 32 bits saturates to
// 0xFFFFFFFF, and a minus sign negates modulo 2^32.
bool hexPrefix(const std::string& text, uint32_t* value)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    // strtoull_l skips leading blanks and takes an optional "0x" and sign; beyond 64 bits it sets
    // ERANGE, and with a minus sign it returns the magnitude negated modulo 2^64.
    const unsigned long long n = strtoull_l(begin, &end, 16, cLocale());
    if (end == begin)
        return false;
    // A prefix was read, so a non-blank byte exists and this index is in range; the blank set
    // matches the one strtoull skips in the "C" locale.
    const bool negative = text[text.find_first_not_of(" \t\n\v\f\r")] == '-';
    // Negating again undoes strtoull's negation: "-10" gives n = 2^64 - 16 and magnitude 16.
    const unsigned long long magnitude = negative ? 0 - n : n;
    if (errno == ERANGE || magnitude > UINT32_MAX)
        *value = UINT32_MAX;
    else
        *value = negative ? 0 - static_cast<uint32_t>(magnitude) : static_cast<uint32_t>(magnitude);
    return true;
}

}  // namespace

std::string S(const char* text)
{
    return text ? std::string(text) : std::string();
}

bool svgnumber(const char* text, double* value)
{
    char* end = nullptr;
    // Uses the shared "C" locale so that "1.5" reads as 1.5 even when a script has set a locale
    // with a ',' decimal point.
    const double n = strtod_l(text, &end, cLocale());
    if (end == text)
        return false;
    *value = n;
    return true;
}

bool _isalpha(int c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool _isnumber(int c)
{
    return c >= '0' && c <= '9';
}

std::vector<std::string> tokenize(const std::string& text)
{
    std::vector<std::string> tokens;
    std::string current;
    // Each byte is read as unsigned char, so bytes of 0x80 and above reach the tests as positive
    // values and only separate tokens.
    for (unsigned char c : text) {
        if (isTokenChar(c)) {
            current += static_cast<char>(c);
        } else if (!current.empty()) {
            tokens.push_back(current);
            current.clear();
        }
    }
    // The last run has no separator after it, so it is flushed here.
    if (!current.empty())
        tokens.push_back(current);
    return tokens;
}

std::vector<svgcommand> cmdparse(const std::string& text)
{
    std::vector<svgcommand> commands;
    for (const std::string& token : tokenize(text)) {
        double number = 0;
        // Letters and digits join into one token, so "M10,20" makes a command named "M10" with the
        // single argument 20.
        if (!svgnumber(token.c_str(), &number))
            commands.push_back(svgcommand{token, {}});
        else if (!commands.empty())
            commands.back().args.push_back(number);
    }
    return commands;
}

Color colorFrom(const std::string& text, bool* ok)
{
    uint32_t n = 0;
    const bool read = hexPrefix(text, &n);
    if (ok)
        *ok = read;
    if (!read)
        return Color();
    // The top byte is dropped: 0xFF8000 gives red 1, green 128/255 and blue 0.
    return Color(((n >> 16) & 0xFF) / 255.0, ((n >> 8) & 0xFF) / 255.0, (n & 0xFF) / 255.0, 1.0);
}

std::string extract_text(TiXmlNode* node)
{
    if (!node)
        return std::string();
    // Comments, declarations and other non-element nodes add nothing.
    if (node->Type() == TiXmlNode::TINYXML_TEXT)
        return S(node->Value());
    if (node->Type() != TiXmlNode::TINYXML_ELEMENT)
        return std::string();
    std::string text;
    for (TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling())
        text += extract_text(child);
    return text;
}

// Offsets add and scales multiply: offsets 10 and 5 with scales 2 and 3 give offset 15 and scale
// 6, so x = 1 maps to (1 + 15) * 6 = 96.
svgtransform::svgtransform(const svgtransform& a, const svgtransform& b)
    : offset(cpvadd(a.offset, b.offset)), scale(a.scale * b.scale)
{
}

svgtransform operator+(const svgtransform& a, const svgtransform& b)
{
    return svgtransform(a, b);
}

svgtransform svgtransform::parse(const std::string& text)
{
    svgtransform result;
    for (const svgcommand& command : cmdparse(text)) {
        // A one-number translate is ignored, and only the first number of a scale is used, so
        // "scale(2,3)" scales by 2.
        if (command.name == "translate" && command.args.size() >= 2)
            result = result + svgtransform(cpv(command.args[0], command.args[1]), 1.0);
        else if (command.name == "scale" && !command.args.empty())
            result = result + svgtransform(cpvzero, command.args[0]);
    }
    return result;
}

std::vector<cpVect> pathPoints(const std::string& data)
{
    std::vector<cpVect> points;
    for (const svgcommand& command : cmdparse(data)) {
        const bool absolute = command.name == "M" || command.name == "L";
        const bool relative = command.name == "m" || command.name == "l";
        if (!absolute && !relative)
            continue;
        // A trailing odd number has no partner and is dropped.
        for (size_t i = 0; i + 1 < command.args.size(); i += 2) {
            cpVect point = cpv(command.args[i], command.args[i + 1]);
            // A relative point follows the previous point, or the origin at the start: "m 10 10 20
            // 0" gives (10,10) then (30,10).
            if (relative)
                point = cpvadd(point, points.empty() ? cpvzero : points.back());
            points.push_back(point);
        }
    }
    return points;
}

}  // namespace Zarnock
