// The lifetime token: watches taken before an owner dies read dead after it,
// whoever copied the owner or took the watch when.
#include <gtest/gtest.h>

#include <memory>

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
