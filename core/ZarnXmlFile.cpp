#include "ZarnXmlFile.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <memory>
#include <new>

#include "OSBasics.h"

namespace Zarnock {

namespace {

void failDocument(TiXmlDocument& document, int error)
{
    document.SetError(error, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
}

// TinyXML steps over a UTF-8 sequence by the length its lead byte announces
// without looking for the end of the text, so a file that ends inside one
// would take the parser past a single NUL: the text ends in as many NULs as
// the longest sequence.
constexpr long TEXT_END_NULS = 4;

// The whole file plus NULs for the parser, or null when it cannot be read.
std::unique_ptr<char[]> readWholeFile(OSFILE* file, TiXmlDocument& document)
{
    long length = OSBasics::measure(file);
    if (length <= 0) {
        failDocument(document, TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY);
        return nullptr;
    }
    std::unique_ptr<char[]> bytes(length < INT_MAX - TEXT_END_NULS
                                      ? new (std::nothrow) char[length + TEXT_END_NULS]
                                      : nullptr);
    if (!bytes || OSBasics::read(bytes.get(), length, 1, file) != 1) {
        failDocument(document, TiXmlBase::TIXML_ERROR_OPENING_FILE);
        return nullptr;
    }
    std::fill(bytes.get() + length, bytes.get() + length + TEXT_END_NULS, '\0');
    return bytes;
}

// CR-LF and lone CR become LF, as TinyXML's own file loader does, so values
// read from files with Windows line ends carry no "\r".
void normaliseLineEnds(char* text)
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

bool loadXmlDocument(TiXmlDocument& document, const String& fileName)
{
    std::printf("Reading xml from %s\n", fileName.c_str());
    document.Clear();
    document.ClearError();
    OSFILE* file = OSBasics::open(fileName, "rb");
    if (!file) {
        failDocument(document, TiXmlBase::TIXML_ERROR_OPENING_FILE);
        return false;
    }
    std::unique_ptr<char[]> text = readWholeFile(file, document);
    OSBasics::close(file);
    if (!text)
        return false;
    normaliseLineEnds(text.get());
    document.Parse(text.get(), nullptr, TIXML_DEFAULT_ENCODING);
    return !document.Error();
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
