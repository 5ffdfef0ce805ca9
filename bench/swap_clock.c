/* Preloaded into the game and the peer by bench/demo_levels.sh: appends the
 * wall-clock time of every presented frame (SDL_GL_SwapWindow) to the file
 * named by KT_SWAP_LOG, one decimal line of seconds each. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

void SDL_GL_SwapWindow(void* window)
{
    static void (*real)(void*);
    static int fd = -2;
    if (!real) real = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    real(window);
    if (fd == -2) {
        const char* name = getenv("KT_SWAP_LOG");
        fd = name ? open(name, O_WRONLY | O_CREAT | O_APPEND, 0644) : -1;
    }
    if (fd < 0) return;
    struct timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    char line[32];
    int n = snprintf(line, sizeof line, "%lld.%09ld\n", (long long)t.tv_sec, t.tv_nsec);
    if (write(fd, line, (size_t)n) < 0) fd = -1;
}
