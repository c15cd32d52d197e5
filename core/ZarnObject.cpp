/*
 * Converts ObjectEntry trees to TinyXML elements and back. Saving walks the tree depth first:
 * integers, numbers and booleans become attributes, strings become text child elements, and any
 * other type becomes a nested element built by the same recursion. Loading turns every attribute
 * into a typed child and every child element into a recursively built child. An element whose
 * first node is text becomes a string entry, and its child elements are not read. Any entry whose
 * name is not a valid XML name is dropped with a log line instead of being written.
 */
#include "ZarnObject.h"

#include <climits>
#include <cstdlib>

#include "ZarnLogger.h"
#include "ZarnPrecision.h"
#include "ZarnXmlFile.h"

namespace Zarnock {

namespace {

// The new entry is heap-allocated; ownership passes to whichever children list receives it.
ObjectEntry* createEntry(const String& name, int type)
{
    ObjectEntry* entry = new ObjectEntry();
    entry->name = name;
    entry->type = type;
    return entry;
}

// A name TinyXML cannot read back would make the whole file unreadable, so
// the entry is left out instead.
bool isWritableName(const String& name)
{
    if (isXmlName(name))
        return true;
    Logger::log("Object entry name is not a valid XML name, not saved: %s\n", name.c_str());
    return false;
}

// atoi's reading, kept inside the int range.
int readInteger(const char* text)
{
    // strtol accepts the same leading text atoi does. Clamping makes an out-of-range value such as
    // "99999999999" read as INT_MAX where long is wider than int.
    long value = std::strtol(text, nullptr, 10);
    return value < INT_MIN ? INT_MIN : value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

// The texts "true" and "false" make any read entry a boolean.
void applyBoolean(ObjectEntry* entry)
{
    // Only exact lower-case text matches, so "True" stays a string. The string, int and number
    // values are kept as they were.
    if (entry->stringVal == "true" || entry->stringVal == "false") {
        entry->type = ENTRY_BOOL;
        entry->boolVal = entry->stringVal == "true";
    }
}

// A value that fails the integer query, such as "abc" or "true", stays a string. A value that
// passes it and also contains a dot, such as "3.7", becomes a number, with intVal from
// truncateToInt. Any other passing value becomes an int with both numeric fields set.
void typeAttributeValue(ObjectEntry* child, const TiXmlAttribute* attribute)
{
    int integer = 0;
    double number = 0;
    if (attribute->QueryIntValue(&integer) != TIXML_SUCCESS) {
        child->type = ENTRY_STRING;
    } else if (child->stringVal.find(".") != String::npos &&
               attribute->QueryDoubleValue(&number) == TIXML_SUCCESS) {
        child->type = ENTRY_NUMBER;
        child->NumberVal = number;
        child->intVal = truncateToInt(number);
    } else {
        child->type = ENTRY_INT;
        child->intVal = integer;
        child->NumberVal = integer;
    }
    applyBoolean(child);
}

// Attributes become children without changing `length`.
void readAttributes(const TiXmlElement* element, ObjectEntry* entry)
{
    for (const TiXmlAttribute* attribute = element->FirstAttribute(); attribute;
         attribute = attribute->Next()) {
        // stringVal must be set before typing, because typeAttributeValue looks for a dot in it.
        ObjectEntry* child = createEntry(String(attribute->Name()), ENTRY_STRING);
        child->stringVal = String(attribute->Value());
        typeAttributeValue(child, attribute);
        entry->children.push_back(child);
    }
}

void readText(const char* text, ObjectEntry* entry)
{
    // The type is always string, but intVal and NumberVal are filled too, so a reader may take any
    // of them; non-numeric text gives 0 in both.
    entry->type = ENTRY_STRING;
    entry->stringVal = String(text);
    entry->intVal = readInteger(text);
    entry->NumberVal = std::atof(text);
    applyBoolean(entry);
}

void writeAttribute(TiXmlElement* element, const ObjectEntry* child, const String& value)
{
    if (isWritableName(child->name))
        element->SetAttribute(child->name.c_str(), value.c_str());
}

void writeTextElement(TiXmlElement* element, const ObjectEntry* child)
{
    if (!isWritableName(child->name))
        return;
    TiXmlElement* textElement = new TiXmlElement(child->name.c_str());
    textElement->LinkEndChild(new TiXmlText(child->stringVal.c_str()));
    element->LinkEndChild(textElement);
}

void writeChild(TiXmlElement* element, ObjectEntry* child)
{
    // Because a text of "true" or "false" is read back as a boolean, it is written out as an
    // attribute rather than as a text element.
    switch (child->type) {
    case ENTRY_INT:
        writeAttribute(element, child, String::IntToString(child->intVal));
        break;
    case ENTRY_NUMBER:
        writeAttribute(element, child, String::NumberToString(child->NumberVal));
        break;
    case ENTRY_BOOL:
        writeAttribute(element, child, child->boolVal ? "true" : "false");
        break;
    case ENTRY_STRING:
        writeTextElement(element, child);
        break;
    default:
        // Arrays and containers recurse. A nested entry with an unwritable name yields null and is
        // left out.
        if (TiXmlElement* nested = Object::createElementFromObjectEntry(child))
            element->LinkEndChild(nested);
        break;
    }
}

}  // namespace

ObjectEntry* ObjectEntry::addChild(ObjectEntry* entry)
{
    // A null entry changes nothing, not even length.
    if (!entry)
        return nullptr;
    children.push_back(entry);
    // Children read from XML attributes are in the list too, so after adding to a loaded entry
    // length counts them as well.
    length = static_cast<int>(children.size());
    return entry;
}

ObjectEntry* ObjectEntry::addChild(const String& newName)
{
    return addChild(createEntry(newName, ENTRY_CONTAINER));
}

ObjectEntry* ObjectEntry::addChild(const String& newName, const String& value)
{
    ObjectEntry* child = createEntry(newName, ENTRY_STRING);
    child->stringVal = value;
    return addChild(child);
}

ObjectEntry* ObjectEntry::addChild(const String& newName, int value)
{
    ObjectEntry* child = createEntry(newName, ENTRY_INT);
    child->intVal = value;
    return addChild(child);
}

ObjectEntry* ObjectEntry::operator[](const String& childName)
{
    // This is a linear search, and attributes read from XML can be found by name this way.
    for (ObjectEntry* child : children) {
        if (child->name == childName)
            return child;
    }
    return nullptr;
}

void ObjectEntry::Clear()
{
    // Each child is cleared before it is deleted, because deleting an entry does not free its own
    // children.
    for (ObjectEntry* child : children) {
        child->Clear();
        delete child;
    }
    children.clear();
}

void Object::saveToXML(const String& fileName)
{
    // On success the document owns this element, and with it every element linked beneath it.
    TiXmlElement* element = createElementFromObjectEntry(&root);
    if (!element)
        return;
    TiXmlDocument document;
    document.LinkEndChild(new TiXmlDeclaration("1.0", "", ""));
    document.LinkEndChild(element);
    saveXmlDocument(document, fileName);
}

bool Object::loadFromXML(const String& fileName)
{
    TiXmlDocument document;
    const XmlLoad load = loadXmlDocument(document, fileName);
    if (!load) {
        tellXmlFailure(load, fileName, [](const XmlLoad& failed) {
            Logger::log("Error loading xml file: %s\n", failed.reason.c_str());
        });
        return false;
    }
    TiXmlElement* element = document.RootElement();
    if (!element) {
        Logger::log("Error loading xml file: %s\n", "no root element");
        return false;
    }
    // root's name and type are overwritten and children are appended, so entries already in root
    // stay.
    createFromXMLElement(element, &root);
    return true;
}

TiXmlElement* Object::createElementFromObjectEntry(ObjectEntry* entry)
{
    if (!entry || !isWritableName(entry->name))
        return nullptr;
    TiXmlElement* element = new TiXmlElement(entry->name.c_str());
    // Children are written in list order, so attributes read from XML come out before the child
    // elements.
    for (ObjectEntry* child : entry->children)
        writeChild(element, child);
    return element;
}

void Object::createFromXMLElement(TiXmlElement* element, ObjectEntry* entry)
{
    if (!element || !entry)
        return;
    entry->name = String(element->Value());
    entry->type = ENTRY_CONTAINER;
    readAttributes(element, entry);
    const TiXmlNode* first = element->FirstChild();
    // For <a x="1">hi</a>, a becomes the string "hi" with one int child x. Its length is not set
    // here, so a new entry keeps 0.
    if (first && first->ToText()) {
        readText(first->Value(), entry);
        return;
    }
    int read = 0;
    const char* previousName = nullptr;
    for (TiXmlElement* childElement = element->FirstChildElement(); childElement;
         childElement = childElement->NextSiblingElement()) {
        ObjectEntry* child = new ObjectEntry();
        createFromXMLElement(childElement, child);
        // The child is kept even if its element's name could not be saved later.
        entry->children.push_back(child);
        // A run of equally named elements is a list.
        if (previousName && child->name == previousName)
            entry->type = ENTRY_ARRAY;
        // The pointer stays valid for the next pass because the document holding the element
        // outlives the loop.
        previousName = childElement->Value();
        ++read;
    }
    // Only child elements are counted; the attribute children added above are not.
    entry->length = read;
}

}  // namespace Zarnock
