/*
 * Turns packed game archives into plain folders for tests, through the PhysFS library.
 * unpackArchive mounts a .pak and walks it with copyArchiveFolder, which recurses into directories
 * and hands each file's bytes, read whole by readArchiveFile, to writeFile. Reading needs the
 * archive mounted, so the walk sits between mount and unmount. copyPackedArchivesUnpacking copies
 * the packed archives into a folder, then puts an unpacked folder in place of one archive, under
 * that archive's file name.
 */
#include "ArchiveFolders.h"

#include <physfs.h>

#include <fstream>
#include <system_error>

#include "GameProcess.h"

namespace Zarnock {

namespace fs = std::filesystem;

namespace {

const char* archiveError()
{
    return PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode());
}

// Copies the archive folder `from` ("" is the root) of the mounted archive
// into `to`, recursively.
testing::AssertionResult copyArchiveFolder(const std::string& from, const fs::path& to)
{
    char** names = PHYSFS_enumerateFiles(from.c_str());
    testing::AssertionResult copied = testing::AssertionSuccess();
    // The walk stops at the first failure, and a null list from enumeration copies nothing; the
    // list is freed either way before the result returns.
    for (char** name = names; name && *name && copied; ++name) {
        // Root entries keep their bare name; others are joined with "/", so "Internal" and "a.lua"
        // give "Internal/a.lua".
        const std::string path = from.empty() ? *name : from + "/" + *name;
        PHYSFS_Stat stat;
        if (!PHYSFS_stat(path.c_str(), &stat))
            copied = testing::AssertionFailure() << "cannot read " << path;
        else if (stat.filetype == PHYSFS_FILETYPE_DIRECTORY)
            copied = copyArchiveFolder(path, to / *name);
        else
            copied = writeFile(to / *name, readArchiveFile(path));
    }
    PHYSFS_freeList(names);
    return copied;
}

}  // namespace

std::string readArchiveFile(const std::string& path)
{
    std::string bytes;
    PHYSFS_File* file = PHYSFS_openRead(path.c_str());
    // A file that cannot be opened reads as empty.
    if (!file)
        return bytes;
    char chunk[4096];
    PHYSFS_sint64 got = 0;
    // PHYSFS_readBytes gives 0 at the end and -1 on an error; either stops the loop.
    while ((got = PHYSFS_readBytes(file, chunk, sizeof chunk)) > 0)
        bytes.append(chunk, static_cast<size_t>(got));
    PHYSFS_close(file);
    return bytes;
}

testing::AssertionResult writeFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary);
    file << bytes;
    // The stream's state after the write tells whether opening or writing failed.
    if (!file)
        return testing::AssertionFailure() << "cannot write " << path;
    return testing::AssertionSuccess();
}

// The library is stopped again when it was started here, so that a game
// started later in the same process starts it and owns it.
testing::AssertionResult unpackArchive(const fs::path& pak, const fs::path& to)
{
    const bool startedHere = !PHYSFS_isInit();
    if (startedHere && !PHYSFS_init(nullptr))
        return testing::AssertionFailure() << "no archive library: " << archiveError();
    testing::AssertionResult unpacked = testing::AssertionSuccess();
    if (PHYSFS_mount(pak.c_str(), nullptr, 0)) {
        unpacked = copyArchiveFolder("", to);
        PHYSFS_unmount(pak.c_str());
    } else {
        unpacked = testing::AssertionFailure() << "cannot mount " << pak << ": " << archiveError();
    }
    if (startedHere)
        PHYSFS_deinit();
    return unpacked;
}

testing::AssertionResult copyPackedArchivesUnpacking(const fs::path& folder,
                                                     const std::string& unpacked)
{
    testing::AssertionResult copied = copyPackedArchives(folder);
    if (!copied)
        return copied;
    const fs::path pak = folder / "Internal" / (unpacked + ".pak");
    const fs::path files = folder / "Internal" / (unpacked + ".files");
    testing::AssertionResult done = unpackArchive(pak, files);
    if (!done)
        return done;
    std::error_code error;
    // The archive must go first: renaming a folder onto an existing file fails. Either step's
    // error is reported once, below.
    fs::remove(pak, error);
    if (!error)
        fs::rename(files, pak, error);
    if (error)
        return testing::AssertionFailure() << "replacing " << pak << ": " << error.message();
    return testing::AssertionSuccess();
}

}  // namespace Zarnock
