// Process entry of the game executable.
#include "host/start_sequence.h"

#include <clocale>

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "C");
    return tamarind_main(argc, argv);
}
