// Linked into every test program: a process ended while a test runs (a fatal
// error box ends the game with code 0) fails instead of passing quietly with
// the rest of the program's tests never run.
#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/system_process.h"
#include "support/test_support.h"

namespace {

void fail_an_end_inside_a_test(int code)
{
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    if (!test) return;
    std::fprintf(stderr, "the process was ended with code %d inside the test %s.%s\n", code, test->test_suite_name(),
                 test->name());
    std::fflush(stderr);
    std::_Exit(code == 0 ? kt_test::EXIT_INSIDE_TEST : code);
}

const bool installed = [] {
    platform::set_exit_guard_for_tests(&fail_an_end_inside_a_test);
    return true;
}();

}  // namespace
