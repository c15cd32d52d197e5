#include "room.h"

#include <physfs.h>

#include <algorithm>

#include "ZarnCoreInput.h"
#include "ZarnCoreServices.h"
#include "ZarnInputEvent.h"
#include "ZarnLogger.h"
#include "ZarnObject.h"
#include "ZarnSceneEntity.h"
#include "ZarnScreen.h"
#include "ZarnScreenEntity.h"
#include "ZarnWin32Core.h"
#include "ZarnockTemplateApp.h"
#include "physics.h"
#include "terminal.h"
#include "voxel_loader.h"

namespace Zarnock {

namespace {

constexpr int ESCAPE_KEY = 27;
constexpr PHYSFS_uint64 READ_CHUNK = 1024;

// Null before the core exists (tools and tests build rooms without one).
CoreInput* coreInput()
{
    return cor ? cor->getInput() : nullptr;
}

// Room scripts never stop the game, so a missing host only skips them.
bool runScript(const std::string& text, const std::string& source)
{
    terminal_auto* host = terminal_auto::singleton();
    return host && host->execute(text, fileChunkName(source));
}

// A report on standard error for a room script that failed to compile or
// raised, so a script author sees why the room went quiet: a line with Lua's
// message, then, for an error raised while running, Lua's traceback down to
// the script's own line.
void reportScriptError(const room_auto& room, const char* script)
{
    terminal_auto* host = terminal_auto::singleton();
    if (!host)
        return;
    std::string message = host->last_error;
    std::replace(message.begin(), message.end(), '\n', ' ');
    const std::string& name = room.overlay.empty() ? room.svg_file : room.overlay;
    Logger::log("Room \"%s\": script \"%s\" failed: %s%s\n", name.c_str(), script, message.c_str(),
                host->last_traceback.c_str());
}

bool isArchiveFolder(const std::string& path)
{
    PHYSFS_Stat stat;
    return PHYSFS_stat(path.c_str(), &stat) && stat.filetype == PHYSFS_FILETYPE_DIRECTORY;
}

// The whole file, zero bytes included; empty when it cannot be opened.
std::string readArchiveFile(const std::string& path)
{
    std::string bytes;
    PHYSFS_File* file = PHYSFS_openRead(path.c_str());
    if (!file)
        return bytes;
    char chunk[READ_CHUNK];
    PHYSFS_sint64 got = 0;
    while ((got = PHYSFS_readBytes(file, chunk, READ_CHUNK)) > 0)
        bytes.append(chunk, static_cast<size_t>(got));
    PHYSFS_close(file);
    return bytes;
}

// A script of the drawing's root is named by the drawing and the attribute.
std::string drawingScriptSource(const room_auto& room, const char* attribute)
{
    return room.svg_file + " (" + attribute + ")";
}

}  // namespace

room_auto* room_auto::_singleton = nullptr;

room_auto::room_auto(const std::string& newSvgFile, const std::string& newOverlay, bool newInert)
    : svg_file(newSvgFile), overlay(newOverlay), inert(newInert)
{
}

room_auto::~room_auto()
{
    delete on_update;
    if (CoreInput* input = coreInput())
        input->removeAllHandlersForListener(static_cast<EventHandler*>(this));
}

void room_auto::insert()
{
    automaton::insert();
    if (CoreInput* input = coreInput())
        input->addEventListener(this, INPUT_KEY_DOWN);
    if (inert)
        return;
    Object tree;
    buildWorld(tree);
    Clear(tree);
    _singleton = this;
    runOnLoad();
}

// Until the room becomes current, the previous room (or none) still is.
void room_auto::buildWorld(Object& tree)
{
    screen = new Screen();
    owned.push_back(screen);
    scene = new ExtCollisionScene();
    owned.push_back(scene);
    echo_block = new SceneEntity();
    owned.push_back(echo_block);
    OverlayFiles files;
    if (!overlay.empty()) {
        loadFromTree(tree, overlay, &files);
        physics_voxel_loader(scene, this).load(overlay + "/level.png");
    }
    if (!svg_file.empty())
        roomloader(this, screen).load(svg_file);
    loadFromOverlay(tree, files);
}

// A failing onLoad costs the room its onUpdate too. The text is taken first:
// the script may load another room, which makes this one die meanwhile.
void room_auto::runOnLoad()
{
    std::string text;
    text.swap(on_load);
    if (!text.empty() && !runScript(text, on_load_source)) {
        reportScriptError(*this, "onLoad");
        clear_stored_functions();
    }
}

void room_auto::tick()
{
    if (dead)
        return;
    automaton::tick();
    if (terminal_auto* host = terminal_auto::singleton())
        host->inject_global("ticks", lived);
    if (on_update && !on_update->execute()) {
        reportScriptError(*this, "onUpdate");
        clear_stored_functions();
    }
}

void room_auto::die()
{
    if (dead)
        return;
    dead = true;
    // Every listener of the core input goes (the room's own and every
    // script's) but the core services, which pass input on to the screens:
    // the script helpers' key listeners stop with their room. It happens
    // before onClose, so a room that onClose loads keeps its Escape.
    if (CoreInput* input = coreInput())
        input->removeAllHandlersExcept(cor->getServices());
    if (!on_close.empty() && !runScript(std::string(on_close), on_close_source))
        reportScriptError(*this, "onClose");
    automaton::die();
    if (_singleton == this)
        _singleton = nullptr;
}

void room_auto::handleEvent(Event* event)
{
    CoreInput* input = coreInput();
    if (dead || !input || event->getDispatcher() != static_cast<EventDispatcher*>(input))
        return;
    if (event->getEventCode() == INPUT_KEY_DOWN &&
        static_cast<InputEvent*>(event)->keyCode() == ESCAPE_KEY)
        Quit();
}

void room_auto::rebirth(bool newInert)
{
    die();
    (new room_auto(svg_file, overlay, newInert))->insert();
}

void room_auto::setOnUpdate(const std::string& text, const std::string& source)
{
    clear_stored_functions();
    terminal_auto* host = terminal_auto::singleton();
    if (!host)
        return;
    on_update = host->compile(text, fileChunkName(source));
    if (!on_update)
        reportScriptError(*this, "onUpdate");
}

void room_auto::loadFromOverlay(Object& tree, const OverlayFiles& files)
{
    const auto sourceOf = [&](const std::string& name) {
        const auto file = files.find(name);
        return file != files.end() ? file->second : overlay + "/" + name;
    };
    if (const ObjectEntry* entry = tree.root["onLoad"]) {
        on_load = entry->stringVal.getSTLString();
        on_load_source = sourceOf("onLoad");
    }
    if (const ObjectEntry* entry = tree.root["onUpdate"])
        setOnUpdate(entry->stringVal.getSTLString(), sourceOf("onUpdate"));
    if (const ObjectEntry* entry = tree.root["onClose"]) {
        on_close = entry->stringVal.getSTLString();
        on_close_source = sourceOf("onClose");
    }
}

void room_auto::clear_stored_functions()
{
    delete on_update;
    on_update = nullptr;
}

bool roomloader::addChild(ScreenEntity* entity, TiXmlElement* element, svgtype type,
                          const svgtransform& transform)
{
    svgloader::addChild(entity, element, type, transform);
    // The screen does not own what it lists: the room frees its drawing when
    // it dies, or every room change would lose a drawing's worth of memory.
    if (room)
        room->owned.push_back(entity);
    return true;
}

bool roomloader::loadRootXml(TiXmlElement* root, const svgtransform& transform)
{
    constexpr const char* ON_LOAD = "zarnock:onLoad";
    constexpr const char* ON_UPDATE = "zarnock:onUpdate";
    constexpr const char* ON_CLOSE = "zarnock:onClose";
    if (const char* text = root->Attribute(ON_LOAD)) {
        room->on_load = text;
        room->on_load_source = drawingScriptSource(*room, ON_LOAD);
    }
    if (const char* text = root->Attribute(ON_UPDATE))
        room->setOnUpdate(text, drawingScriptSource(*room, ON_UPDATE));
    if (const char* text = root->Attribute(ON_CLOSE)) {
        room->on_close = text;
        room->on_close_source = drawingScriptSource(*room, ON_CLOSE);
    }
    return svgloader::loadRootXml(root, transform);
}

namespace {

// `childPaths`, when given, keeps the archive path of each of the entry's
// children by the child's name, the first of a name, as the tree's lookup
// finds them.
void fillEntry(ObjectEntry& entry, const std::string& path, OverlayFiles* childPaths)
{
    std::string name = path;
    getBaseName(name);
    entry.name = String(name);
    if (!isArchiveFolder(path)) {
        entry.type = ENTRY_STRING;
        entry.stringVal = String(readArchiveFile(path));
        return;
    }
    entry.type = ENTRY_CONTAINER;
    char** names = PHYSFS_enumerateFiles(path.c_str());
    for (char** item = names; item && *item; ++item) {
        const std::string childPath = path + "/" + *item;
        auto* child = new ObjectEntry();
        fillEntry(*child, childPath, nullptr);
        entry.addChild(child);
        if (childPaths)
            childPaths->emplace(child->name.getSTLString(), childPath);
    }
    PHYSFS_freeList(names);
}

}  // namespace

void loadFromTree(Object& tree, const std::string& path, OverlayFiles* childPaths)
{
    Clear(tree);
    fillEntry(tree.root, path, childPaths);
}

void loadFromTree(ObjectEntry& entry, const std::string& path)
{
    fillEntry(entry, path, nullptr);
}

void Clear(Object& tree)
{
    tree.root.Clear();
}

void getBaseName(std::string& path)
{
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos)
        path.erase(0, slash + 1);
    const size_t dot = path.rfind('.');
    if (dot != std::string::npos)
        path.erase(dot);
}

}  // namespace Zarnock
