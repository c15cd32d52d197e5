#include "ZarnLuaEventHandler.h"

#include <cstdlib>
#include <new>

#include "ZarnLuaBinding.h"

namespace Zarnock {

namespace {

struct Delivery {
    int objectRef;
    Event* event;
};

// object:__handleEvent(event), run under lua_cpcall so that even a missing
// object or method fails inside the protected call.
int deliverToScript(lua_State* L)
{
    const auto* delivery = static_cast<const Delivery*>(lua_touserdata(L, 1));
    lua_rawgeti(L, LUA_REGISTRYINDEX, delivery->objectRef);
    lua_getfield(L, -1, "__handleEvent");
    lua_insert(L, -2);
    lua_pushlightuserdata(L, delivery->event);
    lua_call(L, 2, 0);
    return 0;
}

bool isMainThread(lua_State* L)
{
    const bool isMain = lua_pushthread(L) == 1;
    lua_pop(L, 1);
    return isMain;
}

// Null when there is no memory, the anchor then released. The handler's own
// block comes nothrow, but the lifetime record of its EventHandler base from
// a throwing new, and no exception may leave a Lua C function.
LuaEventHandler* constructHandler(lua_State* thread, int objectRef,
                                  RegistryAnchor::Hold threadAnchor)
{
    try {
        return new (std::nothrow) LuaEventHandler(thread, objectRef, std::move(threadAnchor));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Takes over both references; null when there is no memory, with both
// released. A thread releases its own anchor: the coroutine that made the
// handler may be collected before the handler goes.
LuaEventHandler* newLuaEventHandler(lua_State* thread, int objectRef, int threadRef)
{
    RegistryAnchor::Hold threadAnchor;
    if (threadRef != LUA_NOREF)
        threadAnchor = RegistryAnchor::create(thread, threadRef);
    LuaEventHandler* handler = nullptr;
    if (threadAnchor || threadRef == LUA_NOREF)
        handler = constructHandler(thread, objectRef, std::move(threadAnchor));
    if (!handler)
        luaL_unref(thread, LUA_REGISTRYINDEX, objectRef);
    return handler;
}

// What an unprotected error does: the state's panic function, then exit.
[[noreturn]] void panic(lua_State* L)
{
    const lua_CFunction handler = lua_atpanic(L, nullptr);
    lua_atpanic(L, handler);
    if (handler)
        handler(L);
    std::exit(EXIT_FAILURE);
}

}  // namespace

RegistryAnchor::Hold RegistryAnchor::create(lua_State* L, int ref)
{
    Hold anchor(new (std::nothrow) RegistryAnchor(L, ref));
    if (!anchor)
        luaL_unref(L, LUA_REGISTRYINDEX, ref);
    return anchor;
}

RegistryAnchor::Hold RegistryAnchor::share(const Hold& hold)
{
    if (hold)
        ++hold->holds;
    return Hold(hold.get());
}

void RegistryAnchor::release()
{
    if (--holds == 0)
        delete this;
}

LuaEventHandler::~LuaEventHandler()
{
    luaL_unref(state, LUA_REGISTRYINDEX, objectRef);
}

void LuaEventHandler::handleEvent(Event* event)
{
    ScriptCall* call = ScriptCall::innermost();
    // An earlier listener's error is on its way to the script; an unprotected
    // call would have left the dispatch there.
    if (call && call->hasFailed())
        return;
    // The script may delete this handler during the call, so nothing after it
    // reads a member; the delivery's own hold keeps the thread alive until
    // the end.
    lua_State* L = state;
    const RegistryAnchor::Hold anchor = RegistryAnchor::share(threadAnchor);
    Delivery delivery{objectRef, event};
    if (lua_cpcall(L, deliverToScript, &delivery) == 0)
        return;
    if (!call || !call->takeError(L))
        panic(L);
}

int createLuaEventHandler(lua_State* L)
{
    // Without an argument the registry reference would pop below the frame.
    luaL_checkany(L, 1);
    const int objectRef = luaL_ref(L, LUA_REGISTRYINDEX);
    // A coroutine may be dead or suspended when an event comes, so a handler
    // made inside one is called on a thread of its own, kept in the registry.
    lua_State* thread = L;
    int threadRef = LUA_NOREF;
    if (!isMainThread(L)) {
        thread = lua_newthread(L);
        threadRef = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    LuaEventHandler* handler = newLuaEventHandler(thread, objectRef, threadRef);
    if (!handler)
        return luaL_error(L, "not enough memory");
    lua_pushlightuserdata(L, static_cast<EventHandler*>(handler));
    return 1;
}

}  // namespace Zarnock
