// The calling contract every translated routine keeps, checked over all of
// them: the routine is called with random values in the registers it must
// keep, a valid stack and a return address in RAM, over random records;
// every routine it calls is answered by a stand-in that scrambles the
// registers a callee may change, and it must come back to its return
// address with s0-s7, fp, sp and gp as they were, without storing into its
// caller's frame above the four argument slots. hi and lo, which the guest
// leaves readable to whatever runs next, change only through the multiply
// unit, and a routine whose guest code multiplies goes through it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "generated/game/game_machine.h"

namespace Tamarind::test::contract {

// ---- The routines, from the list data ------------------------------------------

struct Span {
    uint32_t start, end;  // physical, end exclusive
    bool holds(uint32_t p) const { return p - start < end - start; }
};

struct Routine {
    std::string name;
    uint32_t entry = 0;  // the dispatch address (KSEG0 for the game, physical for the BIOS)
    Span code{};         // the code of the routine (for an extra entry of a shared body: its owner's)
    bool bios = false;
};

inline uint32_t phys(uint32_t a) { return a & 0x1FFFFFFFu; }

// The boot program runs in RAM from 0x30000 on but is keyed by its ROM
// addresses from 0x1FC0A500 on.
inline constexpr uint32_t kBootRom = 0x1FC0A500u, kBootRam = 0x30000u, kBootEnd = 0x1FC0E500u;
inline Span boot_ram_span(const Span& s) { return {s.start - kBootRom + kBootRam, s.end - kBootRom + kBootRam}; }

inline std::vector<std::vector<std::string>> list_lines(const std::string& path) {
    std::vector<std::vector<std::string>> out;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string s; words >> s;) w.push_back(s);
        if (!w.empty()) out.push_back(std::move(w));
    }
    return out;
}

inline std::vector<std::string> list_files(const std::string& dir, const std::string& stem) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
        const std::string n = e.path().filename().string();
        if (n == stem + ".list" || (n.rfind(stem + "_", 0) == 0 && e.path().extension() == ".list"))
            out.push_back(e.path().string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

inline uint32_t hex_word(const std::string& s) { return static_cast<uint32_t>(std::stoul(s, nullptr, 16)); }

// Every routine of the game's lists: the routines with bodies and the
// kernel-call stubs. (The extra entries of a shared body are cases of a
// jump table inside their owner, entered with its frame open: they run as
// part of it.)
inline std::vector<Routine> game_routines() {
    const std::string dir = std::string(TAMARIND_SOURCE_DIR) + "/generated/game";
    std::vector<Routine> out;
    for (const std::string& f : list_files(dir, "routines"))
        for (const auto& w : list_lines(f)) {
            Routine r{w[0], hex_word(w[1]), {phys(hex_word(w[1])), phys(hex_word(w[2]))}, false};
            out.push_back(r);
        }
    for (const std::string& f : list_files(dir, "kernel_stubs"))
        for (const auto& w : list_lines(f)) {
            const uint32_t e = hex_word(w[0].substr(5));
            out.push_back({w[0], e, {phys(e), phys(e) + 16u}, false});
        }
    return out;
}

inline std::vector<Routine> bios_routines() {
    const std::string dir = std::string(TAMARIND_SOURCE_DIR) + "/generated/bios/lists";
    std::vector<Routine> out;
    for (const std::string& f : list_files(dir, "routines"))
        for (const auto& w : list_lines(f)) {
            const uint32_t key = hex_word(w[0].substr(std::string("Zovirarodu_func_").size()));
            out.push_back({w[0], key, {hex_word(w[1]), hex_word(w[2])}, true});
        }
    return out;
}

// A list of "name text" lines under tests/generated, by name ('#' starts a
// comment line).
inline std::map<std::string, std::string> named_lines(const char* file) {
    std::map<std::string, std::string> out;
    std::ifstream in(std::string(TAMARIND_SOURCE_DIR) + "/tests/generated/" + file);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        const size_t space = line.find(' ');
        if (space == std::string::npos) continue;
        out[line.substr(0, space)] = line.substr(line.find_first_not_of(' ', space));
    }
    return out;
}

// The routines whose guest code multiplies or divides on a path random
// records reach, with the product they form, by name: a call of each must
// go through the multiply unit.
inline std::map<std::string, std::string> multiplying() { return named_lines("calling_contract_multiplies.list"); }

// The routines left to their own tests, with the reason, by name.
inline std::map<std::string, std::string> left_out() { return named_lines("calling_contract_left_out.list"); }

// ---- One call ----------------------------------------------------------------

inline constexpr uint32_t kReturn = 0x801FFF80u;   // the return address, in RAM
inline constexpr uint32_t kStaleRa = 0x0DEAD000u;  // ra after a callee returned
// Two places for the stack, far apart: a call whose breach of the contract
// follows sp is the routine's; one that stays where it was came from its
// random records pointing into the stack.
inline constexpr uint32_t kStacks[2] = {0x801FF800u, 0x801F6800u};
inline constexpr uint32_t kStackDepth = 0x8000u;  // bytes below sp the routine's frames may use
inline constexpr uint32_t kCallerFrame = 0x400u;  // bytes of the caller's frame above sp
inline constexpr uint32_t kFilledEnd = 0x801EE000u;                        // memory filled up to here
inline constexpr uint32_t kHeapLo = 0x800A0000u, kHeapHi = 0x801E0000u;  // where record pointers point
inline constexpr uint64_t kCycleBudget = 4'000'000;
inline constexpr uint64_t kStepBudget = 20'000;
inline constexpr uint64_t kAccessBudget = 2'000'000;
inline constexpr int kPiecesBefore = 16;  // routines before one that may run on into it

enum class End { Returned, WrongStack, Fault, Budget, Exception };

struct Outcome {
    End end = End::Budget;
    std::string detail;     // what broke the contract, or why the call did not end
    std::string signature;  // the breach relative to sp: registers and frame offsets
    bool used_unit = false;  // a multiply or divide went through the multiply unit
    std::string hilo;        // hi or lo changed without the unit
};

inline const char* end_name(End e) {
    switch (e) {
    case End::Returned: return "returned";
    case End::WrongStack: return "returned with another sp";
    case End::Fault: return "guest fault";
    case End::Budget: return "budget";
    case End::Exception: return "stopped";
    }
    return "?";
}

inline uint32_t seed_of(const Routine& r, int attempt) {
    uint32_t h = 2166136261u;
    for (char c : r.name) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    return h ^ (0x9E3779B9u * static_cast<uint32_t>(attempt + 1));
}

}  // namespace Tamarind::test::contract
