// Script rows: each is one lua_CFunction that a template below makes from a
// constructor, destructor, method or field, with argument and result kinds
// taken from the declared C++ types and per-row data written in the row, and
// a description of the same (ZarnLuaRow.h) made from the same data. A
// wrapper checks every required slot before converting any and runs the engine
// call inside a ScriptCall, so no Lua error jumps over a live C++ object.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <array>
#include <functional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include <lua.hpp>

#include "ZarnGlobals.h"
#include "ZarnLuaRow.h"
#include "ZarnString.h"

namespace Zarnock {

// Every integer a script hands over: rounded to nearest (ties to even), then
// the low 32 bits as a signed value; NaN and infinities give 0. Unsigned
// parameters take the same bit pattern.
std::int32_t toInt32(Number value);
std::int32_t readInt32(lua_State* L, int slot);
// Integers go back as 32-bit values, so an unsigned all-ones result is -1.
void pushInt32(lua_State* L, std::int32_t value);

// The memory of every scalar cell the library makes for a script (a tick
// count, a key code): 8 zero-filled bytes holding the value in the first
// ones, so that the cell may also serve as a 4-byte or pointer-sized
// out-parameter. No row frees these cells.
using ValueCell = std::uint64_t;
void* newValueCell(const void* bytes, std::size_t size);

// An engine call that a row makes for a script. Calls nest, since a script
// callback may call rows again. A callback that fails while a call runs leaves
// its error with the innermost call, which raises it in the script once the
// engine has returned.
class ScriptCall {
public:
    explicit ScriptCall(lua_State* L);
    ~ScriptCall();
    ScriptCall(const ScriptCall&) = delete;
    ScriptCall& operator=(const ScriptCall&) = delete;

    // Null while the engine runs on its own (the frame loop).
    static ScriptCall* innermost();

