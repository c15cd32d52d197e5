// Whether an object still lives after a call that may have destroyed it. The
// owner keeps a Lifetime member, which ends when the owner's destructor calls
// end() or, at the latest, when the member itself goes; a LifetimeWatch taken
// before the call tells afterwards, without touching the owner. Main thread.
#pragma once

#include <memory>

namespace Zarnock {

class LifetimeWatch {
public:
    // Watches nothing: never alive.
    LifetimeWatch() = default;

    bool alive() const { return !life.expired(); }
    // Whether both watch one life, alive or over. Told by the life's shared
    // record, which the watches keep: a later owner at the same address has
    // a record of its own. Never true of a watch of nothing.
    bool watchesSameLifeAs(const LifetimeWatch& other) const
    {
        return !isOfNothing() && !life.owner_before(other.life) && !other.life.owner_before(life);
    }

private:
    friend class Lifetime;
    struct Life {};
    explicit LifetimeWatch(std::weak_ptr<const Life> newLife) : life(std::move(newLife)) {}

    bool isOfNothing() const
    {
        const std::weak_ptr<const Life> nothing;
        return !life.owner_before(nothing) && !nothing.owner_before(life);
    }

    std::weak_ptr<const Life> life;
};

class Lifetime {
public:
    Lifetime() = default;
    // A copy belongs to another object, which has a life of its own.
    Lifetime(const Lifetime&) : Lifetime() {}
    Lifetime& operator=(const Lifetime&) { return *this; }

    LifetimeWatch watch() const { return LifetimeWatch(life); }
    // Every watch reads dead from here on.
    void end() { life.reset(); }

private:
    std::shared_ptr<const LifetimeWatch::Life> life = std::make_shared<LifetimeWatch::Life>();
};

}  // namespace Zarnock
