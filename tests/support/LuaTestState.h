// A Lua state for tests of script rows: the standard libraries, tables of
// rows, chunks run protected with their error text, and readers of globals.
// Owns and closes the state.
#pragma once

#include <string>

#include <lua.hpp>

#include "LuaExpect.h"
#include "ZarnockLUA.h"

namespace Zarnock {

class LuaTestState {
public:
    LuaTestState() { luaL_openlibs(L); }
    ~LuaTestState() { lua_close(L); }
    LuaTestState(const LuaTestState&) = delete;
    LuaTestState& operator=(const LuaTestState&) = delete;

    lua_State* state() const { return L; }

    // Opens the engine's library as the global "Zarncore", also named "Z".
    void openZarncore()
    {
        luaopen_Zarnock(L);
        lua_setglobal(L, "Z");
    }

    // Rows ended by a null pair, as the global table `name`.
    void addRows(const char* name, const Row* rows)
    {
        const RowTable tables[] = {rows};
        openLibrary(L, {name, tables});
        lua_pop(L, 1);
    }

    // Runs a chunk: "" when it ran, else its error text.
    std::string run(const std::string& code)
    {
        if (luaL_loadbuffer(L, code.data(), code.size(), "test") == 0 &&
            lua_pcall(L, 0, 0, 0) == 0) {
            return "";
        }
        const char* text = lua_tostring(L, -1);
        std::string error = text ? text : "(error value is no text)";
        lua_pop(L, 1);
        return error.empty() ? "(empty error)" : error;
    }

    // Checks each row's expression against its expected value.
    void expect(std::initializer_list<LuaCase> cases,
                std::source_location where = std::source_location::current())
    {
        expectLua(L, cases, where);
    }

    void setHandle(const char* name, const void* pointer)
    {
        lua_pushlightuserdata(L, const_cast<void*>(pointer));
        lua_setglobal(L, name);
    }

    int type(const char* name)
    {
        return withGlobal(name, [this] { return lua_type(L, -1); });
    }
    void* handle(const char* name)
    {
        return withGlobal(name, [this] { return const_cast<void*>(lua_topointer(L, -1)); });
    }
    double number(const char* name)
    {
        return withGlobal(name, [this] { return lua_tonumber(L, -1); });
    }
    bool boolean(const char* name)
    {
        return withGlobal(name, [this] { return lua_toboolean(L, -1) != 0; });
    }
    std::string text(const char* name)
    {
        return withGlobal(name, [this] {
            size_t length = 0;
            const char* bytes = lua_tolstring(L, -1, &length);
            return bytes ? std::string(bytes, length) : std::string("(no text)");
        });
    }

private:
    template <typename Read>
    auto withGlobal(const char* name, Read read) -> decltype(read())
    {
        lua_getglobal(L, name);
        auto value = read();
        lua_pop(L, 1);
        return value;
    }

    lua_State* L = luaL_newstate();
};

}  // namespace Zarnock
