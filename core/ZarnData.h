// A byte buffer loaded from or saved to a whole file through the file layer,
// offered to scripts. The buffer owns its block (C allocator, null when
// empty) and frees it when destroyed; it cannot be copied.
#pragma once

#include "ZarnString.h"

namespace Zarnock {

class Data {
public:
    Data() = default;
    Data(const Data&) = delete;
    Data& operator=(const Data&) = delete;
    ~Data();

    char* getData() { return data; }
    int getDataSize() const { return dataSize; }

    // Replaces the buffer with the whole file; a file that cannot be opened
    // or measured leaves the buffer as it was.
    void loadFromFile(const String& fileName);
    // False when the file cannot be opened for writing, or when not every
    // byte could be written and closed.
    bool saveToFile(const String& fileName) const;

    // The bytes up to the first NUL; empty for any encoding but ENCODING_UTF8.
    String getAsString(int encoding) const;
    // The string's bytes without a terminator; empty for any encoding but
    // ENCODING_UTF8.
    void setFromString(const String& text, int encoding);

private:
    void replaceBlock(char* block, int size);

    int dataSize = 0;
    char* data = nullptr;
};

}  // namespace Zarnock
