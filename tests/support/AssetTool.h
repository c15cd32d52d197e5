// Runs the build's asset tool, zarn_assets, as the content build runs it, for
// tests that make content or check what the tool tells. The test executables
// get the tool's path as ZARN_ASSETS_TOOL, so this header is included by test
// files only.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace Zarnock {

struct AssetToolRun {
    // The exit status, or -1 when the tool did not run or end by itself.
    int status = -1;
    std::string errors;
};

// zarn_assets with the arguments, in the current folder, its standard error
// read whole.
inline AssetToolRun runAssetTool(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), ZARN_ASSETS_TOOL);
    std::vector<char*> argv;
    for (std::string& word : arguments)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    AssetToolRun run;
    int errorPipe[2];
    if (pipe(errorPipe) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, errorPipe[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, errorPipe[0]);
    posix_spawn_file_actions_addclose(&actions, errorPipe[1]);
    pid_t tool = -1;
    const bool started =
        posix_spawn(&tool, ZARN_ASSETS_TOOL, &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(errorPipe[1]);
    // Read to the end before waiting, so a long message cannot fill the pipe.
    char chunk[512];
    for (ssize_t got; (got = read(errorPipe[0], chunk, sizeof chunk)) > 0;)
        run.errors.append(chunk, static_cast<size_t>(got));
    close(errorPipe[0]);
    int status = 0;
    if (started && waitpid(tool, &status, 0) == tool && WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    return run;
}

}  // namespace Zarnock
