// The script host's module loader: the input is a module file that a
// require finds through the file layer and compiles (it is not run).
#include <lua.hpp>

#include "FuzzInput.h"
#include "terminal.h"

using namespace Zarnock;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::writeInput("fuzzmodule.lua", data, size);
    lua_State* L = luaL_newstate();
    lua_pushcfunction(L, MyLoader);
    lua_pushstring(L, "fuzzmodule");
    lua_pcall(L, 1, 1, 0);
    lua_close(L);
    return 0;
}
