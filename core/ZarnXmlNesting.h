// How deep TinyXML's parser would nest the elements of a text, found without
// parsing it. The parser recurses once for each level, so a text nested deep
// enough overflows the stack before anything could look at the document it
// builds: the text must be measured first, and without recursion.
#pragma once

namespace Zarnock {

// The '<' of the first element that TinyXML's parser would begin deeper than
// `limit` levels in `text`, or null when it would begin none. The text ends
// in as many NULs as a UTF-8 sequence is long, as the parser needs.
const char* findElementDeeperThan(const char* text, int limit);

}  // namespace Zarnock
