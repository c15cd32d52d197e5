#include "ZarnLuaBinding.h"

#include <cassert>
#include <cmath>
#include <cstdio>
#include <exception>
#include <new>

namespace Zarnock {

namespace {

constexpr Number twoTo32 = 4294967296.0;

thread_local ScriptCall* innermostCall = nullptr;

// The registry slot of the error a failed callback leaves for the innermost
// call; its address is the key.
char pendingErrorKey;

// Which interpreter a thread belongs to: threads of one state share the
// registry table.
const void* universeOf(lua_State* L)
{
    return lua_topointer(L, LUA_REGISTRYINDEX);
}

// Moves the value on top of the stack into the pending slot.
void storePendingError(lua_State* L)
{
    lua_pushlightuserdata(L, &pendingErrorKey);
    lua_insert(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

int raisePendingError(lua_State* L)
{
    lua_pushlightuserdata(L, &pendingErrorKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    lua_pushnil(L);
    storePendingError(L);
    return lua_error(L);
}

// The name of the row that a method of a script class called, when the
// caller of the running row is such a method; null otherwise. What it pushes
// stays on the stack for the error raised next.
const char* methodRowName(lua_State* L)
{
    lua_Debug caller;
    if (!lua_getstack(L, 1, &caller) || !lua_getinfo(L, "f", &caller))
        return nullptr;
    lua_getfield(L, LUA_REGISTRYINDEX, METHOD_ROWS_KEY);
    if (!lua_istable(L, -1))
        return nullptr;
    lua_insert(L, -2);
    lua_rawget(L, -2);
    return lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : nullptr;
}

// Pushes the place of the script that called the running row, as luaL_where
// does: for a row that a method called, the method's caller. Lua keeps no
// line of a tail call or a C function, and the place is then empty.
void pushCallersPlace(lua_State* L)
{
    const int top = lua_gettop(L);
    const int level = methodRowName(L) ? 2 : 1;
    lua_settop(L, top);
    luaL_where(L, level);
}

// Raises the message pushed last, at the place of the script that called.
int raiseAtCallersPlace(lua_State* L)
{
    pushCallersPlace(L);
    lua_insert(L, -2);
    lua_concat(L, 2);
    return lua_error(L);
}

int typeError(lua_State* L, int slot, int expected)
{
    const char* reason = lua_pushfstring(L, "%s expected, got %s", lua_typename(L, expected),
                                         luaL_typename(L, slot));
    return argumentError(L, slot, reason);
}

}  // namespace

std::int32_t toInt32(Number value)
{
    if (!std::isfinite(value))
        return 0;
    // nearbyint rounds ties to even in the default rounding mode; the
    // remainder keeps the low 32 bits of the (exact) integral value.
    const Number low = std::fmod(std::nearbyint(value), twoTo32);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(low < 0 ? low + twoTo32 : low));
}

std::int32_t readInt32(lua_State* L, int slot)
{
    return toInt32(lua_tonumber(L, slot));
}

void pushInt32(lua_State* L, std::int32_t value)
{
    lua_pushinteger(L, static_cast<lua_Integer>(value));
}

void* newValueCell(const void* bytes, std::size_t size)
{
    assert(size <= sizeof(ValueCell));
    auto* cell = new ValueCell{0};
    std::memcpy(cell, bytes, size);
    return cell;
}

ScriptCall::ScriptCall(lua_State* L) : state(L), outer(innermostCall)
{
    innermostCall = this;
}

ScriptCall::~ScriptCall()
{
    innermostCall = outer;
}

ScriptCall* ScriptCall::innermost()
{
    return innermostCall;
}

bool ScriptCall::takeError(lua_State* from)
{
    if (universeOf(from) != universeOf(state))
        return false;
    // The registry is shared, so the value can stay on `from`'s side.
    storePendingError(from);
    failed = true;
    return true;
}

int runRow(lua_State* L, RowBody body)
{
    int results = 0;
    bool failed = false;
    bool threw = false;
    char message[256] = "";
    {
        ScriptCall call(L);
        try {
            results = body(L);
        } catch (const std::bad_alloc&) {
            threw = true;
            std::snprintf(message, sizeof message, "not enough memory");
        } catch (const std::exception& error) {
            threw = true;
            std::snprintf(message, sizeof message, "%s", error.what());
        } catch (...) {
            threw = true;
            std::snprintf(message, sizeof message, "unknown C++ exception");
        }
        failed = call.hasFailed();
    }
    // Every C++ object of the row is gone: raising may jump now.
    if (threw) {
        lua_pushstring(L, message);
        return raiseAtCallersPlace(L);
    }
    if (failed)
        return raisePendingError(L);
    return results;
}

int argumentError(lua_State* L, int slot, const char* reason)
{
    const char* row = methodRowName(L);
    if (!row)
        return luaL_argerror(L, slot, reason);
    lua_pushfstring(L, "bad argument #%d to '%s' (%s)", slot, row, reason);
    return raiseAtCallersPlace(L);
}

void checkSlotType(lua_State* L, int slot, int type)
{
    if (lua_type(L, slot) != type)
        typeError(L, slot, type);
}

void checkHandleSlot(lua_State* L, int slot, bool readsThrough)
{
    if (readsThrough && !lua_topointer(L, slot))
        argumentError(L, slot, "null handle");
}

void checkFieldText(lua_State* L, int slot)
{
    if (!lua_isstring(L, slot))
        typeError(L, slot, LUA_TSTRING);
}

}  // namespace Zarnock
