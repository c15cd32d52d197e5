#include "bridge.h"

#include <physfs.h>

#include <cstring>

#include "ZarnLogger.h"
#include "ZarnPolygon.h"
#include "ZarnScreenMesh.h"
#include "physics.h"
#include "room.h"
#include "save_file.h"
#include "terminal.h"

namespace Zarnock {

namespace {

// Every room that scripts load uses this drawing; the overlay folder makes
// the difference.
constexpr const char* ROOM_DRAWING = "media/title.svg";
constexpr const char* HELP_FOLDER = "media/help/";
constexpr const char* NO_HELP = "No help found.";
constexpr size_t HELP_CHUNK = 1000;

// The room changes running, one inside another.
int changesRunning = 0;

// Counts a room change for its whole call, whatever leaves it.
struct ChangeRunning {
    ChangeRunning() { ++changesRunning; }
    ~ChangeRunning() { --changesRunning; }
    ChangeRunning(const ChangeRunning&) = delete;
    ChangeRunning& operator=(const ChangeRunning&) = delete;
};

room_auto* currentRoom()
{
    return room_auto::singleton();
}

// The inert rooms that fake() left ticking; a loaded room ends them.
void endInertRooms()
{
    for (automaton* listed : automata) {
        auto* room = dynamic_cast<room_auto*>(listed);
        if (room && room->inert && !room->dead)
            room->die();
    }
}

// A file of the mounted archives (never a native file), appended chunk by
// chunk, each up to its first zero byte. Missing or unreadable files read as
// "", and a failed read adds nothing.
std::string readArchiveText(const std::string& path)
{
    // PhysicsFS reads through null before it is set up.
    PHYSFS_File* file = PHYSFS_isInit() ? PHYSFS_openRead(path.c_str()) : nullptr;
    if (!file)
        return "";
    std::string text;
    char chunk[HELP_CHUNK];
    size_t length = HELP_CHUNK;
    while (length == HELP_CHUNK) {
        const PHYSFS_sint64 read = PHYSFS_readBytes(file, chunk, HELP_CHUNK);
        length = read > 0 ? static_cast<size_t>(read) : 0;
        const void* zero = std::memchr(chunk, 0, length);
        text.append(chunk,
                    zero ? static_cast<size_t>(static_cast<const char*>(zero) - chunk) : length);
    }
    PHYSFS_close(file);
    return text;
}

// The separators a topic may use become folders, and an argument list such
// as "(x,y,z)" is cut off.
std::string helpPathOf(const std::string& topic)
{
    std::string path = HELP_FOLDER + topic;
    for (char& c : path) {
        if (c == '.' || c == '\\' || c == ':')
            c = '/';
    }
    return path.substr(0, path.find_first_of("()"));
}

// Scripts pass the topic; it must stay under the help folder.
bool isOutsideHelp(const std::string& topic)
{
    const bool absolute = !topic.empty() && (topic[0] == '/' || topic[0] == '\\' ||
                                             (topic.size() > 1 && topic[1] == ':'));
    return absolute || topic.find("..") != std::string::npos;
}

}  // namespace

Screen* project_bridge::room_screen()
{
    room_auto* room = currentRoom();
    return room ? room->screen : nullptr;
}

ExtCollisionScene* project_bridge::room_scene()
{
    room_auto* room = currentRoom();
    return room ? room->scene : nullptr;
}

SceneEntity* project_bridge::echoBlock()
{
    room_auto* room = currentRoom();
    return room ? room->echo_block : nullptr;
}

Vector3 project_bridge::playerAt()
{
    room_auto* room = currentRoom();
    return room ? room->player_start : Vector3();
}

EntityArray* project_bridge::carpetsAt()
{
    room_auto* room = currentRoom();
    return room ? new EntityArray(room->carpets) : new EntityArray();
}

VectorArray* project_bridge::diamondsAt()
{
    room_auto* room = currentRoom();
    return room ? new VectorArray(room->diamonds) : new VectorArray();
}

Vector3 project_bridge::bBox(Entity* entity)
{
    return entity ? entity->bBox : Vector3();
}

String project_bridge::custEntityType(Entity* entity)
{
    return entity ? entity->custEntityType : String();
}

SceneEntity* project_bridge::collides(SceneEntity* entity, double margin)
{
    ExtCollisionScene* scene = room_scene();
    return scene && entity ? scene->collidesWith(entity, margin) : nullptr;
}

Quaternion project_bridge::Squad(double t, const Quaternion& q1, const Quaternion& q2,
                                 const Quaternion& q3, const Quaternion& q4, bool shortestPath)
{
    return Quaternion::Squad(t, q1, q2, q3, q4, shortestPath);
}

Quaternion project_bridge::Slerp(double t, const Quaternion& q1, const Quaternion& q2,
                                 bool shortestPath)
{
    return Quaternion::Slerp(t, q1, q2, shortestPath);
}

Quaternion project_bridge::qmult(Quaternion q1, Quaternion q2)
{
    return q1 * q2;
}

Matrix4 project_bridge::mmult(Matrix4 m1, Matrix4 m2)
{
    return m1 * m2;
}

ScreenMesh* project_bridge::meshFor(Polygon* polygon)
{
    if (!polygon)
        return nullptr;
    auto* mesh =
        new ScreenMesh(polygon->getVertexCount() == 3 ? MESH_TRIANGLES : MESH_TRIANGLE_FAN);
    mesh->getMesh()->addPolygon(polygon);
    return mesh;
}

int project_bridge::changes_running()
{
    return changesRunning;
}

// A room's "onClose" may itself load a room; that one gives way as well, so
// that only the room asked for here is left live and current.
void project_bridge::load_room(String overlay)
{
    ChangeRunning running;
    room_auto* previous = currentRoom();
    clear();
    while (previous) {
        previous->die();
        room_auto* next = currentRoom();
        previous = next != previous ? next : nullptr;
    }
    endInertRooms();
    auto* room = new room_auto(ROOM_DRAWING, overlay.getSTLString(), false);
    room->insert();
}

void project_bridge::fake()
{
    ChangeRunning running;
    if (room_auto* room = currentRoom())
        room->rebirth(true);
}

void project_bridge::clear()
{
    if (terminal_auto* host = terminal_auto::singleton())
        host->reset();
}

// Without a current room the level is still raised, with the drawing of the
// last save kept, so no progress is lost.
void project_bridge::set_saved_level(int level)
{
    if (level <= save.priority)
        return;
    save.priority = level;
    if (room_auto* room = currentRoom())
        save.file = room->svg_file;
    save.save();
}

String project_bridge::saved_level()
{
    return save.file;
}

String project_bridge::help(String topic)
{
    const std::string& name = topic.getSTLString();
    if (isOutsideHelp(name)) {
        Logger::log("Refusing help topic outside %s: %s\n", HELP_FOLDER, name.c_str());
        return NO_HELP;
    }
    const std::string path = helpPathOf(name);
    std::string text = readArchiveText(path + ".txt");
    if (text.empty())
        text = readArchiveText(path + (name.empty() ? "" : "/") + "index.txt");
    return text.empty() ? String(NO_HELP) : String(text);
}

SceneEntity* project_bridge::room_id(String)
{
    return nullptr;
}

String project_bridge::room_name(SceneEntity*)
{
    return String();
}

StringArray* project_bridge::room_objs()
{
    return new StringArray();
}

void project_bridge::room_remove(SceneEntity*) {}

SceneEntity* project_bridge::room_a()
{
    return nullptr;
}

SceneEntity* project_bridge::room_b()
{
    return nullptr;
}

}  // namespace Zarnock
