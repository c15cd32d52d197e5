// A list that owns its items, each of which may also be deleted on its own
// (from a script): the list stands in the item's back links, so an item that
// dies leaves it and is never deleted twice. Items hand out their
// BackLinks<T> as getBackLinks(). Main thread.
#pragma once

#include <vector>

#include "ZarnBackLinks.h"

namespace Zarnock {

template <class T>
class OwningList final : public LinkHolder<T> {
public:
    OwningList() = default;
    ~OwningList() { clear(); }
    OwningList(const OwningList&) = delete;
    OwningList& operator=(const OwningList&) = delete;

    void add(T* item)
    {
        items.push_back(item);
        item->getBackLinks().add(this);
    }
    // Drops the item without deleting it.
    void forget(T* item)
    {
        item->getBackLinks().remove(this);
        std::erase(items, item);
    }
    // Each item tells this list as it dies, which is empty by then.
    void clear()
    {
        std::vector<T*> dying;
        dying.swap(items);
        for (T* item : dying)
            delete item;
    }

    const std::vector<T*>& getItems() const { return items; }

private:
    void forgetLink(T* dying) override { std::erase(items, dying); }

    std::vector<T*> items;
};

}  // namespace Zarnock
