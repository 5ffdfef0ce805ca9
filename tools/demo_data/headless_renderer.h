#pragma once
// The engine's renderer over the headless graphics device, for the read-back
// checks whose readers load textures or take pooled buffers (fonts now; scenes,
// particles and grounds later): the reader then runs as in the game, with no
// window and nothing drawn. One at a time; the renderer is the engine's one
// instance, made on construction and destroyed with this object.
#include "platform/device_fake.h"

class HEADLESS_RENDERER {
public:
    // Every [Grafics] key at its default, and the four pooled dynamic buffers
    // the game makes at start.
    HEADLESS_RENDERER();
    ~HEADLESS_RENDERER();
    HEADLESS_RENDERER(const HEADLESS_RENDERER&) = delete;
    HEADLESS_RENDERER& operator=(const HEADLESS_RENDERER&) = delete;

private:
    platform::FAKE_GRAPHICS graphics_;
};
