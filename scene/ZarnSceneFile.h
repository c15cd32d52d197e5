// The scene file: a scene's colours, static meshes, default-camera placement
// and custom entities in little-endian binary. Reading adds to a scene and
// checks every count and length against the bytes the file really holds; what
// does not fit ends the load with a log line, keeping the records read whole.
// Goes through the file layer; main thread.
#pragma once

#include <cstdint>

#include "ZarnString.h"

namespace Zarnock {

class OSFILE;
class Scene;
class SceneEntity;

// Little-endian fields read from an open file of the file layer, from its
// position when made, never past the end measured then.
class BinaryFileReader {
public:
    explicit BinaryFileReader(OSFILE* file);

    // False when the file could not be measured; every read then fails.
    bool isMeasured() const { return measured; }
    uint64_t bytesLeft() const { return end - position; }
    // Whether `count` records of at least `recordBytes` each can be there.
    bool fits(uint64_t count, uint64_t recordBytes) const;
    // Takes the file position again after someone else read from the file.
    bool resync();

    bool readBytes(void* out, uint64_t count);
    bool readByte(uint8_t& value);
    bool readInt32(int32_t& value);
    bool readUInt32(uint32_t& value);
    bool readFloat(Number& value);
    bool readDouble(Number& value);
    // `count` bytes of text, of which the text up to the first zero byte and
    // at most MAX_STRING_BYTES is kept; the rest is read and dropped.
    bool readText(uint64_t count, String& text);

    static constexpr uint64_t MAX_STRING_BYTES = 1023;

private:
    OSFILE* file = nullptr;
    bool measured = false;
    uint64_t position = 0;
    uint64_t end = 0;
};

class SceneFile {
public:
    // Adds the file's content to the scene, which deletes the meshes and
    // custom entities made here as it dies; "Error opening scene file\n" when
    // it cannot be opened, "Error reading scene file\n" when it ends early or
    // holds a count or length it cannot hold.
    static void loadScene(Scene* scene, const String& fileName);
    // The scene's static meshes and custom entities, in the layout loadScene
    // reads. Write failures are not seen: the file layer does not report them.
    static void saveScene(Scene* scene, const String& fileName);
    // One string at the file's position; empty, with the read-error line, when
    // its count is negative or larger than the rest of the file.
    static String readString(OSFILE* file);
    // At most the text before the first zero byte and MAX_STRING_BYTES of it,
    // so that whatever is written reads back.
    static void writeString(const String& text, OSFILE* file);
    // Position (three doubles) and rotation (four doubles, w first).
    static void writeEntityMatrix(SceneEntity* entity, OSFILE* file);
};

}  // namespace Zarnock
