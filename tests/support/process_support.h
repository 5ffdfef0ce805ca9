#pragma once
// Programs started as processes by the tests, with the test's environment
// changed as asked.
#include <sys/types.h>

#include <string>
#include <vector>

namespace kt_test {

struct PROGRAM_START {
    std::string program;
    std::vector<std::string> args;  // after the program's own name
    std::string folder;             // the working directory
    std::vector<std::string> drop;  // environment names left out
    std::vector<std::string> add;   // "NAME=value" entries added
    // Files for the standard streams (in `folder` unless absolute); standard
    // output empty: the test's own. Standard error defaults to "stderr.txt".
    std::string out = "";
    std::string err = "stderr.txt";
};

// The process id, or -1.
pid_t start_program(const PROGRAM_START& start);
// The exit code, or -1 when the process did not end by itself in time (it is
// then stopped) or ended by a signal.
int wait_for_exit(pid_t pid, int timeout_ms);

}  // namespace kt_test
