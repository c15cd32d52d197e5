/*
 * Keeps the settings as one flat list, searched linearly by namespace and key, where a lookup that
 * misses appends a new entry; every getter and setter goes through that lookup. Loading feeds each
 * child element of the file's root through the same lookup, storing its text and its atof reading
 * and marking it a text. Saving walks the list in creation order and writes one element per
 * matching entry under a fresh root.
 */
#include "ZarnConfig.h"

#include <cstdlib>

#include "ZarnLogger.h"
#include "ZarnXmlFile.h"

namespace Zarnock {

namespace {

void logLoadFailure(const char* description)
{
    Logger::log("Error loading config file...\n");
    Logger::log("Error: %s\n", description);
}

void loadSetting(ConfigEntry* entry, const TiXmlElement* element)
{
    // An empty element, or one of only white space, has no text at all: the
    // null text gives an empty String.
    entry->stringVal = String(element->GetText());
    // atof reads only a leading number: "12px" gives 12, and "abc" or empty text gives 0.
    entry->numVal = std::atof(entry->stringVal.c_str());
    // A loaded setting is saved back as its own text, unless setNumericValue changes it later.
    entry->isString = true;
}

TiXmlElement* createSettingElement(const ConfigEntry& entry)
{
    TiXmlElement* element = new TiXmlElement(entry.key.c_str());
    // A numeric entry writes numVal and ignores any stringVal left over from an earlier load or
    // set.
    String text = entry.isString ? entry.stringVal : String::NumberToExactString(entry.numVal);
    element->LinkEndChild(new TiXmlText(text.c_str()));
    return element;
}

}  // namespace

ConfigEntry* Config::getEntry(const String& configNamespace, const String& key)
{
    // Each namespace and key pair has at most one entry, since an entry is appended only after
    // this search misses.
    for (const std::unique_ptr<ConfigEntry>& entry : entries) {
        if (entry->configNamespace == configNamespace && entry->key == key)
            return entry.get();
    }
    entries.push_back(std::make_unique<ConfigEntry>());
    ConfigEntry* entry = entries.back().get();
    entry->configNamespace = configNamespace;
    entry->key = key;
    return entry;
}

void Config::setStringValue(const String& configNamespace, const String& key, const String& value)
{
    ConfigEntry* entry = getEntry(configNamespace, key);
    entry->stringVal = value;
    entry->isString = true;
}

void Config::setNumericValue(const String& configNamespace, const String& key, Number value)
{
    ConfigEntry* entry = getEntry(configNamespace, key);
    entry->numVal = value;
    // stringVal is kept as it was, so getStringValue still answers the older text.
    entry->isString = false;
}

Number Config::getNumericValue(const String& configNamespace, const String& key)
{
    return getEntry(configNamespace, key)->numVal;
}

String Config::getStringValue(const String& configNamespace, const String& key)
{
    return getEntry(configNamespace, key)->stringVal;
}

void Config::loadConfig(const String& configNamespace, const String& fileName)
{
    Logger::log("Loading config: %s\n", fileName.c_str());
    TiXmlDocument document;
    const XmlLoad load = loadXmlDocument(document, fileName);
    if (!load) {
        tellXmlFailure(load, fileName,
                       [](const XmlLoad& failed) { logLoadFailure(failed.reason.c_str()); });
        return;
    }
    // The root's name is not checked: any root's children are read.
    const TiXmlElement* root = document.RootElement();
    if (!root) {
        logLoadFailure("no root element");
        return;
    }
    for (const TiXmlElement* element = root->FirstChildElement(); element;
         element = element->NextSiblingElement())
        loadSetting(getEntry(configNamespace, String(element->Value())), element);
}

void Config::saveConfig(const String& configNamespace, const String& fileName)
{
    TiXmlDocument document;
    document.LinkEndChild(new TiXmlDeclaration("1.0", "", ""));
    TiXmlElement* root = new TiXmlElement("ZarnConfig");
    document.LinkEndChild(root);
    for (const std::unique_ptr<ConfigEntry>& entry : entries) {
        // Entries of other namespaces stay in the store but are not written to this file.
        if (!(entry->configNamespace == configNamespace))
            continue;
        // Such a key would make the whole file unreadable.
        if (!isXmlName(entry->key)) {
            Logger::log("Config key is not a valid XML name, not saved: %s\n", entry->key.c_str());
            continue;
        }
        root->LinkEndChild(createSettingElement(*entry));
    }
    saveXmlDocument(document, fileName);
}

}  // namespace Zarnock