    bool hasFailed() const { return failed; }
    // Takes the error value on top of `from` as this call's pending error.
    // False, leaving the value, when `from` belongs to another Lua state.
    bool takeError(lua_State* from);

private:
    lua_State* state;
    ScriptCall* outer;
    bool failed = false;
};

// Runs a row's conversions, engine call and result pushes inside a
// ScriptCall; a C++ exception or a pending callback error becomes a Lua error
// once every C++ object of the body is gone.
using RowBody = int (*)(lua_State*);
int runRow(lua_State* L, RowBody body);

// A row's refusal of its argument in `slot`, in Lua's own words, but for a
// row that a method of a script class called (API/class.lua keeps those
// methods in the registry under METHOD_ROWS_KEY, each with its row's name):
// that refusal is told as the script's own call of the row would tell it, at
// the line of the script that called the method, naming the row and counting
// the handle as argument 1. API/class.lua spells this key again where it
// makes the table: the two must stay the same.
inline constexpr const char* METHOD_ROWS_KEY = "class.method_rows";
int argumentError(lua_State* L, int slot, const char* reason);
// A slot not of the Lua type `type` is refused as luaL_checktype would.
void checkSlotType(lua_State* L, int slot, int type);
// An argument error for a handle whose address is null where the row has to
// read through it. Scripts never see null handles (null crosses as nil).
void checkHandleSlot(lua_State* L, int slot, bool readsThrough);
// A String field takes a string or a number (its text); other values are an
// argument error, since they have no text.
void checkFieldText(lua_State* L, int slot);

namespace bind {

// Per-row data, written as template arguments of the row:
// - Args<B...>: binding types of the leading parameters, where the declared
//   type would give the wrong kind (Cell<ZarnKEY> for a key code declared int);
// - Returns<B>: the binding of the result: ScriptString or NewString for a
//   String (required), Cell<T> for a scalar handed back in a new cell;
// - Defaults<V...>: the defaults of the trailing parameters, which become
//   optional slots;
// - FieldAddress: a getter that pushes the field's address, whatever its type.
template <typename... B>
struct Args {
};
template <typename B>
struct Returns {
};
template <auto... V>
struct Defaults {
};
struct ScriptString {};
struct NewString {};
struct FieldAddress {};
// A scalar read or made through a handle to a cell of its exact width
// (CellWidth below), never taken as a number.
template <typename T>
struct Cell {
};
// A Number default: Defaults<Real(0.5)>. It travels as the double's bits,
// since clang takes no floating-point template arguments; the value comes
// back exactly when the row converts it to the parameter's type.
struct Real {
    constexpr Real(Number value) : bits(std::bit_cast<std::uint64_t>(value)) {}
    constexpr operator Number() const { return std::bit_cast<Number>(bits); }
    std::uint64_t bits;
};
// A text default: Defaults<Text{"sans"}>.
template <std::size_t N>
struct Text {
    constexpr Text(const char (&literal)[N])
    {
        for (std::size_t i = 0; i < N; ++i)
            chars[i] = literal[i];
    }
    operator const char*() const { return chars; }
    char chars[N];
};

// Names one overload of a member: pick<void(Number, Number)>(&Vector2::set).
template <typename Sig, typename C>
constexpr Sig C::*pick(Sig C::*member)
{
    return member;
}

// Kinds of declared types.

template <typename T>
struct CellWidth {
    using type = T;
};
// The handles scripts give for sizes and offsets point to 4-byte cells.
template <>
struct CellWidth<unsigned long> {
    using type = std::uint32_t;
};
template <>
struct CellWidth<long> {
    using type = std::int32_t;
};

template <typename>
inline constexpr bool isCell = false;
template <typename T>
inline constexpr bool isCell<Cell<T>> = true;
// The scalar a binding holds: T for Cell<T>, the binding itself otherwise.
template <typename B>
struct CellValueOf {
    using type = B;
};
template <typename T>
struct CellValueOf<Cell<T>> {
    using type = T;
};
template <typename B>
using CellValue = typename CellValueOf<B>::type;
template <typename>
inline constexpr bool unsupported = false;

// The kind of a binding type (a declared parameter type without reference
// and cv qualifiers, or an override).
template <typename B>
constexpr Kind kindOf()
{
    if constexpr (isCell<B>) {
        return Kind::cell;
    } else if constexpr (std::is_same_v<B, bool>) {
        return Kind::boolean;
    } else if constexpr (std::is_floating_point_v<B>) {
        return Kind::number;
    } else if constexpr (std::is_same_v<B, int> || std::is_same_v<B, unsigned int>) {
        return Kind::integer;
    } else if constexpr (std::is_same_v<B, long> || std::is_same_v<B, unsigned long> ||
                         std::is_same_v<B, char16_t>) {
        return Kind::cell;
    } else if constexpr (std::is_same_v<B, String>) {
        return Kind::text;
    } else if constexpr (std::is_pointer_v<B>) {
        return Kind::handle;
    } else if constexpr (std::is_class_v<B>) {
        return Kind::value;
    } else {
        static_assert(unsupported<B>, "state this parameter's kind in the row (Args<...>)");
    }
}

template <typename B>
constexpr int luaTypeOf()
{
    switch (kindOf<B>()) {
    case Kind::number:
    case Kind::integer:
        return LUA_TNUMBER;
    case Kind::boolean:
        return LUA_TBOOLEAN;
    case Kind::text:
        return LUA_TSTRING;
    default:
        return LUA_TLIGHTUSERDATA;
    }
}

template <typename B>
constexpr bool readsThroughHandle()
{
    return kindOf<B>() == Kind::cell || kindOf<B>() == Kind::value;
}

// Whether an optional slot holds a value of the kind.
template <typename B>
bool isPresent(lua_State* L, int slot)
{
    switch (kindOf<B>()) {
    case Kind::number:
    case Kind::integer:
        return lua_isnumber(L, slot) != 0;
    case Kind::text:
        return lua_isstring(L, slot) != 0;
    case Kind::boolean:
        return lua_type(L, slot) == LUA_TBOOLEAN;
    default:
        return lua_type(L, slot) == LUA_TLIGHTUSERDATA &&
               (!readsThroughHandle<B>() || lua_topointer(L, slot));
    }
}

inline void* handleAt(lua_State* L, int slot)
{
    return const_cast<void*>(lua_topointer(L, slot));
}

// Converts a slot whose type has been checked (or found present).
template <typename Stored, typename B>
Stored readSlot(lua_State* L, int slot)
{
    constexpr Kind kind = kindOf<B>();
    if constexpr (kind == Kind::number) {
        return static_cast<Stored>(lua_tonumber(L, slot));
    } else if constexpr (kind == Kind::integer) {
        return static_cast<Stored>(readInt32(L, slot));
    } else if constexpr (kind == Kind::boolean) {
        return lua_toboolean(L, slot) != 0;
    } else if constexpr (kind == Kind::text) {
        size_t length = 0;
        const char* text = lua_tolstring(L, slot, &length);
        return String(text, length);
    } else if constexpr (kind == Kind::handle) {
        return static_cast<Stored>(handleAt(L, slot));
    } else if constexpr (kind == Kind::cell) {
        typename CellWidth<CellValue<B>>::type bits;
        std::memcpy(&bits, handleAt(L, slot), sizeof bits);
        return static_cast<Stored>(bits);
    } else {
        return *static_cast<const Stored*>(handleAt(L, slot));
    }
}

template <typename P>
void pushHandle(lua_State* L, P* pointer)
{
    if (pointer) {
        lua_pushlightuserdata(L, const_cast<void*>(static_cast<const void*>(pointer)));
    } else {
        lua_pushnil(L);
    }
}

// How a result of the binding type crosses. Sizes and offsets come back as
// integers, not cells.
template <typename B>
constexpr ResultForm resultFormOf()
{
    if constexpr (std::is_same_v<B, ScriptString>) {
        return ResultForm::scriptString;
    } else if constexpr (std::is_same_v<B, NewString>) {
        return ResultForm::newString;
    } else if constexpr (isCell<B> || std::is_same_v<B, char16_t>) {
        return ResultForm::newCell;
    } else if constexpr (std::is_same_v<B, bool>) {
        return ResultForm::boolean;
    } else if constexpr (std::is_floating_point_v<B>) {
        return ResultForm::number;
    } else if constexpr (std::is_integral_v<B>) {
        return ResultForm::integer;
    } else if constexpr (std::is_pointer_v<B>) {
        return ResultForm::handle;
    } else if constexpr (std::is_same_v<B, String>) {
        static_assert(unsupported<B>, "state the String result form (Returns<ScriptString>...)");
    } else if constexpr (std::is_class_v<B>) {
        return ResultForm::newObject;
    } else {
        static_assert(unsupported<B>, "state this result's kind in the row (Returns<...>)");
    }
}

// Pushes a result by its binding; returns the number of results.
template <typename B, typename R>
int pushResult(lua_State* L, const R& result)
{
    constexpr ResultForm form = resultFormOf<B>();
    if constexpr (form == ResultForm::scriptString) {
        lua_pushstring(L, result.c_str());
    } else if constexpr (form == ResultForm::newString) {
        lua_pushlightuserdata(L, new String(result));
    } else if constexpr (form == ResultForm::newCell) {
        const auto bits = static_cast<typename CellWidth<CellValue<B>>::type>(result);
        lua_pushlightuserdata(L, newValueCell(&bits, sizeof bits));
    } else if constexpr (form == ResultForm::boolean) {
        lua_pushboolean(L, result);
    } else if constexpr (form == ResultForm::number) {
        lua_pushnumber(L, result);
    } else if constexpr (form == ResultForm::integer) {
        pushInt32(L, static_cast<std::int32_t>(result));
    } else if constexpr (form == ResultForm::handle) {
        pushHandle(L, result);
    } else {
        lua_pushlightuserdata(L, new B(result));
    }
    return 1;
}

// Descriptions of the rows (ZarnLuaRow.h).

// The name of T: scalars by what they hold (their width is the cell's
// business); classes as the compiler spells them, namespaces included, since
// GCC and clang both write "T = <type>" into this function's signature,
// followed by ';' or ']'.
template <typename T>
constexpr std::string_view typeName()
{
    if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, char> ||
                  std::is_same_v<T, char16_t>) {
        return std::is_same_v<T, bool> ? "bool" : std::is_same_v<T, char> ? "char" : "char16_t";
    } else if constexpr (std::is_floating_point_v<T>) {
        return sizeof(T) == sizeof(float) ? "float" : "double";
    } else if constexpr (std::is_integral_v<T>) {
        return std::is_signed_v<T> ? "int" : "unsigned int";
    } else {
        const std::string_view signature = __PRETTY_FUNCTION__;
        const std::size_t start = signature.find("T = ") + 4;
        return signature.substr(start, signature.find_first_of(";]", start) - start);
    }
}

// The class a handle points to, or the scalar or class a cell or value holds.
template <typename B>
constexpr std::string_view heldTypeName()
{
    constexpr Kind kind = kindOf<B>();
    if constexpr (kind == Kind::handle && !std::is_void_v<std::remove_pointer_t<B>>) {
        return typeName<std::remove_cv_t<std::remove_pointer_t<B>>>();
    } else if constexpr (kind == Kind::cell || kind == Kind::value) {
        return typeName<CellValue<B>>();
    } else {
        return {};
    }
}

template <typename B>
constexpr int cellBytes()
{
    return static_cast<int>(sizeof(typename CellWidth<CellValue<B>>::type));
}

template <typename B>
constexpr ResultDoc resultDoc()
{
    constexpr ResultForm form = resultFormOf<B>();
    if constexpr (form == ResultForm::newCell) {
        return {form, typeName<CellValue<B>>(), cellBytes<B>()};
    } else if constexpr (form == ResultForm::handle) {
        return {form, heldTypeName<B>(), 0};
    } else if constexpr (form == ResultForm::newObject) {
        return {form, typeName<B>(), 0};
    } else {
        return {form, {}, 0};
    }
}

template <auto V>
constexpr DefaultDoc defaultDoc()
{
    using T = std::remove_cvref_t<decltype(V)>;
    if constexpr (std::is_same_v<T, bool>) {
        return {DefaultDoc::Form::boolean, V ? 1.0 : 0.0, nullptr};
    } else if constexpr (std::is_same_v<T, std::nullptr_t>) {
        return {DefaultDoc::Form::nil, 0, nullptr};
    } else if constexpr (std::is_same_v<T, Real>) {
        return {DefaultDoc::Form::number, Number(V), nullptr};
    } else if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>) {
        return {DefaultDoc::Form::number, static_cast<Number>(V), nullptr};
    } else {
        return {DefaultDoc::Form::text, 0, V.chars};
    }
}

