#include "program.h"

#include <malloc.h>

#include "ZarnEventDispatcher.h"

namespace Zarnock {

automaton_list automata;
std::vector<automaton_list::iterator> dying_auto;
int ticks = 0;
int surface_width = 0;
int surface_height = 0;

automaton::automaton() : born(ticks) {}

void automaton::tick()
{
    if (!dead && age() > 0)
        ++lived;
}

void automaton::die()
{
    dead = true;
    std::vector<EventDispatcher*> objects;
    objects.swap(owned);
    for (EventDispatcher* object : objects)
        delete object;
    // Queuing a node twice would delete the automaton twice, and a node that
    // was never listed cannot be erased.
    if (listed && !queued) {
        queued = true;
        dying_auto.push_back(list_position);
    }
}

void automaton::insert()
{
    list_position = automata.insert(automata.end(), this);
    listed = true;
}

void tickAutomata()
{
    // The end is read again after every step, so automatons appended by a
    // tick are ticked in the same walk.
    for (auto position = automata.begin(); position != automata.end(); ++position) {
        if (*position)
            (*position)->tick();
    }
}

void reapAutomata()
{
    std::vector<automaton_list::iterator> dead;
    dead.swap(dying_auto);
    for (automaton_list::iterator position : dead) {
        automaton* object = *position;
        automata.erase(position);
        delete object;
    }
    // A dead room freed its drawing, level and textures: large blocks whose
    // pages the allocator would otherwise keep, so that every room change
    // left the process a little bigger.
    if (!dead.empty())
        malloc_trim(0);
}

}  // namespace Zarnock
