#include "mods/mod_snapshots.h"

#include "mods/mod_activation.h"
#include "runtime/bios/boot_state.h"

#include <cstdlib>
#include <cstring>

namespace {

struct Entry {
    char name[PSX_MOD_SNAPSHOT_NAME + 1];
    PsxModSnapshotProvider provider;
    uint32_t guard;
};

struct Observer {
    char name[PSX_MOD_SNAPSHOT_NAME + 1];
    PsxModSnapshotLoadedFn callback;
};

Entry s_registry[PSX_MOD_SNAPSHOT_ENTRIES];
int s_registry_count = 0;
int s_legacy_guards = 0;
Observer s_observers[PSX_MOD_SNAPSHOT_ENTRIES];
int s_observer_count = 0;

constexpr uint32_t kHeaderBytes = 16;
constexpr uint32_t kRecordHeaderBytes = 12;

uint32_t get_u32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void put_u32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v), p[1] = uint8_t(v >> 8), p[2] = uint8_t(v >> 16), p[3] = uint8_t(v >> 24);
}

bool valid_name(const char* name) {
    if (!name) return false;
    const size_t n = std::strlen(name);
    if (n < 1 || n > PSX_MOD_SNAPSHOT_NAME || name[0] == '.' || name[n - 1] == '.') return false;
    for (size_t i = 0; i < n; ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_')) return false;
    }
    return true;
}

int find_entry(const char* name, size_t length) {
    for (int i = 0; i < s_registry_count; ++i) {
        if (std::strlen(s_registry[i].name) == length && std::memcmp(s_registry[i].name, name, length) == 0) return i;
    }
    return -1;
}

bool active(const Entry& e) { return mod_runtime_snapshot_package_active(e.name) != 0; }
bool is_provider(const Entry& e) { return e.guard == 0; }

// The boot-state image asks the registry through these once anything has
// registered; before that it behaves as with an empty registry.
int hook_capture(uint8_t** blob, size_t* length) {
    uint32_t size = 0;
    const int ok = psx_mod_snapshot_capture(blob, &size);
    if (length) *length = size;
    return ok;
}
int hook_validate(const uint8_t* blob, size_t length) {
    return length <= PSX_MOD_SNAPSHOT_MAX_BYTES ? psx_mod_snapshot_validate(blob, uint32_t(length)) : 0;
}
int hook_read(const uint8_t* blob, size_t length) {
    if (!hook_validate(blob, length)) return 0;
    psx_mod_snapshot_read(blob, uint32_t(length));
    return 1;
}
void hook_notify(const uint8_t* image, size_t length) {
    if (length <= 0xFFFFFFFFu) psx_mod_snapshot_notify_loaded(image, uint32_t(length));
}

void install_boot_state_hooks() {
    static const BootStateModSnapshot hooks = {psx_mod_snapshot_ready,
                                               hook_capture,
                                               psx_mod_snapshot_layout_cookie,
                                               psx_mod_snapshot_layout_cookie_matches,
                                               hook_validate,
                                               hook_read,
                                               hook_notify};
    boot_state_set_mod_snapshot(&hooks);
}

// Inserts at the sorted place; false for a full registry or a name in use.
bool insert_entry(const char* name, const PsxModSnapshotProvider& provider, uint32_t guard) {
    if (s_registry_count == PSX_MOD_SNAPSHOT_ENTRIES || find_entry(name, std::strlen(name)) >= 0) return false;
    int at = 0;
    while (at < s_registry_count && std::strcmp(s_registry[at].name, name) < 0) ++at;
    for (int i = s_registry_count; i > at; --i) s_registry[i] = s_registry[i - 1];
    Entry& e = s_registry[at];
    e = Entry{};
    std::memcpy(e.name, name, std::strlen(name) + 1);
    e.provider = provider;
    e.guard = guard;
    ++s_registry_count;
    install_boot_state_hooks();
    return true;
}

uint32_t layout_cookie(uint32_t legacy_mask) {
    uint32_t hash = 0x811C9DC5u;
    bool counted_any = false;
    int legacy_number = 0;
    for (int i = 0; i < s_registry_count; ++i) {
        const Entry& e = s_registry[i];
        bool counted = false;
        if (is_provider(e)) {
            counted = active(e);
        } else if (e.provider.format_tag != 0) {
            counted = (legacy_mask >> legacy_number) & 1u;
            ++legacy_number;
        }
        if (!counted) continue;
        counted_any = true;
        const size_t n = std::strlen(e.name) + 1;  // the NUL is hashed too
        for (size_t k = 0; k < n; ++k) hash = (hash ^ uint8_t(e.name[k])) * 0x01000193u;
        for (int k = 0; k < 4; ++k) hash = (hash ^ uint8_t(e.provider.format_tag >> (8 * k))) * 0x01000193u;
    }
    if (!counted_any) return 0;
    return hash ? hash : 1;
}

