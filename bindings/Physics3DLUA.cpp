#include "ZarnLuaLibrary.h"
#include "ZarnockLUA.h"

namespace Zarnock {

namespace {

// The collision and physics rows come with the physics classes.
constexpr luaL_Reg physics3dRows[] = {{nullptr, nullptr}};
constexpr RowTable physics3dLib[] = {physics3dRows};

}  // namespace

int luaopen_Physics3D(lua_State* L) {
    return openLibraryWithServices(L, "Physics3D", physics3dLib);
}

}  // namespace Zarnock
