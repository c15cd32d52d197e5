// Loading and saving TinyXML documents through the file layer, so documents
// come from the mounted archives first and native files otherwise. Never use
// TiXmlDocument::LoadFile(path): it would bypass the archives.
#pragma once

#include <tinyxml.h>

#include <functional>
#include <string>

#include "ZarnString.h"

namespace Zarnock {

// How strictly a document's text is taken. TinyXML passes over whatever
// follows the first markup it cannot read outside the root, reads a second
// root as well, and takes markup left open there to the text's end: files
// that load so today keep loading, while a drawing is held to one root and
// nothing after it.
enum class XmlStrictness {
    lenient,
    // One root element. Outside it only blanks, comments and processing
    // instructions, and before it also XML declarations and document types,
    // any number of each; all of them closed. No NUL.
    wellFormed,
};

// What became of a load, and why a document was not read.
struct XmlLoad {
    enum Outcome {
        read,
        // The file could not be opened or read.
        unopened,
        // The text could not be read: the reason and place say why.
        unparsed,
        // Elements nest deeper than MAX_XML_NESTING, from the place on.
        tooDeep,
    };
    Outcome outcome = unopened;
    // TinyXML's description, or the loader's own where TinyXML's would
    // mislead or where the loader refuses a text TinyXML would take.
    std::string reason;
    // Where the reading stopped, counted as TinyXML counts (see placeOf in
    // ZarnXmlText.h); 0 when no place can be told.
    int line = 0;
    int column = 0;

    explicit operator bool() const { return outcome == read; }
};

// Elements nested deeper than this are not read: TinyXML's parser and every
// walk over a document (TinyXML's destructor and printer, the drawing and
// object readers) recurse once a level. Real files nest a few dozen levels.
// The largest of those frames, the drawing reader's, takes about 3.5 KiB a
// level in the sanitizer build, so this many levels take under 2 MiB of the
// 8 MiB of a thread's stack there, and far less in a plain build.
constexpr int MAX_XML_NESTING = 500;

// Prints "Reading xml from <name>" to standard output, then parses the file's
// bytes. A document nested deeper than MAX_XML_NESTING is not parsed. A
// document that fails to load is left empty. Nothing is logged: the reader
// tells a failure with tellXmlFailure.
XmlLoad loadXmlDocument(TiXmlDocument& document, const String& fileName,
                        XmlStrictness strictness = XmlStrictness::lenient);

// Tells why a document was not read: one nested too deep in the loader's own
// line, the same for every reader, with the file's path and the place of the
// first element too deep; any other failure by `tell`, in the reader's words.
void tellXmlFailure(const XmlLoad& load, const String& fileName,
                    const std::function<void(const XmlLoad&)>& tell);

// Writes the document with TinyXML's printer to a native file. False when the
// file cannot be opened for writing or the write fails.
bool saveXmlDocument(const TiXmlDocument& document, const String& fileName);

// True when TinyXML's parser reads `name` back as an element or attribute
// name: a letter, "_" or a byte from 127 up first, then also digits, "-",
// ".", ":". Names that fail would make the whole written file unreadable.
bool isXmlName(const String& name);

}  // namespace Zarnock
