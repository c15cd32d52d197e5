/*
 * Tests Timer and the services' TimerManager by feeding chosen tick counts to updateTimers and
 * counting TIMER_ELAPSED deliveries through FireCounter. A timer's first update only marks its
 * start. After that, a trigger-mode timer fires once per update in which strictly more than its
 * interval has passed since its last fire, pause or reset. Every Timer is listed in the services'
 * manager for its whole life, and scripts may list timers in managers of their own. Several tests
 * therefore delete timers or managers from inside a listener to pin down which entries a pass
 * still reaches.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ZarnCoreServices.h"
#include "ZarnEvent.h"
#include "ZarnTimer.h"
#include "ZarnTimerManager.h"

using namespace Zarnock;

namespace {

// Counts TIMER_ELAPSED and remembers the timer's elapsed seconds at each fire.
class FireCounter : public EventHandler {
public:
    // Keeps a non-owning pointer to the timer and subscribes to TIMER_ELAPSED on it.
    explicit FireCounter(Timer& newTimer) : timer(&newTimer)
    {
        newTimer.addEventListener(this, Timer::TIMER_ELAPSED);
    }

    // Checks that each delivery comes from the watched timer and records getElapsedf at that
    // moment. It then runs onFire, which tests use to delete or create timers and managers in the
    // middle of an update.
    void handleEvent(Event* event) override
    {
        EXPECT_EQ(event->getDispatcher(), timer);
        EXPECT_EQ(std::string(event->getEventType().c_str()), "Event");
        elapsedAtFire.push_back(timer->getElapsedf());
        if (onFire)
            onFire();
    }

    int fires() const { return static_cast<int>(elapsedAtFire.size()); }

    Timer* timer;
    // One entry per fire, so its size is the fire count.
    std::vector<Number> elapsedAtFire;
    std::function<void()> onFire;
};

class TimerTest : public ::testing::Test {
protected:
    // Each test expects fresh services; TimersRegisterForTheirWholeLife first checks that the
    // timer list starts empty.
    void TearDown() override { delete CoreServices::getInstance(); }

    // One frame of the services' timer pass. Ticks stay above 0, which
    // means "not started".
    void frame(unsigned int ticks) { manager()->updateTimers(ticks); }

    static TimerManager* manager() { return CoreServices::getInstance()->getTimerManager(); }
};

// One scenario: tick counts fed in turn, with the fire count expected after each.
struct FireCase {
    const char* name;
    int interval;
    std::vector<unsigned int> ticks;
    std::vector<int> firesAfterEach;
};

TEST_F(TimerTest, TriggerTimerFiresWhenMoreThanItsIntervalHasPassed)
{
    // In "1 ms is not more than 1 ms", 100 marks the start, 101 is 1 ms on and does not fire, and
    // 102 is 2 ms on and fires. After the long gap, the 10 ms timer fires at 5000, not at 5005,
    // and again at 5011, 11 ms after that fire.
    const FireCase cases[] = {
        {"first update only starts", 1, {100}, {0}},
        {"second update 2 ms later fires", 1, {100, 102}, {0, 1}},
        {"1 ms is not more than 1 ms", 1, {100, 101, 102}, {0, 0, 1}},
        {"same millisecond twice", 1, {100, 103, 103}, {0, 1, 1}},
        {"every frame at 16 ms", 1, {100, 116, 132, 148}, {0, 1, 2, 3}},
        {"once per update after a long gap", 10, {100, 5000, 5005, 5011}, {0, 1, 1, 2}},
        {"exactly the interval does not fire", 50, {100, 150, 151}, {0, 0, 1}},
        {"negative interval never fires", -1, {100, 200, 90000}, {0, 0, 0}},
    };
    for (const FireCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Both timer and counter are destroyed at the end of each iteration, so every case starts
        // with an unstarted timer.
        Timer timer(true, c.interval);
        FireCounter counter(timer);
        for (size_t i = 0; i < c.ticks.size(); ++i) {
            frame(c.ticks[i]);
            EXPECT_EQ(counter.fires(), c.firesAfterEach[i]) << "after update " << i;
        }
    }
}

TEST_F(TimerTest, ListenerReadsTheTimeSinceThePreviousFire)
{
    Timer timer(true, 1);
    FireCounter counter(timer);
    for (unsigned int ticks : {1000u, 1016u, 1050u})
        frame(ticks);
    ASSERT_EQ(counter.fires(), 2);
    // 1000 starts the timer and 1016 fires with 16 ms passed. 1050 fires with 34 ms since the fire
    // at 1016, not 50 ms since the start.
    EXPECT_DOUBLE_EQ(counter.elapsedAtFire[0], 0.016);
    EXPECT_DOUBLE_EQ(counter.elapsedAtFire[1], 0.034);
}

TEST_F(TimerTest, TimerWithoutTriggerModeNeverFiresButCounts)
{
    Timer timer(false, 1);
    FireCounter counter(timer);
    for (unsigned int ticks : {1000u, 1500u, 2250u})
        frame(ticks);
    EXPECT_EQ(counter.fires(), 0);
    // 1.25 s is 2250 minus the start at 1000; getTicks holds the latest update's count.
    EXPECT_DOUBLE_EQ(timer.getElapsedf(), 1.25);
    EXPECT_EQ(timer.getTicks(), 2250u);
}

TEST_F(TimerTest, PausedTimerCountsButNeverFiresAndResumesFromItsLastUpdate)
{
    Timer timer(true, 5);
    FireCounter counter(timer);
    frame(100);
    frame(110);
    ASSERT_EQ(counter.fires(), 1);

    timer.Pause(true);
    EXPECT_TRUE(timer.isPaused());
    EXPECT_EQ(timer.getElapsedf(), 0);
    frame(200);
    frame(300);
    EXPECT_EQ(counter.fires(), 1);
    // 190 ms from the fire at 110 to 300: updates while paused still count time.
    EXPECT_DOUBLE_EQ(timer.getElapsedf(), 0.19);

    timer.Pause(false);
    // After resuming, the count runs from the paused update at 300. At 304, 4 ms is within the 5
    // ms interval; at 306, 6 ms fires.
    frame(304);
    EXPECT_EQ(counter.fires(), 1) << "the paused time is not counted";
    frame(306);
    EXPECT_EQ(counter.fires(), 2);
}

TEST_F(TimerTest, ResetMakesTheNextUpdateAStart)
{
    Timer timer(true, 1);
    FireCounter counter(timer);
    frame(100);
    EXPECT_EQ(timer.getTicks(), 0u) << "a new timer's first update only marks its start";
    frame(200);
    // The update at 200 fired, 100 ms after the start. After Reset, 300 only marks a new start,
    // and 302 fires 2 ms later.
    timer.Reset();
    EXPECT_EQ(timer.getTicks(), 0u);
    frame(300);
    EXPECT_EQ(counter.fires(), 1);
    EXPECT_EQ(timer.getTicks(), 0u) << "the start is not an update's tick count";
    frame(302);
    EXPECT_EQ(counter.fires(), 2);
}

TEST_F(TimerTest, PolledTimerElapsesOncePerInterval)
{
    Timer timer(false, 100);
    frame(1000);
    frame(1100);
    EXPECT_FALSE(timer.hasElapsed()) << "100 ms is not more than 100 ms";
    frame(1101);
    EXPECT_TRUE(timer.hasElapsed());
    EXPECT_FALSE(timer.hasElapsed()) << "the count restarted at the last update";
    // With interval 0, any passed millisecond counts: 1 ms at 1102 is more than 0.
    timer.setTimerInterval(0);
    frame(1102);
    EXPECT_TRUE(timer.hasElapsed());
}

// Until its second update a timer has only marked its start: no time has
// passed, and asking leaves the count running from that start.
TEST_F(TimerTest, APolledTimerAskedBeforeItsSecondUpdateHasNotElapsed)
{
    Timer timer(false, 50);
    EXPECT_FALSE(timer.hasElapsed()) << "never updated";
    frame(1000);
    EXPECT_FALSE(timer.hasElapsed()) << "only the start is marked";
    frame(1040);
    EXPECT_FALSE(timer.hasElapsed()) << "40 ms since the start";
    frame(1051);
    EXPECT_TRUE(timer.hasElapsed()) << "51 ms since the start";
    EXPECT_FALSE(timer.hasElapsed());
    timer.Reset();
    frame(2000);
    EXPECT_FALSE(timer.hasElapsed()) << "a reset timer marks its start anew";
    frame(2051);
    EXPECT_TRUE(timer.hasElapsed());
}

TEST_F(TimerTest, TimersRegisterForTheirWholeLife)
{
    EXPECT_TRUE(manager()->getTimers().empty());
    {
        Timer first(true, 1);
        Timer second(false, 1);
        // Listed in construction order by their constructors alone, with no addTimer call.
        EXPECT_EQ(manager()->getTimers(), (std::vector<Timer*>{&first, &second}));
    }
    EXPECT_TRUE(manager()->getTimers().empty());
}

TEST_F(TimerTest, TimerDeletedByItsOwnListenerTouchesNothingFreed)
{
    // Created first, so it is listed before survivor and is deleted before survivor's turn in the
    // same pass.
    Timer* doomed = new Timer(true, 1);
    Timer survivor(true, 1);
    FireCounter doomedCounter(*doomed);
    FireCounter survivorCounter(survivor);
    doomedCounter.onFire = [&] { delete doomed; };

    frame(100);
    frame(110);

    EXPECT_EQ(doomedCounter.fires(), 1);
    EXPECT_EQ(survivorCounter.fires(), 1) << "the timer after it is still updated";
    EXPECT_EQ(manager()->getTimers(), std::vector<Timer*>{&survivor});
}

TEST_F(TimerTest, TimerDeletedByAnEarlierTimersListenerIsSkipped)
{
    // killer is listed before victim, so victim dies while the pass has yet to reach it, and the
    // pass must still reach after.
    Timer killer(true, 1);
    Timer* victim = new Timer(true, 1);
    Timer after(true, 1);
    FireCounter killerCounter(killer);
    FireCounter afterCounter(after);
    killerCounter.onFire = [&] { delete victim; };

    frame(100);
    frame(110);

    EXPECT_EQ(killerCounter.fires(), 1);
    EXPECT_EQ(afterCounter.fires(), 1) << "deleting an earlier entry skips nobody";
}

// A manager a script made lists a timer that dies, twice around one that
// lives; the services' manager lists both as well.
struct OwnTimers {
    // The body runs after every member below is initialized, so doomed and kept exist here. doomed
    // is listed twice to check that every entry of a deleted timer goes.
    OwnTimers()
    {
        own.addTimer(doomed);
        own.addTimer(&kept);
        own.addTimer(doomed);
    }

    TimerManager own;
    Timer* doomed = new Timer(true, 1);
    Timer kept{true, 1};
    FireCounter doomedCounter{*doomed};
};

struct TimerEndCase {
    const char* name;
    std::function<void(OwnTimers&)> end;
};

// However the timer dies, each manager that listed it, a script's own or
// the services', lists only the timer that lives, and updates only that one.
TEST_F(TimerTest, DeletedTimerLeavesAManagerOfAScriptsOwn)
{
    const TimerEndCase cases[] = {
        {"deleted, then its manager updated", [](OwnTimers& rig) { delete rig.doomed; }},
        {"deleted after another manager that listed it",
         [](OwnTimers& rig) {
             // A second manager lists the same timers and dies first; deleting it must leave both
             // the timers and the first manager's list intact.
             auto* gone = new TimerManager();
             gone->addTimer(rig.doomed);
             gone->addTimer(&rig.kept);
             delete gone;
             delete rig.doomed;
         }},
        {"deleted by its listener during its manager's update",
         [](OwnTimers& rig) {
             rig.doomedCounter.onFire = [&rig] { delete rig.doomed; };
             // 100 starts all three entries. At 110 doomed fires and its listener deletes it, with
             // kept and doomed's second entry still ahead in the pass.
             rig.own.updateTimers(100);
             rig.own.updateTimers(110);
             EXPECT_EQ(rig.doomedCounter.fires(), 1) << "its second entry is skipped";
         }},
    };
    // A case that fails stops before its update touches what died.
    const auto check = [this](const TimerEndCase& c) {
        OwnTimers rig;
        c.end(rig);
        ASSERT_EQ(rig.own.getTimers(), std::vector<Timer*>{&rig.kept});
        EXPECT_EQ(manager()->getTimers(), std::vector<Timer*>{&rig.kept});
        rig.own.updateTimers(300);
        frame(310);
        rig.own.updateTimers(320);
        // Both managers update kept, so its ticks show the latest update, 320 from the script's
        // manager, after the services' update at 310.
        EXPECT_EQ(rig.kept.getTicks(), 320u);
    };
    for (const TimerEndCase& c : cases) {
        SCOPED_TRACE(c.name);
        check(c);
    }
}

// A listener may delete a manager a script made while that manager updates
// its timers: the update ends there, and the timers live on without it.
TEST_F(TimerTest, ManagerDeletedByAListenerDuringItsUpdateStopsThere)
{
    auto* own = new TimerManager();
    Timer first(true, 1);
    Timer second(true, 1);
    own->addTimer(&first);
    own->addTimer(&second);
    FireCounter counter(first);
    // own is captured by reference, so the listener deletes the manager the test holds and nulls
    // that pointer.
    counter.onFire = [&own] {
        delete own;
        own = nullptr;
    };

    own->updateTimers(100);
    // At 110 first fires and deletes own before second's turn, so second keeps only the start
    // marked at 100.
    own->updateTimers(110);

    EXPECT_EQ(counter.fires(), 1);
    EXPECT_EQ(second.getTicks(), 0u) << "only started: the update stopped with its manager";
    frame(120);
    EXPECT_EQ(second.getTicks(), 120u) << "the services' manager still updates it";
}

TEST_F(TimerTest, TimerCreatedDuringAPassStartsInTheNextOne)
{
    Timer creator(true, 1);
    FireCounter creatorCounter(creator);
    std::unique_ptr<Timer> created;
    // The guard keeps later fires from replacing, and so destroying, the created timer.
    creatorCounter.onFire = [&] {
        if (!created)
            created = std::make_unique<Timer>(true, 1);
    };

    frame(100);
    // created appears during the services' pass at 110; the first update it takes part in is the
    // one at 120.
    frame(110);
    ASSERT_NE(created, nullptr);
    FireCounter createdCounter(*created);
    frame(120);
    EXPECT_EQ(createdCounter.fires(), 0) << "its first update only starts it";
    frame(130);
    EXPECT_EQ(createdCounter.fires(), 1);
}

}  // namespace
