/*
 * Lists the engine library's eighteen row tables in registration order and opens them as the
 * "Zarncore" table.
 */
#include "ZarnockLUA.h"

#include "ZarnockLUA_rows.h"

namespace Zarnock {

namespace {

using namespace zarncore;

constexpr RowTable zarncoreLib[] = {
    coreRows,   eventRows,  mathRows,     curveRows,    timerRows,    stringRows,
    fileRows,   configRows, resourceRows, rendererRows, materialRows, meshRows,
    entityRows, sceneRows,  skeletonRows, screenRows,   soundRows,    particleRows};

}  // namespace

ScriptLibrary zarncoreLibrary()
{
    // The span points into the static array, so it stays valid after return.
    return {"Zarncore", zarncoreLib};
}

int luaopen_Zarnock(lua_State* L)
{
    return openLibrary(L, zarncoreLibrary());
}

}  // namespace Zarnock
