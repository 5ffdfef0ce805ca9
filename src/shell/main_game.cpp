// Entry of the game program. The game shell is not built yet: the program links
// every subsystem and says so.
#include <cstdio>

int main()
{
    std::fprintf(stderr, "Korvantide: the game is not built yet.\n");
    return 1;
}
