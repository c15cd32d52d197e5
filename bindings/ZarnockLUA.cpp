#include "ZarnockLUA.h"

#include "ZarnLuaLibrary.h"
#include "ZarnockLUA_rows.h"

namespace Zarnock {

namespace {

using namespace zarncore;

constexpr RowTable zarncoreLib[] = {
    coreRows,   eventRows,  mathRows,     curveRows,    timerRows,    stringRows,
    fileRows,   configRows, resourceRows, rendererRows, materialRows, meshRows,
    entityRows, sceneRows,  skeletonRows, screenRows,   soundRows,    particleRows};

}  // namespace

int luaopen_Zarnock(lua_State* L)
{
    return openLibrary(L, "Zarncore", zarncoreLib);
}

}  // namespace Zarnock
