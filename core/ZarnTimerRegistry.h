// The registration list of the timer and tween managers: objects register on
// construction and unregister on destruction, possibly from inside a walk
// (a listener deleting its own timer or tween). A walk covers the objects
// listed when it starts and skips those removed meanwhile, and ends where a
// visit deletes the registry's manager; it never owns them.
// Each listed object keeps a back link per entry (its registryLinks), so one
// that dies leaves every registry listing it, a script's manager's too, and a
// registry that dies first is forgotten by what it listed.
#pragma once

#include <algorithm>
#include <vector>

#include "ZarnBackLinks.h"
#include "ZarnLifetime.h"

namespace Zarnock {

template <class T>
class TimerRegistry {
public:
    TimerRegistry() = default;
    ~TimerRegistry()
    {
        for (T* item : items)
            item->registryLinks.removeAll(this);
    }
    // The listed objects keep this registry's address.
    TimerRegistry(const TimerRegistry&) = delete;
    TimerRegistry& operator=(const TimerRegistry&) = delete;

    // A null item is not listed.
    void add(T* item)
    {
        if (!item)
            return;
        items.push_back(item);
        item->registryLinks.add(this);
        // A new object may reuse the address of one deleted during the walk.
        if (walkDepth > 0)
            std::erase(removedDuringWalk, item);
    }

    // Removes every entry of the item. Only a listed item is touched: one
    // that died has left the list.
    void remove(T* item)
    {
        if (erase(item))
            item->registryLinks.removeAll(this);
    }

    // Calls visit(item) in list order; a visit returning true ends the walk.
    // Objects registered during the walk wait for the next one.
    template <class Visit>
    void walk(Visit visit)
    {
        const std::vector<T*> snapshot = items;
        const LifetimeWatch self = life.watch();
        ++walkDepth;
        for (T* item : snapshot) {
            if (wasRemoved(item))
                continue;
            const bool done = visit(item);
            // Nothing of a registry deleted by the visit may be read again.
            if (!self.alive())
                return;
            if (done)
                break;
        }
        if (--walkDepth == 0)
            removedDuringWalk.clear();
    }

    const std::vector<T*>& getItems() const { return items; }
    bool contains(T* item) const { return holds(items, item); }

private:
    friend class BackLinks<T, TimerRegistry>;

    // Called by a dying item that this registry lists.
    void forgetLink(T* dying) { erase(dying); }
    // Every entry of the item leaves the list, and running walks skip it;
    // whether it was listed.
    bool erase(T* item)
    {
        const size_t erased = std::erase(items, item);
        if (walkDepth > 0)
            removedDuringWalk.push_back(item);
        return erased != 0;
    }
    bool wasRemoved(T* item) const { return holds(removedDuringWalk, item); }
    static bool holds(const std::vector<T*>& list, T* item)
    {
        return std::find(list.begin(), list.end(), item) != list.end();
    }

    std::vector<T*> items;
    std::vector<T*> removedDuringWalk;
    int walkDepth = 0;
    Lifetime life;
};

}  // namespace Zarnock
