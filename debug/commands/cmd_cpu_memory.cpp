// CPU and memory commands: registers, reads and writes of guest memory
// through the bus (so an I/O address behaves as on the console).
#include "debug/commands/debug_commands.h"
#include "debug/debug_hooks.h"
#include "debug/debug_request.h"
#include "debug/debug_server.h"
#include "psx_irq.h"
#include "psx_memory.h"
#include "runtime/gpu/gpu_ports.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace {

const char kHexDigits[] = "0123456789abcdef";

bool is_ws(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The value after "key": only white space and one colon may stand between.
const char* bulk_value(const char* line, const char* quoted_key) {
    const char* p = std::strstr(line, quoted_key);
    if (!p) return nullptr;
    p += std::strlen(quoted_key);
    while (is_ws(*p)) ++p;
    if (*p != ':') return nullptr;
    ++p;
    while (is_ws(*p)) ++p;
    return p;
}

// A quoted value without backslashes or control characters; false when it
// is not one.
bool bulk_string(const char* p, std::string* out) {
    if (!p || *p != '"') return false;
    ++p;
    out->clear();
    for (; *p != '"'; ++p) {
        if (*p == '\0' || *p == '\\' || static_cast<unsigned char>(*p) < 0x20) return false;
        out->push_back(*p);
    }
    return true;
}

}  // namespace

