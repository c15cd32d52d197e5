// The game's side of the script interface: a stateless object through which
// scripts reach the current room, load another, read and raise the saved
// level, read help texts, query collisions and combine quaternions and
// matrices. Lists come back as new script arrays the caller owns; with no
// current room (after fake) room operations give null, zero or empty results.
#pragma once

#include <string>

#include "ScriptArrays.h"
#include "ZarnMatrix4.h"
#include "ZarnQuaternion.h"
#include "ZarnString.h"
#include "ZarnVector3.h"

namespace Zarnock {

class Entity;
class ExtCollisionScene;
class Polygon;
class SceneEntity;
class Screen;
class ScreenMesh;

class project_bridge {
public:
    Screen* room_screen();
    ExtCollisionScene* room_scene();
    SceneEntity* echoBlock();
    Vector3 playerAt();
    EntityArray* carpetsAt();
    VectorArray* diamondsAt();
    // Null entities give (0, 0, 0) and "".
    Vector3 bBox(Entity* entity);
    String custEntityType(Entity* entity);
    // The level entity the room's collision query finds for the entity.
    SceneEntity* collides(SceneEntity* entity, double margin);

    Quaternion Squad(double t, const Quaternion& q1, const Quaternion& q2, const Quaternion& q3,
                     const Quaternion& q4, bool shortestPath);
    Quaternion Slerp(double t, const Quaternion& q1, const Quaternion& q2, bool shortestPath);
    Quaternion qmult(Quaternion q1, Quaternion q2);
    Matrix4 mmult(Matrix4 m1, Matrix4 m2);
    // A new screen mesh, on no screen, whose mesh now owns the polygon:
    // triangles for three vertices, a fan otherwise. Null for no polygon.
    ScreenMesh* meshFor(Polygon* polygon);

    // The current room dies ("onClose" runs) and a room of "media/title.svg"
    // with the overlay folder is inserted, which runs its "onLoad".
    void load_room(String overlay);
    // The current room is reborn inert: no room is current until the next
    // load_room.
    void fake();
    // How many load_room and fake calls are running, one inside another: the
    // scripts that run inside a room change see at least 1.
    static int changes_running();
    void clear();

    // Raises the save record's level and writes it at once; lower or equal
    // levels change nothing.
    void set_saved_level(int level);
    String saved_level();
    // "media/help/<topic>.txt", else "media/help/<topic>/index.txt", read from
    // the archives only; "No help found." when neither has text. Topics
    // naming a parent folder or an absolute path are refused.
    String help(String topic);

    // The registry of named entities that these stood for is not kept by
    // rooms: fixed results.
    SceneEntity* room_id(String id);
    String room_name(SceneEntity* entity);
    StringArray* room_objs();
    void room_remove(SceneEntity* entity);
    SceneEntity* room_a();
    SceneEntity* room_b();
};

}  // namespace Zarnock
