// The translated bodies take every product of two guest values and every
// quotient or remainder of a guest value through the multiply unit (the
// helpers of generated/bios/guest_muldiv.h or the frame kit's MULT and DIV),
// never as C arithmetic: hi and lo then hold what the guest's MULT, MULTU,
// DIV or DIVU leave for a later reader, and the unit's wait is guest time.
// Products with a constant and divisions by a power of two are the
// compiler's shifts and adds and stay plain.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace Tamarind::test {
namespace {

// The text with its comments, strings and character literals blanked out,
// line breaks kept.
std::string code_of(const std::string& s) {
    std::string out = s;
    for (size_t i = 0; i < out.size(); ++i) {
        if (out.compare(i, 2, "/*") == 0) {
            const size_t end = out.find("*/", i + 2);
            const size_t stop = end == std::string::npos ? out.size() : end + 2;
            for (size_t k = i; k < stop; ++k)
                if (out[k] != '\n') out[k] = ' ';
            i = stop - 1;
        } else if (out.compare(i, 2, "//") == 0) {
            for (; i < out.size() && out[i] != '\n'; ++i) out[i] = ' ';
        } else if (out[i] == '"' || out[i] == '\'') {
            const char q = out[i];
            size_t k = i + 1;
            for (; k < out.size() && out[k] != q; ++k)
                if (out[k] == '\\') ++k;
            for (size_t j = i + 1; j < k && j < out.size(); ++j) out[j] = ' ';
            i = k;
        }
    }
    return out;
}

bool ident(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The operand left of position at: a name, a number, or a bracketed group
// with the name of the call or index before it.
std::string left_operand(const std::string& s, size_t at) {
    size_t e = at;
    while (e > 0 && s[e - 1] == ' ') --e;
    size_t b = e;
    if (b > 0 && (s[b - 1] == ')' || s[b - 1] == ']')) {
        int depth = 0;
        while (b > 0) {
            const char c = s[--b];
            if (c == ')' || c == ']') ++depth;
            if (c == '(' || c == '[') --depth;
            if (depth == 0) break;
        }
    }
    while (b > 0 && ident(s[b - 1])) --b;
    return s.substr(b, e - b);
}

// The operand right of position at, past casts and unary signs.
std::string right_operand(const std::string& s, size_t at) {
    size_t b = at;
    for (;;) {
        while (b < s.size() && s[b] == ' ') ++b;
        if (b < s.size() && (s[b] == '-' || s[b] == '~' || s[b] == '+')) {
            ++b;
            continue;
        }
        static const std::regex cast(R"(^\((const )?(u?int(8|16|32|64)_t|int|unsigned)\))");
        std::smatch m;
        const std::string rest = s.substr(b, 40);
        if (std::regex_search(rest, m, cast)) {
            b += static_cast<size_t>(m.length(0));
            continue;
        }
        break;
    }
    size_t e = b;
    while (e < s.size() && ident(s[e])) ++e;
    if (e < s.size() && (s[e] == '(' || s[e] == '[')) {
        int depth = 0;
        for (; e < s.size(); ++e) {
            if (s[e] == '(' || s[e] == '[') ++depth;
            if (s[e] == ')' || s[e] == ']') --depth;
            if (depth == 0) {
                ++e;
                break;
            }
        }
    }
    return s.substr(b, e - b);
}

// A guest register or a guest load in the operand.
bool guest_value(const std::string& t) {
    static const std::regex guest(
            R"(\b(AT|V[01]|A[0-3]|T[0-9]|S[0-7]|GP|SP|FP|RA|K[01]|S\(\d\)|LW|LH|LHU|LB|LBU|PSX_L[WHB]U?)\b|\br\[)");
    return std::regex_search(t, guest);
}

// A power of two: a literal, a shifted 1, or a macro's parameter (its call
// sites pass the literal, which the scan of the macro cannot see).
bool power_of_two(const std::string& t) {
    static const std::regex shifted(R"(^\(1u? << .*\)$)"), parameter(R"(^\([a-z_][a-z0-9_]*\)$)");
    if (std::regex_match(t, shifted) || std::regex_match(t, parameter)) return true;
    static const std::regex number(R"(^\(?\s*(0[xX][0-9A-Fa-f]+|\d+)[uUlL]*\s*\)?$)");
    std::smatch m;
    if (!std::regex_match(t, m, number)) return false;
    const unsigned long long v = std::stoull(m[1].str(), nullptr, 0);
    return v != 0 && (v & (v - 1)) == 0;
}

// Every place of the file where C multiplies two guest values, or divides
// a guest value by anything but a power of two.
std::vector<std::string> c_arithmetic_on_guest_values(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    const std::string code = code_of(text.str());
    std::vector<std::string> out;
    size_t line_start = 0;
    int line = 1;
    for (size_t i = 0; i < code.size(); ++i) {
        if (code[i] == '\n') {
            ++line;
            line_start = i + 1;
            continue;
        }
        const char c = code[i];
        if (c != '*' && c != '/' && c != '%') continue;
        const size_t after = i + 1 < code.size() && code[i + 1] == '=' ? i + 2 : i + 1;
        const std::string left = left_operand(code, i), right = right_operand(code, after);
        if (left.empty() || right.empty() || code.compare(line_start, 8, "#include") == 0) continue;
        const bool flagged = c == '*' ? guest_value(left) && guest_value(right)
                                      : guest_value(left) && !power_of_two(right);
        if (flagged) {
            const size_t end = code.find('\n', i);
            std::string where = text.str().substr(line_start, end - line_start);
            where.erase(0, where.find_first_not_of(' '));
            out.push_back(file.filename().string() + ":" + std::to_string(line) + ": " + where);
        }
    }
    return out;
}

TEST(MultiplyUnit, NoBodyMultipliesOrDividesGuestValuesInC) {
    const std::filesystem::path root = std::filesystem::path(TAMARIND_SOURCE_DIR) / "generated";
    std::vector<std::string> found;
    int files = 0;
    for (const char* part : {"game", "bios"})
        for (const auto& e : std::filesystem::recursive_directory_iterator(root / part)) {
            const std::string ext = e.path().extension().string();
            if ((ext != ".c" && ext != ".h") || e.path().filename() == "guest_muldiv.h") continue;
            ++files;
            for (std::string& f : c_arithmetic_on_guest_values(e.path())) found.push_back(std::move(f));
        }
    EXPECT_GT(files, 250);
    std::string list;
    for (const std::string& f : found) list += "\n  " + f;
    EXPECT_TRUE(found.empty()) << found.size() << " products or quotients of guest values in C:" << list;
}

// The scan sees a product of two registers, a product of two loads, a
// remainder by a constant and a quotient by a register; it leaves products
// with a constant, divisions by a power of two and the unit's helpers alone.
TEST(MultiplyUnit, TheScanTellsGuestArithmeticFromTheCompilersShifts) {
    TempDir dir;
    const std::filesystem::path file = dir / "multiply_unit_scan_case.c";
    write_file(file,
               "V0 = A1 * A1;\n"                                 // 1
               "V1 = LW(S0 + 4u) * LH(S1 + 2u);\n"               // 2
               "A1 = 49u + S0 % 3u;\n"                           // 3
               "T0 = (uint32_t)((int32_t)V0 / (int32_t)T1);\n"   // 4
               "V0 = 24u * S2 + LW(A0) * 5u;\n"                  // constant products
               "V0 = SRA(V0, 4) + (int32_t)V1 / 16;\n"           // a power of two
               "V0 = MUL(A1, A1) + DIVS_3(S0);\n"                // the unit
               "/* V0 = A1 * A1; */\n");                         // a comment
    const std::vector<std::string> found = c_arithmetic_on_guest_values(file);
    ASSERT_EQ(found.size(), 4u);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(found[static_cast<size_t>(k)].rfind("multiply_unit_scan_case.c:" + std::to_string(k + 1) + ":", 0),
                  0u)
                << found[static_cast<size_t>(k)];
}

}  // namespace
}  // namespace Tamarind::test