// Validates a whole bulk write before any byte is written; null on success.
const char* debug_bulk_write(const char* line) {
    const char* addr_value = bulk_value(line, "\"addr\"");
    std::string addr_text;
    const bool addr_is_string = addr_value && *addr_value == '"';
    const bool addr_string_ok = addr_is_string && bulk_string(addr_value, &addr_text);
    std::string hex;
    if (!bulk_string(bulk_value(line, "\"hex\""), &hex)) return "missing or invalid hex string";
    uint32_t addr = 0;
    if (addr_string_ok) {
        std::string digits = addr_text;
        if (digits.size() > 1 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) digits = digits.substr(2);
        if (digits.empty() || digits.size() > 8) return "bad addr";
        for (char c : digits) {
            if (debug_hex_digit(c) < 0) return "bad addr";
            addr = (addr << 4) | static_cast<uint32_t>(debug_hex_digit(c));
        }
    } else {
        if (!addr_value || addr_is_string || !(*addr_value >= '0' && *addr_value <= '9')) {
            return "missing or invalid addr";
        }
        const char* p = addr_value;
        if (*p == '0' && p[1] >= '0' && p[1] <= '9') return "bad addr";
        uint64_t v = 0;
        while (*p >= '0' && *p <= '9') {
            v = v * 10 + static_cast<uint64_t>(*p - '0');
            if (v > 0xFFFFFFFFull) return "bad addr";
            ++p;
        }
        if (!(is_ws(*p) || *p == ',' || *p == '}')) return "bad addr";
        addr = static_cast<uint32_t>(v);
    }
    if (hex.size() % 2 != 0 || hex.size() < 2 || hex.size() > 2048) return "hex must contain 1 to 1024 complete bytes";
    const size_t count = hex.size() / 2;
    const uint32_t phys = addr & 0x1FFFFFFFu;
    if ((addr & 0x1F800000u) != 0 || (phys & g_psx_ram_mask) + count > g_psx_ram_size) {
        return "write outside contiguous main RAM";
    }
    uint8_t bytes[1024];
    for (size_t i = 0; i < count; ++i) {
        const int hi = debug_hex_digit(hex[2 * i]);
        const int lo = debug_hex_digit(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return "bad hex";
        bytes[i] = static_cast<uint8_t>(hi << 4 | lo);
    }
    for (size_t i = 0; i < count; ++i) psx_host_write_byte(addr + static_cast<uint32_t>(i), bytes[i]);
    return nullptr;
}

void cmd_get_registers(uint32_t id, const char*) {
    const CPUState* cpu = debug_cpu_ptr;
    if (!cpu) {
        debug_reply_error(id, "no cpu");
        return;
    }
    std::string gpr;
    char item[16];
    try {
        for (int i = 0; i < 32; ++i) {
            std::snprintf(item, sizeof item, "%s\"0x%08X\"", i ? "," : "", cpu->gpr[i]);
            gpr += item;
        }
    } catch (const std::bad_alloc&) {
        debug_reply_error(id, "alloc failed");
        return;
    }
    debug_server_send_fmt(
        "{\"id\":%d,\"ok\":true,\"frame\":%llu,\"gpr\":[%s],\"hi\":\"0x%08X\",\"lo\":\"0x%08X\",\"cop0_sr\":\"0x%08X\","
        "\"cop0_cause\":\"0x%08X\",\"cop0_epc\":\"0x%08X\",\"i_stat\":\"0x%08X\",\"i_mask\":\"0x%08X\","
        "\"pc\":\"0x%08X\"}",
        static_cast<int>(id), static_cast<unsigned long long>(s_frame_count), gpr.c_str(), cpu->hi, cpu->lo,
        cpu->cop0[PSX_COP0_SR], cpu->cop0[PSX_COP0_CAUSE], cpu->cop0[PSX_COP0_EPC], i_stat, i_mask, cpu->pc);
}

void cmd_read_ram(uint32_t id, const char* line) {
    uint32_t addr = 0;
    if (!debug_request_hex(line, "addr", &addr)) {
        debug_reply_error(id, "missing addr");
        return;
    }
    int len = json_get_int(line, "len", 1);
    if (len < 1) len = 1;
    if (static_cast<uint32_t>(len) > g_psx_ram_size) len = static_cast<int>(g_psx_ram_size);
    std::string text;
    // A whole-RAM read is one 16 MiB line; without the memory for it the
    // client hears why.
    try {
        text.reserve(static_cast<size_t>(len) * 2 + 256);
    } catch (const std::bad_alloc&) {
        debug_reply_error(id, "alloc failed");
        return;
    }
    char head[96];
    std::snprintf(head, sizeof head, "{\"id\":%d,\"ok\":true,\"addr\":\"0x%08X\",\"len\":%d,\"hex\":\"",
                  static_cast<int>(id), addr, len);
    text += head;
    for (int i = 0; i < len; ++i) {
        const uint32_t b = psx_read_byte(addr + static_cast<uint32_t>(i)) & 0xFF;
        text.push_back(kHexDigits[b >> 4]);
        text.push_back(kHexDigits[b & 15]);
    }
    text += "\"}";
    debug_server_send_line(text.c_str());
}

void cmd_mem_words(uint32_t id, const char* line) {
    uint32_t addr = 0;
    if (!debug_request_hex(line, "addr", &addr)) {
        debug_reply_error(id, "missing addr");
        return;
    }
    int count = json_get_int(line, "count", 16);
    if (count < 1) count = 1;
    if (count > 256) count = 256;
    std::string text;
    char item[32];
    std::snprintf(item, sizeof item, "\"0x%08X\"", addr);
    text = "{\"id\":" + std::to_string(static_cast<int>(id)) + ",\"ok\":true,\"addr\":" + item + ",\"words\":[";
    for (int i = 0; i < count; ++i) {
        std::snprintf(item, sizeof item, "%s\"0x%08X\"", i ? "," : "", psx_read_word(addr + 4u * static_cast<uint32_t>(i)));
        text += item;
    }
    text += "]}";
    debug_server_send_line(text.c_str());
}

void cmd_write_ram(uint32_t id, const char* line) {
    uint32_t addr = 0;
    if (!debug_request_hex(line, "addr", &addr)) {
        debug_reply_error(id, "missing addr");
        return;
    }
    uint32_t val = 0;
    if (!debug_request_hex(line, "val", &val)) {
        debug_reply_error(id, "missing val");
        return;
    }
    psx_host_write_byte(addr, val & 0xFF);
    debug_reply_ok(id);
}

void cmd_write_bulk(uint32_t id, const char* line) {
    if (const char* error = debug_bulk_write(line)) {
        debug_reply_error(id, error);
    } else {
        debug_reply_ok(id);
    }
}
