// Process entry of the game executable.
#include "host/startup/start_sequence.h"
#include "runtime/core/switches.h"

#include <clocale>

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "C");
    // Every PSX_* switch is read here, once; the program reads the record.
    psx_switches_load_from_environment();
    return tamarind_main(argc, argv);
}
