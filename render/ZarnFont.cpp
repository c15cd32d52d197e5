#include "ZarnFont.h"

#include <cstdlib>

#include "OSBasics.h"
#include "ZarnLogger.h"

namespace Zarnock {

Font::Font(const String& fileName)
{
    // Without a library no face opens: the font then ends loaded but not valid.
    if (FT_Init_FreeType(&library) != 0)
        library = nullptr;
    if (!readFile(fileName)) {
        Logger::log("Invalid font file specified (%s)\n", fileName.c_str());
        return;
    }
    openFace(fileName);
    loaded = true;
}

Font::~Font()
{
    // The face reads from the buffer until it is closed, so the buffer goes last.
    if (face)
        FT_Done_Face(face);
    if (library)
        FT_Done_FreeType(library);
    std::free(fileBuffer);
}

// The whole file into the buffer. A file that cannot be measured or
// comes back short counts as unreadable: FreeType must never parse a
// half-filled buffer as if it were the font.
bool Font::readFile(const String& fileName)
{
    OSFILE* file = OSBasics::open(fileName, "rb");
    if (!file)
        return false;
    const long size = OSBasics::measure(file);
    bool read = size >= 0;
    if (read && size > 0) {
        fileBuffer = static_cast<unsigned char*>(std::calloc(size, 1));
        read = fileBuffer && OSBasics::read(fileBuffer, size, 1, file) == 1;
    }
    OSBasics::close(file);
    if (!read) {
        std::free(fileBuffer);
        fileBuffer = nullptr;
        return false;
    }
    fileSize = size;
    return true;
}

void Font::openFace(const String& fileName)
{
    if (!library || FT_New_Memory_Face(library, fileBuffer, fileSize, 0, &face) != 0) {
        face = nullptr;
        Logger::log("Error loading font %s\n", fileName.c_str());
        return;
    }
    valid = true;
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
}

}  // namespace Zarnock
