-- StringArray: a list of texts from the game's library, owned by the script.
-- StringArray.take(handle) gives its texts as a Lua list and frees it.
require "class"

StringArray = class.list(class.bound("Project", "StringArray"))

return StringArray
