// The openers of the three script libraries: "Zarncore" (the engine),
// "Physics3D" (the physics module) and "Project" (the game). The script host
// opens them in that order on its state, with the services handle in slot 1
// for the two later ones, which install it as the services singleton. The
// libraries' rows, as the openers register them, are there for tools that
// describe the script interface.
#pragma once

#include <lua.hpp>

#include "ZarnLuaLibrary.h"

namespace Zarnock {

int luaopen_Zarnock(lua_State* L);
int luaopen_Physics3D(lua_State* L);
int luaopen_Project(lua_State* L);

ScriptLibrary zarncoreLibrary();
ScriptLibrary physics3dLibrary();
ScriptLibrary projectLibrary();

}  // namespace Zarnock
