// How TinyXML 2.6's parser would read a text, found without parsing it: how
// deep it would nest the elements, in which encoding it reads them, and what
// it would take outside the root without a word. The parser recurses once for
// each level, so a text nested deep enough overflows the stack before
// anything could look at the document it builds: the text must be measured
// first, and without recursion.
#pragma once

#include "ZarnXmlText.h"

namespace Zarnock {

// Markup outside the root element that a well-formed document does not hold,
// and that the parser takes, or stops at, without an error.
enum class XmlOutsideFault {
    none,
    secondRoot,
    // Text or character data, before the root or after it.
    text,
    // An end tag with no start tag.
    endTag,
    unknownMarkup,
    // An XML declaration after the root.
    lateDeclaration,
    // Markup the text ends inside (or, for a declaration, that the parser
    // cannot read to its end): the parser takes it to the text's end.
    openComment,
    openInstruction,
    openDeclaration,
    openDocumentType,
};

struct XmlScan {
    // The '<' of the first element that the parser would begin deeper than
    // the limit; null when it would begin none. The scan stops there.
    const char* tooDeep = nullptr;
    XmlReading reading;
    // The first markup outside the root that no well-formed document holds,
    // and where it begins.
    XmlOutsideFault outsideFault = XmlOutsideFault::none;
    const char* outsideAt = nullptr;
};

// Reads `text` step by step as the parser would, to where the parser would
// stop or to the first element deeper than `limit` levels, in one pass.
XmlScan scanXmlText(const char* text, int limit);

}  // namespace Zarnock