// Row options.

template <template <typename...> class Option, typename Fallback, typename... Options>
struct FindOption {
    using type = Fallback;
};
template <template <typename...> class Option, typename Fallback, typename... O, typename... Rest>
struct FindOption<Option, Fallback, Option<O...>, Rest...> {
    using type = Option<O...>;
};
template <template <typename...> class Option, typename Fallback, typename First, typename... Rest>
struct FindOption<Option, Fallback, First, Rest...> : FindOption<Option, Fallback, Rest...> {
};

template <typename Fallback, typename... Options>
struct FindDefaults {
    using type = Fallback;
};
template <typename Fallback, auto... V, typename... Rest>
struct FindDefaults<Fallback, Defaults<V...>, Rest...> {
    using type = Defaults<V...>;
};
template <typename Fallback, typename First, typename... Rest>
struct FindDefaults<Fallback, First, Rest...> : FindDefaults<Fallback, Rest...> {
};

template <typename R, typename... Options>
using ResultBinding =
    typename FindOption<Returns, Returns<std::remove_cvref_t<R>>, Options...>::type;
template <typename>
struct BindingOf;
template <typename B>
struct BindingOf<Returns<B>> {
    using type = B;
};

template <std::size_t I, typename Fallback, typename... B>
struct OverrideAt {
    using type = Fallback;
};
template <std::size_t I, typename Fallback, typename First, typename... Rest>
struct OverrideAt<I, Fallback, First, Rest...> : OverrideAt<I - 1, Fallback, Rest...> {
};
template <typename Fallback, typename First, typename... Rest>
struct OverrideAt<0, Fallback, First, Rest...> {
    using type = First;
};

