#include "save_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "ZarnLogger.h"
#include "ZarnObject.h"
#include "ZarnXmlFile.h"

namespace Zarnock {

save_file save;

namespace {

constexpr const char* ROOT_NAME = "kestrune_save";

// Forces the bytes of a file, or the entries of a folder, to the disk.
bool syncPath(const char* path, int flags)
{
    int descriptor = ::open(path, flags);
    if (descriptor < 0)
        return false;
    bool synced = ::fsync(descriptor) == 0;
    ::close(descriptor);
    return synced;
}

// The document that Object::saveToXML would write; saveToXML itself does not
// report whether the write succeeded.
bool writeDocument(Object& tree, const std::string& fileName)
{
    TiXmlElement* element = Object::createElementFromObjectEntry(&tree.root);
    if (!element)
        return false;
    TiXmlDocument document;
    document.LinkEndChild(new TiXmlDeclaration("1.0", "", ""));
    document.LinkEndChild(element);
    return saveXmlDocument(document, fileName) && syncPath(fileName.c_str(), O_RDONLY);
}

// The error number of the step that just failed (EIO when it set none).
int failure()
{
    return errno ? errno : EIO;
}

// The temporary file stands in the same folder, so the rename never crosses
// file systems and replaces the old record in one step. 0 on success, else
// the error number.
int replaceFile(Object& tree, const std::string& fileName)
{
    const std::string temporary = fileName + ".tmp";
    errno = 0;
    int error = writeDocument(tree, temporary) ? 0 : failure();
    if (!error && std::rename(temporary.c_str(), fileName.c_str()) != 0)
        error = failure();
    if (error) {
        // unlink, not remove: a folder of that name is not ours to delete.
        ::unlink(temporary.c_str());
        return error;
    }
    syncPath(".", O_RDONLY | O_DIRECTORY);
    return 0;
}

}  // namespace

void save_file::save()
{
    Object tree;
    tree.root.name = ROOT_NAME;
    tree.root.addChild("priority", priority);
    tree.root.addChild("file", String(file));
    if (int error = replaceFile(tree, FILE_NAME))
        Logger::log("Could not write the save file %s: %s\n", FILE_NAME, std::strerror(error));
    tree.root.Clear();
}

void save_file::load()
{
    Object tree;
    tree.loadFromXML(FILE_NAME);
    // A priority whose text is no number at all reads as 0.
    if (ObjectEntry* entry = tree.root["priority"])
        priority = entry->intVal;
    if (ObjectEntry* entry = tree.root["file"])
        file = entry->stringVal.getSTLString();
    tree.root.Clear();
}

}  // namespace Zarnock
