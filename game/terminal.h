// The script host: the automaton that owns the program's one Lua state. Its
// insert opens the standard libraries and "Zarncore", "Project", "Physics3D",
// adds the archive module loader, requires the start-up modules and measures
// the "mono" font. Rooms keep compiled chunks in its registry (storedfunc).
// Main thread only; the state lives until the host is destroyed.
#pragma once

#include <span>
#include <string>

#include "program.h"

struct lua_State;

namespace Zarnock {

class storedfunc;

class terminal_auto : public automaton {
public:
    terminal_auto();
    ~terminal_auto() override;

    // The host keeps no age of its own.
    void tick() override {}
    void insert() override;

    // The most recently constructed host.
    static terminal_auto* singleton() { return _singleton; }
    lua_State* lua() { return lua_state; }

    void init_interpreter();
    // Unprotected: a module that cannot be loaded ends the program through
    // the interpreter's panic, whose line names the module.
    void lua_require(const char* name);
    // Sets line_height, max_width and max_height from the "mono" font at 24
    // pixels; without a usable font the program ends with a log line.
    void measure_mono_font();

    // The compiled chunk under a new registry key (the caller owns it), or
    // null when the text does not compile (Lua's message in last_error).
    // Lua names the chunk in its messages and tracebacks by `chunkName`
    // (see fileChunkName); without one, by the start of the text.
    storedfunc* compile(const std::string& text, const std::string& chunkName);
    storedfunc* compile(const std::string& text) { return compile(text, text); }
    // Compiles and runs the text once, protected; an error gives false, its
    // message in last_error. The chunk is named as compile names it.
    bool execute(const std::string& text, const std::string& chunkName);
    bool execute(const std::string& text) { return execute(text, text); }
    // Calls the function on top of the stack with no arguments, protected,
    // and pops it; an error gives false, with last_error and last_traceback.
    bool call_protected();

    void inject_global(std::string name, std::string value);
    void inject_global(std::string name, double value);
    void inject_global(std::string name, int value);

    // Hooks that the bridge's clear and a dying room call; nothing to do.
    void reset() {}
    void setup_events() {}

    // Lua's message of the latest compile or run that failed; the caller
    // decides whether to report it.
    std::string last_error;
    // For a run that failed, Lua's traceback ("\nstack traceback:" and a
    // line per call) from the call that raised the error down to the chunk
    // the host ran, so an error inside a helper also shows the script's own
    // line that called it. Empty for a compile that failed.
    std::string last_traceback;
    double line_height = 0;
    int max_width = 0;
    int max_height = 0;
    lua_State* lua_state = nullptr;

private:
    // Pushes the compiled chunk; a compile error gives false, with
    // last_error, and pushes nothing.
    bool load(const std::string& text, const std::string& chunkName);

    static terminal_auto* _singleton;
};

// One compiled chunk in the host's registry, under a numeric key of its own
// (not a luaL_ref). Deleting it clears the entry. Owned by whoever compiled it.
class storedfunc {
public:
    explicit storedfunc(terminal_auto* host);
    ~storedfunc();
    storedfunc(const storedfunc&) = delete;
    storedfunc& operator=(const storedfunc&) = delete;

    // Runs the chunk protected with no arguments; an error gives false, with
    // the host's last_error and last_traceback.
    bool execute();

    static constexpr int FIRST_KEY = 856764723;
    static int key_generator;

    terminal_auto* host = nullptr;
    int key = 0;
};

// The text columns and lines that fit a surface at a line height (> 0).
struct text_layout {
    int max_width = 0;
    int max_height = 0;
};
text_layout layoutFor(int surfaceWidth, int surfaceHeight, double lineHeight);

// The modules the host requires at start-up, in order. "Project" and
// "Physics3D" are the libraries' own tables; every other one is a file.
std::span<const char* const> startupModules();

// The package loader that the host appends after Lua's own: it reads the
// module's name + ".lua", or "API/" + that, through the file layer. A module
// file that does not compile raises the compiler's message.
int MyLoader(lua_State* L);
// Appends MyLoader to package.loaders.
void addModuleLoader(lua_State* L);
// The chunk name under which Lua's messages and tracebacks name a script by
// the file it came from, as "<name>:<line>:". Lua shortens a name of more
// than 52 characters from the left, keeping its end.
std::string fileChunkName(const std::string& name);
// The script global "debugPrint": takes anything, does nothing.
int debugPrint(lua_State* L);
// Keeps Lua's debug.traceback where scripts cannot replace it, for the
// tracebacks of failed runs (last_traceback); init_interpreter calls it
// right after opening the standard libraries.
void keepTracebackFunction(lua_State* L);

}  // namespace Zarnock
