// A mod plan's records checked against each other, its canonical text and
// fingerprint, and the byte helpers plan building shares.
#include "mods/mod_package_files.h"
#include "mods/mod_packages.h"
#include "runtime/disc/digest.h"

#include <fmt/format.h>

#include <algorithm>
#include <locale>
#include <sstream>

namespace TamarindV4 {

bool encode_unsigned_value(ModValueEncoding encoding, int64_t value, ModBytes& out) {
    if (value < 0 || encoding == kModEncodingMipsLuiOri) return false;
    if (static_cast<uint64_t>(value) > mod_encoding_max(encoding)) return false;
    out.clear();
    for (size_t i = 0; i < mod_encoding_width(encoding); ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    return true;
}

void put_lui_ori_immediates(uint8_t* pair, uint32_t value) {
    pair[0] = static_cast<uint8_t>(value >> 16);
    pair[1] = static_cast<uint8_t>(value >> 24);
    pair[4] = static_cast<uint8_t>(value);
    pair[5] = static_cast<uint8_t>(value >> 8);
}

std::string hex_bytes(const ModBytes& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const uint8_t b : bytes) {
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 15]);
    }
    return out;
}

const char* mod_target_name(ModPatchTarget target) {
    switch (target) {
    case kModTargetMainExe: return "main_exe";
    case kModTargetDiscRaw: return "disc_raw";
    case kModTargetDiscUser: return "disc_user";
    }
    return "main_exe";
}

std::string overlap_resource(ModPatchTarget target, uint64_t position) {
    return fmt::format("{}:0x{:x}-0x{:x}", mod_target_name(target), position, position + 1);
}

std::string fingerprint_bytes(const uint8_t* data, size_t size) {
    uint8_t digest[32];
    psx_sha256_compute(data, size, digest);
    char hex[65];
    psx_digest_hex(digest, sizeof digest, hex);
    return hex;
}

