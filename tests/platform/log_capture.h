#pragma once
// Collects the platform layer's log lines while a test runs.
#include <mutex>
#include <string>
#include <vector>

#include "platform/log_hook.h"

namespace kt_test {

class LOG_CAPTURE {
public:
    LOG_CAPTURE()
    {
        lines().clear();
        platform::set_log_hook(&take);
    }
    ~LOG_CAPTURE() { platform::set_log_hook(nullptr); }
    const std::vector<std::string>& get() const { return lines(); }

private:
    static std::vector<std::string>& lines()
    {
        static std::vector<std::string> all;
        return all;
    }
    static void take(const char* line) { lines().push_back(line); }
};

}  // namespace kt_test
