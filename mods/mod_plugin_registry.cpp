// The compiled-in plugin registry, the media preparer and builtin resolver
// registries, and the audit of the registry against manifests.
#include "mods/mod_plugin_registry.h"

#include "mods/mod_package_files.h"
#include "mods/mod_services.h"

#include <algorithm>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace TamarindV4 {

std::map<std::string, RegisteredPlugin>& registered_plugins() {
    static std::map<std::string, RegisteredPlugin> plugins;
    return plugins;
}

namespace {
ModPreparerTimer& preparer_timer_slot() {
    static ModPreparerTimer timer;
    return timer;
}
}  // namespace

void mod_set_preparer_timer(ModPreparerTimer timer) { preparer_timer_slot() = std::move(timer); }
const ModPreparerTimer& mod_preparer_timer() { return preparer_timer_slot(); }

std::map<std::string, MediaPreparer>& media_preparers() {
    static std::map<std::string, MediaPreparer> preparers;
    return preparers;
}

std::map<std::string, ModBuiltinResolver>& builtin_resolvers() {
    static std::map<std::string, ModBuiltinResolver> resolvers;
    return resolvers;
}

namespace {

constexpr uint32_t kPhysical = 0x1FFFFFFF;

int register_callback(const std::string& id, ModPluginCallback callback, ModPluginCallback RegisteredPlugin::*slot) {
    if (!valid_id(id) || !callback) return 0;
    auto it = registered_plugins().find(id);
    if (it != registered_plugins().end() && it->second.*slot) return 0;
    registered_plugins()[id].*slot = callback;
    return 1;
}

int register_entry(const std::string& id, uint32_t address, ModEntryCallback entry, ModFilterCallback filter) {
    if (!valid_id(id) || address == 0 || (!entry && !filter)) return 0;
    if (const auto it = registered_plugins().find(id); it != registered_plugins().end()) {
        for (const ModFunctionEntryHook& h : it->second.function_entry_hooks) {
            if ((h.address & kPhysical) == (address & kPhysical)) return 0;
        }
    }
    registered_plugins()[id].function_entry_hooks.push_back({address, entry, filter});
    return 1;
}

bool instruction_address_ok(uint32_t address) { return address <= 0xBFFFFFFFu && (address & 0x1F800003u) == 0; }

const RegisteredPlugin* plugin(const std::string& id) {
    const auto it = registered_plugins().find(id);
    return it == registered_plugins().end() ? nullptr : &it->second;
}

bool has_callback(const RegisteredPlugin& p) {
    return p.savestate_loaded || p.activation || p.session_reset || p.vblank || p.pcm ||
           !p.function_entry_hooks.empty() || !p.guest_functions.empty() || !p.instruction_hooks.empty();
}

}  // namespace

int mod_register_savestate_plugin(const std::string& id, ModPluginCallback callback) {
    return register_callback(id, callback, &RegisteredPlugin::savestate_loaded);
}
int mod_register_activation_plugin(const std::string& id, ModPluginCallback callback) {
    return register_callback(id, callback, &RegisteredPlugin::activation);
}
int mod_register_session_reset_plugin(const std::string& id, ModPluginCallback callback) {
    return register_callback(id, callback, &RegisteredPlugin::session_reset);
}
int mod_register_vblank_plugin(const std::string& id, ModPluginCallback callback) {
    return register_callback(id, callback, &RegisteredPlugin::vblank);
}

int mod_register_pcm_plugin(const std::string& id, ModPcmCallback callback) {
    if (!valid_id(id) || !callback) return 0;
    const RegisteredPlugin* p = plugin(id);
    if (p && p->pcm) return 0;
    registered_plugins()[id].pcm = callback;
    return 1;
}

int mod_register_function_override_marker(const std::string& id) {
    if (!valid_id(id)) return 0;
    const RegisteredPlugin* p = plugin(id);
    if (p && p->function_override) return 0;
    registered_plugins()[id].function_override = true;
    return 1;
}

int mod_register_function_entry_plugin(const std::string& id, uint32_t address, ModEntryCallback callback) {
    return callback ? register_entry(id, address, callback, nullptr) : 0;
}

int mod_register_function_filter_plugin(const std::string& id, uint32_t address, ModFilterCallback callback) {
    return callback ? register_entry(id, address, nullptr, callback) : 0;
}

int mod_register_guest_function_plugin(const std::string& id, uint32_t address, ModEntryCallback function) {
    const uint32_t physical = address & kPhysical;
    if (!function || !valid_id(id) || address % 4 != 0 || address > 0xBFFFFFFFu || physical < 0x0F000000u ||
        physical > 0x0FFFFFFFu) {
        return 0;
    }
    for (const auto& [other, p] : registered_plugins()) {
        for (const ModFunctionEntryHook& h : p.guest_functions) {
            if (h.address == physical) return 0;
        }
    }
    registered_plugins()[id].guest_functions.push_back({physical, function, nullptr});
    return 1;
}

int mod_register_instruction_plugin(const std::string& id, uint32_t address, uint32_t expected,
                                    ModInstructionCallback callback) {
    if (!callback || !valid_id(id) || !instruction_address_ok(address)) return 0;
    const uint32_t physical = address & kPhysical;
    if (const RegisteredPlugin* p = plugin(id)) {
        for (const ModInstructionHook& h : p->instruction_hooks) {
            if (h.address == physical) return 0;
        }
    }
    registered_plugins()[id].instruction_hooks.push_back({physical, expected, callback, nullptr});
    return 1;
}

