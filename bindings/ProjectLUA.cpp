#include "ZarnLuaLibrary.h"
#include "ZarnockLUA.h"

namespace Zarnock {

namespace {

// The game's rows wrap the bridge and the script arrays of game/, and come
// with them.
constexpr luaL_Reg projectRows[] = {{nullptr, nullptr}};
constexpr RowTable projectLib[] = {projectRows};

}  // namespace

int luaopen_Project(lua_State* L) { return openLibraryWithServices(L, "Project", projectLib); }

}  // namespace Zarnock
