// The registry of fonts by name, owned by the core services: resource folders
// register every "ttf" file under its name without extension, the game its
// own fonts. The manager owns the fonts it registers. One engine thread.
#pragma once

#include <memory>
#include <vector>

#include "ZarnFont.h"
#include "ZarnString.h"

namespace Zarnock {

struct FontEntry {
    String fontName;
    std::unique_ptr<Font> font;
};

class FontManager {
public:
    FontManager() = default;
    FontManager(const FontManager&) = delete;
    FontManager& operator=(const FontManager&) = delete;
    virtual ~FontManager() = default;

    // Appends (fontName, font) even when the name is taken. A file that
    // cannot be read is dropped; one FreeType rejects is kept, not valid.
    void registerFont(const String& fontName, const String& fileName);

    // The first font registered under exactly this name, valid or not. Any
    // other name falls back to the first valid font, so a broken file never
    // stands in for another; null when no valid font is registered.
    Font* getFontByName(const String& fontName) const;

private:
    std::vector<FontEntry> fonts;
};

}  // namespace Zarnock