template <std::size_t J, auto First, auto... Rest>
constexpr auto nthValue()
{
    if constexpr (J == 0) {
        return First;
    } else {
        return nthValue<J - 1, Rest...>();
    }
}

template <typename... P>
struct TypeList {
};

// The slots of a row's parameters: which are required, how each is checked,
// read, or given its default.
template <typename Params, typename ArgsOption, typename DefaultsOption>
struct ArgPlan;
template <typename... P, typename... B, auto... V>
struct ArgPlan<TypeList<P...>, Args<B...>, Defaults<V...>> {
    static_assert(sizeof...(V) <= sizeof...(P), "more defaults than parameters");
    static constexpr std::size_t required = sizeof...(P) - sizeof...(V);

    template <std::size_t I>
    using Stored = std::remove_cvref_t<std::tuple_element_t<I, std::tuple<P...>>>;
    template <std::size_t I>
    using Binding = typename OverrideAt<I, Stored<I>, B...>::type;
    using Values = std::tuple<std::remove_cvref_t<P>...>;

    static void check(lua_State* L, int first)
    {
        [ L, first ]<std::size_t... I>(std::index_sequence<I...>)
        {
            (checkSlot<I>(L, first + static_cast<int>(I)), ...);
        }
        (std::make_index_sequence<required>{});
    }

