// A list that owns its items, each of which may also be deleted on its own
// (from a script): such an item tells its list from its destructor through
// forget(), so the list never deletes it twice. Main thread.
#pragma once

#include <vector>

namespace Zarnock {

template <class T>
class OwningList {
public:
    OwningList() = default;
    ~OwningList() { clear(); }
    OwningList(const OwningList&) = delete;
    OwningList& operator=(const OwningList&) = delete;

    void add(T* item) { items.push_back(item); }
    // Drops the item without deleting it.
    void forget(T* item) { std::erase(items, item); }
    // The items' destructors may call forget(): the list is empty by then.
    void clear()
    {
        std::vector<T*> dying;
        dying.swap(items);
        for (T* item : dying)
            delete item;
    }

    const std::vector<T*>& getItems() const { return items; }

private:
    std::vector<T*> items;
};

}  // namespace Zarnock
