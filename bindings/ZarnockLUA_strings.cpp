// Rows of the engine string. Sizes and positions cross as handles to 4-byte
// cells and come back as 32-bit integers (a failed search gives -1).
#include "ZarnLuaBinding.h"
#include "ZarnString.h"
#include "ZarnockLUA_rows.h"

namespace Zarnock::zarncore {

using namespace bind;

// Only contents has a field row, and only a getter, so scripts change the text through
// setDataWithEncoding. Results that are new strings, from substr, the case changes, replace and
// the two number conversions, cross as ScriptString; c_str and getDataWithEncoding come back as
// bound. NumberToString and IntToString are static and take no String instance.
const Row stringRows[] = {
    {"String_get_contents", getter<&String::contents>},
    {"String", constructor<String()>},
    {"String_size", method<&String::size>},
    {"String_length", method<&String::length>},
    {"String_substr", method<&String::substr, Returns<ScriptString>>},
    {"String_rfind", method<&String::rfind>},
    {"String_find", method<&String::find>},
    {"String_find_last_of", method<&String::find_last_of>},
    {"String_toLowerCase", method<&String::toLowerCase, Returns<ScriptString>>},
    {"String_toUpperCase", method<&String::toUpperCase, Returns<ScriptString>>},
    {"String_replace", method<&String::replace, Returns<ScriptString>>},
    {"String_NumberToString", staticMethod<&String::NumberToString, Returns<ScriptString>>},
    {"String_IntToString", staticMethod<&String::IntToString, Returns<ScriptString>>},
    {"String_c_str", method<&String::c_str>},
    {"String_getDataWithEncoding", method<&String::getDataWithEncoding>},
    {"String_getDataSizeWithEncoding", method<&String::getDataSizeWithEncoding>},
    {"String_setDataWithEncoding", method<&String::setDataWithEncoding>},
    {"delete_String", destructor<String>},
    {nullptr, nullptr},
};

}  // namespace Zarnock::zarncore
