/*
 * Fills a library's table from its row tables in order; a name repeated in a later row overwrites
 * the earlier function.
 */
#include "ZarnLuaLibrary.h"

#include "ZarnCoreServices.h"

namespace Zarnock {

int openLibrary(lua_State* L, const ScriptLibrary& library)
{
    // Row is not luaL_Reg, so an empty list registers the table and the rows are then set one by
    // one.
    static constexpr luaL_Reg noRows[] = {{nullptr, nullptr}};
    luaL_register(L, library.name, noRows);
    for (RowTable rows : library.tables) {
        for (const Row* row = rows; row->name; ++row) {
            lua_pushcfunction(L, row->function.call);
            lua_setfield(L, -2, row->name);
        }
    }
    return 1;
}

int openLibraryWithServices(lua_State* L, const ScriptLibrary& library)
{
    // Anything but a handle would install a garbage address as the services.
    if (lua_type(L, 1) == LUA_TLIGHTUSERDATA) {
        CoreServices::setInstance(
            static_cast<CoreServices*>(const_cast<void*>(lua_topointer(L, 1))));
    }
    return openLibrary(L, library);
}

}  // namespace Zarnock
