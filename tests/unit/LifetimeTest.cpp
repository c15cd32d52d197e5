// The lifetime token: watches taken before an owner dies read dead after it,
// whoever copied the owner or took the watch when. Back links: holders told
// once as their target dies, alone or together with others.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ZarnBackLinks.h"
#include "ZarnLifetime.h"

using namespace Zarnock;

TEST(Lifetime, WatchesReadDeadOnceTheOwnerEndsOrGoes)
{
    auto owner = std::make_unique<Lifetime>();
    const LifetimeWatch first = owner->watch();
    const LifetimeWatch second = owner->watch();
    EXPECT_TRUE(first.alive());
    owner.reset();
    EXPECT_FALSE(first.alive());
    EXPECT_FALSE(second.alive());

    Lifetime ending;
    const LifetimeWatch before = ending.watch();
    ending.end();
    EXPECT_FALSE(before.alive()) << "end() comes before the destructor";
    EXPECT_FALSE(ending.watch().alive()) << "a watch taken after the end";
    EXPECT_FALSE(LifetimeWatch().alive()) << "a watch of nothing";
}

// A successor made where the owner was, as the allocator is free to place it,
// has a life of its own: a watch of the old owner never takes it for its own.
TEST(Lifetime, WatchesOfOneLifeAreTheSameLifeAfterItEnds)
{
    auto owner = std::make_unique<Lifetime>();
    const LifetimeWatch first = owner->watch();
    const LifetimeWatch second = owner->watch();
    Lifetime other;
    EXPECT_TRUE(first.watchesSameLifeAs(second));
    EXPECT_FALSE(first.watchesSameLifeAs(other.watch()));
    owner.reset();
    EXPECT_TRUE(first.watchesSameLifeAs(second)) << "one life, though over";
    owner = std::make_unique<Lifetime>();
    EXPECT_FALSE(first.watchesSameLifeAs(owner->watch())) << "the successor";
    EXPECT_FALSE(LifetimeWatch().watchesSameLifeAs(LifetimeWatch())) << "watches of nothing";
    Lifetime ended;
    ended.end();
    EXPECT_FALSE(ended.watch().watchesSameLifeAs(ended.watch())) << "taken after the end";
}

TEST(Lifetime, ACopyHasALifeOfItsOwn)
{
    auto original = std::make_unique<Lifetime>();
    Lifetime copy(*original);
    Lifetime assigned;
    const LifetimeWatch assignedWatch = assigned.watch();
    assigned = *original;
    const LifetimeWatch originalWatch = original->watch();

    original.reset();
    EXPECT_FALSE(originalWatch.alive());
    EXPECT_TRUE(copy.watch().alive()) << "the copy outlives the original";
    EXPECT_TRUE(assignedWatch.alive()) << "assignment keeps the target's own life";
    copy.end();
    EXPECT_TRUE(assignedWatch.alive());
}

// Back links: a target that keeps who points at it and tells them as it dies.
namespace {

struct Target {
    ~Target() { links.tellHolders(this); }
    BackLinks<Target>& getBackLinks() { return links; }
    BackLinks<Target> links;
};

// Points at targets, each entry standing once in the target's links.
struct Holder final : LinkHolder<Target> {
    ~Holder()
    {
        for (Target* target : targets)
            target->links.remove(this);
    }
    void take(Target* target)
    {
        targets.push_back(target);
        target->links.add(this);
    }
    void forgetLink(Target* dying) override
    {
        ++told;
        std::erase(targets, dying);
        dying->links.remove(this);  // what a holder's own drop does: nothing is left
    }
    // One pass over the list, as forgetTogether wants.
    void drop(const DyingSet& dying)
    {
        ++passes;
        std::erase_if(targets, [&dying](const Target* target) { return dying.has(target); });
    }

    std::vector<Target*> targets;
    int told = 0;
    int passes = 0;
};

}  // namespace

TEST(BackLinks, ADyingTargetTellsEachHolderOnceWhateverItsLinks)
{
    Holder twice, once, gone;
    auto target = std::make_unique<Target>();
    Target other;
    twice.take(target.get());
    twice.take(&other);
    twice.take(target.get());
    once.take(target.get());
    {
        Holder early;
        early.take(target.get());
    }
    gone.take(target.get());
    gone.targets.clear();
    target->links.remove(&gone);

    target.reset();
    EXPECT_EQ(twice.told, 1);
    EXPECT_EQ(twice.targets, std::vector<Target*>{&other});
    EXPECT_EQ(once.told, 1);
    EXPECT_TRUE(once.targets.empty());
    EXPECT_EQ(gone.told, 0) << "a holder that dropped its link is not told";
}

TEST(BackLinks, TargetsForgottenTogetherNoLongerTellTheHolder)
{
    Holder holder;
    auto first = std::make_unique<Target>();
    auto second = std::make_unique<Target>();
    Target stays;
    holder.take(first.get());
    holder.take(&stays);
    holder.take(second.get());
    holder.take(first.get());

    forgetTogether(&holder, std::vector<Target*>{first.get(), second.get()}, &Target::links,
                   &Holder::drop);
    EXPECT_EQ(holder.passes, 1);
    EXPECT_EQ(holder.targets, std::vector<Target*>{&stays});
    EXPECT_TRUE(first->links.getHolders().empty());
    first.reset();
    second.reset();
    EXPECT_EQ(holder.told, 0);
}

TEST(BackLinks, ALinkClearsWhenItsTargetDiesAndLeavesItWhenItGoesFirst)
{
    auto target = std::make_unique<Target>();
    Target other;
    Link<Target> link;
    link = target.get();
    {
        Link<Target> shortLived(target.get());
        EXPECT_EQ(target->links.getHolders().size(), 2u);
    }
    EXPECT_EQ(target->links.getHolders().size(), 1u) << "a link that dies first leaves";
    link = &other;
    EXPECT_TRUE(target->links.getHolders().empty()) << "a link set elsewhere leaves";
    link = target.get();
    target.reset();
    EXPECT_EQ(link.get(), nullptr);
    EXPECT_TRUE(other.links.getHolders().empty());
}
