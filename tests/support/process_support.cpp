/*
 * Starts a child program with an edited copy of this process's environment and redirected output
 * streams, then waits for it by polling. The process id returned by the start is what the wait
 * takes, and the wait also reaps the child.
 */
#include "support/process_support.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

extern char** environ;

namespace kt_test {
namespace {

std::string in_folder(const std::string& folder, const std::string& file)
{
    // An empty name stays empty, which the caller takes as no redirection.
    return file.empty() || file[0] == '/' ? file : folder + "/" + file;
}

}  // namespace

pid_t start_program(const PROGRAM_START& start)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        bool dropped = false;
        // The "=" keeps the match to whole names: dropping "HOME" removes "HOME=/x" but leaves
        // "HOMEPAGE=y".
        for (const auto& d : start.drop) dropped = dropped || entry.rfind(d + "=", 0) == 0;
        if (!dropped) env.push_back(entry);
    }
    // Added after the dropping, so a name listed in both is replaced.
    env.insert(env.end(), start.add.begin(), start.add.end());
    std::vector<char*> envp;
    // These pointers refer into the strings of env, which must stay unchanged until the spawn.
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = {start.program};
    args.insert(args.end(), start.args.begin(), start.args.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, start.folder.c_str());
    const std::string out = in_folder(start.folder, start.out);
    const std::string err = in_folder(start.folder, start.err);
    if (!out.empty()) posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!err.empty()) posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    // posix_spawn returns its error number directly, with 0 for success.
    int error = posix_spawn(&pid, start.program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

int wait_for_exit(pid_t pid, int timeout_ms)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        // WNOHANG returns at once while the child runs, so the deadline is checked about every 20
        // ms.
        if (waitpid(pid, &status, WNOHANG) == pid) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGTERM);
    // Blocks until the stopped child has ended, so that no zombie remains.
    waitpid(pid, &status, 0);
    return -1;
}

}  // namespace kt_test
