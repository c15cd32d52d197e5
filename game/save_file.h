// The game's one save record: the highest level the scripts reported and the
// drawing of the room that was current then, kept in "save.xml" as an object
// tree. One global record, `save`, read once at start-up and written on every
// raise. Main thread only.
#pragma once

#include <string>

namespace Zarnock {

class save_file {
public:
    static constexpr const char* FILE_NAME = "save.xml";

    // Replaces "save.xml" whole: the record is written to a temporary file
    // beside it and renamed over it, so a crash never leaves half a record.
    // A record that cannot be written is logged and "save.xml" stays as it was.
    void save();
    // Fields the file does not hold keep their values; a missing or broken
    // file is logged by the object tree.
    void load();

    int priority = 0;
    std::string file;
};

extern save_file save;

}  // namespace Zarnock
