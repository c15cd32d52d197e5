// The registration list of the timer and tween managers: objects register on
// construction and unregister on destruction, possibly from inside a walk
// (a listener deleting its own timer or tween). A walk covers the objects
// listed when it starts and skips those removed meanwhile; it never owns them.
#pragma once

#include <algorithm>
#include <vector>

namespace Zarnock {

template <class T>
class TimerRegistry {
public:
    void add(T* item)
    {
        items.push_back(item);
        // A new object may reuse the address of one deleted during the walk.
        if (walkDepth > 0)
            std::erase(removedDuringWalk, item);
    }

    // Removes every entry of the item.
    void remove(T* item)
    {
        std::erase(items, item);
        if (walkDepth > 0)
            removedDuringWalk.push_back(item);
    }

    // Calls visit(item) in list order; a visit returning true ends the walk.
    // Objects registered during the walk wait for the next one.
    template <class Visit>
    void walk(Visit visit)
    {
        const std::vector<T*> snapshot = items;
        ++walkDepth;
        for (T* item : snapshot) {
            if (wasRemoved(item))
                continue;
            if (visit(item))
                break;
        }
        if (--walkDepth == 0)
            removedDuringWalk.clear();
    }

    const std::vector<T*>& getItems() const { return items; }
    bool contains(T* item) const { return holds(items, item); }

private:
    bool wasRemoved(T* item) const { return holds(removedDuringWalk, item); }
    static bool holds(const std::vector<T*>& list, T* item)
    {
        return std::find(list.begin(), list.end(), item) != list.end();
    }

    std::vector<T*> items;
    std::vector<T*> removedDuringWalk;
    int walkDepth = 0;
};

}  // namespace Zarnock
