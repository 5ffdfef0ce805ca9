// Entry of the settings launcher. The settings dialog is not built yet.
#include <cstdio>

int main()
{
    std::fprintf(stderr, "KorvanTideConfig: the settings dialog is not built yet.\n");
    return 1;
}
