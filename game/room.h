// A room: the automaton that owns one 2D screen read from an SVG drawing, one
// collision scene filled from the overlay folder's voxel level, an echo
// entity for the level's exits, and the room scripts "onLoad", "onUpdate" and
// "onClose" run through the script host. At most one room is current. A room
// deletes what it owns when it dies; the frame pass deletes the room. Main
// thread only.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "ZarnVector3.h"
#include "program.h"
#include "svgloader.h"

namespace Zarnock {

class Event;
class ExtCollisionScene;
class Object;
class ObjectEntry;
class SceneEntity;
class Screen;
class storedfunc;

// The archive path of each entry of an overlay folder, by the entry's name.
using OverlayFiles = std::map<std::string, std::string>;

class room_auto : public automaton {
public:
    // Loads nothing until insert. An inert room only listens for Escape.
    room_auto(const std::string& svg_file, const std::string& overlay, bool inert);
    ~room_auto() override;

    void handleEvent(Event* event) override;
    // Publishes the frames the room has lived as "ticks" and runs onUpdate.
    void tick() override;
    // Runs onClose once and deletes what the room owns; a second call, also
    // one from inside onClose, does nothing.
    void die() override;
    // Subscribes to key-down, builds the screen, scene and level, takes the
    // scripts, becomes the current room and runs onLoad.
    void insert() override;

    // Dies, then a new room from the same drawing and overlay is inserted.
    void rebirth(bool inert);

    static room_auto* singleton() { return _singleton; }

    // Scripts named "onLoad", "onUpdate" and "onClose" among the tree's top
    // entries replace those the drawing gave; `files` gives the archive path
    // each was read from, to name it in Lua's messages.
    void loadFromOverlay(Object& tree, const OverlayFiles& files = {});
    // Replaces the compiled onUpdate; a text that does not compile leaves none.
    void setOnUpdate(const std::string& text, const std::string& source);
    void clear_stored_functions();

    std::string svg_file;
    std::string overlay;
    bool inert = false;
    Screen* screen = nullptr;
    ExtCollisionScene* scene = nullptr;
    // Made anew for each room: the script helpers tell rooms apart by a name
    // they write into its custom type.
    SceneEntity* echo_block = nullptr;
    Vector3 player_start;
    // Entry i of one belongs to entry i of the other; the carpets are owned
    // through `owned`.
    std::vector<Vector3> diamonds;
    std::vector<SceneEntity*> carpets;
    // Each script's source names it in Lua's messages and tracebacks: the
    // overlay file's archive path, or the drawing's path and the attribute,
    // as "media/title.svg (zarnock:onLoad)".
    std::string on_load;
    std::string on_load_source;
    storedfunc* on_update = nullptr;
    std::string on_close;
    std::string on_close_source;

private:
    void buildWorld(Object& tree);
    void runOnLoad();

    static room_auto* _singleton;
};

// Reads a room drawing onto the room's screen and takes the room scripts
// from the root's "zarnock:onLoad", "zarnock:onUpdate" and "zarnock:onClose".
class roomloader : public svgloader {
public:
    roomloader(room_auto* newRoom, Screen* screen) : svgloader(screen), room(newRoom) {}

    bool addChild(ScreenEntity* entity, TiXmlElement* element, svgtype type,
                  const svgtransform& transform) override;
    bool loadRootXml(TiXmlElement* root, const svgtransform& transform) override;

    room_auto* room = nullptr;
};

// Fills the tree from a folder in the mounted archives: a folder becomes a
// container of its listed entries, a file a string holding all its bytes,
// each named by its base name. The native file system is not searched.
// `childPaths`, when given, gets the archive path of each of the root's
// entries, the first of a name, as the tree's lookup finds them.
void loadFromTree(Object& tree, const std::string& path, OverlayFiles* childPaths = nullptr);
void loadFromTree(ObjectEntry& entry, const std::string& path);
// Deletes every entry below the tree's root.
void Clear(Object& tree);
// "media/overlay/title/onLoad.lua" becomes "onLoad": trailing slashes, the
// folders and the last extension go.
void getBaseName(std::string& path);

}  // namespace Zarnock
