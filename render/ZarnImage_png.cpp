// PNG reading through the file layer and writing to native files. libpng
// reports errors by longjmp back to a setjmp point, so the functions that arm
// it hold only plain data: everything they own lives in a plain record that
// the caller releases, and nothing with a destructor is live across the jump.
#include "ZarnImage.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include "OSBasics.h"
#include "ZarnLogger.h"

namespace Zarnock {

namespace {

// libpng's own messages are not part of the engine's log: an error only
// unwinds to the jump point, which reports it; warnings change nothing.
void raiseWithoutPrinting(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

// A short read (a truncated file) raises an error, so libpng never decodes
// bytes that were not in the file.
void user_read_data(png_structp png, png_bytep data, png_size_t length)
{
    OSFILE* file = static_cast<OSFILE*>(png_get_io_ptr(png));
    if (length > 0 && OSBasics::read(data, length, 1, file) != 1)
        png_error(png, "Read error");
}

struct PngRead {
    OSFILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_bytepp rows = nullptr;
    char* pixels = nullptr;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
};

enum class Decoded { Ok, LibraryError, NoMemory };

// Every colour type and bit depth becomes 8-bit RGBA, interlaced or not.
void requestEightBitRgba(png_structp png, png_infop info)
{
    const int colorType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (bitDepth == 16)
        png_set_strip_16(png);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (transparency)
        png_set_tRNS_to_alpha(png);
    if (!(colorType & PNG_COLOR_MASK_COLOR))
        png_set_gray_to_rgb(png);
    if (!(colorType & PNG_COLOR_MASK_ALPHA) && !transparency)
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
}

// Picture row i lands in buffer row height - 1 - i: bottom row first.
png_bytepp createFlippedRows(char* pixels, png_uint_32 height, size_t rowBytes)
{
    png_bytepp rows = static_cast<png_bytepp>(std::malloc(height * sizeof(png_bytep)));
    if (rows) {
        for (png_uint_32 i = 0; i < height; i++)
            rows[i] = reinterpret_cast<png_bytep>(pixels) + (height - 1 - i) * rowBytes;
    }
    return rows;
}

// GCC never inlines a function that calls setjmp, so `read` stays the
// caller's record and what is stored in it survives a jump.
Decoded decode(PngRead* read)
{
    if (setjmp(png_jmpbuf(read->png)))
        return Decoded::LibraryError;
    png_set_read_fn(read->png, read->file, user_read_data);
    png_set_sig_bytes(read->png, 8);
    png_read_info(read->png, read->info);
    requestEightBitRgba(read->png, read->info);
    read->width = png_get_image_width(read->png, read->info);
    read->height = png_get_image_height(read->png, read->info);
    // Row bytes are asked after the transforms, so they count the output.
    const size_t rowBytes = png_get_rowbytes(read->png, read->info);
    if (rowBytes != static_cast<size_t>(read->width) * 4)
        png_error(read->png, "Unexpected row size");
    size_t bytes = 0;
    if (!Image::bufferBytes(read->width, read->height, 4, &bytes))
        return Decoded::NoMemory;
    read->pixels = static_cast<char*>(std::malloc(bytes));
    if (read->pixels)
        read->rows = createFlippedRows(read->pixels, read->height, rowBytes);
    if (!read->rows)
        return Decoded::NoMemory;
    png_read_image(read->png, read->rows);
    return Decoded::Ok;
}

void release(PngRead& read)
{
    png_destroy_read_struct(&read.png, read.info ? &read.info : nullptr, nullptr);
    std::free(read.rows);
    std::free(read.pixels);
    OSBasics::close(read.file);
}

bool hasPngSignature(OSFILE* file)
{
    png_byte signature[8];
    return OSBasics::read(signature, sizeof signature, 1, file) == 1 &&
           png_sig_cmp(signature, 0, sizeof signature) == 0;
}

struct PngWrite {
    FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_bytepp rows = nullptr;
    const char* pixels = nullptr;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int pixelSize = 4;
};

// False when libpng raised an error (a bad size or a failed write).
bool encode(PngWrite* write)
{
    if (setjmp(png_jmpbuf(write->png)))
        return false;
    png_init_io(write->png, write->file);
    const int colorType = write->pixelSize == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB;
    png_set_IHDR(write->png, write->info, write->width, write->height, 8, colorType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(write->png, write->info);
    if (write->height > 1073741823)
        png_error(write->png, "Image is too tall to process in memory");
    // The writer only reads through the table; libpng's row type is not const.
    char* pixels = const_cast<char*>(write->pixels);
    write->rows = createFlippedRows(pixels, write->height,
                                    static_cast<size_t>(write->width) * write->pixelSize);
    if (!write->rows)
        png_error(write->png, "Out of memory");
    png_write_image(write->png, write->rows);
    png_write_end(write->png, write->info);
    return true;
}

}  // namespace

bool Image::loadPNG(const String& fileName)
{
    PngRead read;
    read.file = OSBasics::open(fileName, "rb");
    if (!read.file) {
        Logger::log("Error opening png file\n");
        return false;
    }
    if (!hasPngSignature(read.file)) {
        Logger::log("Error reading png signature\n");
        release(read);
        return false;
    }
    read.png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, raiseWithoutPrinting, ignoreWarning);
    if (!read.png) {
        Logger::log("Error creating png struct\n");
        release(read);
        return false;
    }
    read.info = png_create_info_struct(read.png);
    if (!read.info) {
        Logger::log("Error creating info struct\n");
        release(read);
        return false;
    }
    const Decoded result = decode(&read);
    if (result != Decoded::Ok) {
        Logger::log(result == Decoded::NoMemory ? "Error allocating image memory\n"
                                                : "Error setting jump thingie\n");
        release(read);
        return false;
    }
    // Whatever the image was before, it now holds four bytes a pixel.
    setPixelType(PIXEL_RGBA);
    adoptPixels(read.pixels, read.width, read.height);
    read.pixels = nullptr;
    release(read);
    return true;
}

bool Image::savePNG(const String& fileName) const
{
    std::printf("Saving %dx%d image\n", static_cast<int>(width), static_cast<int>(height));
    if (!imageData)
        return false;
    PngWrite write;
    write.pixels = imageData;
    write.width = width;
    write.height = height;
    write.pixelSize = pixelSize;
    write.file = std::fopen(fileName.c_str(), "wb");
    if (!write.file)
        return false;
    write.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, raiseWithoutPrinting,
                                        ignoreWarning);
    write.info = write.png ? png_create_info_struct(write.png) : nullptr;
    const bool written = write.info && encode(&write);
    png_destroy_write_struct(&write.png, write.info ? &write.info : nullptr);
    std::free(write.rows);
    const bool closed = std::fclose(write.file) == 0;
    return written && closed;
}

}  // namespace Zarnock
