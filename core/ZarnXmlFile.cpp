#include "ZarnXmlFile.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "OSBasics.h"
#include "ZarnLogger.h"
#include "ZarnXmlNesting.h"
#include "ZarnXmlText.h"

namespace Zarnock {

namespace {

using namespace XmlText;

// TinyXML steps over a UTF-8 sequence by the length its lead byte announces
// without looking for the end of the text, so a file that ends inside one
// would take the parser past a single NUL: the text ends in as many NULs as
// the longest sequence.
constexpr long TEXT_END_NULS = 4;

constexpr const char* NUL_REASON = "A NUL byte: the file is not text.";
constexpr const char* UTF16_REASON = "UTF-16 text: only UTF-8 and single-byte text are read.";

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

// Past the byte order mark, blanks, declarations, comments and processing
// instructions that may come before a document type; null when one of them
// does not end.
const char* skipProlog(const char* p)
{
    if (startsWith(p, "\xEF\xBB\xBF"))
        p += 3;
    while (p) {
        while (isBlank(*p))
            ++p;
        if (startsWith(p, "<?"))
            p = after(p, "?>");
        else if (startsWith(p, "<!--"))
            p = after(p + 4, "-->");
        else
            return p;
    }
    return nullptr;
}

// The '>' that ends a document type whose body begins at p: quoted literals
// are passed over, and inside the internal subset comments and processing
// instructions too, in which quotes and brackets mean nothing. Null when
// nothing ends it.
const char* endOfDocumentType(const char* p)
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
        } else if (inSubset && startsWith(p, "<?")) {
            p = after(p + 2, "?>");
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
// unexpanded): every '>' in the type's body becomes a blank, so the parser
// takes the whole type for one node, and every later place stays where it
// is in the file. Gives the '<' of a document type that nothing ends, or
// null.
const char* passOverDocumentType(char* text)
{
    const char* type = skipProlog(text);
    if (!type || !startsWith(type, "<!DOCTYPE"))
        return nullptr;
    const char* body = type + std::strlen("<!DOCTYPE");
    const char* end = endOfDocumentType(body);
    if (!end)
        return type;
    std::replace(text + (body - text), text + (end - text), '>', ' ');
    return nullptr;
}

XmlLoad result(XmlLoad::Outcome outcome, std::string reason = {}, int line = 0, int column = 0)
{
    return {outcome, std::move(reason), line, column};
}

XmlLoad placedAt(XmlLoad::Outcome outcome, const char* text, const char* at,
                 const XmlReading& reading, std::string reason)
{
    const Place place = placeOf(text, at, reading);
    return result(outcome, std::move(reason), place.line, place.column);
}

XmlLoad unparsedAt(const char* text, const char* at, const XmlReading& reading, const char* reason)
{
    return placedAt(XmlLoad::unparsed, text, at, reading, reason);
}

// TinyXML's own description of an error it has a number for.
XmlLoad tinyXmlFailure(TiXmlDocument& document, XmlLoad::Outcome outcome, int error)
{
    document.SetError(error, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
    return result(outcome, document.ErrorDesc());
}

// A byte order mark of either order, or a '<' whose other byte is 0 after
// blanks whose other bytes are 0. No such text loads: TinyXML reads none of
// it, or only a '<'.
bool isUtf16(const char* text, long length)
{
    const auto* u = reinterpret_cast<const unsigned char*>(text);
    if (length >= 2 && ((u[0] == 0xFF && u[1] == 0xFE) || (u[0] == 0xFE && u[1] == 0xFF)))
        return true;
    // The byte of a little-endian unit that holds an ASCII character is its
    // first, of a big-endian unit its second.
    for (int low : {0, 1}) {
        long unit = 0;
        while (unit + 1 < length && u[unit + 1 - low] == 0 && isBlank(u[unit + low]))
            unit += 2;
        if (unit + 1 < length && u[unit + low] == '<' && u[unit + 1 - low] == 0)
            return true;
    }
    return false;
}

// TinyXML calls a text empty when it finds no markup at its start, whatever
// the bytes there are; the loader tells what they are. `end` is the text's
// first NUL, `cut` true when the file goes on after it.
XmlLoad parserFailure(TiXmlDocument& document, const char* text, const char* end, bool cut,
                      const XmlScan& scan)
{
    if (document.ErrorId() == TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY) {
        if (cut)
            return unparsedAt(text, end, scan.reading, NUL_REASON);
        if (scan.outsideFault == XmlOutsideFault::text)
            return unparsedAt(text, scan.outsideAt, scan.reading, "Text before the first element.");
    }
    const bool placed = document.ErrorRow() > 0;
    return result(XmlLoad::unparsed, document.ErrorDesc(), placed ? document.ErrorRow() : 0,
                  placed ? document.ErrorCol() : 0);
}

const char* outsideReason(XmlOutsideFault fault)
{
    switch (fault) {
    case XmlOutsideFault::none:
        break;
    case XmlOutsideFault::secondRoot:
        return "A second root element.";
    case XmlOutsideFault::text:
        return "Text outside the root element.";
    case XmlOutsideFault::endTag:
        return "An end tag with no start tag.";
    case XmlOutsideFault::unknownMarkup:
        return "Unknown markup outside the root element.";
    case XmlOutsideFault::lateDeclaration:
        return "An XML declaration after the root element.";
    case XmlOutsideFault::openComment:
        return "A comment that is not closed.";
    case XmlOutsideFault::openInstruction:
        return "A processing instruction that is not closed.";
    case XmlOutsideFault::openDeclaration:
        return "An XML declaration that is not closed.";
    case XmlOutsideFault::openDocumentType:
        return "A document type that is not closed.";
    }
    return "";
}

// TinyXML reads a second root, stops without a word at text it meets outside
// the root, and takes markup left open there to the text's end. The scan has
// read the text as the parser did; `openType` is a document type that
// nothing ends, which the parser ended at its first '>'.
XmlLoad checkWellFormed(const TiXmlDocument& document, const char* text, const char* end,
                        const XmlScan& scan, const char* openType)
{
    if (openType)
        return unparsedAt(text, openType, scan.reading, "A document type that is not closed.");
    if (scan.outsideFault != XmlOutsideFault::none)
        return unparsedAt(text, scan.outsideAt, scan.reading, outsideReason(scan.outsideFault));
    if (!document.RootElement())
        return unparsedAt(text, end, scan.reading, "No root element.");
    return result(XmlLoad::read);
}

XmlLoad parseText(TiXmlDocument& document, const FileText& file, XmlStrictness strictness)
{
    char* text = file.bytes.get();
    if (isUtf16(text, file.length))
        return result(XmlLoad::unparsed, UTF16_REASON, 1, 1);
    // Everything reads the text to its first NUL; a NUL inside the file cuts
    // it there.
    const bool cut = std::memchr(text, '\0', file.length) != nullptr;
    const char* end = text + normaliseLineEnds(text);
    const char* openType = passOverDocumentType(text);
    // Measured before parsing: the parser itself would overflow the stack.
    const XmlScan scan = scanXmlText(text, MAX_XML_NESTING);
    if (cut && strictness == XmlStrictness::wellFormed)
        return unparsedAt(text, end, scan.reading, NUL_REASON);
    if (scan.tooDeep)
        return placedAt(
            XmlLoad::tooDeep, text, scan.tooDeep, scan.reading,
            "Elements nest deeper than " + std::to_string(MAX_XML_NESTING) + " levels.");
    document.Parse(text, nullptr, TIXML_DEFAULT_ENCODING);
    if (document.Error())
        return parserFailure(document, text, end, cut, scan);
    if (strictness == XmlStrictness::wellFormed)
        return checkWellFormed(document, text, end, scan, openType);
    return result(XmlLoad::read);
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
    XmlLoad load = parseText(document, text, strictness);
    if (!load)
        document.Clear();
    return load;
}

void tellXmlFailure(const XmlLoad& load, const String& fileName,
                    const std::function<void(const XmlLoad&)>& tell)
{
    if (load.outcome == XmlLoad::tooDeep) {
        Logger::log(
            "XML file %s is not read: elements nest deeper than %d levels at line %d, "
            "column %d\n",
            fileName.c_str(), MAX_XML_NESTING, load.line, load.column);
    } else if (!load) {
        tell(load);
    }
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
