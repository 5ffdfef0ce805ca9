#include "platform/library_pin.h"

#include <dlfcn.h>
#include <link.h>

#include <string>
#include <vector>

namespace platform {

void pin_loaded_libraries()
{
    std::vector<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            if (info->dlpi_name && info->dlpi_name[0]) {
                static_cast<std::vector<std::string>*>(data)->push_back(info->dlpi_name);
            }
            return 0;
        },
        &names);
    for (const std::string& name : names) {
        // RTLD_NOLOAD only finds a library already there; the reference it adds
        // is never given back, and RTLD_NODELETE keeps it mapped past dlclose.
        dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    }
}

}  // namespace platform