struct ParsedRecord {
    const Entry* entry;
    const uint8_t* data;
    uint32_t length;
};

// The section's records, each matched to its registry entry; 0 when the
// section does not parse.
int parse_records(const void* blob, uint32_t size, ParsedRecord* out) {
    int active_providers = 0;
    for (int i = 0; i < s_registry_count; ++i) active_providers += is_provider(s_registry[i]) && active(s_registry[i]);
    if (!blob || size < kHeaderBytes || size > PSX_MOD_SNAPSHOT_MAX_BYTES) return 0;
    const uint8_t* p = static_cast<const uint8_t*>(blob);
    const uint32_t count = get_u32(p + 8);
    if (get_u32(p) != PSX_MOD_SNAPSHOT_MAGIC || get_u32(p + 4) != 1 || get_u32(p + 12) != 0 || count < 1 ||
        count > PSX_MOD_SNAPSHOT_ENTRIES || count < uint32_t(active_providers)) {
        return 0;
    }
    uint32_t at = kHeaderBytes;
    int providers_seen = 0;
    const char* previous = nullptr;
    uint32_t previous_length = 0;
    for (uint32_t r = 0; r < count; ++r) {
        if (size - at < kRecordHeaderBytes) return 0;
        const uint32_t tag = get_u32(p + at), name_length = get_u32(p + at + 4), data_length = get_u32(p + at + 8);
        at += kRecordHeaderBytes;
        if (name_length < 1 || name_length > PSX_MOD_SNAPSHOT_NAME || name_length > size - at) return 0;
        const char* name = reinterpret_cast<const char*>(p + at);
        const int index = find_entry(name, name_length);
        if (index < 0) return 0;
        const Entry& e = s_registry[index];
        if (e.provider.format_tag == 0 || e.provider.format_tag != tag) return 0;
        if (previous) {
            const int order = std::memcmp(previous, name, previous_length < name_length ? previous_length : name_length);
            if (order > 0 || (order == 0 && previous_length >= name_length)) return 0;
        }
        if (is_provider(e) && !active(e)) return 0;
        at += name_length;
        if (data_length > size - at) return 0;
        out[r] = ParsedRecord{&e, p + at, data_length};
        at += data_length;
        previous = name, previous_length = name_length;
        providers_seen += is_provider(e);
    }
    if (at != size || providers_seen != active_providers) return 0;
    return int(count);
}

// The active providers in registry order.
int active_providers(const Entry** out) {
    int n = 0;
    for (int i = 0; i < s_registry_count; ++i) {
        if (is_provider(s_registry[i]) && active(s_registry[i])) out[n++] = &s_registry[i];
    }
    return n;
}

}  // namespace

