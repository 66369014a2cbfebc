// Process entry of the game executable. Until the start sequence exists it
// only explains how it is meant to be started.
#include <clocale>
#include <cstdio>

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "C");
    (void)argc;
    std::printf("usage: %s [--disc PATH] [--bios PATH] [--game game.toml]\n", argv[0]);
    std::printf("The game cannot start yet: the emulated machine is still being built.\n");
    return 0;
}
