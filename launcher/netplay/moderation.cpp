#include "launcher/netplay/moderation.h"
#include "launcher/model/setup_files.h"

#include "platform/atomic_file.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t kMaxEntries = 512;
constexpr size_t kMaxId = 39;
constexpr size_t kMaxLabel = 63;

constexpr const char* kHeader =
    "# Players you have chosen not to hear from, or not to meet.\n#\n# The key on the left is an opaque account id "
    "from the lobby server.\n# The name on the right is only a LABEL, so this file is readable --\n# it is never "
    "matched on, and it is whatever the player was last\n# called. Renaming does not escape this list, and nobody "
    "inherits an\n# entry by taking a name.\n#\n#   [ignored]  their chat is hidden\n#   [blocked]  hidden "
    "everywhere, and the matchmaker is asked not to\n#              pair you\n#\n# Written by the launcher; safe to "
    "edit by hand while it is closed.\n";

struct Entry {
    std::string id;
    std::string label;
    int kind = 0;
};

std::vector<Entry> s_entries;
bool s_loaded = false;
std::string s_path;

std::string trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r' || s[b - 1] == '\n')) --b;
    return s.substr(a, b - a);
}

// A name shown to other players reaches the file: no byte of it may start a
// line or a section of its own.
std::string clean_label(const char* label) {
    std::string out;
    for (const char* c = label ? label : ""; *c && out.size() < kMaxLabel; ++c) {
        const unsigned char b = static_cast<unsigned char>(*c);
        out.push_back(b < 0x20 || b == 0x7F ? ' ' : static_cast<char>(b));
    }
    return trim(out);
}

bool id_reads_back(const std::string& id) {
    if (id.empty() || id != trim(id) || id[0] == '#' || id[0] == ';' || id[0] == '[') return false;
    for (unsigned char b : id) {
        if (b < 0x20 || b == 0x7F || b == '=') return false;
    }
    return true;
}

Entry* find(const char* id) {
    if (!id || !*id) return nullptr;
    for (Entry& e : s_entries) {
        if (e.id == id) return &e;
    }
    return nullptr;
}

void copy_out(const std::string& text, char* buf, size_t size) {
    if (!buf || size == 0) return;
    const size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buf, text.data(), n);
    buf[n] = '\0';
}

}  // namespace

extern "C" {

int recomp_moderation_load(const char* folder) {
    s_entries.clear();
    s_loaded = true;
    s_path = std::string(folder && *folder ? folder : ".") + "/moderation.ini";
    std::FILE* f = lm_open_for_reading(s_path.c_str());
    if (!f) return 0;
    char buffer[512];
    int kind = 0;
    while (std::fgets(buffer, sizeof buffer, f)) {
        const std::string line = trim(buffer);
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        if (line[0] == '[') {
            kind = line == "[ignored]" ? 1 : line == "[blocked]" ? 2 : 0;
            continue;
        }
        if (kind == 0) continue;
        if (s_entries.size() >= kMaxEntries) break;
        const size_t eq = line.find('=');
        const std::string key = trim(line.substr(0, eq));
        if (key.empty() || key.size() > kMaxId) continue;
        std::string label = eq == std::string::npos ? std::string() : trim(line.substr(eq + 1));
        // Cut, then trimmed again: what is kept is what the file reads back.
        if (label.size() > kMaxLabel) label = trim(label.substr(0, kMaxLabel));
        s_entries.push_back(Entry{key, label, kind});
    }
    std::fclose(f);
    return 0;
}

int recomp_moderation_save(void) {
    if (!s_loaded) return -1;
    std::string text = kHeader;
    for (int kind : {1, 2}) {
        bool any = false;
        for (const Entry& e : s_entries) {
            if (e.kind != kind) continue;
            if (!any) text += std::string("\n[") + (kind == 1 ? "ignored" : "blocked") + "]\n";
            any = true;
            text += e.id + " = " + e.label + "\n";
        }
    }
    const std::string_view part(text);
    return Tamarind::platform::atomic_replace_file(s_path, {&part, 1}, nullptr) ? 0 : -1;
}

int recomp_moderation_level(const char* id) {
    const Entry* e = find(id);
    return e ? e->kind : 0;
}

int recomp_moderation_is_ignored(const char* id) { return recomp_moderation_level(id) != 0 ? 1 : 0; }

int recomp_moderation_is_blocked(const char* id) { return recomp_moderation_level(id) == 2 ? 1 : 0; }

void recomp_moderation_set(const char* id, const char* label, int kind) {
    if (!id || !*id) return;
    if (Entry* e = find(id)) {
        if (kind == 0) {
            *e = std::move(s_entries.back());
            s_entries.pop_back();
        } else {
            e->kind = kind;
            if (label && *label) e->label = clean_label(label);
        }
        recomp_moderation_save();
        return;
    }
    const std::string key = std::string(id).substr(0, kMaxId);
    if (kind == 0 || s_entries.size() >= kMaxEntries || !id_reads_back(key)) return;
    s_entries.push_back(Entry{key, clean_label(label), kind});
    recomp_moderation_save();
}

int recomp_moderation_count(void) { return static_cast<int>(s_entries.size()); }

int recomp_moderation_get(int index, char* id_buf, size_t id_size, char* label_buf, size_t label_size, int* kind) {
    if (index < 0 || static_cast<size_t>(index) >= s_entries.size()) return 0;
    const Entry& e = s_entries[static_cast<size_t>(index)];
    copy_out(e.id, id_buf, id_size);
    copy_out(e.label, label_buf, label_size);
    if (kind) *kind = e.kind;
    return 1;
}

unsigned recomp_moderation_blocked_list(char* buf, size_t cap) {
    size_t total = 0, written = 0;
    bool full = false;
    if (buf && cap) buf[0] = '\0';
    for (const Entry& e : s_entries) {
        if (e.kind != 2) continue;
        const size_t sep = total ? 1 : 0;
        total += sep + e.id.size();
        if (!buf || !cap || full) continue;
        if (written + sep + e.id.size() + 1 > cap) {
            full = true;
            continue;
        }
        if (sep) buf[written++] = ';';
        std::memcpy(buf + written, e.id.data(), e.id.size());
        written += e.id.size();
        buf[written] = '\0';
    }
    return static_cast<unsigned>(total);
}

}  // extern "C"