extern "C" {

int psx_mod_register_snapshot_provider(const char* name, const PsxModSnapshotProvider* provider) {
    if (!valid_name(name) || !provider || provider->format_tag == 0 || !provider->size || !provider->write ||
        !provider->validate || !provider->read) {
        return 0;
    }
    return insert_entry(name, *provider, 0) ? 1 : 0;
}

int psx_mod_register_snapshot_guard(const char* name, int (*ready)(void), uint32_t legacy_tag,
                                    int (*legacy_validate)(const uint8_t* data, uint32_t length)) {
    if (!valid_name(name) || (legacy_tag != 0) != (legacy_validate != nullptr)) return 0;
    if (legacy_tag != 0 && s_legacy_guards == PSX_MOD_SNAPSHOT_LEGACY_GUARDS) return 0;
    PsxModSnapshotProvider guard{};
    guard.format_tag = legacy_tag;
    guard.validate = legacy_validate;
    guard.ready = ready;
    if (!insert_entry(name, guard, 1)) return 0;
    if (legacy_tag != 0) ++s_legacy_guards;
    return 1;
}

int psx_mod_register_snapshot_loaded_observer(const char* name, PsxModSnapshotLoadedFn callback) {
    if (!valid_name(name) || !callback || s_observer_count == PSX_MOD_SNAPSHOT_ENTRIES) return 0;
    for (int i = 0; i < s_observer_count; ++i) {
        if (std::strcmp(s_observers[i].name, name) == 0) return 0;
    }
    Observer& o = s_observers[s_observer_count++];
    std::memcpy(o.name, name, std::strlen(name) + 1);
    o.callback = callback;
    install_boot_state_hooks();
    return 1;
}

int psx_mod_snapshot_ready(void) {
    for (int i = 0; i < s_registry_count; ++i) {
        const Entry& e = s_registry[i];
        if (e.provider.ready && active(e) && !e.provider.ready()) return 0;
    }
    return 1;
}

uint32_t psx_mod_snapshot_layout_cookie(void) { return layout_cookie(0); }

int psx_mod_snapshot_layout_cookie_matches(uint32_t cookie) {
    const uint32_t masks = 1u << s_legacy_guards;
    for (uint32_t m = 0; m < masks; ++m) {
        if (layout_cookie(m) == cookie) return 1;
    }
    return 0;
}

int psx_mod_snapshot_capture(uint8_t** out_blob, uint32_t* out_size) {
    if (!out_blob || !out_size) return 0;
    *out_blob = nullptr;
    *out_size = 0;
    if (!psx_mod_snapshot_ready()) return 0;
    const Entry* providers[PSX_MOD_SNAPSHOT_ENTRIES];
    const int count = active_providers(providers);
    if (count == 0) return 1;
    uint32_t sizes[PSX_MOD_SNAPSHOT_ENTRIES];
    uint32_t total = kHeaderBytes;
    for (int i = 0; i < count; ++i) {
        const uint32_t name_length = uint32_t(std::strlen(providers[i]->name));
        const uint32_t size = providers[i]->provider.size();
        if (name_length + kRecordHeaderBytes > PSX_MOD_SNAPSHOT_MAX_BYTES - total) return 0;
        total += name_length + kRecordHeaderBytes;
        if (size > PSX_MOD_SNAPSHOT_MAX_BYTES - total) return 0;
        total += size;
        sizes[i] = size;
    }
    uint8_t* blob = static_cast<uint8_t*>(std::malloc(total));
    if (!blob) return 0;
    put_u32(blob, PSX_MOD_SNAPSHOT_MAGIC);
    put_u32(blob + 4, 1);
    put_u32(blob + 8, uint32_t(count));
    put_u32(blob + 12, 0);
    uint32_t at = kHeaderBytes;
    bool ok = true;
    for (int i = 0; ok && i < count; ++i) {
        const PsxModSnapshotProvider& p = providers[i]->provider;
        const uint32_t name_length = uint32_t(std::strlen(providers[i]->name));
        if (p.size() != sizes[i]) {
            ok = false;
            break;
        }
        put_u32(blob + at, p.format_tag);
        put_u32(blob + at + 4, name_length);
        put_u32(blob + at + 8, sizes[i]);
        std::memcpy(blob + at + kRecordHeaderBytes, providers[i]->name, name_length);
        at += kRecordHeaderBytes + name_length;
        ok = p.write(blob + at, sizes[i]) != 0;
        at += sizes[i];
    }
    ok = ok && at == total;
    if (ok) {
        // A plan change or a provider growing during the capture makes the
        // state inconsistent with itself: nothing is handed out.
        const Entry* again[PSX_MOD_SNAPSHOT_ENTRIES];
        ok = active_providers(again) == count && std::memcmp(again, providers, sizeof(Entry*) * size_t(count)) == 0 &&
             psx_mod_snapshot_ready() == 1;
        for (int i = 0; ok && i < count; ++i) ok = providers[i]->provider.size() == sizes[i];
    }
    ok = ok && psx_mod_snapshot_validate(blob, total) == 1;
    if (!ok) {
        std::free(blob);
        return 0;
    }
    *out_blob = blob;
    *out_size = total;
    return 1;
}

int psx_mod_snapshot_validate(const void* blob, uint32_t size) {
    ParsedRecord records[PSX_MOD_SNAPSHOT_ENTRIES];
    const int count = parse_records(blob, size, records);
    if (count == 0) return 0;
    for (int i = 0; i < count; ++i) {
        if (!records[i].entry->provider.validate ||
            !records[i].entry->provider.validate(records[i].data, records[i].length)) {
            return 0;
        }
    }
    return 1;
}

void psx_mod_snapshot_read(const void* blob, uint32_t size) {
    ParsedRecord records[PSX_MOD_SNAPSHOT_ENTRIES];
    const int count = parse_records(blob, size, records);
    for (int i = 0; i < count; ++i) {
        if (is_provider(*records[i].entry)) records[i].entry->provider.read(records[i].data, records[i].length);
    }
}

void psx_mod_snapshot_notify_loaded(const void* image, uint32_t image_size) {
    if (!image || image_size == 0) return;
    PsxModSnapshotLoadedFn called[PSX_MOD_SNAPSHOT_ENTRIES];
    int called_count = 0;
    for (int i = 0; i < s_observer_count; ++i) {
        const Observer& o = s_observers[i];
        if (!mod_runtime_snapshot_package_active(o.name)) continue;
        bool seen = false;
        for (int k = 0; k < called_count; ++k) seen = seen || called[k] == o.callback;
        if (seen) continue;
        called[called_count++] = o.callback;
        o.callback(image, image_size);
    }
}

void psx_mod_snapshot_reset_registry(void) {
    s_registry_count = 0;
    s_legacy_guards = 0;
    s_observer_count = 0;
}

}  // extern "C"
