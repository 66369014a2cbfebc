// The program's arguments: the input is split at NUL bytes into argv[1..].
// The main pass records values only; paths it rebuilds from blank-split
// pieces are looked up in the file system, never opened.
#include <cstdint>
#include <string>
#include <vector>

#include "harness.h"
#include "host/startup/command_line.h"
#include "state/session_services.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args{"Ruckus_Zovirarodu"};
    std::string current;
    for (size_t i = 0; i < size && args.size() < 32; ++i) {
        if (data[i] == 0) {
            args.push_back(current);
            current.clear();
        } else {
            current.push_back(char(data[i]));
        }
    }
    if (!current.empty() && args.size() < 32) args.push_back(current);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int argc = int(args.size());
    (void)command_line_audit_index(argc, argv.data());
    CommandLine cli;
    PsxNetplayConfig netplay;
    psx_netplay_config_defaults(&netplay);
    command_line_main_pass(argc, argv.data(), cli, netplay);
    return 0;
}
