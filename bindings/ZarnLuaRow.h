// A script row as a library registers it: its name, its function and a
// description of what it takes and gives. The row templates
// (ZarnLuaBinding.h) make the description from the same per-row data the
// function runs on; tools/zarn_scriptdoc turns it into docs/scripting.md.
// Everything here is constant data of static storage.
#pragma once

#include <span>
#include <string_view>

#include <lua.hpp>

#include "ZarnGlobals.h"

namespace Zarnock {

namespace bind {

// How a value crosses between Lua and C++: number, integer, boolean, text
// (a script string), handle (an address), cell (a scalar read or made through
// a handle to memory of its exact width) or value (an object copied from or
// to a handle's address).
enum class Kind { number, integer, boolean, text, handle, cell, value };

}  // namespace bind

enum class RowForm { constructor, destructor, method, staticMethod, getter, setter };

// The default of an optional slot, as a script would write it.
struct DefaultDoc {
    enum class Form { required, number, boolean, text, nil };
    Form form = Form::required;
    Number number = 0;
    const char* text = nullptr;
};

// One argument: its kind; for a handle the class it points to, for a cell or
// value the type held (empty for void*); the cell's width in bytes.
struct SlotDoc {
    bind::Kind kind = bind::Kind::number;
    std::string_view type;
    int bytes = 0;
    DefaultDoc fallback;
};

enum class ResultForm {
    none,
    number,
    integer,
    boolean,
    scriptString,
    newString,
    handle,
    newObject,
    newCell,
    fieldAddress,
};

struct ResultDoc {
    ResultForm form = ResultForm::none;
    std::string_view type;
    int bytes = 0;
};

// The arguments are those a script passes after the object's handle (a
// method, getter, setter or destructor) or the ignored slot 1 (a static
// method); a constructor's start at slot 1. A destructor names the class it
// deletes as the compiler spells it, which ties that spelling to the
// class's script name.
struct RowDoc {
    RowForm form = RowForm::method;
    std::span<const SlotDoc> args;
    ResultDoc result;
    std::string_view deletes;
};

struct RowFunction {
    // Implicit, so that a row written by hand is its bare function; it has no
    // description.
    constexpr RowFunction(lua_CFunction function, const RowDoc* description = nullptr)
        : call(function), doc(description)
    {
    }
    // Serves where a luaL_Reg wants the bare function.
    constexpr operator lua_CFunction() const { return call; }

    lua_CFunction call;
    const RowDoc* doc;
};

// A table of rows ends with {nullptr, nullptr}.
struct Row {
    const char* name;
    RowFunction function;
};

}  // namespace Zarnock
