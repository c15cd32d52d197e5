// Named settings in namespaces, each a text or a number, loaded from and saved
// to XML files of one namespace each under the root "ZarnConfig". The store
// owns its entries; they live as long as it does and are never removed. The
// core services own one store. One engine thread only.
#pragma once

#include <memory>
#include <vector>

#include "ZarnString.h"

namespace Zarnock {

class ConfigEntry {
public:
    String key;
    String configNamespace;
    Number numVal = 0;
    String stringVal;
    bool isString = false;  // decides whether a save writes stringVal or numVal
};

class Config {
public:
    Config() = default;
    virtual ~Config() = default;

    // Every element under the document's root becomes a text setting of
    // `configNamespace` (with its numeric reading). A file that cannot be read
    // or parsed is logged and changes nothing.
    void loadConfig(const String& configNamespace, const String& fileName);
    // Writes the namespace's settings in order of creation, each number as a
    // text that reads back as the same number; failures to write are silent,
    // keys that are no XML name are logged and left out.
    void saveConfig(const String& configNamespace, const String& fileName);

    // The entry of that namespace and key, created (0, empty, not a text) when
    // missing: reading a setting creates it. Never null.
    ConfigEntry* getEntry(const String& configNamespace, const String& key);

    void setStringValue(const String& configNamespace, const String& key, const String& value);
    void setNumericValue(const String& configNamespace, const String& key, Number value);
    Number getNumericValue(const String& configNamespace, const String& key);
    String getStringValue(const String& configNamespace, const String& key);

private:
    std::vector<std::unique_ptr<ConfigEntry>> entries;
};

}  // namespace Zarnock
