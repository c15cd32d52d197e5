// Rows of the file layer and byte buffers. Element sizes, counts and offsets
// cross as handles to 4-byte cells.
#include "OSBasics.h"
#include "ZarnData.h"
#include "ZarnLuaBinding.h"
#include "ZarnockLUA_rows.h"

namespace Zarnock::zarncore {

using namespace bind;

// OSBasics has only staticMethod rows and no constructor row, so scripts reach open, read, seek
// and the rest without an OSBasics object, though a delete_OSBasics row still exists. Fields cross
// through getter<> and setter<> rows named Class_get_field and Class_set_field. OSFILE's fileType
// and each of the six OSFileEntry fields have both, so a script can read and write every one of
// them. Data_getAsString returns through Returns<ScriptString>, a different policy from the
// Returns<NewString> used for String results in other tables, while Data_getData is bound with no
// return policy. The null pair ends the table.
const Row fileRows[] = {
    {"OSBasics_open", staticMethod<&OSBasics::open>},
    {"OSBasics_close", staticMethod<&OSBasics::close>},
    {"OSBasics_read", staticMethod<&OSBasics::read>},
    {"OSBasics_write", staticMethod<&OSBasics::write>},
    {"OSBasics_seek", staticMethod<&OSBasics::seek>},
    {"OSBasics_tell", staticMethod<&OSBasics::tell>},
    {"OSBasics_isFolder", staticMethod<&OSBasics::isFolder>},
    {"OSBasics_createFolder", staticMethod<&OSBasics::createFolder>},
    {"OSBasics_removeItem", staticMethod<&OSBasics::removeItem>},
    {"delete_OSBasics", destructor<OSBasics>},

    {"OSFILE_get_fileType", getter<&OSFILE::fileType>},
    {"OSFILE_set_fileType", setter<&OSFILE::fileType>},
    {"OSFILE", constructor<OSFILE()>},
    {"OSFILE_debugDump", method<&OSFILE::debugDump>},
    {"delete_OSFILE", destructor<OSFILE>},

    {"OSFileEntry_get_name", getter<&OSFileEntry::name>},
    {"OSFileEntry_get_extension", getter<&OSFileEntry::extension>},
    {"OSFileEntry_get_nameWithoutExtension", getter<&OSFileEntry::nameWithoutExtension>},
    {"OSFileEntry_get_basePath", getter<&OSFileEntry::basePath>},
    {"OSFileEntry_get_fullPath", getter<&OSFileEntry::fullPath>},
    {"OSFileEntry_get_type", getter<&OSFileEntry::type>},
    {"OSFileEntry_set_name", setter<&OSFileEntry::name>},
    {"OSFileEntry_set_extension", setter<&OSFileEntry::extension>},
    {"OSFileEntry_set_nameWithoutExtension", setter<&OSFileEntry::nameWithoutExtension>},
    {"OSFileEntry_set_basePath", setter<&OSFileEntry::basePath>},
    {"OSFileEntry_set_fullPath", setter<&OSFileEntry::fullPath>},
    {"OSFileEntry_set_type", setter<&OSFileEntry::type>},
    {"OSFileEntry", constructor<OSFileEntry()>},
    {"delete_OSFileEntry", destructor<OSFileEntry>},

    {"Data", constructor<Data()>},
    {"Data_loadFromFile", method<&Data::loadFromFile>},
    {"Data_getAsString", method<&Data::getAsString, Returns<ScriptString>>},
    {"Data_setFromString", method<&Data::setFromString>},
    {"Data_saveToFile", method<&Data::saveToFile>},
    {"Data_getData", method<&Data::getData>},
    {"delete_Data", destructor<Data>},
    {nullptr, nullptr},
};

}  // namespace Zarnock::zarncore
