// The compiled-in plugins by id, with the callbacks and guest-code hooks they
// registered from static constructors before main, and the two smaller
// registries of media preparers and builtin resolvers that manifests name.
#pragma once

#include "cpu_state.h"
#include "mods/mod_packages.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace TamarindV4 {

using ModPluginCallback = void (*)();
using ModPcmCallback = void (*)(int16_t* samples, uint32_t frames);
using ModEntryCallback = void (*)(CPUState* ctx, uint32_t address);
using ModFilterCallback = int (*)(CPUState* ctx, uint32_t address);
using ModInstructionCallback = void (*)(CPUState* ctx, uint32_t address);
using ModMemoryAddressCallback = uint32_t (*)(const CPUState* ctx, uint32_t pc, uint32_t insn, uint32_t address);

struct ModFunctionEntryHook {
    uint32_t address = 0;
    ModEntryCallback entry = nullptr;  // for a guest function: the replacement
    ModFilterCallback filter = nullptr;
};

struct ModInstructionHook {
    uint32_t address = 0;  // physical
    uint32_t expected = 0;
    ModInstructionCallback instruction = nullptr;
    ModMemoryAddressCallback memory_address = nullptr;
};

struct RegisteredPlugin {
    ModPluginCallback savestate_loaded = nullptr;
    ModPluginCallback activation = nullptr;
    ModPluginCallback session_reset = nullptr;
    ModPluginCallback vblank = nullptr;
    ModPcmCallback pcm = nullptr;
    std::vector<ModFunctionEntryHook> function_entry_hooks;
    std::vector<ModFunctionEntryHook> guest_functions;
    std::vector<ModInstructionHook> instruction_hooks;
    bool function_override = false;
};

using ModPreparerEntry =
    std::function<bool(const ModPrepareContext&, std::map<std::string, std::filesystem::path>&, std::string&)>;
struct MediaPreparer {
    ModPreparerEntry prepare;
    ModPreparerEntry alternate;
};

using ModBuiltinResolver =
    std::function<bool(const ModPackage&, const ModSelection&, const ModBuiltinResolverContext&,
                       std::vector<ModResolution::Write>&, std::vector<std::string>&)>;

// Times each media preparer call. The launch timing installs a maker of a
// timing scope for a package id and a feature id; the scope lasts as long as
// the object it answers, which the caller marks ok when the preparer
// succeeded. Empty: calls are not timed.
class ModPreparerTiming {
public:
    virtual ~ModPreparerTiming() = default;
    virtual void mark_ok() = 0;
};
using ModPreparerTimer =
    std::function<std::unique_ptr<ModPreparerTiming>(const std::string& package, const std::string& feature)>;
void mod_set_preparer_timer(ModPreparerTimer timer);
const ModPreparerTimer& mod_preparer_timer();

std::map<std::string, RegisteredPlugin>& registered_plugins();
std::map<std::string, MediaPreparer>& media_preparers();
std::map<std::string, ModBuiltinResolver>& builtin_resolvers();

// Registrations answer 1 when stored, 0 when refused (nothing printed,
// nothing changed); the first registration of a callback wins.
int mod_register_savestate_plugin(const std::string& id, ModPluginCallback callback);
int mod_register_activation_plugin(const std::string& id, ModPluginCallback callback);
int mod_register_session_reset_plugin(const std::string& id, ModPluginCallback callback);
int mod_register_vblank_plugin(const std::string& id, ModPluginCallback callback);
int mod_register_pcm_plugin(const std::string& id, ModPcmCallback callback);
int mod_register_function_override_marker(const std::string& id);
int mod_register_function_entry_plugin(const std::string& id, uint32_t address, ModEntryCallback callback);
int mod_register_function_filter_plugin(const std::string& id, uint32_t address, ModFilterCallback callback);
int mod_register_guest_function_plugin(const std::string& id, uint32_t address, ModEntryCallback function);
int mod_register_instruction_plugin(const std::string& id, uint32_t address, uint32_t expected,
                                    ModInstructionCallback callback);
int mod_register_memory_address_plugin(const std::string& id, uint32_t address, uint32_t expected,
                                       ModMemoryAddressCallback callback);
int mod_register_media_preparer(const std::string& id, ModPreparerEntry prepare, ModPreparerEntry alternate);
int mod_register_builtin_resolver(const std::string& id, ModBuiltinResolver resolver);

// 1 when the id has a callback, a hook or the function-override marker.
int mod_plugin_registered(const std::string& id);
std::vector<ModFunctionEntryHook> mod_function_entry_hooks(const std::string& id);
std::vector<ModFunctionEntryHook> mod_guest_functions(const std::string& id);
std::vector<ModInstructionHook> mod_instruction_hooks(const std::string& id);
ModPcmCallback mod_pcm_callback(const std::string& id);
void mod_invoke_activation_plugin(const std::string& id);
void mod_invoke_vblank_plugin(const std::string& id);
void mod_invoke_savestate_plugin(const std::string& id);
// Every session-reset callback, in id order.
void mod_reset_plugin_sessions();

void mod_clear_plugins_for_tests();
void mod_clear_builtin_resolvers_for_tests();

}  // namespace TamarindV4

extern "C" {
// The plugin interface's registrations: a null id answers 0.
int psx_mod_register_savestate_plugin(const char* id, void (*callback)(void));
int psx_mod_register_activation_plugin(const char* id, void (*callback)(void));
int psx_mod_register_session_reset_plugin(const char* id, void (*callback)(void));
int psx_mod_register_vblank_plugin(const char* id, void (*callback)(void));
int psx_mod_register_pcm_plugin(const char* id, void (*callback)(int16_t* samples, uint32_t frames));
}
