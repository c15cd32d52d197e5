// The "Project" script library: the rows of the echo entities, the script
// arrays and the project bridge, in registration order.
#include "SceneEcho.h"
#include "ScriptArrays.h"
#include "ZarnLuaBinding.h"
#include "ZarnockLUA.h"
#include "bridge.h"

namespace Zarnock {

namespace {

using namespace bind;
using bridge = project_bridge;

constexpr Row projectRows[] = {
    {"SceneEcho", constructor<SceneEcho(Entity*)>},
    {"SceneEcho_transformAndRender", method<&SceneEcho::transformAndRender>},
    {"SceneEcho_getEntity", method<&SceneEcho::getEntity>},
    {"delete_SceneEcho", destructor<SceneEcho>},

    {"EntityArray_size", method<&EntityArray::size>},
    {"EntityArray_get", method<&EntityArray::get>},
    {"delete_EntityArray", destructor<EntityArray>},

    {"StringArray_size", method<&StringArray::size>},
    {"StringArray_get", method<&StringArray::get, Returns<ScriptString>>},
    {"delete_StringArray", destructor<StringArray>},

    {"project_bridge_room_screen", method<&bridge::room_screen>},
    {"project_bridge_room_scene", method<&bridge::room_scene>},
    {"project_bridge_room_objs", method<&bridge::room_objs>},
    {"project_bridge_room_id", method<&bridge::room_id>},
    {"project_bridge_room_name", method<&bridge::room_name, Returns<ScriptString>>},
    {"project_bridge_room_a", method<&bridge::room_a>},
    {"project_bridge_room_b", method<&bridge::room_b>},
    {"project_bridge_room_remove", method<&bridge::room_remove>},
    {"project_bridge_load_room", method<&bridge::load_room>},
    {"project_bridge_clear", method<&bridge::clear>},
    {"project_bridge_meshFor", method<&bridge::meshFor>},
    {"project_bridge_saved_level", method<&bridge::saved_level, Returns<ScriptString>>},
    {"project_bridge_set_saved_level", method<&bridge::set_saved_level>},
    {"project_bridge_help", method<&bridge::help, Returns<ScriptString>>},
    {"project_bridge_fake", method<&bridge::fake>},
    {"project_bridge_collides", method<&bridge::collides>},
    {"project_bridge_mmult", method<&bridge::mmult>},
    {"project_bridge_qmult", method<&bridge::qmult>},
    {"project_bridge_Slerp", method<&bridge::Slerp, Defaults<false>>},
    {"project_bridge_Squad", method<&bridge::Squad>},
    {"project_bridge_bBox", method<&bridge::bBox>},
    {"project_bridge", constructor<bridge()>},
    {"project_bridge_playerAt", method<&bridge::playerAt>},
    {"project_bridge_diamondsAt", method<&bridge::diamondsAt>},
    {"project_bridge_carpetsAt", method<&bridge::carpetsAt>},
    {"project_bridge_echoBlock", method<&bridge::echoBlock>},
    {"project_bridge_custEntityType", method<&bridge::custEntityType, Returns<ScriptString>>},
    {"delete_project_bridge", destructor<bridge>},

    {"VectorArray_size", method<&VectorArray::size>},
    {"VectorArray_get", method<&VectorArray::get>},
    {"delete_VectorArray", destructor<VectorArray>},
    {nullptr, nullptr},
};
constexpr RowTable projectLib[] = {projectRows};

// The registry field of the function below, as project_util reads it.
constexpr const char* ROOM_CHANGES_RUNNING_KEY = "project_bridge.changes_running";

// Gives the number of room changes running. The script helpers must not
// change the room in the middle of one, and read the count through this
// function, which the library leaves in the registry rather than among its
// rows. The count is kept in C++ so that the room rows stay the C functions
// scripts call: an argument error of such a row names the script's line, in
// a tail call too, which no Lua function standing in front of it could.
int roomChangesRunning(lua_State* L)
{
    pushInt32(L, project_bridge::changes_running());
    return 1;
}

}  // namespace

ScriptLibrary projectLibrary()
{
    return {"Project", projectLib};
}

int luaopen_Project(lua_State* L)
{
    lua_pushcfunction(L, roomChangesRunning);
    lua_setfield(L, LUA_REGISTRYINDEX, ROOM_CHANGES_RUNNING_KEY);
    return openLibraryWithServices(L, projectLibrary());
}

}  // namespace Zarnock
