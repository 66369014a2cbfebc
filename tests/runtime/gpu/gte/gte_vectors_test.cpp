// Replays GTE results captured on real hardware: the 64 input registers go
// in through the register-write path in file order, the command runs, and
// all 64 registers read back through the register-read path must match.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/gpu/gte/gte.h"

namespace {

struct VectorCase {
    std::string section;
    std::string test;
    unsigned command = 0;
    uint32_t in[64] = {};
    uint32_t out[64] = {};
    bool has_fields = false;
};

bool parse_reg_line(const std::string& line, char dir, unsigned* index, uint32_t* value) {
    unsigned i = 0, v = 0;
    char d = 0;
    if (std::sscanf(line.c_str(), "%c r[%u] = 0x%x", &d, &i, &v) != 3 || d != dir || i >= 64) return false;
    *index = i;
    *value = v;
    return true;
}

// Parses the capture log; a malformed case is reported as a failure.
std::vector<VectorCase> parse_vectors(const std::string& path, std::string* error) {
    std::ifstream f(path);
    std::vector<VectorCase> cases;
    if (!f) {
        *error = "cannot open " + path;
        return cases;
    }
    std::string line, section;
    unsigned opcode = 0;
    VectorCase* cur = nullptr;
    int n_in = 0, n_out = 0;
    auto finish = [&]() {
        if (cur && (n_in != 64 || n_out != 64) && error->empty())
            *error = section + " " + cur->test + ": incomplete case";
    };
    while (std::getline(f, line)) {
        if (line.rfind("-------------- GTE 0x", 0) == 0) {
            finish();
            cur = nullptr;
            section = line.substr(15);
            opcode = (unsigned)std::strtoul(line.c_str() + 19, nullptr, 16);
        } else if (line.rfind("Test ", 0) == 0) {
            finish();
            cases.emplace_back();
            cur = &cases.back();
            cur->section = section;
            cur->test = line;
            cur->command = opcode & 0x3F;
            n_in = n_out = 0;
        } else if (cur && (line.rfind("> r[", 0) == 0 || line.rfind("< r[", 0) == 0)) {
            const bool input = line[0] == '>';
            int& n = input ? n_in : n_out;
            unsigned i;
            uint32_t v;
            if (!parse_reg_line(line, line[0], &i, &v) || i != (unsigned)n) {
                *error = "bad register line: " + line;
                break;
            }
            (input ? cur->in : cur->out)[n++] = v;
        } else if (cur && line.rfind("GTE 0x", 0) == 0) {
            unsigned sf, lm, tx, vx, mx;
            const char* p = std::strchr(line.c_str(), '(');
            if (!p || std::sscanf(p, "(sf=%u, lm=%u, tx=%u, vx=%u, mx=%u)", &sf, &lm, &tx, &vx, &mx) != 5) {
                *error = "bad fields line: " + line;
                break;
            }
            cur->command = (sf << 19) | (mx << 17) | (vx << 15) | (tx << 13) | (lm << 10) | (opcode & 0x3F);
            cur->has_fields = true;
        }
    }
    finish();
    return cases;
}

std::string hex(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08x", v);
    return buf;
}

// Returns the number of cases replayed; every mismatch is a test failure.
size_t replay(const std::string& path) {
    std::string error;
    const std::vector<VectorCase> cases = parse_vectors(path, &error);
    EXPECT_EQ(error, "");
    for (const VectorCase& c : cases) {
        CPUState ctx{};
        for (unsigned i = 0; i < 32; ++i) gte_write_data(&ctx, i, c.in[i]);
        for (unsigned i = 0; i < 32; ++i) gte_write_ctrl(&ctx, i, c.in[32 + i]);
        psx_hle_gte_execute(&ctx, c.command);
        int bad = 0;
        for (unsigned i = 0; i < 64; ++i) {
            const uint32_t got = i < 32 ? gte_read_data(&ctx, i) : gte_read_ctrl(&ctx, i - 32);
            if (got != c.out[i] && bad++ < 4)
                ADD_FAILURE() << c.section << " " << c.test << " command " << hex(c.command) << ": r[" << i
                              << "] = " << hex(got) << ", hardware " << hex(c.out[i]);
        }
    }
    return cases.size();
}

std::string sample_path() { return std::string(TAMARIND_TESTDATA_DIR) + "/gte/gte_vectors_sample.log"; }

}  // namespace

TEST(gte_vectors, hardware_sample) {
    const size_t n = replay(sample_path());
    EXPECT_EQ(n, 230u);
}

TEST(gte_vectors, file_named_by_GTE_VECTORS) {
    const char* path = std::getenv("GTE_VECTORS");
    if (!path || !*path) GTEST_SKIP() << "GTE_VECTORS not set";
    EXPECT_GT(replay(path), 0u);
}
