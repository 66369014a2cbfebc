#include "mods/mod_guest_hooks.h"

#include "mods/mod_guest_memory.h"
#include "mods/mod_hooks.h"
#include "mods/mod_runtime_state.h"
#include "mods/mod_scope.h"
#include "runtime/core/fatal.h"
#include "runtime/core/switches.h"
#include "runtime/dynamic/mod_code.h"
#include "runtime/dispatch/render_transaction.h"
#include "runtime/spu/spu.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace TamarindV4 {

namespace {

constexpr uint32_t kPhysical = 0x1FFFFFFFu;
constexpr uint32_t kLastAddress = 0xBFFFFFFFu;  // KSEG2 has no hook points

int s_function_entry_depth = 0;

// The mod call context as one record, saved around every callback.
struct CallContext {
    int32_t entry_depth;
    int32_t replacement_depth;
    const ModResolution::Plugin* plugin;
    CPUState* cpu;
    bool finish;
};
static_assert(sizeof(CallContext) <= sizeof(PsxModEntryContext), "the entry context holds the call context");

CallContext current_context() {
    const RuntimeMods& s = state();
    return {s_function_entry_depth, psx_mod_function_replacement_depth(), s.current_plugin, s.current_cpu,
            s.finish_requested};
}

void set_context(const CallContext& c) {
    RuntimeMods& s = state();
    s_function_entry_depth = c.entry_depth;
    psx_mod_function_replacement_restore_depth(c.replacement_depth);
    s.current_plugin = c.plugin;
    s.current_cpu = c.cpu;
    s.finish_requested = c.finish;
}

template <class Record>
typename std::vector<Record>::const_iterator lower(const std::vector<Record>& table, uint32_t key) {
    return std::lower_bound(table.begin(), table.end(), key,
                            [](const Record& r, uint32_t k) { return r.address < k; });
}

template <class Record>
void sort_by_address(std::vector<Record>& table) {
    std::stable_sort(table.begin(), table.end(),
                     [](const Record& a, const Record& b) { return a.address < b.address; });
}

// Under a local-view plan the shared game's hooks wait for a local-view
// render pass; outside one only host-output and game hooks run.
bool local_view_held() { return state().local_view_plan && !psx_mod_local_view_scope(); }

// The switches record is read once at start, so the probe is fixed for the
// run.
bool offline_probe() {
    const char* v = psx_switch(PSX_SW_GAME_FILTER_OFFLINE_PROBE);
    return v && std::strcmp(v, "1") == 0;
}

// Whether a netplay session runs: the session layer sits beside this one, so
// the host hands its query down at start (none: no session).
int (*s_netplay_active)(void) = nullptr;

bool game_hooks_run() { return (s_netplay_active && s_netplay_active()) || offline_probe(); }

int game_netplay_function_entry(CPUState* cpu, uint32_t address) {
    const std::vector<ActiveFunctionEntryHook>& table = game_netplay_entry_hooks();
    if (table.empty() || !game_hooks_run()) return 0;
    const uint32_t key = address & kPhysical;
    for (auto it = lower(table, key); it != table.end() && it->address == key; ++it) {
        if (it->entry) it->entry(cpu, address);
        if (it->filter && it->filter(cpu, address)) {
            cpu->pc = cpu->gpr[31];
            return 1;
        }
    }
    return 0;
}

// A host-output plugin's entry callback sees a copy of the CPU whose memory
// callbacks only peek and whose writes go nowhere.
void run_host_output_hooks(CPUState* cpu, uint32_t address) {
    const uint32_t key = address & kPhysical;
    const std::vector<ActiveFunctionEntryHook>& table = active_function_entry_hooks();
    for (auto it = lower(table, key); it != table.end() && it->address == key; ++it) {
        if (!it->entry || !it->plugin || !it->plugin->netplay_host_output) continue;
        CPUState copy = *cpu;
        copy.read_word = ho_peek_word;
        copy.read_half = ho_peek_half;
        copy.read_byte = ho_peek_byte;
        copy.write_word = ho_drop_word;
        copy.write_half = ho_drop_half;
        copy.write_byte = ho_drop_byte;
        const int depth = s_host_output_depth;
        struct DepthRestore {
            int depth;
            ~DepthRestore() { s_host_output_depth = depth; }
        } restore{depth};
        ++s_host_output_depth;
        ModCallScope scope(it->plugin, &copy);
        it->entry(&copy, address);
    }
}

[[noreturn]] void moved_pc_halt(const ActiveInstructionHook& hook, uint32_t pc, uint32_t now) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "mod plugin '%s' changed the guest PC in its instruction hook at 0x%08X (to 0x%08X)",
                  hook.plugin ? hook.plugin->id.c_str() : "?", pc, now);
    psx_fatal_halt(text);
    std::abort();
}

}  // namespace

