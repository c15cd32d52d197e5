// Plain pointers that holders keep to an object which may die before them.
// The object (the target) keeps BackLinks, its holders once per pointer: a
// holder adds itself when it takes a pointer and removes itself when it drops
// one or dies. The target's destructor calls tellHolders, and each holder
// forgets the target once. Holders about to lose many targets at once forget
// them together, in one pass over their own lists (forgetTogether). Where a
// caller only needs to ask afterwards whether something died, a
// LifetimeWatch serves instead. Main thread.
#pragma once

#include <algorithm>
#include <functional>
#include <unordered_set>
#include <vector>

namespace Zarnock {

// A holder of any kind, for targets that several kinds of holder point at.
template <class Target>
class LinkHolder {
public:
    // The target is being destroyed and some of its parts may be gone: drop
    // every pointer to it, comparing its address only. Its BackLinks are
    // empty by now, so removing this holder from them changes nothing.
    virtual void forgetLink(Target* dying) = 0;

protected:
    LinkHolder() = default;
    ~LinkHolder() = default;
    LinkHolder(const LinkHolder&) = default;
    LinkHolder& operator=(const LinkHolder&) = default;
};

// Holder is the class whose forgetLink(Target*) is called: any LinkHolder by
// default, or one class when only that class points at the target.
template <class Target, class Holder = LinkHolder<Target>>
class BackLinks {
public:
    BackLinks() = default;
    // The holders point at this target, not at a copy.
    BackLinks(const BackLinks&) = delete;
    BackLinks& operator=(const BackLinks&) = delete;

    void add(Holder* holder) { holders.push_back(holder); }
    // One entry of the holder, when it has one.
    void remove(const Holder* holder)
    {
        const auto found = std::find(holders.begin(), holders.end(), holder);
        if (found != holders.end())
            holders.erase(found);
    }
    void removeAll(const Holder* holder) { std::erase(holders, holder); }
    bool has(const Holder* holder) const
    {
        return std::find(holders.begin(), holders.end(), holder) != holders.end();
    }
    // One entry per pointer.
    const std::vector<Holder*>& getHolders() const { return holders; }

    // For the target's destructor: each holder forgets it once, in address
    // order. The list is emptied first, so what the holders remove while they
    // forget is gone already; no holder may destroy another meanwhile.
    void tellHolders(Target* dying)
    {
        std::vector<Holder*> told;
        told.swap(holders);
        if (told.size() > 1) {
            std::sort(told.begin(), told.end(), std::less<Holder*>());
            told.erase(std::unique(told.begin(), told.end()), told.end());
        }
        for (Holder* holder : told)
            holder->forgetLink(dying);
    }

private:
    std::vector<Holder*> holders;
};

// Targets that die, one or many together, found by address alone: a dying
// target's derived parts may already be gone. Null is never among them.
class DyingSet {
public:
    explicit DyingSet(const void* target) : only(target) {}
    template <class Target>
    explicit DyingSet(const std::vector<Target*>& dying) : many(dying.begin(), dying.end())
    {
    }

    bool has(const void* address) const
    {
        return address && (address == only || (!many.empty() && many.count(address) != 0));
    }

private:
    const void* only = nullptr;
    std::unordered_set<const void*> many;
};

// Many targets about to die together, each of which would otherwise walk the
// holder's lists as it dies: the holder's drop makes one pass over its lists,
// then each target drops its links to the holder, so its destructor no
// longer calls it. links names the targets' BackLinks member.
template <class Target, class Holder, class Links>
void forgetTogether(Holder* holder, const std::vector<Target*>& dying, Links Target::*links,
                    void (Holder::*drop)(const DyingSet&))
{
    (holder->*drop)(DyingSet(dying));
    for (Target* target : dying)
        (target->*links).removeAll(holder);
}

// A pointer that its target clears when it dies. The target keeps its
// holders as BackLinks<Target>, handed out by getBackLinks(). Neither copied
// nor moved: the target keeps this link's address.
template <class Target>
class Link final : public LinkHolder<Target> {
public:
    Link() = default;
    explicit Link(Target* newTarget) { set(newTarget); }
    ~Link() { set(nullptr); }
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    Link& operator=(Target* newTarget)
    {
        set(newTarget);
        return *this;
    }
    Target* get() const { return target; }
    operator Target*() const { return target; }
    Target* operator->() const { return target; }

private:
    void forgetLink(Target*) override { target = nullptr; }
    void set(Target* newTarget)
    {
        if (target)
            target->getBackLinks().remove(this);
        target = newTarget;
        if (target)
            target->getBackLinks().add(this);
    }

    Target* target = nullptr;
};

}  // namespace Zarnock
