#include "ZarnData.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "OSBasics.h"

namespace Zarnock {

Data::~Data()
{
    std::free(data);
}

void Data::replaceBlock(char* block, int size)
{
    std::free(data);
    if (!block || size == 0) {
        std::free(block);
        block = nullptr;
        size = 0;
    }
    data = block;
    dataSize = size;
}

void Data::loadFromFile(const String& fileName)
{
    OSFILE* file = OSBasics::open(fileName, "rb");
    if (!file)
        return;
    long length = OSBasics::measure(file);
    // A file that cannot be measured, or that the int count cannot hold,
    // leaves the buffer as it was.
    if (length >= 0 && length <= INT_MAX) {
        char* block = length > 0 ? static_cast<char*>(std::malloc(length)) : nullptr;
        // Only the bytes really read count, so a short read leaves no
        // uninitialised bytes inside the buffer.
        size_t got = block ? OSBasics::read(block, 1, length, file) : 0;
        replaceBlock(block, static_cast<int>(got));
    }
    OSBasics::close(file);
}

bool Data::saveToFile(const String& fileName) const
{
    OSFILE* file = OSBasics::open(fileName, "wb");
    if (!file)
        return false;
    const size_t size = static_cast<size_t>(dataSize);
    const bool complete = size == 0 || OSBasics::writeItems(data, 1, size, file) == size;
    // The close flushes the stream: a full disk often shows only there.
    const bool closed = OSBasics::closeSucceeded(file);
    return complete && closed;
}

String Data::getAsString(int encoding) const
{
    // A terminated copy: the text ends at the first NUL of the bytes.
    std::string terminated(data ? data : "", dataSize);
    String text;
    text.setDataWithEncoding(terminated.c_str(), encoding);
    return text;
}

void Data::setFromString(const String& text, int encoding)
{
    size_t size = text.getDataSizeWithEncoding(encoding);
    const char* bytes = text.getDataWithEncoding(encoding);
    if (!bytes || size == 0 || size > INT_MAX) {
        replaceBlock(nullptr, 0);
        return;
    }
    char* block = static_cast<char*>(std::malloc(size));
    if (block)
        std::memcpy(block, bytes, size);
    replaceBlock(block, static_cast<int>(size));
}

}  // namespace Zarnock