ModCallScope::ModCallScope(const ModResolution::Plugin* plugin, CPUState* cpu) {
    const CallContext c = current_context();
    entry_depth_ = c.entry_depth;
    replacement_depth_ = c.replacement_depth;
    plugin_ = c.plugin;
    cpu_ = c.cpu;
    finish_ = c.finish;
    RuntimeMods& s = state();
    s.current_plugin = plugin;
    s.current_cpu = cpu;
    s.finish_requested = false;
}

ModCallScope::~ModCallScope() { set_context({entry_depth_, replacement_depth_, plugin_, cpu_, finish_}); }

std::vector<ActivePcmHook>& active_pcm_hooks() {
    static std::vector<ActivePcmHook> list;
    return list;
}

std::vector<ActiveFunctionEntryHook>& active_function_entry_hooks() {
    static std::vector<ActiveFunctionEntryHook> table;
    return table;
}
std::vector<ActiveFunctionEntryHook>& active_guest_functions() {
    static std::vector<ActiveFunctionEntryHook> table;
    return table;
}
std::vector<ActiveInstructionHook>& active_instruction_hooks() {
    static std::vector<ActiveInstructionHook> table;
    return table;
}
std::vector<ActiveFunctionEntryHook>& game_netplay_entry_hooks() {
    static std::vector<ActiveFunctionEntryHook> table;
    return table;
}
std::vector<FunctionOverridePlugin>& function_override_plugins() {
    static std::vector<FunctionOverridePlugin> table;
    return table;
}

size_t update_function_entry_count() {
    g_psx_mod_function_entry_hooks =
        static_cast<uint32_t>(active_function_entry_hooks().size() + game_netplay_entry_hooks().size());
    return game_netplay_entry_hooks().size();
}

void clear_function_entry_hooks() {
    active_function_entry_hooks().clear();
    active_guest_functions().clear();
    active_instruction_hooks().clear();
    g_psx_mod_guest_functions = 0;
    psx_mod_guest_functions_note();
    g_psx_mod_instruction_hooks = 0;
    if (!active_pcm_hooks().empty()) {
        active_pcm_hooks().clear();
        spu_set_pcm_overlay(nullptr);
    }
    update_function_entry_count();
}

void disarm_function_overrides() {
    func_override_reset_package_armed();
    for (FunctionOverridePlugin& r : function_override_plugins()) r.armed = false;
}

void build_active_hook_tables(const ModResolution& plan) {
    clear_function_entry_hooks();
    for (const ModResolution::Plugin& plugin : plan.plugins) {
        for (const ModFunctionEntryHook& h : mod_function_entry_hooks(plugin.id)) {
            active_function_entry_hooks().push_back({h.address & kPhysical, h.entry, h.filter, &plugin});
        }
        for (const ModFunctionEntryHook& h : mod_guest_functions(plugin.id)) {
            active_guest_functions().push_back({h.address & kPhysical, h.entry, nullptr, &plugin});
        }
        for (const ModInstructionHook& h : mod_instruction_hooks(plugin.id)) {
            active_instruction_hooks().push_back(
                {h.address & kPhysical, h.expected, h.instruction, &plugin, h.memory_address});
        }
        if (const ModPcmCallback pcm = mod_pcm_callback(plugin.id)) active_pcm_hooks().push_back({pcm, &plugin});
    }
    sort_by_address(active_function_entry_hooks());
    sort_by_address(active_guest_functions());
    sort_by_address(active_instruction_hooks());
    g_psx_mod_guest_functions = static_cast<uint32_t>(active_guest_functions().size());
    psx_mod_guest_functions_note();
    g_psx_mod_instruction_hooks = static_cast<uint32_t>(active_instruction_hooks().size());
    update_function_entry_count();
    if (!active_pcm_hooks().empty()) spu_set_pcm_overlay(mix_plugin_pcm);
}

int invoke_package_override(CPUState* cpu, int (*function)(CPUState*), const void* plugin) {
    ModCallScope scope(static_cast<const ModResolution::Plugin*>(plugin), cpu);
    return function(cpu) ? 1 : 0;
}

int register_game_netplay_hook(uint32_t address, ModEntryCallback entry, ModFilterCallback filter) {
    const uint32_t key = address & kPhysical;
    std::vector<ActiveFunctionEntryHook>& table = game_netplay_entry_hooks();
    for (const ActiveFunctionEntryHook& r : table) {
        if (r.address == key && r.entry == entry && r.filter == filter) return 1;
    }
    table.push_back({key, entry, filter, nullptr});
    sort_by_address(table);
    update_function_entry_count();
    return 1;
}

}  // namespace TamarindV4

using namespace TamarindV4;

bool TamarindV4::netplay_session_active() { return s_netplay_active && s_netplay_active(); }

