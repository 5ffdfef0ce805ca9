/*
 * Makes hidden SDL windows with OpenGL support and hands out bare-window handles for them, which
 * only the device layer takes. Each successful creation keeps one count of SDL's video subsystem,
 * which destruction gives back.
 */
#include "platform/test_window.h"

#include <SDL.h>

#include "platform/log_hook.h"
#include "platform/system_window_internal.h"

namespace platform {

HWND create_test_window(int width, int height)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        log_printf("test window: video start failed: %s", SDL_GetError());
        return nullptr;
    }
    SDL_Window* w = create_gl_window("Korvantide test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                                     SDL_WINDOW_HIDDEN);
    if (!w) {
        log_printf("test window: %dx%d not made: %s", width, height, SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    return adopt_bare_window(w);
}

void destroy_test_window(HWND window)
{
    SDL_Window* w = forget_bare_window(window);
    // An unknown handle must stop here, or SDL_QuitSubSystem would give back a count that another
    // window still needs.
    if (!w) return;
    SDL_DestroyWindow(w);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void resize_test_window(HWND window, int width, int height)
{
    if (SDL_Window* w = sdl_window_of(window)) SDL_SetWindowSize(w, width, height);
}

}  // namespace platform
