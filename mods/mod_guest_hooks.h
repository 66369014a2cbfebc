// The hook points where compiled-in plugins change the running game:
// function entries and filters, guest-function replacements, instruction and
// memory-address hooks, function overrides, the host-output hooks of a
// local-view plan and the game's own netplay hooks. Activation fills the
// active tables from the committed plan; the dispatcher and the interpreter
// test the three switch words before calling in.
#pragma once

#include "cpu_state.h"
#include "mods/mod_packages.h"
#include "mods/mod_plugin_registry.h"

#include <cstdint>
#include <string>
#include <vector>

namespace TamarindV4 {

struct ActiveFunctionEntryHook {
    uint32_t address = 0;  // physical
    ModEntryCallback entry = nullptr;
    ModFilterCallback filter = nullptr;
    const ModResolution::Plugin* plugin = nullptr;  // null for the game's netplay hooks
};

struct ActiveInstructionHook {
    uint32_t address = 0;  // physical
    uint32_t expected = 0;
    ModInstructionCallback instruction = nullptr;
    const ModResolution::Plugin* plugin = nullptr;
    ModMemoryAddressCallback memory_address = nullptr;
};

struct FunctionOverridePlugin {
    std::string name;
    std::string plugin;
    uint32_t address = 0;  // as given
    int (*function)(CPUState*) = nullptr;
    int32_t guards[4] = {};
    uint32_t guard_count = 0;
    int cycles = -1;
    bool armed = false;
};

std::vector<ActiveFunctionEntryHook>& active_function_entry_hooks();
std::vector<ActiveFunctionEntryHook>& active_guest_functions();
std::vector<ActiveInstructionHook>& active_instruction_hooks();
std::vector<ActiveFunctionEntryHook>& game_netplay_entry_hooks();
std::vector<FunctionOverridePlugin>& function_override_plugins();

// A plugin that registered an audio callback, in plan order.
struct ActivePcmHook {
    ModPcmCallback callback = nullptr;
    const ModResolution::Plugin* plugin = nullptr;
};
std::vector<ActivePcmHook>& active_pcm_hooks();

// Runs a plugin callback on behalf of `plugin` with `cpu` as its own CPU and
// no finish asked; the whole call context comes back when the scope ends,
// also when the callback throws.
class ModCallScope {
public:
    ModCallScope(const ModResolution::Plugin* plugin, CPUState* cpu);
    ~ModCallScope();
    ModCallScope(const ModCallScope&) = delete;
    ModCallScope& operator=(const ModCallScope&) = delete;

private:
    int32_t entry_depth_;
    int32_t replacement_depth_;
    const ModResolution::Plugin* plugin_;
    CPUState* cpu_;
    bool finish_;
};

// Empties the active tables and the audio list (the game's netplay hooks
// stay), takes the audio overlay away and recomputes the switch words.
void clear_function_entry_hooks();
// Recomputes the entry switch word; answers the game netplay table's size.
size_t update_function_entry_count();
// Fills the active tables from the plan's plugins, in plan order and then
// registration order, sorted by address with ties kept in that order, and
// the audio list in plan order (installing the audio overlay when it is not
// empty).
void build_active_hook_tables(const ModResolution& plan);
// Drops every package-scoped override from the override table and clears
// every record's armed flag.
void disarm_function_overrides();
// The scope an armed override runs in: the plugin's context around it.
int invoke_package_override(CPUState* cpu, int (*function)(CPUState*), const void* plugin);
int register_game_netplay_hook(uint32_t address, ModEntryCallback entry, ModFilterCallback filter);
// Whether the session layer reports a running netplay session.
bool netplay_session_active();

}  // namespace TamarindV4

extern "C" {
// The session layer's "a netplay session runs" (the game's netplay hooks
// run only then); the host installs it at start.
void mod_runtime_set_netplay_active_query(int (*query)(void));

int psx_mod_register_function_entry_plugin(const char* id, uint32_t address, void (*entry)(CPUState*, uint32_t));
int psx_mod_register_function_filter_plugin(const char* id, uint32_t address, int (*filter)(CPUState*, uint32_t));
int psx_mod_register_guest_function_plugin(const char* id, uint32_t address, void (*function)(CPUState*, uint32_t));
int psx_mod_register_instruction_plugin(const char* id, uint32_t address, uint32_t expected,
                                        void (*callback)(CPUState*, uint32_t));
int psx_mod_register_memory_address_plugin(const char* id, uint32_t address, uint32_t expected,
                                           uint32_t (*callback)(const CPUState*, uint32_t, uint32_t, uint32_t));
int psx_mod_register_function_override(const char* name, uint32_t address, int (*function)(CPUState*),
                                       const int32_t* guards, uint32_t guard_count, int cycles);
int psx_game_register_netplay_function_entry(uint32_t address, void (*entry)(CPUState*, uint32_t));
int psx_game_register_netplay_function_filter(uint32_t address, int (*filter)(CPUState*, uint32_t));

int psx_mod_function_entry_has_hook(uint32_t address);
int psx_mod_instruction_range_has_hook(uint32_t start, uint32_t end);
typedef struct PsxModHandledInstructionHook {
    uint32_t address;
    uint32_t expected;
    void (*instruction)(CPUState*, uint32_t);
} PsxModHandledInstructionHook;
int psx_mod_instruction_range_has_unhandled_hook(uint32_t start, uint32_t end,
                                                 const PsxModHandledInstructionHook* handled, uint32_t count);
// 1 when the running entry callback's own CPU asked to finish its function.
int psx_mod_finish_function(const CPUState* cpu);
// The sound processor's audio overlay while a plugin registered one: each
// plugin's callback changes the mixed stereo block in place, in plan order.
void mix_plugin_pcm(int16_t* samples, uint64_t frames);
}
