// What a method of a script class costs (API/class.lua): v:get_x() on a
// Vector3 against its row called directly, Zarncore.Vector3_get_x(handle)
// through a local, in the same Lua state and the same iterations, timed in
// turns by this thread's processor time, so that the time other work on a
// busy machine takes from it does not count. The "ratio" counter is the
// method's time over the row's; "bytes" is what the Lua heap grew by per
// method call with the collector stopped.
// Not a test: run it by hand.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include <lua.hpp>

#include "BenchClock.h"
#include "ZarnockLUA.h"

using namespace Zarnock;

namespace {

constexpr int CALLS = 100000;

// The engine's library and the content's class modules, as the game opens
// them, with the two loops to compare.
const char* const setup = R"(
package.path = content .. "/api/API/?.lua"
require "Zarnock"
local v = Vector3.wrap(Zarncore.Vector3(3, 4, 0))
local handle = v.__ptr
local get_x = Zarncore.Vector3_get_x
function by_row(n) for i = 1, n do get_x(handle) end end
function by_method(n) for i = 1, n do v:get_x() end end
)";

class BenchState {
public:
    BenchState()
    {
        luaL_openlibs(L);
        luaopen_Zarnock(L);
        lua_settop(L, 0);
        lua_pushstring(L, ZARN_CONTENT_DIR);
        lua_setglobal(L, "content");
        if (luaL_dostring(L, setup) != 0)
            std::fprintf(stderr, "setup failed: %s\n", lua_tostring(L, -1));
    }
    ~BenchState() { lua_close(L); }
    BenchState(const BenchState&) = delete;
    BenchState& operator=(const BenchState&) = delete;

    // Processor seconds that the global loop `name` takes for `calls` calls.
    double run(const char* name, int calls)
    {
        lua_getglobal(L, name);
        lua_pushinteger(L, calls);
        const double start = threadCpuSeconds();
        if (lua_pcall(L, 1, 0, 0) != 0) {
            std::fprintf(stderr, "%s failed: %s\n", name, lua_tostring(L, -1));
            lua_pop(L, 1);
        }
        return threadCpuSeconds() - start;
    }

    // Heap bytes that `calls` calls of the loop leave, the collector stopped.
    double bytesLeft(const char* name, int calls)
    {
        lua_gc(L, LUA_GCCOLLECT, 0);
        lua_gc(L, LUA_GCSTOP, 0);
        const int before = heapBytes();
        run(name, calls);
        const int after = heapBytes();
        lua_gc(L, LUA_GCRESTART, 0);
        return double(after - before);
    }

private:
    int heapBytes() { return lua_gc(L, LUA_GCCOUNT, 0) * 1024 + lua_gc(L, LUA_GCCOUNTB, 0); }

    lua_State* L = luaL_newstate();
};

void BM_MethodAgainstItsRow(benchmark::State& state)
{
    BenchState lua;
    lua.run("by_method", 1);  // the first call finds the row
    double rowSeconds = 0;
    double methodSeconds = 0;
    for (auto _ : state) {
        rowSeconds += lua.run("by_row", CALLS);
        methodSeconds += lua.run("by_method", CALLS);
    }
    const double calls = double(state.iterations()) * CALLS;
    state.counters["row_ns"] = rowSeconds * 1e9 / calls;
    state.counters["method_ns"] = methodSeconds * 1e9 / calls;
    state.counters["ratio"] = rowSeconds > 0 ? methodSeconds / rowSeconds : 0;
    state.counters["bytes"] = lua.bytesLeft("by_method", CALLS) / CALLS;
}
BENCHMARK(BM_MethodAgainstItsRow)->Iterations(50)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
