// One font file read whole into memory through the file layer (so archive
// fonts work) and opened as a FreeType face with the Unicode map selected.
// The font owns its buffer, its own FreeType library instance and the face;
// every user of the font shares the face and may change its pixel size.
// No GL context needed; one engine thread.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include "ZarnString.h"

namespace Zarnock {

class Font {
public:
    // A file that cannot be read logs "Invalid font file specified (%s)\n"
    // and leaves the font not loaded; a file FreeType rejects logs
    // "Error loading font %s\n" and leaves it loaded but not valid.
    explicit Font(const String& fileName);
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
    virtual ~Font();

    bool isValid() const { return valid; }
    // Null when the font is not valid.
    FT_Face getFace() { return face; }

    // The file was opened and read whole. Scripts read and write it.
    bool loaded = false;

private:
    bool readFile(const String& fileName);
    void openFace(const String& fileName);

    unsigned char* fileBuffer = nullptr;  // malloc'd; FreeType reads the face from it
    long fileSize = 0;
    bool valid = false;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

}  // namespace Zarnock
