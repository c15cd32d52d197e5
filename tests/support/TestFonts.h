// The DejaVu fonts (Debian's fonts-dejavu-core) that the font and text tests
// read, and the message a test skips with when one of them is not installed.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>

namespace TestFonts {

inline const std::string kFontFolder = "/usr/share/fonts/truetype/dejavu/";
inline const std::string kSans = kFontFolder + "DejaVuSans.ttf";
inline const std::string kSansBold = kFontFolder + "DejaVuSans-Bold.ttf";
inline const std::string kSerif = kFontFolder + "DejaVuSerif.ttf";
inline const std::string kMono = kFontFolder + "DejaVuSansMono.ttf";

// The skip message for the first of the paths that is missing, or "".
inline std::string missingFont(std::initializer_list<std::string> paths)
{
    for (const std::string& path : paths) {
        if (!std::filesystem::exists(path))
            return "needs fonts-dejavu-core: " + path + " is missing";
    }
    return "";
}

}  // namespace TestFonts
