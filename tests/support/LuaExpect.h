// Tables of expectations for script-row tests: each row names a Lua
// expression over the script's globals, the value it must have and why, so a
// row test reads as the script it ran followed by one table.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <source_location>
#include <string>
#include <type_traits>

#include <lua.hpp>

namespace Zarnock {

// What a Lua value is expected to be: nil, a boolean, a number (exact, or
// equal as single precision like EXPECT_FLOAT_EQ), a string, or any handle.
class LuaValue {
public:
    enum class Kind { Nil, Boolean, Exact, FloatNumber, Text, Handle };

    LuaValue(bool value) : kind(Kind::Boolean), boolean(value) {}
    template <typename T>
    requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) LuaValue(T value)
        : kind(Kind::Exact), number(static_cast<double>(value))
    {
    }
    LuaValue(const char* value) : kind(Kind::Text), text(value) {}

    static LuaValue nil() { return LuaValue(Kind::Nil); }
    static LuaValue handle() { return LuaValue(Kind::Handle); }
    // Equal once both sides are narrowed to float (four units in the last place).
    static LuaValue asFloat(double value)
    {
        LuaValue v(Kind::FloatNumber);
        v.number = value;
        return v;
    }

    // Whether the value at `index` matches; `actual` gets its description.
    bool matches(lua_State* L, int index, std::string& actual) const;
    std::string describe() const;

private:
    explicit LuaValue(Kind k) : kind(k) {}

    Kind kind = Kind::Nil;
    bool boolean = false;
    double number = 0;
    std::string text;
};

inline const LuaValue kNil = LuaValue::nil();
inline const LuaValue kHandle = LuaValue::handle();
inline LuaValue asFloat(double value)
{
    return LuaValue::asFloat(value);
}

// One row: the expression is evaluated as `return (<expression>)`.
struct LuaCase {
    const char* expression;
    LuaValue expected;
    const char* why = "";
};

// Evaluates every row in `L` and reports each mismatch as a test failure at
// the caller's line, naming the expression, both values and the reason.
void expectLua(lua_State* L, std::initializer_list<LuaCase> cases,
               std::source_location where = std::source_location::current());

inline bool LuaValue::matches(lua_State* L, int index, std::string& actual) const
{
    const int type = lua_type(L, index);
    if (type == LUA_TNUMBER) {
        actual = testing::PrintToString(lua_tonumber(L, index));
    } else if (type == LUA_TSTRING) {
        actual = '"' + std::string(lua_tostring(L, index)) + '"';
    } else if (type == LUA_TBOOLEAN) {
        actual = lua_toboolean(L, index) ? "true" : "false";
    } else {
        actual = lua_typename(L, type);
    }
    switch (kind) {
    case Kind::Nil:
        return type == LUA_TNIL;
    case Kind::Boolean:
        return type == LUA_TBOOLEAN && (lua_toboolean(L, index) != 0) == boolean;
    case Kind::Exact:
        return type == LUA_TNUMBER && lua_tonumber(L, index) == number;
    case Kind::FloatNumber:
        return type == LUA_TNUMBER && testing::Value(static_cast<float>(lua_tonumber(L, index)),
                                                     testing::FloatEq(static_cast<float>(number)));
    case Kind::Text:
        return type == LUA_TSTRING && lua_tostring(L, index) == text;
    case Kind::Handle:
        return type == LUA_TLIGHTUSERDATA && lua_topointer(L, index) != nullptr;
    }
    return false;
}

inline std::string LuaValue::describe() const
{
    switch (kind) {
    case Kind::Nil:
        return "nil";
    case Kind::Boolean:
        return boolean ? "true" : "false";
    case Kind::Exact:
        return testing::PrintToString(number);
    case Kind::FloatNumber:
        return testing::PrintToString(number) + " (as float)";
    case Kind::Text:
        return '"' + text + '"';
    case Kind::Handle:
        return "a handle";
    }
    return "?";
}

inline void expectLua(lua_State* L, std::initializer_list<LuaCase> cases,
                      std::source_location where)
{
    for (const LuaCase& c : cases) {
        const std::string chunk = std::string("return (") + c.expression + ")";
        if (luaL_loadstring(L, chunk.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
            ADD_FAILURE_AT(where.file_name(), where.line())
                << c.expression << ": " << lua_tostring(L, -1);
            lua_pop(L, 1);
            continue;
        }
        std::string actual;
        if (!c.expected.matches(L, -1, actual)) {
            ADD_FAILURE_AT(where.file_name(), where.line())
                << c.expression << " is " << actual << ", expected " << c.expected.describe()
                << (*c.why ? "; " : "") << c.why;
        }
        lua_pop(L, 1);
    }
}

}  // namespace Zarnock
