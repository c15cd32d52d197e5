/*
 * Keeps fonts in registration order and finds them by name, falling back to the first valid one.
 */
#include "ZarnFontManager.h"

#include <utility>

namespace Zarnock {

void FontManager::registerFont(const String& fontName, const String& fileName)
{
    auto font = std::make_unique<Font>(fileName);
    // A font that could not be read is destroyed when the unique pointer leaves scope.
    if (font->loaded)
        fonts.push_back({fontName, std::move(font)});
}

Font* FontManager::getFontByName(const String& fontName) const
{
    for (const FontEntry& entry : fonts) {
        if (entry.fontName == fontName)
            return entry.font.get();
    }
    for (const FontEntry& entry : fonts) {
        if (entry.font->isValid())
            return entry.font.get();
    }
    return nullptr;
}

}  // namespace Zarnock
