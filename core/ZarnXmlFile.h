// Loading and saving TinyXML documents through the file layer, so documents
// come from the mounted archives first and native files otherwise. Never use
// TiXmlDocument::LoadFile(path): it would bypass the archives.
#pragma once

#include <tinyxml.h>

#include "ZarnString.h"

namespace Zarnock {

// Prints "Reading xml from <name>" to standard output, then parses the file's
// bytes. False when the file cannot be read or parsed; the document's
// ErrorDesc() then says why.
bool loadXmlDocument(TiXmlDocument& document, const String& fileName);

// Writes the document with TinyXML's printer to a native file. False when the
// file cannot be opened for writing or the write fails.
bool saveXmlDocument(const TiXmlDocument& document, const String& fileName);

// True when TinyXML's parser reads `name` back as an element or attribute
// name: a letter, "_" or a non-ASCII byte first, then also digits, "-", ".",
// ":". Names that fail would make the whole written file unreadable.
bool isXmlName(const String& name);

}  // namespace Zarnock
