#include "host/startup/mod_plugin_audit.h"

#include "mods/mod_services.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

int run_mod_plugin_audit(int argc, char** argv, int option_index) {
    std::vector<std::filesystem::path> folders;
    for (int i = option_index + 1; i < argc && std::strncmp(argv[i], "--", 2) != 0; ++i) folders.emplace_back(argv[i]);
    TamarindV4::ModPluginAudit audit = TamarindV4::mod_audit_registered_plugins(folders);
    std::vector<std::string> registered = TamarindV4::mod_registered_plugin_ids();
    std::printf("mod plugin audit: %zu manifest(s), %zu declared id(s), %zu registered id(s)\n", audit.manifests,
                audit.declared.size(), registered.size());
    for (const std::string& e : audit.errors) std::printf("  manifest error: %s\n", e.c_str());
    for (const std::string& id : audit.undeclared) std::printf("  UNDECLARED (can never run): %s\n", id.c_str());
    const bool pass = !folders.empty() && audit.errors.empty() && audit.undeclared.empty();
    std::printf("mod plugin audit: %s\n", pass ? "PASS" : "FAIL");
    std::fflush(stdout);
    return pass ? 0 : 1;
}