extern "C" {

void mod_runtime_set_netplay_active_query(int (*query)(void)) { s_netplay_active = query; }

int psx_mod_register_function_entry_plugin(const char* id, uint32_t address, void (*entry)(CPUState*, uint32_t)) {
    return id && address && entry ? mod_register_function_entry_plugin(id, address, entry) : 0;
}
int psx_mod_register_function_filter_plugin(const char* id, uint32_t address, int (*filter)(CPUState*, uint32_t)) {
    return id && address && filter ? mod_register_function_filter_plugin(id, address, filter) : 0;
}
int psx_mod_register_guest_function_plugin(const char* id, uint32_t address, void (*function)(CPUState*, uint32_t)) {
    return id ? mod_register_guest_function_plugin(id, address, function) : 0;
}
int psx_mod_register_instruction_plugin(const char* id, uint32_t address, uint32_t expected,
                                        void (*callback)(CPUState*, uint32_t)) {
    return id ? mod_register_instruction_plugin(id, address, expected, callback) : 0;
}
int psx_mod_register_memory_address_plugin(const char* id, uint32_t address, uint32_t expected,
                                           uint32_t (*callback)(const CPUState*, uint32_t, uint32_t, uint32_t)) {
    return id ? mod_register_memory_address_plugin(id, address, expected, callback) : 0;
}

int psx_mod_register_function_override(const char* name, uint32_t address, int (*function)(CPUState*),
                                       const int32_t* guards, uint32_t guard_count, int cycles) {
    if (!name || !*name || !(address & kPhysical) || (address & 3u) || !function || guard_count > 4 ||
        (guard_count > 0 && !guards) || cycles < -1) {
        return 0;
    }
    const std::string full(name);
    const size_t colon = full.find(':');
    if (colon != std::string::npos && (colon == 0 || colon + 1 == full.size())) return 0;
    const std::string plugin = colon == std::string::npos ? full : full.substr(0, colon);
    for (const FunctionOverridePlugin& r : function_override_plugins()) {
        if (r.name == full && r.address == address) return 0;
    }
    FunctionOverridePlugin r;
    r.name = full;
    r.plugin = plugin;
    r.address = address;
    r.function = function;
    for (uint32_t i = 0; i < guard_count; ++i) r.guards[i] = guards[i];
    r.guard_count = guard_count;
    r.cycles = cycles;
    function_override_plugins().push_back(r);
    mod_register_function_override_marker(plugin);
    return 1;
}

int psx_game_register_netplay_function_entry(uint32_t address, void (*entry)(CPUState*, uint32_t)) {
    return address && entry ? register_game_netplay_hook(address, entry, nullptr) : 0;
}
int psx_game_register_netplay_function_filter(uint32_t address, int (*filter)(CPUState*, uint32_t)) {
    return address && filter ? register_game_netplay_hook(address, nullptr, filter) : 0;
}

int psx_mod_function_entry(CPUState* cpu, uint32_t address) {
    if (!g_psx_mod_function_entry_hooks || !cpu) return 0;
    if (local_view_held()) {
        run_host_output_hooks(cpu, address);
        return game_netplay_function_entry(cpu, address);
    }
    const uint32_t key = address & kPhysical;
    const std::vector<ActiveFunctionEntryHook>& table = active_function_entry_hooks();
    for (auto it = lower(table, key); it != table.end() && it->address == key; ++it) {
        bool finished = false;
        {
            ModCallScope scope(it->plugin, cpu);
            ++s_function_entry_depth;
            if (it->entry) {
                it->entry(cpu, address);
                finished = state().finish_requested;
            }
            if (!finished && it->filter) finished = it->filter(cpu, address) != 0;
        }
        if (finished) {
            cpu->pc = cpu->gpr[31];
            return 1;
        }
    }
    return game_netplay_function_entry(cpu, address);
}

int psx_mod_dispatch_guest_function(CPUState* cpu, uint32_t address) {
    if (!g_psx_mod_guest_functions || !cpu || address > kLastAddress || local_view_held()) return 0;
    const uint32_t key = address & kPhysical;
    const std::vector<ActiveFunctionEntryHook>& table = active_guest_functions();
    const auto it = lower(table, key);
    if (it == table.end() || it->address != key) return 0;
    {
        ModCallScope scope(it->plugin, cpu);
        it->entry(cpu, address);
    }
    cpu->pc = cpu->gpr[31];
    return 1;
}

void psx_mod_instruction(CPUState* cpu, uint32_t pc, uint32_t word) {
    if (!g_psx_mod_instruction_hooks || !cpu || pc > kLastAddress || local_view_held()) return;
    const uint32_t key = pc & kPhysical;
    const std::vector<ActiveInstructionHook>& table = active_instruction_hooks();
    for (auto it = lower(table, key); it != table.end() && it->address == key; ++it) {
        if (!it->instruction || it->expected != word || psx_mod_read_word(pc) != it->expected) continue;
        const uint32_t before = cpu->pc;
        {
            ModCallScope scope(it->plugin, nullptr);
            it->instruction(cpu, pc);
        }
        if (cpu->pc != before) moved_pc_halt(*it, pc, cpu->pc);
        cpu->gpr[0] = 0;
    }
}

uint32_t psx_mod_memory_address(CPUState* cpu, uint32_t pc, uint32_t word, uint32_t address) {
    if (!g_psx_mod_instruction_hooks || !cpu || pc > kLastAddress || local_view_held()) return address;
    const uint32_t key = pc & kPhysical;
    const std::vector<ActiveInstructionHook>& table = active_instruction_hooks();
    for (auto it = lower(table, key); it != table.end() && it->address == key; ++it) {
        if (!it->memory_address || it->expected != word || psx_mod_read_word(pc) != word) continue;
        uint32_t next;
        {
            ModCallScope scope(it->plugin, nullptr);
            next = it->memory_address(cpu, pc, word, address);
        }
        if ((next & 3u) == (address & 3u)) {
            address = next;
        } else {
            psx_mod_counter_add("mod.memory_address.bad_alignment", 1);
        }
    }
    return address;
}

int psx_mod_function_entry_has_hook(uint32_t address) {
    if (!g_psx_mod_function_entry_hooks) return 0;
    const uint32_t key = address & kPhysical;
    const auto& active = active_function_entry_hooks();
    if (auto it = lower(active, key); it != active.end() && it->address == key) return 1;
    const auto& game = game_netplay_entry_hooks();
    if (auto it = lower(game, key); it != game.end() && it->address == key) return game_hooks_run() ? 1 : 0;
    return 0;
}

namespace {

// What both range queries refuse to judge (and so count as hooked). Answers the masked start and end, or false.
bool judge_range(uint32_t start, uint32_t end, uint32_t& lo, uint64_t& hi) {
    if (start >= 0xC0000000u || start >= end || end > 0xC0000000u) return false;
    lo = start & kPhysical;
    hi = uint64_t(lo) + (end - start);
    return hi <= 0x20000000u;
}

}  // namespace

int psx_mod_instruction_range_has_hook(uint32_t start, uint32_t end) {
    if (!g_psx_mod_instruction_hooks || local_view_held()) return 0;
    uint32_t lo;
    uint64_t hi;
    if (!judge_range(start, end, lo, hi)) return 1;
    const auto& table = active_instruction_hooks();
    for (auto it = lower(table, lo); it != table.end() && it->address < hi; ++it) {
        if (it->instruction || it->memory_address) return 1;
    }
    return 0;
}

int psx_mod_instruction_range_has_unhandled_hook(uint32_t start, uint32_t end,
                                                 const PsxModHandledInstructionHook* handled, uint32_t count) {
    if (!g_psx_mod_instruction_hooks || local_view_held()) return 0;
    uint32_t lo;
    uint64_t hi;
    if (!judge_range(start, end, lo, hi) || (count > 0 && !handled)) return 1;
    const auto& table = active_instruction_hooks();
    for (auto it = lower(table, lo); it != table.end() && it->address < hi; ++it) {
        if (it->memory_address) return 1;
        if (!it->instruction) continue;
        if (count == 0) return 1;
        bool covered = false;
        for (uint32_t i = 0; i < count && !covered; ++i) {
            const PsxModHandledInstructionHook& h = handled[i];
            covered = h.address <= kLastAddress && h.instruction && (h.address & kPhysical) == it->address &&
                      h.expected == it->expected && h.instruction == it->instruction;
        }
        if (!covered) return 1;
    }
    return 0;
}

void mix_plugin_pcm(int16_t* samples, uint64_t frames) {
    for (const ActivePcmHook& h : active_pcm_hooks()) {
        ModCallScope scope(h.plugin, nullptr);
        h.callback(samples, static_cast<uint32_t>(frames));
    }
}

int psx_mod_finish_function(const CPUState* cpu) {
    RuntimeMods& s = state();
    if (psx_mod_host_output_scope() || !cpu || cpu != s.current_cpu || !s.current_plugin) return 0;
    s.finish_requested = true;
    return 1;
}

void mod_runtime_function_entry_context_save(PsxModEntryContext* buffer) {
    if (!buffer) return;
    *buffer = PsxModEntryContext{};
    const CallContext c = current_context();
    std::memcpy(buffer, &c, sizeof c);
}

void mod_runtime_function_entry_context_restore(const PsxModEntryContext* buffer) {
    if (!buffer) return;
    CallContext c;
    std::memcpy(&c, buffer, sizeof c);
    set_context(c);
}

int psx_mod_function_entry_active(void) {
    return s_function_entry_depth != 0 || func_override_active() || psx_mod_function_replacement_depth() != 0;
}

}  // extern "C"
