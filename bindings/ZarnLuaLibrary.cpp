#include "ZarnLuaLibrary.h"

#include "ZarnCoreServices.h"

namespace Zarnock {

int openLibrary(lua_State* L, const char* name, std::span<const RowTable> tables)
{
    static constexpr luaL_Reg noRows[] = {{nullptr, nullptr}};
    luaL_register(L, name, noRows);
    for (RowTable rows : tables)
        luaL_register(L, nullptr, rows);
    return 1;
}

int openLibraryWithServices(lua_State* L, const char* name, std::span<const RowTable> tables)
{
    // Anything but a handle would install a garbage address as the services.
    if (lua_type(L, 1) == LUA_TLIGHTUSERDATA) {
        CoreServices::setInstance(
            static_cast<CoreServices*>(const_cast<void*>(lua_topointer(L, 1))));
    }
    return openLibrary(L, name, tables);
}

}  // namespace Zarnock
