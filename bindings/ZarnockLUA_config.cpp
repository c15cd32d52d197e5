// Rows of object-tree entries and configuration files.
#include "ZarnConfig.h"
#include "ZarnLuaBinding.h"
#include "ZarnObject.h"
#include "ZarnockLUA_rows.h"

namespace Zarnock::zarncore {

using namespace bind;

// Each row's name is what scripts call in the Zarncore table: Class_get_field and Class_set_field
// for a field, the bare class name for its constructor, delete_Class for its destructor,
// Class_method otherwise. Getters and setters cover the same seven fields. pick names the addChild
// overload taking a const String&, since an overloaded member's address needs a target type.
// getStringValue is marked Returns<NewString>, giving its description the newString result form.
// The closing null pair is where openLibrary stops reading this table, and a table without it
// would be read past its end.
const Row configRows[] = {
    {"ObjectEntry_get_type", getter<&ObjectEntry::type>},
    {"ObjectEntry_get_name", getter<&ObjectEntry::name>},
    {"ObjectEntry_get_NumberVal", getter<&ObjectEntry::NumberVal>},
    {"ObjectEntry_get_intVal", getter<&ObjectEntry::intVal>},
    {"ObjectEntry_get_stringVal", getter<&ObjectEntry::stringVal>},
    {"ObjectEntry_get_boolVal", getter<&ObjectEntry::boolVal>},
    {"ObjectEntry_get_length", getter<&ObjectEntry::length>},
    {"ObjectEntry_set_type", setter<&ObjectEntry::type>},
    {"ObjectEntry_set_name", setter<&ObjectEntry::name>},
    {"ObjectEntry_set_NumberVal", setter<&ObjectEntry::NumberVal>},
    {"ObjectEntry_set_intVal", setter<&ObjectEntry::intVal>},
    {"ObjectEntry_set_stringVal", setter<&ObjectEntry::stringVal>},
    {"ObjectEntry_set_boolVal", setter<&ObjectEntry::boolVal>},
    {"ObjectEntry_set_length", setter<&ObjectEntry::length>},
    {"ObjectEntry", constructor<ObjectEntry()>},
    {"ObjectEntry_addChild", method<pick<ObjectEntry*(const String&)>(&ObjectEntry::addChild)>},
    {"ObjectEntry_Clear", method<&ObjectEntry::Clear>},
    {"delete_ObjectEntry", destructor<ObjectEntry>},

    {"Config", constructor<Config()>},
    {"Config_loadConfig", method<&Config::loadConfig>},
    {"Config_saveConfig", method<&Config::saveConfig>},
    {"Config_getEntry", method<&Config::getEntry>},
    {"Config_setStringValue", method<&Config::setStringValue>},
    {"Config_setNumericValue", method<&Config::setNumericValue>},
    {"Config_getNumericValue", method<&Config::getNumericValue>},
    {"Config_getStringValue", method<&Config::getStringValue, Returns<NewString>>},
    {"delete_Config", destructor<Config>},
    {nullptr, nullptr},
};

}  // namespace Zarnock::zarncore
