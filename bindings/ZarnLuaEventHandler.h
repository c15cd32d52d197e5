// The handler a script makes for one of its objects (the EventHandler row):
// each event it receives goes to the object's "__handleEvent" method, called
// protected. An error reaches the script whose row started the dispatch, or
// ends the program through the interpreter's panic when the engine dispatched
// on its own. Only its script deletes it, which it may do from inside its own
// "__handleEvent"; deleting it releases the registry entries it holds. Engine
// thread only.
#pragma once

#include <lua.hpp>

#include <memory>

#include "ZarnEventHandler.h"

namespace Zarnock {

// One registry reference, held by a handler and by each of its deliveries
// under way, and released with the last hold. The holds are counted here, not
// by a shared pointer, whose count block comes from a throwing new: nothing
// may throw out of a Lua C function.
class RegistryAnchor {
public:
    struct Release {
        void operator()(RegistryAnchor* anchor) const { anchor->release(); }
    };
    // One hold on an anchor, given back when it goes.
    using Hold = std::unique_ptr<RegistryAnchor, Release>;

    // Takes the reference over; empty when there is no memory, with the
    // reference released.
    static Hold create(lua_State* L, int ref);
    // Another hold on the same anchor; empty for an empty one.
    static Hold share(const Hold& hold);
    RegistryAnchor(const RegistryAnchor&) = delete;
    RegistryAnchor& operator=(const RegistryAnchor&) = delete;

private:
    RegistryAnchor(lua_State* L, int newRef) : state(L), ref(newRef) {}
    ~RegistryAnchor() { luaL_unref(state, LUA_REGISTRYINDEX, ref); }
    void release();

    lua_State* state;
    int ref;
    int holds = 1;
};

class LuaEventHandler : public EventHandler {
public:
    // objectRef: the script object's registry reference; L: the thread the
    // object is called on; threadAnchor: the reference that keeps L alive
    // when it is a thread of its own, else empty.
    LuaEventHandler(lua_State* L, int newObjectRef, RegistryAnchor::Hold newThreadAnchor)
        : state(L), objectRef(newObjectRef), threadAnchor(std::move(newThreadAnchor))
    {
    }
    ~LuaEventHandler() override;
    LuaEventHandler(const LuaEventHandler&) = delete;
    LuaEventHandler& operator=(const LuaEventHandler&) = delete;

    void handleEvent(Event* event) override;

private:
    lua_State* state;
    int objectRef;
    // Held also by every delivery under way, so a handler deleted from its
    // own "__handleEvent" keeps its thread until that call has returned.
    RegistryAnchor::Hold threadAnchor;
};

// The EventHandler row: its last argument is the script object, kept in the
// registry until the handler is deleted.
int createLuaEventHandler(lua_State* L);

}  // namespace Zarnock
