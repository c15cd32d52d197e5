// How a script library opens: its rows come in tables, one per family of
// classes, each ended by a null pair. Opening stores every row in the global
// table of the library's name (made, or reused when opened before), records
// the table in package.loaded and leaves it on top of the stack.
#pragma once

#include <span>

#include <lua.hpp>

#include "ZarnLuaRow.h"

namespace Zarnock {

using RowTable = const Row*;

// A library's name and its row tables in registration order.
struct ScriptLibrary {
    const char* name;
    std::span<const RowTable> tables;
};

int openLibrary(lua_State* L, const ScriptLibrary& library);

// The same, after taking the handle in slot 1, where the script host pushes
// the services it runs on, as the process-wide services object.
int openLibraryWithServices(lua_State* L, const ScriptLibrary& library);

}  // namespace Zarnock
