/*
 * Gives the engine one file and folder interface over two sources: archives mounted in PhysicsFS
 * and the native file system. open and parseFolder ask the archives first and fall back to native
 * paths, so an archive file shadows a native file with the same relative name, while absolute
 * paths, and every path before PhysicsFS is initialised, go native. Each OSFILE carries a type tag
 * that read, write, seek, tell and close switch on to reach either a stdio FILE or a PhysicsFS
 * handle. close also frees the OSFILE, so the pointer is dead after it. Folder listings come back
 * as OSFileEntry values.
 */
#include "OSBasics.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <physfs.h>

#include "ZarnLogger.h"

namespace Zarnock {

namespace {

enum class ArchiveEntry { Missing, File, Folder };

// PhysicsFS 3.0 crashes when asked anything before PHYSFS_init or after
// PHYSFS_deinit, so "not initialised" reads as "not in the archives".
ArchiveEntry statInArchives(const String& path)
{
    PHYSFS_Stat stat;
    if (!PHYSFS_isInit() || !PHYSFS_stat(path.c_str(), &stat))
        return ArchiveEntry::Missing;
    // Anything that is not a directory, including symlinks and other PhysicsFS types, counts as a
    // file.
    return stat.filetype == PHYSFS_FILETYPE_DIRECTORY ? ArchiveEntry::Folder : ArchiveEntry::File;
}

// PhysicsFS drops a leading "/", which would let an archive entry shadow an
// absolute native path; such paths always go to the native side.
ArchiveEntry findInArchives(const String& path)
{
    if (path.getSTLString().starts_with('/'))
        return ArchiveEntry::Missing;
    return statInArchives(path);
}

OSFILE* openArchiveFile(const String& name, const String& mode)
{
    PHYSFS_File* handle = nullptr;
    // The mode is matched by substring, with "a" tested before "w": "a+" appends, "w+" or "wb"
    // truncate and write, and anything else, such as "rb" or "r+", opens read-only.
    if (mode.find("a") != String::npos)
        handle = PHYSFS_openAppend(name.c_str());
    else if (mode.find("w") != String::npos)
        handle = PHYSFS_openWrite(name.c_str());
    else
        handle = PHYSFS_openRead(name.c_str());
    if (!handle) {
        std::printf("Error opening file from archive (%s)\n", name.c_str());
        return nullptr;
    }
    OSFILE* file = new OSFILE();
    file->fileType = OSFILE_ARCHIVE;
    file->physFSFile = handle;
    return file;
}

// fopen succeeds on a directory here, and every "seek to the end, tell,
// allocate" caller would then ask for about LONG_MAX bytes.
OSFILE* openNativeFile(const String& name, const String& mode)
{
    FILE* stream = std::fopen(name.c_str(), mode.c_str());
    if (!stream)
        return nullptr;
    struct stat info;
    if (fstat(fileno(stream), &info) != 0 || S_ISDIR(info.st_mode)) {
        std::fclose(stream);
        return nullptr;
    }
    OSFILE* file = new OSFILE();
    file->fileType = OSFILE_NATIVE;
    file->file = stream;
    return file;
}

// The byte count of `count` items, or 0 when it would not fit.
uint64_t itemBytes(size_t size, size_t count)
{
    uint64_t bytes = 0;
    // Multiplies in 64 bits and checks for overflow: size 8 with count 2^61 gives 2^64, which
    // wraps, so 0 comes back. A zero size or count also gives 0, which the read and write helpers
    // take as nothing to transfer, and which also keeps their division by size away from zero.
    if (__builtin_mul_overflow(static_cast<uint64_t>(size), static_cast<uint64_t>(count), &bytes))
        return 0;
    return bytes;
}

size_t readArchive(void* buffer, size_t size, size_t count, PHYSFS_File* handle)
{
    uint64_t bytes = itemBytes(size, count);
    if (bytes == 0)
        return 0;
    PHYSFS_sint64 got = PHYSFS_readBytes(handle, buffer, bytes);
    // A negative result is a PhysicsFS error and counts as nothing read; a short read is floored
    // to whole items, so 10 bytes of 4-byte items reports 2.
    return got < 0 ? 0 : static_cast<size_t>(got) / size;
}

size_t writeArchive(const void* buffer, size_t size, size_t count, PHYSFS_File* handle)
{
    uint64_t bytes = itemBytes(size, count);
    if (bytes == 0)
        return 0;
    PHYSFS_sint64 put = PHYSFS_writeBytes(handle, buffer, bytes);
    return put < 0 ? 0 : static_cast<size_t>(put) / size;
}

// The absolute target of an archive seek, or -1 when there is none.
PHYSFS_sint64 archiveSeekTarget(PHYSFS_File* handle, long offset, int whence)
{
    PHYSFS_sint64 base = 0;
    if (whence == SEEK_CUR)
        base = PHYSFS_tell(handle);
    else if (whence == SEEK_END)
        base = PHYSFS_fileLength(handle);
    PHYSFS_sint64 target = 0;
    // Adds in signed 64 bits so a large long offset cannot wrap; a failed tell or length gives -1
    // here. A target before the start, such as offset -10 from position 4 giving -6, is passed on
    // and rejected by seekArchive.
    if (base < 0 || __builtin_add_overflow(base, static_cast<PHYSFS_sint64>(offset), &target))
        return -1;
    return target;
}

int seekArchive(PHYSFS_File* handle, long offset, int whence)
{
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END)
        return 0;
    PHYSFS_sint64 target = archiveSeekTarget(handle, offset, whence);
    if (target < 0)
        return 0;
    return PHYSFS_seek(handle, static_cast<PHYSFS_uint64>(target));
}

bool isListed(const char* name, bool showHidden)
{
    // Names starting with a dot, such as ".git", are listed only when showHidden is set, and ".."
    // never is.
    if (std::strcmp(name, "..") == 0)
        return false;
    return showHidden || name[0] != '.';
}

void sortByName(std::vector<OSFileEntry>& entries)
{
    std::sort(entries.begin(), entries.end(), [](const OSFileEntry& a, const OSFileEntry& b) {
        // Compares the raw bytes of the std::string, so uppercase sorts before lowercase: "Zeta"
        // comes before "alpha".
        return a.name.getSTLString() < b.name.getSTLString();
    });
}

// Symbolic links are listed as files, so a link back up the tree cannot make
// a recursive walk endless.
int nativeEntryType(const String& fullPath)
{
    struct stat info;
    if (lstat(fullPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return FSENTRY_FOLDER;
    return FSENTRY_FILE;
}

// Lists without changing the current folder; readdir's order depends on the
// file system, and resource registration order depends on the listing's, so
// the entries are sorted.
std::vector<OSFileEntry> parseNativeFolder(const String& path, bool showHidden)
{
    std::vector<OSFileEntry> entries;
    DIR* folder = opendir(path.c_str());
    if (!folder)
        return entries;
    while (const dirent* item = readdir(folder)) {
        if (!isListed(item->d_name, showHidden))
            continue;
        String name(item->d_name);
        entries.emplace_back(path, name, nativeEntryType(path + "/" + name));
    }
    closedir(folder);
    sortByName(entries);
    return entries;
}

constexpr size_t MAX_ARCHIVE_LISTING_PATH = 127;

}  // namespace

OSFileEntry::OSFileEntry(const String& path, const String& newName, int newType)
    : name(newName), basePath(path), fullPath(path + "/" + newName), type(newType)
{
    // Splits at the last dot: "archive.tar.gz" gives "archive.tar" and "gz", ".bashrc" gives an
    // empty name part and "bashrc", and a name with no dot keeps an empty extension.
    size_t dot = newName.rfind(".");
    if (dot == String::npos) {
        nameWithoutExtension = newName;
    } else {
        nameWithoutExtension = newName.substr(0, dot);
        extension = newName.substr(dot + 1);
    }
}

void OSFILE::debugDump()
{
    // Saves the position, writes every byte from the start to stdout one at a time, then seeks
    // back, so the caller's read position is unchanged.
    long position = OSBasics::tell(this);
    OSBasics::seek(this, 0, SEEK_SET);
    char byte = 0;
    while (OSBasics::read(&byte, 1, 1, this) == 1)
        std::fputc(byte, stdout);
    OSBasics::seek(this, position, SEEK_SET);
}

OSFILE* OSBasics::open(const String& name, const String& mode)
{
    // Only an archive entry that is a file wins; a folder or absent entry falls through to fopen
    // with the same name and mode.
    if (findInArchives(name) == ArchiveEntry::File)
        return openArchiveFile(name, mode);
    return openNativeFile(name, mode);
}

int OSBasics::close(OSFILE* file)
{
    if (!file)
        return 0;
    int result = 0;
    if (file->fileType == OSFILE_NATIVE && file->file)
        result = std::fclose(file->file);
    else if (file->fileType == OSFILE_ARCHIVE && file->physFSFile)
        result = PHYSFS_close(file->physFSFile);
    // The OSFILE is deleted even when it holds no handle, and the returned code keeps each
    // backend's own meaning of success.
    delete file;
    return result;
}

size_t OSBasics::read(void* buffer, size_t size, size_t count, OSFILE* file)
{
    if (!file)
        return 0;
    if (file->fileType == OSFILE_NATIVE && file->file)
        return std::fread(buffer, size, count, file->file);
    if (file->fileType == OSFILE_ARCHIVE && file->physFSFile)
        return readArchive(buffer, size, count, file->physFSFile);
    return 0;
}

size_t OSBasics::write(const void* buffer, size_t size, size_t count, OSFILE* file)
{
    writeItems(buffer, size, count, file);
    return 0;
}

size_t OSBasics::writeItems(const void* buffer, size_t size, size_t count, OSFILE* file)
{
    if (!file || size == 0 || count == 0)
        return 0;
    size_t written = count;
    if (file->fileType == OSFILE_NATIVE && file->file)
        written = std::fwrite(buffer, size, count, file->file);
    else if (file->fileType == OSFILE_ARCHIVE && file->physFSFile)
        written = writeArchive(buffer, size, count, file->physFSFile);
    if (written != count)
        Logger::log("Error writing file: %zu of %zu items written\n", written, count);
    return written;
}

bool OSBasics::closeSucceeded(OSFILE* file)
{
    if (!file)
        return false;
    const bool archive = file->fileType == OSFILE_ARCHIVE;
    const int result = close(file);
    // fclose reports success as 0 but PHYSFS_close as nonzero, so the type is read before close
    // deletes the OSFILE.
    return archive ? result != 0 : result == 0;
}

bool OSBasics::closeWritten(OSFILE* file, const String& name)
{
    if (closeSucceeded(file))
        return true;
    Logger::log("Error writing file: closing %s failed\n", name.c_str());
    return false;
}

int OSBasics::seek(OSFILE* file, long offset, int whence)
{
    if (!file)
        return 0;
    if (file->fileType == OSFILE_NATIVE && file->file)
        return std::fseek(file->file, offset, whence);
    if (file->fileType == OSFILE_ARCHIVE && file->physFSFile)
        return seekArchive(file->physFSFile, offset, whence);
    return 0;
}

long OSBasics::tell(OSFILE* file)
{
    if (!file)
        return 0;
    if (file->fileType == OSFILE_NATIVE && file->file)
        return std::ftell(file->file);
    if (file->fileType == OSFILE_ARCHIVE && file->physFSFile)
        return PHYSFS_tell(file->physFSFile);
    return 0;
}

long OSBasics::measure(OSFILE* file)
{
    seek(file, 0, SEEK_END);
    long length = tell(file);
    // Leaves the file at offset 0, not where it was before, so callers read from the start after
    // measuring.
    seek(file, 0, SEEK_SET);
    return length;
}

std::vector<OSFileEntry> OSBasics::parseFolder(const String& path, bool showHidden)
{
    if (path.size() <= MAX_ARCHIVE_LISTING_PATH && findInArchives(path) == ArchiveEntry::Folder)
        return parsePhysFSFolder(path, showHidden);
    return parseNativeFolder(path, showHidden);
}

std::vector<OSFileEntry> OSBasics::parsePhysFSFolder(const String& path, bool showHidden)
{
    std::vector<OSFileEntry> entries;
    if (!PHYSFS_isInit())
        return entries;
    char** names = PHYSFS_enumerateFiles(path.c_str());
    if (!names)
        return entries;
    for (char** item = names; *item; ++item) {
        if (!isListed(*item, showHidden))
            continue;
        String name(*item);
        // Each name is checked again by its joined path to tell folders from files.
        bool folder = statInArchives(path + "/" + name) == ArchiveEntry::Folder;
        entries.emplace_back(path, name, folder ? FSENTRY_FOLDER : FSENTRY_FILE);
    }
    PHYSFS_freeList(names);
    return entries;
}

bool OSBasics::isFolder(const String&)
{
    return false;
}

void OSBasics::createFolder(const String&) {}

void OSBasics::removeItem(const String&) {}

}  // namespace Zarnock
