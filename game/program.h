// The game's self-ticking objects (automatons) and the game's process-wide
// state. An inserted automaton stands in the one list `automata`, is ticked
// once a frame in list order and is deleted at the end of the frame in which
// it died. The list owns nothing until the reaping step. Main thread only.
#pragma once

#include <list>
#include <vector>

#include "ZarnEventHandler.h"

namespace Zarnock {

class EventDispatcher;
class automaton;

using automaton_list = std::list<automaton*>;

// Every inserted automaton not yet reaped, in order of insertion.
extern automaton_list automata;
// The list positions of the automatons that died this pass, in death order.
extern std::vector<automaton_list::iterator> dying_auto;
// The frame counter: 0 during the start-up, then one more every frame.
extern int ticks;
// The size of the full-screen surface, which is the desktop's at start-up.
extern int surface_width;
extern int surface_height;

class automaton : public EventHandler {
public:
    automaton();
    ~automaton() override = default;
    automaton(const automaton&) = delete;
    automaton& operator=(const automaton&) = delete;

    // Counts `lived` on the ticks after the one of the frame it was made in.
    virtual void tick();
    // Deletes the owned engine objects at once and queues the automaton for
    // reaping; it stays listed, and ignores its ticks, until then.
    virtual void die();
    // Appends the automaton to `automata`; every override calls it first.
    virtual void insert();

    int age() const { return ticks - born; }

    bool dead = false;
    int born = 0;
    int lived = 0;
    automaton_list::iterator list_position;
    // Screens, scenes and entities the automaton made, deleted by die().
    std::vector<EventDispatcher*> owned;

private:
    bool listed = false;
    bool queued = false;
};

// Ticks every listed automaton in list order, including those appended while
// the walk runs.
void tickAutomata();
// Erases and deletes the automatons that died, in the order they died.
void reapAutomata();

}  // namespace Zarnock