std::string fingerprint_text(const std::string& text) {
    return fingerprint_bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

namespace {

struct Span {
    uint64_t start;
    const uint8_t* guard;
    const uint8_t* replace;
    uint64_t length;
};

std::vector<Span> owned_spans(const ModResolution::Write& w) {
    std::vector<Span> spans;
    if (w.fields.empty()) {
        spans.push_back({w.address, w.expected.data(), w.replace.data(), w.replace.size()});
        return spans;
    }
    for (const auto& f : w.fields) {
        spans.push_back({w.address + f.offset, w.expected.data() + f.offset, f.bytes.data(), f.bytes.size()});
    }
    return spans;
}

bool write_valid(const ModResolution::Write& w) {
    if (w.expected.empty()) return false;
    if (w.fields.empty()) return w.replace.size() == w.expected.size();
    if (!w.replace.empty()) return false;
    uint64_t end = 0;
    for (const auto& f : w.fields) {
        if (f.bytes.empty() || f.offset > w.expected.size() || w.expected.size() - f.offset < f.bytes.size() ||
            f.offset < end) {
            return false;
        }
        end = f.offset + f.bytes.size();
    }
    return true;
}

bool same_write(const ModResolution::Write& a, const ModResolution::Write& b) {
    if (a.address != b.address || a.expected != b.expected || a.replace != b.replace ||
        a.fields.size() != b.fields.size()) {
        return false;
    }
    for (size_t i = 0; i < a.fields.size(); ++i) {
        if (a.fields[i].offset != b.fields[i].offset || a.fields[i].bytes != b.fields[i].bytes) return false;
    }
    return true;
}

bool guard_mismatch(const ModResolution::Write& a, const ModResolution::Write& b, uint64_t& position) {
    const uint64_t start = std::max(a.address, b.address);
    const uint64_t end = std::min(a.address + a.expected.size(), b.address + b.expected.size());
    for (uint64_t p = start; p < end; ++p) {
        if (a.expected[p - a.address] != b.expected[p - b.address]) {
            position = p;
            return true;
        }
    }
    return false;
}

// A disc_user write lands in the raw sector as well: the drive-facing view
// applies a sector's raw writes first and then its user writes to the user
// data inside it (24 bytes in, Mode 2 Form 1, as the game's data sectors
// are). The user write's guard then reads the bytes the raw write left, so
// the pair can only work where those are the bytes it expects. False when
// they are; else the first clashing byte, in raw and in user positions.
bool raw_under_user_guard(const ModResolution::Write& raw, const ModResolution::Write& user, uint64_t& raw_position,
                          uint64_t& user_position) {
    constexpr uint64_t kUser = 2048, kRaw = 2352, kUserData = 24;
    const uint64_t raw_end = raw.address + raw.expected.size();
    for (uint64_t u = user.address; u < user.address + user.expected.size(); ++u) {
        const uint64_t p = (u / kUser) * kRaw + kUserData + u % kUser;
        if (p < raw.address || p >= raw_end) continue;
        uint8_t left = raw.expected[p - raw.address];
        for (const Span& span : owned_spans(raw)) {
            if (p >= span.start && p < span.start + span.length) left = span.replace[p - span.start];
        }
        if (left != user.expected[u - user.address]) {
            raw_position = p;
            user_position = u;
            return true;
        }
    }
    return false;
}

bool disc_targets(ModPatchTarget a, ModPatchTarget b) {
    return (a == kModTargetDiscRaw && b == kModTargetDiscUser) || (a == kModTargetDiscUser && b == kModTargetDiscRaw);
}

void report(ModResolution& plan, const std::string& resource, const std::string& package, const std::string& feature,
            const std::string& other_package, const std::string& other_feature, const char* verb) {
    const std::string message =
        package + "/" + feature + verb + resource + " with " + other_package + "/" + other_feature;
    plan.errors.push_back(message);
    plan.diagnostics.push_back({message, resource, package, feature, other_package, other_feature});
}

}  // namespace

bool writes_overlap(const ModResolution::Write& a, const ModResolution::Write& b) {
    if (a.target != b.target) return false;
    for (const Span& x : owned_spans(a)) {
        for (const Span& y : owned_spans(b)) {
            if (x.start < y.start + y.length && y.start < x.start + x.length) return true;
        }
    }
    return false;
}

bool write_overlap_mismatch(const ModResolution::Write& a, const ModResolution::Write& b, uint64_t& position) {
    if (a.target != b.target) return false;
    for (const Span& x : owned_spans(a)) {
        for (const Span& y : owned_spans(b)) {
            const uint64_t start = std::max(x.start, y.start);
            const uint64_t end = std::min(x.start + x.length, y.start + y.length);
            for (uint64_t p = start; p < end; ++p) {
                if (x.guard[p - x.start] != y.guard[p - y.start] || x.replace[p - x.start] != y.replace[p - y.start]) {
                    position = p;
                    return true;
                }
            }
        }
    }
    return false;
}

void check_plan(ModResolution& plan) {
    if (plan.derived_discs.size() > 1) {
        std::string names;
        for (const auto& d : plan.derived_discs) names += (names.empty() ? "" : ", ") + d.package;
        plan.errors.push_back("more than one derived-disc provider is active: " + names);
    }

    std::vector<ModResolution::Plugin> plugins;
    for (auto& p : plan.plugins) {
        const auto q = std::find_if(plugins.begin(), plugins.end(), [&](const auto& k) { return k.id == p.id; });
        if (q == plugins.end()) {
            plugins.push_back(std::move(p));
        } else if (q->package != p.package || q->feature != p.feature) {
            report(plan, "plugin:" + p.id, p.package, p.feature, q->package, q->feature, " collides at ");
        }
    }
    plan.plugins = std::move(plugins);

    std::vector<ModResolution::Write> writes;
    for (auto& w : plan.writes) {
        if (!write_valid(w)) {
            plan.errors.push_back(w.package + "/" + w.feature + ": resolver emitted invalid write");
            continue;
        }
        bool keep = true;
        for (const auto& a : writes) {
            if (disc_targets(a.target, w.target)) {
                const bool w_raw = w.target == kModTargetDiscRaw;
                uint64_t raw_position = 0, user_position = 0;
                if (raw_under_user_guard(w_raw ? w : a, w_raw ? a : w, raw_position, user_position)) {
                    report(plan, overlap_resource(w.target, w_raw ? raw_position : user_position), w.package,
                           w.feature, a.package, a.feature, " collides at ");
                    keep = false;
                    break;
                }
                continue;
            }
            if (a.target != w.target) continue;
            uint64_t position = 0;
            if (same_write(a, w)) {
                keep = false;
            } else if (guard_mismatch(a, w, position)) {
                report(plan, overlap_resource(w.target, position), w.package, w.feature, a.package, a.feature,
                       " has an incompatible guard at ");
                keep = false;
            } else if (writes_overlap(a, w) && write_overlap_mismatch(a, w, position)) {
                report(plan, overlap_resource(w.target, position), w.package, w.feature, a.package, a.feature,
                       " collides at ");
                keep = false;
            }
            if (!keep) break;
        }
        if (keep) writes.push_back(std::move(w));
    }
    plan.writes = std::move(writes);

    std::vector<ModResolution::Overlay> overlays;
    for (auto& o : plan.overlays) {
        const uint64_t start = o.offset, end = o.offset + o.payload.size();
        bool keep = true;
        for (const auto& w : plan.writes) {
            if (w.target != o.target || !keep) continue;
            for (const Span& s : owned_spans(w)) {
                const uint64_t from = std::max(start, s.start), to = std::min(end, s.start + s.length);
                for (uint64_t p = from; p < to && keep; ++p) {
                    if (s.replace[p - s.start] != o.payload[p - start]) {
                        report(plan, overlap_resource(o.target, p), o.package, o.feature, w.package, w.feature,
                               " collides at ");
                        keep = false;
                    }
                }
                if (!keep) break;
            }
        }
        for (const auto& q : overlays) {
            if (!keep) break;
            const uint64_t qs = q.offset, qe = q.offset + q.payload.size();
            if (q.target != o.target || qs >= end || start >= qe) continue;
            if (qs == start && q.payload == o.payload && q.expected_sha256 == o.expected_sha256) {
                keep = false;
                break;
            }
            for (uint64_t p = std::max(start, qs); p < std::min(end, qe); ++p) {
                if (q.payload[p - qs] != o.payload[p - start]) {
                    report(plan, overlap_resource(o.target, p), o.package, o.feature, q.package, q.feature,
                           " collides at ");
                    keep = false;
                    break;
                }
            }
        }
        if (keep) overlays.push_back(std::move(o));
    }
    plan.overlays = std::move(overlays);
}

std::string canonical_resolution(const std::vector<std::shared_ptr<const ModPackage>>& packages,
                                 const ModSelections& selections, const std::vector<ModResolution::Write>& writes,
                                 const std::vector<ModResolution::Overlay>& overlays,
                                 const std::vector<ModResolution::DerivedDisc>& derived_discs,
                                 const std::vector<ModResolution::Plugin>& plugins,
                                 const std::vector<ModResolution::Resource>& resources,
                                 const std::string& disc_sha256) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << "source_disc=" << disc_sha256 << '\n';
    for (const auto& p : packages) {
        if (std::all_of(p->features.begin(), p->features.end(), [](const ModFeature& f) { return f.host_only; })) {
            continue;
        }
        const auto sit = selections.find(p->id);
        const ModSelection* sel = sit == selections.end() ? nullptr : &sit->second;
        out << p->id << '@' << p->version << '\n';
        for (const ModFeature& f : p->features) {
            if (f.host_only) continue;
            bool enabled = f.default_enabled;
            const std::map<std::string, std::string>* values = nullptr;
            if (sel) {
                if (f.legacy) {
                    enabled = sel->enabled;
                    values = &sel->values;
                } else if (const auto fs = sel->features.find(f.id); fs != sel->features.end()) {
                    enabled = fs->second.enabled.value_or(f.default_enabled);
                    values = &fs->second.values;
                }
            }
            out << "feature:" << f.id << '=' << (enabled ? "enabled" : "disabled") << '\n';
            for (const ModOption& o : p->options) {
                if (o.feature != f.id) continue;
                std::string value = o.default_value;
                if (values) {
                    if (const auto v = values->find(o.id); v != values->end()) value = v->second;
                }
                out << "feature:" << f.id << ':' << o.id << '=' << value << '\n';
            }
        }
    }
    for (const auto& w : writes) {
        if (w.fields.empty()) {
            out << mod_target_name(w.target) << '@' << fmt::format("{:x}", w.address) << ':' << hex_bytes(w.expected)
                << '>' << hex_bytes(w.replace) << ':' << w.package << ':' << w.feature << '\n';
        } else {
            out << "sparse_" << mod_target_name(w.target) << '@' << fmt::format("{:x}", w.address)
                << ":guard=" << hex_bytes(w.expected) << ":owned=";
            for (const auto& f : w.fields) out << fmt::format("{:x}", f.offset) << '=' << hex_bytes(f.bytes) << ',';
            out << ':' << w.package << ':' << w.feature << '\n';
        }
    }
    for (const auto& o : overlays) {
        out << (o.target == kModTargetDiscRaw ? "disc_raw_overlay" : "disc_user_overlay") << '@'
            << fmt::format("{:x}", o.offset) << ':' << o.sha256 << ':' << o.expected_sha256 << ':' << o.package << ':'
            << o.feature << '\n';
    }
    for (const auto& d : derived_discs) {
        out << "derived_disc:" << d.kind << ':' << d.patch_sha256 << ':' << d.output_size << ':' << d.output_sha256
            << ':' << d.package << '\n';
    }
    for (const auto& p : plugins) {
        if (!p.netplay_host_only) out << "plugin:" << p.id << ':' << p.package << ':' << p.feature << '\n';
    }
    for (const auto& r : resources) {
        bool host_only = false;
        for (const auto& p : packages) {
            if (p->id != r.package) continue;
            const ModFeature* f = find_feature(*p, r.feature);
            host_only = f && f->host_only;
        }
        if (host_only) continue;
        out << "resource:" << r.package << ':' << r.feature << ':' << r.id << '=';
        if (r.bytes) out << r.format << ':' << r.bytes->size() << ':' << r.sha256;
        else out << mod_path_text(r.path);
        out << '\n';
    }
    return out.str();
}

}  // namespace TamarindV4
