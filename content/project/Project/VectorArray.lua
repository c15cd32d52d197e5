-- VectorArray: a list of positions from the game's library, owned by the
-- script. VectorArray.take(handle) gives them as {x, y, z} tables and frees
-- the list and the vector copies that reading it made.
require "Zarnock"

local function to_table(vector)
    local point = {x = Zarncore.Vector3_get_x(vector), y = Zarncore.Vector3_get_y(vector),
                   z = Zarncore.Vector3_get_z(vector)}
    Zarncore.delete_Vector3(vector)
    return point
end

VectorArray = class.list(class.bound("Project", "VectorArray"), to_table)

return VectorArray
