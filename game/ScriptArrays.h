// The lists that the project bridge hands to scripts: EntityArray,
// StringArray and VectorArray. Each is a copy taken when the bridge made it,
// owned by the script and freed through the library's delete rows; an
// EntityArray never owns the entities it lists. Main thread.
#pragma once

#include <string>
#include <vector>

#include "ZarnVector3.h"

namespace Zarnock {

class SceneEntity;

template <typename T>
class ScriptArray {
public:
    ScriptArray() = default;
    template <typename List>
    explicit ScriptArray(const List& list) : items(list.begin(), list.end())
    {
    }

    int size() const { return static_cast<int>(items.size()); }
    // Out of range gives the empty value: null, "" or (0, 0, 0).
    T get(int i) const { return i >= 0 && i < size() ? items[static_cast<size_t>(i)] : T{}; }

private:
    std::vector<T> items;
};

using EntityArray = ScriptArray<SceneEntity*>;
using StringArray = ScriptArray<std::string>;
using VectorArray = ScriptArray<Vector3>;

}  // namespace Zarnock