    // Braced initialisation reads the slots in order, first slot first.
    static Values read(lua_State* L, int first)
    {
        return [ L, first ]<std::size_t... I>(std::index_sequence<I...>)
        {
            return Values{readParam<I>(L, first + static_cast<int>(I))...};
        }
        (std::index_sequence_for<P...>{});
    }

    static constexpr std::size_t count = sizeof...(P);

    template <std::size_t I>
    static constexpr SlotDoc slotDoc()
    {
        SlotDoc doc{kindOf<Binding<I>>(), heldTypeName<Binding<I>>(), 0, {}};
        if constexpr (kindOf<Binding<I>>() == Kind::cell)
            doc.bytes = cellBytes<Binding<I>>();
        if constexpr (I >= required)
            doc.fallback = defaultDoc<nthValue<I - required, V...>()>();
        return doc;
    }

private:
    template <std::size_t I>
    static void checkSlot(lua_State* L, int slot)
    {
        checkSlotType(L, slot, luaTypeOf<Binding<I>>());
        checkHandleSlot(L, slot, readsThroughHandle<Binding<I>>());
    }

    template <std::size_t I>
    static Stored<I> readParam(lua_State* L, int slot)
    {
        if constexpr (I < required) {
            return readSlot<Stored<I>, Binding<I>>(L, slot);
        } else {
            if (isPresent<Binding<I>>(L, slot))
                return readSlot<Stored<I>, Binding<I>>(L, slot);
            return Stored<I>(nthValue<I - required, V...>());
        }
    }
};

template <typename Plan, std::size_t... I>
constexpr std::array<SlotDoc, sizeof...(I)> slotDocs(std::index_sequence<I...>)
{
    return {Plan::template slotDoc<I>()...};
}
// The descriptions of a plan's slots, in order.
template <typename Plan>
inline constexpr auto slotDocsOf = slotDocs<Plan>(std::make_index_sequence<Plan::count>{});

template <typename Params, typename... Options>
using ArgPlanFor = ArgPlan<Params, typename FindOption<Args, Args<>, Options...>::type,
                           typename FindDefaults<Defaults<>, Options...>::type>;

// Signatures of the wrapped members.

// A method: a member function, or a free function taking the object first.
template <typename F>
struct MethodSignature;
template <typename C, typename R, typename... P>
struct MethodSignature<R (C::*)(P...)> {
    using Self = C;
    using Result = R;
    using Params = TypeList<P...>;
};
template <typename C, typename R, typename... P>
struct MethodSignature<R (C::*)(P...) const> : MethodSignature<R (C::*)(P...)> {
};
template <typename C, typename R, typename... P>
struct MethodSignature<R (C::*)(P...) noexcept> : MethodSignature<R (C::*)(P...)> {
};
template <typename C, typename R, typename... P>
struct MethodSignature<R (C::*)(P...) const noexcept> : MethodSignature<R (C::*)(P...)> {
};
template <typename C, typename R, typename... P>
struct MethodSignature<R (*)(C*, P...)> : MethodSignature<R (C::*)(P...)> {
};

template <typename F>
struct FunctionSignature;
template <typename R, typename... P>
struct FunctionSignature<R (*)(P...)> {
    using Result = R;
    using Params = TypeList<P...>;
};
template <typename R, typename... P>
struct FunctionSignature<R (*)(P...) noexcept> : FunctionSignature<R (*)(P...)> {
};

