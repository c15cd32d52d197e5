// The engine's one file layer. A path is looked up first in the archives
// mounted on PhysicsFS's search path and opened natively otherwise, so callers
// never know where a file came from; folders are listed by the same rule.
// Every operation is static and the layer keeps no state. An OSFILE belongs
// to whoever opened it until OSBasics::close frees it. One engine thread only.
#pragma once

#include <cstddef>
#include <cstdio>
#include <vector>

#include "ZarnString.h"

struct PHYSFS_File;

namespace Zarnock {

enum OSFileType : int { OSFILE_NATIVE = 0, OSFILE_ARCHIVE = 1 };
enum FSEntryType : int { FSENTRY_FILE = 0, FSENTRY_FOLDER = 1 };

// An open file of the layer: a native stream or an archive handle, as
// `fileType` says.
class OSFILE {
public:
    OSFILE() = default;
    OSFILE(const OSFILE&) = delete;
    OSFILE& operator=(const OSFILE&) = delete;

    // Writes every byte of the file to standard output, then returns to the
    // position it had.
    void debugDump();

    int fileType = OSFILE_NATIVE;
    FILE* file = nullptr;
    PHYSFS_File* physFSFile = nullptr;
};

// One entry of a folder listing.
class OSFileEntry {
public:
    OSFileEntry() = default;
    OSFileEntry(const String& path, const String& name, int type);

    String name;
    String extension;             // after the last "."; empty without one
    String nameWithoutExtension;  // before the last "."; all of `name` without one
    String basePath;              // the folder path as the caller gave it
    String fullPath;              // basePath + "/" + name
    int type = FSENTRY_FILE;
};

// A null file is refused quietly: every operation on it answers 0.
class OSBasics {
public:
    // Null when the file cannot be opened. A folder is never opened as a file.
    // A name that exists in the archives opened for writing or appending
    // fails, with a line on standard output: no write folder is ever set.
    static OSFILE* open(const String& name, const String& mode);
    // Native: fclose's result (0 on success); archive: nonzero on success.
    static int close(OSFILE* file);
    // The number of whole items read; 0 on an error.
    static size_t read(void* buffer, size_t size, size_t count, OSFILE* file);
    // Always 0; a short write only shows in the log.
    static size_t write(const void* buffer, size_t size, size_t count, OSFILE* file);
    // The same write, answering the number of whole items written.
    static size_t writeItems(const void* buffer, size_t size, size_t count, OSFILE* file);
    // Closes the file as close does; true when the close succeeded, which
    // for a buffered native file means the system took its last bytes
    // (nothing is synced to the disk).
    static bool closeSucceeded(OSFILE* file);
    // Closes a file written through the layer. A close that fails, as the
    // flush of its last bytes does on a full disk, is logged with the name;
    // false then.
    static bool closeWritten(OSFILE* file, const String& name);
    // whence 0 start, 1 current, 2 end. Native: 0 on success; archive:
    // nonzero on success, and an unknown whence answers 0 without moving.
    static int seek(OSFILE* file, long offset, int whence);
    // The position, or -1 on an error.
    static long tell(OSFILE* file);
    // For whole-file readers: seeks to the end, tells, and seeks back to the
    // start. -1 when the file cannot be measured.
    static long measure(OSFILE* file);

    // Entries in the archives' folder when it is one there (paths of at most
    // 127 bytes), else in the native folder, sorted by name. ".." is always
    // left out, other names starting with "." unless `showHidden`.
    static std::vector<OSFileEntry> parseFolder(const String& path, bool showHidden);
    static std::vector<OSFileEntry> parsePhysFSFolder(const String& path, bool showHidden);

    static bool isFolder(const String& path);      // always false
    static void createFolder(const String& path);  // does nothing
    static void removeItem(const String& path);    // does nothing
};

}  // namespace Zarnock
