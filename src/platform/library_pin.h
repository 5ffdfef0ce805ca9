#pragma once
namespace platform {
// Marks every shared library loaded now as never to be unloaded. The OpenGL
// driver is loaded on demand and unloaded again when its last context goes; its
// few allocations that outlive it would then point into unmapped code, which
// the leak checker of the sanitizer builds cannot name or suppress. Keeping the
// driver mapped for the whole run costs nothing and keeps every report readable.
void pin_loaded_libraries();
}  // namespace platform