int mod_register_memory_address_plugin(const std::string& id, uint32_t address, uint32_t expected,
                                       ModMemoryAddressCallback callback) {
    // Loads and stores only: LB..LWR, SB..SWR, LWC2, SWC2.
    const uint32_t op = expected >> 26;
    const bool access = (op >= 0x20 && op <= 0x26) || (op >= 0x28 && op <= 0x2B) || op == 0x2E || op == 0x32 ||
                        op == 0x3A;
    if (!access || !callback || !valid_id(id) || !instruction_address_ok(address)) return 0;
    const uint32_t physical = address & kPhysical;
    if (const RegisteredPlugin* p = plugin(id)) {
        for (const ModInstructionHook& h : p->instruction_hooks) {
            if (h.memory_address && h.address == physical && h.expected == expected) return 0;
        }
    }
    registered_plugins()[id].instruction_hooks.push_back({physical, expected, nullptr, callback});
    return 1;
}

int mod_register_media_preparer(const std::string& id, ModPreparerEntry prepare, ModPreparerEntry alternate) {
    if (!valid_id(id) || !prepare || media_preparers().count(id)) return 0;
    media_preparers()[id] = {std::move(prepare), std::move(alternate)};
    return 1;
}

int mod_register_builtin_resolver(const std::string& id, ModBuiltinResolver resolver) {
    if (!valid_id(id) || !resolver || builtin_resolvers().count(id)) return 0;
    builtin_resolvers()[id] = std::move(resolver);
    return 1;
}

int mod_plugin_registered(const std::string& id) {
    const RegisteredPlugin* p = plugin(id);
    return p && (has_callback(*p) || p->function_override) ? 1 : 0;
}

std::vector<std::string> mod_registered_plugin_ids() {
    std::vector<std::string> ids;
    for (const auto& [id, p] : registered_plugins()) {
        if (has_callback(p)) ids.push_back(id);
    }
    return ids;
}

std::vector<ModFunctionEntryHook> mod_function_entry_hooks(const std::string& id) {
    const RegisteredPlugin* p = plugin(id);
    return p ? p->function_entry_hooks : std::vector<ModFunctionEntryHook>();
}

std::vector<ModFunctionEntryHook> mod_guest_functions(const std::string& id) {
    const RegisteredPlugin* p = plugin(id);
    return p ? p->guest_functions : std::vector<ModFunctionEntryHook>();
}

std::vector<ModInstructionHook> mod_instruction_hooks(const std::string& id) {
    const RegisteredPlugin* p = plugin(id);
    return p ? p->instruction_hooks : std::vector<ModInstructionHook>();
}

ModPcmCallback mod_pcm_callback(const std::string& id) {
    const RegisteredPlugin* p = plugin(id);
    return p ? p->pcm : nullptr;
}

void mod_invoke_activation_plugin(const std::string& id) {
    if (const RegisteredPlugin* p = plugin(id); p && p->activation) p->activation();
}
void mod_invoke_vblank_plugin(const std::string& id) {
    if (const RegisteredPlugin* p = plugin(id); p && p->vblank) p->vblank();
}
void mod_invoke_savestate_plugin(const std::string& id) {
    if (const RegisteredPlugin* p = plugin(id); p && p->savestate_loaded) p->savestate_loaded();
}

void mod_reset_plugin_sessions() {
    for (const auto& [id, p] : registered_plugins()) {
        if (p.session_reset) p.session_reset();
    }
}

void mod_clear_plugins_for_tests() { registered_plugins().clear(); }
void mod_clear_builtin_resolvers_for_tests() { builtin_resolvers().clear(); }

ModPluginAudit mod_audit_registered_plugins(const std::vector<fs::path>& folders) {
    ModPluginAudit audit;
    std::set<std::string> declared;
    for (const fs::path& folder : folders) {
        std::error_code ec;
        if (!fs::is_directory(folder, ec)) {
            audit.errors.push_back(mod_path_text(folder) + ": not a directory");
            continue;
        }
        for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code type_ec;
            if (it->path().filename() != "manifest.toml" || !fs::is_regular_file(it->path(), type_ec)) continue;
            ModPackage package;
            std::string message;
            if (!ModPackageManager::read_manifest(it->path(), package, &message)) {
                audit.errors.push_back(mod_path_text(it->path()) + ": " + message);
                continue;
            }
            ++audit.manifests;
            for (const ModPlugin& p : package.plugins) declared.insert(p.id);
        }
        if (ec) audit.errors.push_back(mod_path_text(folder) + ": " + ec.message());
    }
    audit.declared.assign(declared.begin(), declared.end());
    for (const std::string& id : mod_registered_plugin_ids()) {
        if (!declared.count(id)) audit.undeclared.push_back(id);
    }
    return audit;
}

}  // namespace TamarindV4

namespace {
std::string id_text(const char* id) { return id; }
}  // namespace

extern "C" {
int psx_mod_register_savestate_plugin(const char* id, void (*callback)(void)) {
    return id ? TamarindV4::mod_register_savestate_plugin(id_text(id), callback) : 0;
}
int psx_mod_register_activation_plugin(const char* id, void (*callback)(void)) {
    return id ? TamarindV4::mod_register_activation_plugin(id_text(id), callback) : 0;
}
int psx_mod_register_session_reset_plugin(const char* id, void (*callback)(void)) {
    return id ? TamarindV4::mod_register_session_reset_plugin(id_text(id), callback) : 0;
}
int psx_mod_register_vblank_plugin(const char* id, void (*callback)(void)) {
    return id ? TamarindV4::mod_register_vblank_plugin(id_text(id), callback) : 0;
}
int psx_mod_register_pcm_plugin(const char* id, void (*callback)(int16_t* samples, uint32_t frames)) {
    return id ? TamarindV4::mod_register_pcm_plugin(id_text(id), callback) : 0;
}
}
