// The handler a script makes for one of its objects (the EventHandler row):
// each event it receives goes to the object's "__handleEvent" method, called
// protected. An error reaches the script whose row started the dispatch, or
// ends the program through the interpreter's panic when the engine dispatched
// on its own. Only its script deletes it, which it may do from inside its own
// "__handleEvent". Engine thread only.
#pragma once

#include <lua.hpp>

#include "ZarnEventHandler.h"

namespace Zarnock {

class LuaEventHandler : public EventHandler {
public:
    // objectRef: the script object's registry reference; L: the thread the
    // object is called on.
    LuaEventHandler(lua_State* L, int newObjectRef) : state(L), objectRef(newObjectRef) {}

    void handleEvent(Event* event) override;

private:
    lua_State* state;
    int objectRef;
};

// The EventHandler row: its last argument is the script object, kept in the
// registry for the life of the state.
int createLuaEventHandler(lua_State* L);

}  // namespace Zarnock
