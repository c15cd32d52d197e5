// A generic tree of typed entries written to and read from XML. An entry owns
// its children, but only Clear() deletes them: destroying an entry or an
// Object frees the child list and not the children (scripts may still hold
// them), so whoever builds a tree calls root.Clear() to free it.
#pragma once

#include <vector>

#include "ZarnString.h"

class TiXmlElement;

namespace Zarnock {

enum ObjectEntryType : int {
    ENTRY_NUMBER = 0,
    ENTRY_INT = 1,
    ENTRY_BOOL = 2,
    ENTRY_ARRAY = 3,  // children are list items
    ENTRY_STRING = 4,
    ENTRY_CONTAINER = 5,  // children are named
};

class ObjectEntry {
public:
    ObjectEntry() = default;
    ObjectEntry(const ObjectEntry&) = delete;
    ObjectEntry& operator=(const ObjectEntry&) = delete;

    // Each appends (taking ownership), sets `length` to the number of
    // children and gives the child back.
    ObjectEntry* addChild(ObjectEntry* entry);
    ObjectEntry* addChild(const String& name);  // a container
    ObjectEntry* addChild(const String& name, const String& value);
    ObjectEntry* addChild(const String& name, int value);

    // The first child with exactly that name, or null.
    ObjectEntry* operator[](const String& name);

    // Deletes every child, depth first, and empties the list; `length` stays.
    void Clear();

    int type = ENTRY_CONTAINER;
    String name;
    Number NumberVal = 0;
    int intVal = 0;
    String stringVal;
    bool boolVal = false;
    // The child count when children were last added by addChild or read as
    // child elements (attributes read from XML are not counted).
    int length = 0;
    std::vector<ObjectEntry*> children;
};

class Object {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() = default;

    // Integers, numbers and booleans become attributes, texts child elements
    // holding the text, everything else nested elements. A root whose name is
    // no XML name writes nothing; failures to write are silent.
    void saveToXML(const String& fileName);
    // Appends the document's root element to `root`. False, with a log line,
    // when the file cannot be read or parsed or holds no element.
    bool loadFromXML(const String& fileName);

    // A new element (the caller owns it), or null when the entry's name is
    // no XML name.
    static TiXmlElement* createElementFromObjectEntry(ObjectEntry* entry);
    static void createFromXMLElement(TiXmlElement* element, ObjectEntry* entry);

    ObjectEntry root;
};

}  // namespace Zarnock