template <typename F>
struct FieldSignature;
template <typename C, typename F>
struct FieldSignature<F C::*> {
    using Self = C;
    using Field = F;
};

template <typename C>
C* selfAt(lua_State* L)
{
    return static_cast<C*>(handleAt(L, 1));
}

// The handle in slot 1 of a method, getter or setter. Read as the address of
// the row's own class with no base conversion.
inline void checkSelf(lua_State* L)
{
    checkSlotType(L, 1, LUA_TLIGHTUSERDATA);
    checkHandleSlot(L, 1, true);
}

// The binding of a wrapped operation's result.
template <typename Result, typename... Options>
using ResultBindingOf = typename BindingOf<ResultBinding<Result, Options...>>::type;

template <typename Result, typename... Options>
constexpr ResultDoc operationResultDoc()
{
    if constexpr (std::is_void_v<Result>) {
        return {};
    } else {
        return resultDoc<ResultBindingOf<Result, Options...>>();
    }
}

// The description of a method or static method row.
template <RowForm form, typename Plan, typename Result, typename... Options>
inline constexpr RowDoc operationDoc{
    form, slotDocsOf<Plan>, operationResultDoc<Result, Options...>(), {}};

// A row's function and description, from a row type with `call` and `doc`.
template <typename R>
constexpr RowFunction rowOf{&R::call, &R::doc};

// Calls `invoke` with the converted arguments and pushes its result.
template <typename Plan, typename Result, typename... Options, typename Invoke>
int callAndPush(lua_State* L, int first, Invoke invoke)
{
    typename Plan::Values values = Plan::read(L, first);
    if constexpr (std::is_void_v<Result>) {
        std::apply(invoke, values);
        return 0;
    } else {
        return pushResult<ResultBindingOf<Result, Options...>>(L, std::apply(invoke, values));
    }
}

// The rows. Each is a RowFunction: the row's lua_CFunction and its
// description.

// `<C>_<method>`: slot 1 is the object, arguments from slot 2. Virtual
// methods run the override of the object's own class.
template <auto member, typename... Options>
struct MethodRow {
    using S = MethodSignature<decltype(member)>;
    using Plan = ArgPlanFor<typename S::Params, Options...>;

    static int call(lua_State* L)
    {
        checkSelf(L);
        Plan::check(L, 2);
        return runRow(L, [](lua_State* state) {
            auto* self = selfAt<typename S::Self>(state);
            return callAndPush<Plan, typename S::Result, Options...>(
                state, 2, [self](auto&... args) -> decltype(auto) {
                    return std::invoke(member, self, args...);
                });
        });
    }

    static constexpr const RowDoc& doc =
        operationDoc<RowForm::method, Plan, typename S::Result, Options...>;
};
template <auto member, typename... Options>
constexpr RowFunction method = rowOf<MethodRow<member, Options...>>;

// A static method: slot 1 is ignored, arguments from slot 2.
template <auto function, typename... Options>
struct StaticMethodRow {
    using S = FunctionSignature<decltype(function)>;
    using Plan = ArgPlanFor<typename S::Params, Options...>;

    static int call(lua_State* L)
    {
        Plan::check(L, 2);
        return runRow(L, [](lua_State* state) {
            return callAndPush<Plan, typename S::Result, Options...>(
                state, 2, [](auto&... args) -> decltype(auto) { return function(args...); });
        });
    }

    static constexpr const RowDoc& doc =
        operationDoc<RowForm::staticMethod, Plan, typename S::Result, Options...>;
};
template <auto function, typename... Options>
constexpr RowFunction staticMethod = rowOf<StaticMethodRow<function, Options...>>;

// `<C>`: the constructor of the signature C(P...), arguments from slot 1;
// pushes the new object's handle.
template <typename Signature, typename... Options>
struct ConstructorRow;
template <typename C, typename... P, typename... Options>
struct ConstructorRow<C(P...), Options...> {
    using Plan = ArgPlanFor<TypeList<P...>, Options...>;

