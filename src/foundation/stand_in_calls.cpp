#include "foundation/stand_in_calls.h"

namespace STAND_IN {
namespace {

// A long run notes calls every frame: keep the newest part only.
constexpr size_t MAX_CALLS = 200000;

std::vector<std::string>& list()
{
    // Never destroyed: stand-ins may note a call while the program exits.
    static auto* calls = new std::vector<std::string>;
    return *calls;
}

}  // namespace

void record(const char* call)
{
    std::vector<std::string>& l = list();
    if (l.size() >= MAX_CALLS) l.erase(l.begin(), l.begin() + MAX_CALLS / 2);
    l.emplace_back(call ? call : "");
}

const std::vector<std::string>& calls() { return list(); }

void clear() { list().clear(); }

}  // namespace STAND_IN
