#pragma once
// The device's back buffer as a PNG file (tests and bug reports).
#include "platform/device.h"

namespace platform {

// False (one log line) when the device cannot read its back buffer or the file
// cannot be written.
bool save_screenshot(DEVICE* device, const char* path);

}  // namespace platform