    static int call(lua_State* L)
    {
        Plan::check(L, 1);
        return runRow(L, [](lua_State* state) {
            typename Plan::Values values = Plan::read(state, 1);
            C* object = std::apply([](auto&... args) { return new C(args...); }, values);
            lua_pushlightuserdata(state, object);
            return 1;
        });
    }

    static constexpr RowDoc doc{
        RowForm::constructor, slotDocsOf<Plan>, {ResultForm::newObject, typeName<C>(), 0}, {}};
};
template <typename Signature, typename... Options>
constexpr RowFunction constructor = rowOf<ConstructorRow<Signature, Options...>>;

// `delete_<C>`: a null handle does nothing. A virtual destructor runs the
// object's most derived one.
template <typename C>
int destroy(lua_State* L)
{
    checkSlotType(L, 1, LUA_TLIGHTUSERDATA);
    return runRow(L, [](lua_State* state) {
        delete static_cast<C*>(handleAt(state, 1));
        return 0;
    });
}
template <typename C>
inline constexpr RowDoc destructorDoc{
    RowForm::destructor, {}, {ResultForm::none, {}, 0}, typeName<C>()};
template <typename C>
constexpr RowFunction destructor{&destroy<C>, &destructorDoc<C>};

template <typename F>
constexpr bool isScalarField()
{
    return std::is_same_v<F, bool> || std::is_floating_point_v<F> || std::is_same_v<F, int> ||
           std::is_same_v<F, unsigned int>;
}

// `<C>_get_<field>`: numbers, integers and booleans by value, a String as a
// script string, anything else as the field's own address (not a copy).
template <auto field, typename... Options>
struct GetterRow {
    using S = FieldSignature<decltype(field)>;
    using F = typename S::Field;
    static constexpr bool byAddress = (std::is_same_v<Options, FieldAddress> || ...) ||
                                      !(isScalarField<F>() || std::is_same_v<F, String>);

    static int call(lua_State* L)
    {
        checkSelf(L);
        F& value = selfAt<typename S::Self>(L)->*field;
        if constexpr (byAddress) {
            lua_pushlightuserdata(L, &value);
        } else if constexpr (std::is_same_v<F, String>) {
            lua_pushstring(L, value.c_str());
        } else {
            pushResult<F>(L, value);
        }
        return 1;
    }

    static constexpr ResultDoc result()
    {
        if constexpr (byAddress) {
            return {ResultForm::fieldAddress, typeName<F>(), 0};
        } else if constexpr (std::is_same_v<F, String>) {
            return {ResultForm::scriptString, {}, 0};
        } else {
            return resultDoc<F>();
        }
    }
    static constexpr RowDoc doc{RowForm::getter, {}, result(), {}};
};
template <auto field, typename... Options>
constexpr RowFunction getter = rowOf<GetterRow<field, Options...>>;

// What a setter row writes: a field, or a one-parameter set method standing
// in for a field whose class must hear of every write.
template <typename T>
struct SetterTarget : FieldSignature<T> {
};
template <typename C, typename P>
struct SetterTarget<void (C::*)(P)> {
    using Self = C;
    using Field = std::remove_cvref_t<P>;
};

// `<C>_set_<field>`: slot 2 is converted without a type check (0 for a
// number that is no number, false only for nil and false).
template <auto target>
struct SetterRow {
    using S = SetterTarget<decltype(target)>;
    using F = typename S::Field;
    static_assert(isScalarField<F>() || std::is_same_v<F, String>,
                  "setters exist for number, integer, boolean and String fields");

    static int call(lua_State* L)
    {
        checkSelf(L);
        if constexpr (std::is_same_v<F, String>)
            checkFieldText(L, 2);
        return runRow(L, [](lua_State* state) {
            auto* self = selfAt<typename S::Self>(state);
            if constexpr (std::is_member_function_pointer_v<decltype(target)>)
                (self->*target)(readSlot<F, F>(state, 2));
            else
                self->*target = readSlot<F, F>(state, 2);
            return 0;
        });
    }

    static constexpr SlotDoc value[] = {{kindOf<F>(), {}, 0, {}}};
    static constexpr RowDoc doc{RowForm::setter, value, {}, {}};
};
template <auto target>
constexpr RowFunction setter = rowOf<SetterRow<target>>;

}  // namespace bind

}  // namespace Zarnock
