// Seeds of mod packages, disc views, netplay records and the launcher's files.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>
#include <webp/encode.h>
#include <zlib.h>

#include "support/font_bytes.h"
#include "seeds.h"
#include "runtime/gpu/present/pfx_chain.h"
#include "state/netplay_gate.h"
#include "state/netplay_profiles_fixture.h"
#include "state/replay_file_fixture.h"
#include "runtime/disc/disc_fixture.h"
#include "runtime/gpu/textures/hdpack_pack.h"
#include "runtime/sio/sio_guest.h"
#include "mods/mod_fixture.h"
#include "mods/mod_resident_pack.h"
#include "support/hostile_toml.h"
#include "runtime/disc/digest.h"

namespace fuzz_seeds {

namespace disc_test = Tamarind::disc_test;

// ---- Mod packages ----------------------------------------------------------------

// A raw DEFLATE stream (no zlib header) of text.
std::string raw_deflate(const std::string& text, int level = 9) {
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, text.size()) + 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = uInt(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

void text_xlate_seeds() {
    const std::string guest("\x83\x65\x83\x58\x83\x67\x00\x41\x42\x43\xff\xff\x40\x81", 14);
    seed("text_xlate", "tables",
         std::string("[[entry]]\nsrc_hex = \"836583588367\"\nfr = \"Hi!\\nA\"\nram_addr = 0x80030000\n"
                     "[[entry]]\nsrc_hex = \"414243\"\nen = \"x\"\nterm = \"ffff\"\n"
                     "[[glyph_label]]\naddr = 0x80030000\nsrc_hex = \"8365\"\nwidth = 7\nfr = \"\\\"q\\\\\"\n"
                     "[[vram_patch]]\nsrc_hex = \"00000000\"\nx = 0\ny = 0\nw = 2\nh = 1\nen_hex = \"01000200\"\n"
                     "[[msg_sep]]\naddr = 0x8003000c\nentry = [1]\n") +
             std::string(1, '\0') + guest);
    seed("text_xlate", "deep", "entry = " + std::string(4096, '[') + std::string(1, '\0') + guest);
}

void mod_package_seeds() {
    const std::string head =
        "format_version = 14\nid = \"demo\"\nversion = \"1.2.0-rc.1\"\nname = \"Demo\"\n"
        "source_url = \"https://example.org\"\nconflicts = [\"other\"]\n"
        "[[author_link]]\nname = \"site\"\nurl = \"https://example.org\"\n"
        "[[target]]\ngame_id = \"ruckus\"\ndisc_sha256 = \"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\"\n"
        "[[dependency]]\nid = \"base\"\nversion = \"^1.0.0\"\n";
    seed("mod_manifest", "features",
         head +
             "[[feature]]\nid = \"f\"\nname = \"F\"\ndefault_enabled = true\nvsync = \"off\"\nstatus_file = \"notes/s.txt\"\n"
             "[[feature]]\nid = \"g\"\nname = \"G\"\nchannel = \"developer\"\n"
             "[[option]]\nfeature = \"f\"\nid = \"lo\"\nlabel = \"Lo\"\ntype = \"integer\"\nmin = 0\nmax = 255\ndefault = 1\n"
             "slider = true\ndisplay_divisor = 10\n"
             "[[option]]\nfeature = \"f\"\nid = \"hi\"\nlabel = \"Hi\"\ntype = \"integer\"\nmin = 0\nmax = 255\ndefault = 2\n"
             "[[option]]\nfeature = \"f\"\nid = \"on\"\nlabel = \"On\"\ntype = \"boolean\"\ndefault = \"true\"\n"
             "[[option]]\nfeature = \"f\"\nid = \"key\"\nlabel = \"Key\"\ntype = \"binding\"\ndefault = \"key:4,wheel:up\"\n"
             "allow_wheel = true\ndisabled_by = \"on\"\n"
             "[[option]]\nfeature = \"g\"\nid = \"mode\"\nlabel = \"Mode\"\ntype = \"choice\"\ndefault = \"a\"\n"
             "choice = [{ value = \"a\", label = \"A\" }, { value = \"b\", label = \"B\" }]\n"
             "[[option]]\nfeature = \"g\"\nid = \"gain\"\nlabel = \"Gain\"\ntype = \"decimal\"\nmin = 0\nmax = 2\ndefault = \"1.5\"\n"
             "[[resource]]\nfeature = \"f\"\nid = \"donor\"\nlabel = \"Donor\"\nformat = \"psx-disc\"\nsize = 3\n"
             "sha256 = \"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\"\nwhen = { on = \"true\" }\n"
             "[[resource]]\nfeature = \"g\"\nid = \"dir\"\nlabel = \"Dir\"\nformat = \"folder\"\ndefault = \"data/x\"\n"
             "[[constraint]]\nfeature = \"f\"\nkind = \"ordered_integer\"\ndirection = \"nondecreasing\"\noptions = [\"lo\", \"hi\"]\n"
             "[[constraint]]\nfeature = \"f\"\nkind = \"requires_feature\"\nrequires_feature = \"g\"\n"
             "requires_option = \"mode\"\nrequires_value = \"b\"\n"
             "[[requirement]]\nfeature = \"f\"\npackage = \"base\"\nrequires_feature = \"core\"\nwhen_option = \"on\"\n"
             "when_value = \"true\"\n"
             "[[patch]]\nfeature = \"f\"\ntarget = \"main_exe\"\naddress = 2147549184\nexpected = \"0000023c 00004234\"\n"
             "fields = [{ option = \"lo\", encoding = \"mips_lui_ori_u32\" }, { offset = 2, replace = \"02\" }]\n"
             "when_integer = { option = \"hi\", op = \"le\", value = 3 }\n"
             "[[patch]]\nfeature = \"f\"\ntarget = \"disc_user\"\noffset = 4096\nexpected = \"0000\"\n"
             "replace_from = { option = \"lo\", encoding = \"u16le\", addend = 1, omit_when_default = true }\n"
             "[[overlay]]\nfeature = \"f\"\ntarget = \"disc_raw\"\noffset = 0\nfile = \"p.bin\"\n"
             "sha256 = \"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\"\n"
             "when_feature = { package = \"base\", feature = \"core\", enabled = false }\n"
             "[[overlay]]\nfeature = \"f\"\ntarget = \"disc_user\"\noffset = 9\nresource = \"donor\"\nsize = 2\n"
             "resource_offset = 1\nsha256 = \"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\"\n"
             "expected_sha256 = \"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\"\n"
             "[[plugin]]\nfeature = \"f\"\nid = \"psx.bezel\"\nnetplay = \"local_view\"\norder = -1\n");
    seed("mod_manifest", "legacy",
         "format_version = 3\nid = \"old\"\nversion = \"0.1.0\"\nname = \"Old\"\n[[target]]\ngame_id = \"*\"\n"
         "[[option]]\nid = \"n\"\nlabel = \"N\"\ntype = \"integer\"\nmin = 0\nmax = 10\nstep = 2\ndefault = 4\n"
         "[[patch]]\ntarget = \"disc\"\noffset = 2351\nexpected = \"00\"\nreplace = \"01\"\nwhen = { n = \"2\" }\n"
         "[[derived_disc]]\npatch = \"d.vcdiff\"\n"
         "patch_sha256 = \"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\"\noutput_size = 10\n"
         "output_sha256 = \"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\"\n");
    seed("mod_manifest", "host-only",
         "format_version = 11\nid = \"h\"\nversion = \"1.0.0\"\nname = \"H\"\n[[target]]\ngame_id = \"*\"\n"
         "[[feature]]\nid = \"view\"\nname = \"View\"\n"
         "[[resource]]\nfeature = \"view\"\nid = \"cfg\"\nlabel = \"Cfg\"\n"
         "[[plugin]]\nfeature = \"view\"\nid = \"p\"\nnetplay = \"host_only\"\n");

    // Native text catalogs: entries laid out in lines and pages, a refusal.
    const std::string sha(64, 'e');
    seed("native_text", "entries",
         "{\"schema\":1,\"language\":\"es\",\"entries\":[{\"id\":\"menu.start\",\"original\":\"Start\","
         "\"translation\":\"Empezar la partida\\nahora\",\"source_sha256\":\"" + sha + "\"},"
         "{\"id\":\"menu.quit\",\"original\":\"Quit\",\"translation\":\"\u00bfSalir?\\f\u00a1Adi\u00f3s!\","
         "\"source_sha256\":\"" + sha + "\",\"note\":[1,2]}]}");
    seed("native_text", "duplicate",
         "{\"schema\":1,\"language\":\"de\",\"entries\":[{\"id\":\"a\",\"original\":\"x\",\"translation\":\"\","
         "\"source_sha256\":\"" + sha + "\"},{\"id\":\"a\",\"original\":\"x\",\"translation\":\"y\"}]}");

    seed("mod_state", "empty", "format_version = 2\n");
    seed("mod_state", "full",
         "format_version = 2\n\n[quick_mods]\n\"p/f\" = true\n\"p/g\" = \"x\"\n\n[sources]\n\"disc\" = \"/d/disc.bin\"\n"
         "\n[[package]]\nid = \"p\"\nversion = \"1.0.0\"\nenabled = true\n[package.values]\nn = 7\nb = true\n"
         "\"a.b\" = \"tab\\there\\u0001\"\n"
         "\n[[feature]]\npackage_id = \"p\"\nid = \"f\"\nenabled = false\n[feature.values]\nx = \"1\"\n"
         "[feature.resources]\nr = \"/r\\nx\"\n");
    seed("mod_state", "version1", "format_version = 1\n[[package]]\nid = \"p\"\nenabled = true\nvalues = { o = \"a\" }\n"
                                  "[[feature]]\nignored = 1\n");

    // Archives: stored and deflated entries, a folder, a refused name.
    const std::string manifest = "format_version = 1\nid = \"demo\"\nversion = \"1.0.0\"\nname = \"D\"\n"
                                 "[[target]]\ngame_id = \"*\"\n";
    std::string text;
    for (int i = 0; i < 300; ++i) text += "line " + std::to_string(i % 17) + "\n";
    const std::string packed = raw_deflate(text);
    using Tamarind::mod_test::zip_archive;
    using Tamarind::mod_test::ZipItem;
    const auto zip_seed = [](const std::string& name, const std::vector<uint8_t>& bytes) { seed("mod_zip", name, bytes); };
    // Toolchain packs: one in a top folder, one that names a file outside.
    seed("toolchain_archive", "pack",
         zip_archive({{"cmake-clang/", ""}, {"cmake-clang/bin/", ""}, {"cmake-clang/bin/cmake", "#!/bin/sh\n"},
                      {"cmake-clang/nimbrel-toolchain.json", "{\"version\": \"1.0.15\"}"}}));
    seed("toolchain_archive", "outside", zip_archive({{"bin/cmake", "x"}, {"../x", "evil"}}));
    zip_seed("stored", zip_archive({{"manifest.toml", manifest}, {"data/", ""}, {"data/a.txt", "hello"}}));
    std::vector<uint8_t> deflated = zip_archive({{"manifest.toml", manifest}, {"b.txt", packed, 8}});
    // The CRC-32 of a deflated entry is that of the expanded bytes.
    const uint32_t crc = crc32_compute(text.data(), text.size());
    for (size_t at = 0; at + 4 <= deflated.size(); ++at) {
        if (deflated[at] == 0x50 && deflated[at + 1] == 0x4b && (deflated[at + 2] == 1 || deflated[at + 2] == 3) &&
            deflated[at + 3] == (deflated[at + 2] == 1 ? 2 : 4)) {
            const size_t crc_at = at + (deflated[at + 2] == 1 ? 16 : 14);
            const size_t size_at = at + (deflated[at + 2] == 1 ? 24 : 22);
            const size_t name_at = at + (deflated[at + 2] == 1 ? 46 : 30);
            if (name_at + 5 <= deflated.size() && std::memcmp(&deflated[name_at], "b.txt", 5) == 0) {
                Tamarind::mod_test::put_le32(deflated, crc_at, crc);
                Tamarind::mod_test::put_le32(deflated, size_at, uint32_t(text.size()));
            }
        }
    }
    zip_seed("deflated", deflated);
    zip_seed("evil", zip_archive({{"manifest.toml", manifest}, {"..\\evil.txt", "x"}}));

    // Raw DEFLATE streams behind their expanded size.
    const auto inflate_seed = [](const std::string& name, const std::string& plain, const std::string& stream) {
        Bytes b;
        put(b, uint32_t(plain.size()));
        b.insert(b.end(), stream.begin(), stream.end());
        seed("mod_inflate", name, b);
    };
    inflate_seed("dynamic", text, packed);
    inflate_seed("stored", text, raw_deflate(text, 0));
    inflate_seed("fixed", std::string(259, 'q'), raw_deflate(std::string(259, 'q')));
    inflate_seed("nothing", "", raw_deflate(""));
}

// Card collections (fuzz_card_collection): flags (file, read failing,
// single-player screen, check result), the card mask, the player count,
// four pad index and control bytes, the file's size and bytes: a good save
// file for two players, the same with one byte changed, a short file and a
// missing one.
void card_collection_seeds() {
    auto input = [](uint8_t flags, uint16_t size, int flip) {
        Bytes file(512);
        for (uint32_t k = 0; k < 512; ++k) file[k] = uint8_t(k * 13 + 1);
        uint32_t sum = 0;
        for (uint32_t k = 0; k < 0x1FF; ++k) sum += file[k];
        file[0x1FF] = uint8_t(sum);
        if (flip >= 0) file[size_t(flip)] ^= 0x20;
        Bytes b = {flags, 0x03, 2, 0, 0, 4, 0, 1, 0, 5, 0};
        b.push_back(uint8_t(size));
        b.push_back(uint8_t(size >> 8));
        for (uint32_t k = 0; k < size; ++k) b.push_back(k < 512 ? file[k] : 0);
        return b;
    };
    seed("card_collection", "two_players", input(0x01, 512, -1));
    seed("card_collection", "changed_byte", input(0x01, 512, 0x1A0));
    seed("card_collection", "single_short", input(0x05, 200, -1));
    seed("card_collection", "no_file", input(0x00, 0, -1));
    seed("card_collection", "card_error", input(0x19, 512, -1));
}

void savestate_thumb_seeds() {
    Bytes thumb{'P', 'S', 'T', 'H'};
    put<uint32_t>(thumb, 128);
    put<uint32_t>(thumb, 96);
    for (uint32_t i = 0; i < 128 * 96; ++i) put<uint32_t>(thumb, 0xFF000000u | i * 2654435761u >> 8);
    seed("savestate_thumb", "good.thumb", thumb);
    Bytes wide = thumb;
    wide[4] = 160;
    wide[8] = 120;
    seed("savestate_thumb", "160x120.thumb", wide);
    seed("savestate_thumb", "short.thumb", Bytes(thumb.begin(), thumb.end() - 1));
    seed("savestate_leftovers", "thumb_write", std::string("state_80010000_slot01.thumb.tmp-4242"));
    seed("savestate_leftovers", "state_write", std::string("state_80010000_disc1_quick.pst.tmp.4242.7"));
    seed("savestate_leftovers", "look_alike", std::string("state_80010000_slot01.txt.tmp-4242"));
}

void disc_range_seeds() {
    // pick, target, offset (4), length (2), then the file's bytes.
    auto input = [](uint8_t pick, uint8_t target, uint32_t offset, uint16_t length, const std::string& body) {
        Bytes b{pick, target};
        put<uint32_t>(b, offset);
        put<uint16_t>(b, length);
        if (pick == 1) b.push_back(0);
        b.insert(b.end(), body.begin(), body.end());
        return b;
    };
    seed("disc_range", "cue_user", input(0, 1, 1948, 150, "FILE \"data.bin\" BINARY\n  TRACK 01 MODE2/2352\n"
                                                          "    INDEX 01 00:00:00\n"));
    seed("disc_range", "cue_raw", input(0, 0, 2000, 3000, "file data.bin BINARY\r\n"));
    seed("disc_range", "bin_raw", input(1, 0, 10, 100, std::string(4704, '\x5a')));
}

// The disc view's lookup: a path, then a small image whose root directory
// holds DATA/A.BIN.
void disc_view_seeds() {
    Bytes image(2048 * 21, 0);
    auto record = [&](size_t at, uint32_t lba, uint32_t size, bool dir, const std::string& name) {
        uint8_t* r = image.data() + at;
        r[0] = uint8_t(33 + name.size() + (name.size() % 2 == 0));
        for (int i = 0; i < 4; ++i) r[2 + i] = uint8_t(lba >> (8 * i)), r[10 + i] = uint8_t(size >> (8 * i));
        r[25] = dir ? 2 : 0;
        r[32] = uint8_t(name.size());
        std::copy(name.begin(), name.end(), r + 33);
        return at + r[0];
    };
    uint8_t* pvd = image.data() + 16 * 2048;
    pvd[0] = 1;
    std::copy_n("CD001", 5, pvd + 1);
    record(16 * 2048 + 156, 18, 2048, true, std::string(1, '\0'));
    size_t at = record(18 * 2048, 18, 2048, true, std::string(1, '\0'));
    record(at, 19, 2048, true, "DATA");
    record(19 * 2048, 20, 10, false, "A.BIN;1");
    for (int i = 0; i < 10; ++i) image[20 * 2048 + i] = uint8_t('a' + i);
    for (const std::string& path : {std::string("data/a.bin"), std::string("\\DATA\\A.BIN;1"), std::string("DATA")}) {
        Bytes b{uint8_t(path.size())};
        b.insert(b.end(), path.begin(), path.end());
        b.insert(b.end(), image.begin(), image.end());
        seed("disc_view", path == "DATA" ? "dir" : (path[0] == 'd' ? "file" : "versioned"), b);
    }
}

// Resident pack cache files as the writer makes them: one file, and two
// files with a derived blob that leaves a zero gap before the next blob.
void resident_pack_seeds(const fs::path& dir) {
    using namespace TamarindV4::resident;
    for (int files = 1; files <= 2; ++files) {
        PSXResidentPack pack;
        pack.built = true;
        PSXResidentSink sink;
        sink.pack = &pack;
        sink.file_count = uint32_t(files);
        for (int i = 0; i < files; ++i) {
            Bytes sector(2048, uint8_t(0x30 + i));
            const uint32_t blob = add_blob(sink, sector.data(), 2048, nullptr, nullptr);
            pack.files.push_back({uint32_t(20 + i), uint32_t(2000 + i), 2048, uint32_t(i & 1), blob});
        }
        if (files == 2) {
            const uint8_t summary[5] = {1, 2, 3, 4, 5};
            psx_resident_emit(&sink, 1, 7, nullptr, summary, 5);
            Bytes sector(2048, 0x77);
            add_blob(sink, sector.data(), 2048, nullptr, nullptr);
        }
        const ResidentDigest key = sha(reinterpret_cast<const uint8_t*>("seed"), 4);
        const fs::path path = dir / ("resident" + std::to_string(files) + ".pack");
        publish(path, pack, key);
        const std::string bytes = Tamarind::test::read_file(path);
        seed("resident_pack", files == 1 ? "one_file" : "derived_gap", bytes);
    }
}

void netplay_plan_seeds() {
    // count, then per entry: package length and bytes, version length and
    // bytes, feature list length (2) and bytes.
    auto entry = [](Bytes& b, const std::string& package, const std::string& version, const std::string& list) {
        b.push_back(uint8_t(package.size()));
        b.insert(b.end(), package.begin(), package.end());
        b.push_back(uint8_t(version.size()));
        b.insert(b.end(), version.begin(), version.end());
        put<uint16_t>(b, uint16_t(list.size()));
        b.insert(b.end(), list.begin(), list.end());
    };
    Bytes one{1};
    entry(one, "fx", "2.0.0", "sharp=scale~2,music");
    seed("netplay_plan", "options", one);
    Bytes two{2};
    entry(two, "fx", "", "");
    entry(two, "old", "1.0.0", "");
    seed("netplay_plan", "every_feature", two);
    Bytes bad{1};
    entry(bad, "fx", "1.0.0", "sharp=~x,zoom");
    seed("netplay_plan", "malformed", bad);
}

// Host capability records: none, and three offers.
void host_caps_seeds() {
    PsxHostCaps caps = Tamarind::test::host_caps();
    Bytes b(PSX_HOST_CAPS_MAX_BYTES);
    b.resize(psx_host_caps_encode(&caps, b.data(), b.size()));
    seed("host_caps", "no_offers", b);
    for (const char* name : {"a", "b", "c.v2"}) {
        const PsxHostProfile p = Tamarind::test::host_profile(name);
        psx_host_caps_offer(&caps, &p, 2);
    }
    b.resize(PSX_HOST_CAPS_MAX_BYTES);
    b.resize(psx_host_caps_encode(&caps, b.data(), b.size()));
    seed("host_caps", "three_offers", b);
}

// Gate packets: seat 1's whole record and seat 2's first chunks, each packet
// after its sender byte.
void gate_packet_seeds() {
    using Tamarind::test::host_profile;
    const PsxHostProfile defs[] = {host_profile("a", 1, PSX_HOST_PROFILE_OBSERVERS), host_profile("b", 2)};
    const PsxHostProfileCatalog catalog{defs, 2};
    PsxHostCaps caps = Tamarind::test::host_caps();
    for (const PsxHostProfile& p : defs) psx_host_caps_offer(&caps, &p, 2);
    const uint8_t nonce[32] = {1};
    Bytes b;
    for (uint32_t seat : {1u, 2u}) {
        const uint8_t session_nonce[16] = {static_cast<uint8_t>(seat + 2)};
        static NpHostGate gate;
        np_host_gate_init(&gate, &caps, &catalog, 0x7, seat, nonce, session_nonce);
        for (uint32_t i = 0; i < (seat == 1 ? gate.blobs[seat].chunk_count : 3); ++i) {
            NpHostGatePacket p;
            np_host_gate_packet(&gate, &p);
            b.push_back(static_cast<uint8_t>(seat));
            b.insert(b.end(), p.bytes, p.bytes + sizeof p.bytes);
        }
    }
    seed("gate_packets", "records", b);
}

void lan_line_seeds() {
    seed("lan_lines", "announcement", "TAMARIND\n1\n7777\nhost\n2\n0\n0.1.0\r\nRuckus \xC3\xA9\nrest\n");
    seed("lan_lines", "crc", " 37157331\n");
}

// Duck-format packs: names, a config.yaml with options and aliases, and
// small images in each accepted format (PNG from the pack's own writer).
void duck_pack_seeds(const fs::path& dir) {
    seed("duck_names", "p4.png", "texupload-P4-A1B2C3D4E5F6A7B8-0F1E2D3C4B5A6978-16x64-0-0-64x64-P0-15.png");
    seed("duck_names", "page", "texpage-STP8-0000000000000001-0000000000000002-128x256-64-32-128x96-P1-200");
    seed("duck_names", "c16", "texpage-STC16-00000000deadbeef-256x256-0-0-64x32.webp");
    seed("duck_config", "options.yaml",
         "DumpTexturePages: yes\nMaxHashCacheEntries: 100000\nReducePaletteRange: 'no' # c\n"
         "Aliases:\n  texupload-C16-0000000000000001-64x64-0-0-64x64: art/a.png\n"
         "  texupload-C16-0000000000000002-64x64-0-0-64x64: |\n      art/a.png\n"
         "  texupload-C16-0000000000000003-64x64-0-0-64x64: ../outside.png\n");
    auto im = std::make_shared<duck_pack::Image>();
    im->width = 3;
    im->height = 2;
    im->pixels.assign(3 * 2 * 4, 0x7F);
    const fs::path png = dir / "seed.png";
    if (!duck_pack::write_dump({png, im}).empty()) throw std::runtime_error("cannot write the PNG seed");
    seed("duck_image", "rgba.png", Tamarind::disc_test::read_bytes(png));
    uint8_t* webp = nullptr;
    const size_t n = WebPEncodeLosslessRGBA(im->pixels.data(), 3, 2, 12, &webp);
    seed("duck_image", "rgba.webp", Bytes(webp, webp + n));
    WebPFree(webp);
    seed("duck_image", "jpeg-start", Bytes{0xFF, 0xD8, 0xFF, 0xE0});
}

// Post-effect presets: the built-in ones and a user preset naming a file.
void pfx_preset_seeds() {
    seed("pfx_preset", "bloom.pfx", std::string(BLOOM_PFX));
    seed("pfx_preset", "fxaa.pfx", std::string(FXAA_PFX));
    seed("pfx_preset", "file.pfx",
         std::string("pfx 1\npass a\nshader shader.glsl\ninput u_tex source\nuniform u_v 1 2\nscale 0.5\n"
                     "pass b # last\nshader builtin:blur\ninput u_tex a\ninput u_h history\nblend screen\n"));
}

// Launcher colour overrides: accepted lines, comments and skipped lines.
void theme_game_seeds() {
    seed("theme_game", "colors.ini",
         std::string("; game colours\r\n[colors]\r\naccent = #FF8800 ; warm\r\ntext = #11223344\r\n"
                     "panel = #000000 # dark\r\nbogus = #FFFFFF\r\n[other]\r\nbackground = #102030\r\n"));
    seed("theme_game", "bad.ini", std::string("[colors]\naccent = #FF8800#a\nAccent = #FF880\nno pair\n"));
}

// Launcher window size files: a whole one, one value alone, trailing blanks
// and letters, and a line longer than the reader's buffer.
void launcher_window_size_seeds() {
    seed("launcher_window_size", "whole.ini",
         std::string("# Launcher dimensions in logical UI units.\nlogical_width=1300\nlogical_height=900\n"));
    seed("launcher_window_size", "odd.ini",
         std::string("logical_width=1300 \t\r\nlogical_height=700px\nlogical_width=199\n") + std::string(300, 'x') +
             "logical_height=640\n");
}

// Run reports as the launcher reads them for the last refusal: one with a
// refusal (escapes, a long message), one without, one cut short.
void last_refusal_seeds() {
    const std::string refused = "{\n  \"exit_origin\": \"start_refused\",\n  \"start_refused\": {\"kind\": "
                                "\"no_bios\", \"title\": \"No PlayStation BIOS selected\", \"message\": \"No "
                                "PlayStation BIOS was selected,\\nso the game \\\"cannot\\\" start. \\u00ff" +
                                std::string(1500, 'x') + "\"},\n  \"launcher_status\": null,\n  \"disc_warning\": null\n}\n";
    seed("last_refusal", "refused.json", refused);
    seed("last_refusal", "none.json", std::string("{\"start_refused\": null, \"launcher_status\": null}\n"));
    seed("last_refusal", "cut.json", refused.substr(0, refused.size() / 2));
}

// config.ini bridge texts: every kind of value, comments, a long line.
void launcher_config_ini_seeds() {
    seed("launcher_config_ini", "all.ini",
         std::string("; game\n[Graphics]\nWindowScale=3\nOutputMethod=OpenGL\nDisplayAspect=SquarePixels\n"
                     "VSync=adaptive\nShader=/s/crt.glsl\n[Sound]\nVolume=80 # loud\nMsu1Dir=/msu\n"
                     "[Rewind]\nEnabled=true\nDepth=600\n[Controller]\nSourceP1=2\nGuidP1=0300abcd\n"));
    seed("launcher_config_ini", "odd.ini",
         std::string("[") + std::string(70, 's') + "]\nVolume=1\n[sound]\n  volume =  12 ;x\r\n" +
             std::string(2100, 'k') + "\n=\n[\n");
}

// The launcher's binding files: the runtime's own keybinds.ini with its
// light-gun section, odd sections and long lines; input.ini with remembered
// pads, a seventeenth pad and an over-long key; config.ini [KeyMap].
void launcher_binding_file_seeds() {
    seed("launcher_keybinds", "runtime.ini",
         std::string("# keys\n[player1]\nup        = Up\ncross     = X, Space\nsquare    = Mouse3\nl1 = lmb\n"
                     "[Player2]\nstart = Return\n[player03]\nr1 = W\n[player6]\ncross = J\n"
                     "[guncon]\n# gun\ntrigger        = Mouse1\na = Mouse3, Q\n[zapper]\nmouse = true\n"));
    seed("launcher_keybinds", "odd.ini",
         std::string("[player1\r\ncross=\r\n;x\n[ player2 ]\n") + std::string(300, 'q') + "[player3]\n=\n[\n");
    std::string pads = "; mine\n[controller]\nenabled = true\ndeadzone = 3277\n\n[gamepads]\n";
    for (int i = 0; i < 17; ++i) pads += "pad" + std::to_string(i) + " = Pad " + std::to_string(i) + "\n";
    pads += std::string(45, 'f') + " = Long\n[mapping]\nup = dpdown\ndown = dpdown\ncross = a, x\nls_up = lefty-\n"
            "[mapping.pad3]\ndeadzone = 250\nname_custom = 1\nname = Three\ncircle = NONE\n[mapping.a]b]\nx = y\n";
    seed("launcher_input_ini", "pads.ini", pads);
    seed("launcher_input_ini", "old.ini", std::string("[mapping]\r\nup = dpup\r\n[MAPPING.ABC]\r\ncross = b\r\n"));
    // Two [gamepads] sections, repeated keys and a name that the store's cut
    // left ending in a blank: the pads read back differently once written.
    seed("launcher_input_ini", "cut_name.ini",
         std::string("; mine\n" "[cOntrohler]\n" "enabled = true\n" "deadzone = 32; mine\n" "[controhler]\n"
                     "7enabled = true\n" "deadzong = 3277\n" "\n" "\x9bgamepa 3277\n" "\n" "[gamepads]\n" "padmine\n"
                     "[controhler]\n" "7enabled = true\n" "deadzong = 34\n" "pad5 = Pad 5\n" "pad6 = Pad 6\n"
                     "pad7 = Pad 7\n" "\n" "ds]\n" "pad0 = Padadl3 2 = Pad 2\n" "pad3 = Pad 3\n" "pad4 = Pad 4\n"
                     "pad5 = Pad 5\n" "pad6 = Pad 6\n" "pad7 = Pad 7\n" "\n" "[gamepads]\n" "pad0 = Pad 0ad7 = Pad 7\n"
                     "pad8 = Pad 8\n" "pad9 = Pa\n" "pad1 = Pad 1\n" "pad2 = Pad 2\n" "pad3 = Pad 3\n"
                     "pad4 = ") +
             std::string(47, '\xff') + "?" + std::string(11, '\xff') + "Pad 4\npad57\npad8 = Pad 8\n ");
    seed("launcher_genesis_binds", "settings.ini",
         std::string("\x01# host\n[input.p1]\nkey.Up = 82\npad.A = axis:1:-\npad.B = button:3\npad.C = none\n"
                     "[input.p2]\nkey.up = 4\n[input.p1]\nkey.A = 9\n[video]\nscale = 2\n"));
    seed("launcher_gb_binds", "prefs.ini",
         std::string("volume=3\n  keyboard.up.0 = key:4\r\n;keyboard.a.0=key:5\nkeyboard.a.0=key:29\n"
                     "keyboard.b.0=key:29\nkeyboard.down.1=none\nkeyboard.left.0=key:x\n") +
             std::string(260, 'x') + "keyboard.b.1=key:77\n");
    seed("launcher_n64_binds", "input.cfg",
         std::string("# mine\nkb.A.0=key:4\r\npad.Z.1=axis+:5\npad.Z.2=axis+:6\nkb.a.0=key:9\nkb.START.1=key\n"
                     "kb.Z.1=none\npad.START.0=joyaxis-:3\nkb.L.1=key:-9\nkb.B.01=button:99999999999\n"));
    seed("launcher_nes_binds", "keybinds.ini",
         std::string("\x05# nes\n[player1]\n  UP = esc\r\na=lshift\nb = NoSuchKey\nup = W\n[Player3]\nstart = Space\n"
                     "[zapper]\nmouse = Yes\ncrosshair = off\n[PLAYER1]\nup = D\n[camera]\nzoom_in = Keypad 5\n"
                     "[gamepad1]\na = a,b\n"));
    seed("launcher_generic_keybinds", "keys.ini",
         std::string("a = K\n[player1]\nSTART = Tab\nl = Mouse3\nr = esc\nx = NoSuchKey\n[player4]\n[Player5]\n"
                     "a = J\n[player8]\nl3 = Keypad 5\n"));
    seed("launcher_kb_profile", "profile.ini",
         std::string("# mine\n[player2]\nUP = W, Up\na = Mouse3\nb = esc,\n[player1]\nstart = Return\n"
                     "x = NoSuchKey, Tab\n[player9]\ny = K\n[player]\nl = J\n\xFF = Q\n") +
             std::string(300, 'r') + " = Z\n");
    seed("launcher_keymap", "keymap.ini",
         std::string("# c\n[keymap]\nRewind = Ctrl+F8\nTurbo = None # off\n  #  TurboToggle = F9\n"
                     "SaveStateMenu = F7\n[KeyMap]\nTurbo = Tab\n[Other]\nRewind = F1\r\n"));
    seed("launcher_snes_gamepad_map", "config.ini",
         std::string("0300abcd\n[KeyMap]\nReset = Ctrl+R\n[gamepadmap]\nControls = DpadDown, DpadUp # swapped\n"
                     "ControlsP3 = R3, , L3\r\n#ControlsP2 = A\nControls = B\n[ GamepadMap ]\nControlsP2 = X\n"
                     "[Controller.0300abcd]\n; Name = Old\nname =  Blue Pad  \nDeadzone = 140\nNameCustom = 1\n"
                     "[GamepadMap\nControlsP8 = ") +
             std::string(60, 'q') + ", A,B,C,D,E,F,G,H,I,J,K,L,M\n");
    // A key the writer does not see as the player's (a CR before "="), a
    // header without "]" and control bytes inside tokens.
    seed("launcher_snes_gamepad_map", "odd.ini",
         std::string("0300ab\n[GamepadMap  \nControls \r\r= R3, , L3\r\nControls = \x01L\x7f, R\0Q, B\n"
                     "[Controller.0300ab]\nName =\n", 94));
}

// Launcher automation scripts: every command family once.
void launcher_script_seeds() {
    seed("launcher_script", "views.txt", std::string("  view:mods;;view:netplay;player:9;tab:2;wait:2;wait-ready;quit"));
    seed("launcher_script", "input.txt",
         std::string("key:escape;keydown:Return;keyup:Return;text:hello world;click:10.5,20,3;padbutton:4;"
                     "padaxis:1,-32768;scroll:5;dump:frame"));
    seed("launcher_script", "vpads.txt",
         std::string("vpad:add;vpad:add:Second;vpad:add;vpad:btn:0,1,1;vpad:axis:0,-20000;vpad:dump;vpad:del:1;"
                     "vpad:del;capassist:1,0;resource-import:tex:/p.png;size:900x700;shot:a.png"));
}

// Launcher extras: a password record at offset 4 (mode 0), a text file
// (mode 1) and the model's own script commands (mode 2).
void launcher_extras_seeds() {
    std::string record("\0\4\0", 3);
    record += std::string(4, '\0') + std::string("TMRPASS\0\1", 9) + std::string("\1\2\3\4\5\6\7\x08\1\2\3\4", 12) + "C";
    seed("launcher_extras", "record.bin", record);
    seed("launcher_extras", "text.txt", std::string("\1\0\0", 3) + "1234-5678\r\nsecond line\n");
    seed("launcher_extras", "script.txt",
         std::string("\2\0\0", 3) + "player:9;tab:-3;cardtab:7;capbtn:30;cappad:2;caphk:25;caphk:4;capassist:2,1;"
                                      "mod-select:-1;start:5;disc:2;view:controller;wait-ready;quit");
}

void replay_file_seeds() {
    Tamarind::test::ReplayFixture power_on;
    seed("replay_file", "power_on.psxrpl", power_on.bytes());
    Tamarind::test::ReplayFixture anchored(3);
    anchored.use_anchor(40);
    anchored.parts.settings = "video.scale=2";
    anchored.parts.name = "run";
    seed("replay_file", "anchor.psxrpl", anchored.bytes());
    // The first byte is the replay's frame count.
    seed("replay_code_log", "paced.log", std::string("\x78") + "0 S shards/a.so\n0 A -\n0 K -\n5 L b.so\n5 R -\n"
                                                              "9 C -\n10 I c.dll\n");
    seed("replay_code_log", "unpaced.log", std::string("\x0a") + "3 L a.so\n3 L a.so\n");
    // The overlay compiler's output: the first byte is the piece size.
    seed("compiler_lines", "run.txt",
         std::string("\x07") + "progress\r\nCOMPILE ERROR: a.c\nnote\na.c:1: error: x\nSHARD FAIL [a] gave up\n"
                               "  PSX_SHARD_PUBLISHED /nowhere/00100000_0000ABCD.so\n"
                               "PSX_SHARD_RESULT ok=1 failed=1 skipped=0 ms=5\n");
    seed("compiler_lines", "overlong.txt", std::string("\x3f") + std::string(1100, 'x') + "\n\xe9\x01partial");
    // The shared compiler store: the first byte picks a manifest (0) or a pin
    // file (1); the target's store holds bin/clang and lib/a.
    const auto hex_of = [](const std::string& text) {
        uint8_t d[32];
        psx_sha256_compute(text.data(), text.size(), d);
        char hex[65];
        psx_digest_hex(d, sizeof d, hex);
        return std::string(hex);
    };
    const std::string clang_line = hex_of("#!/bin/sh\n") + "  bin/clang\n";
    const std::string lib_line = hex_of("archive") + "  lib/a\n";
    seed("compiler_store", "manifest.txt", std::string(1, '\0') + clang_line + lib_line);
    seed("compiler_store", "unsorted.txt", std::string(1, '\0') + lib_line + clang_line);
    seed("compiler_store", "backslash.txt", std::string(1, '\0') + clang_line + hex_of("archive") + "  lib\\a\n");
    // A NUL inside a listed path: the refusal must still name a whole path.
    seed("compiler_store", "nul_path.txt",
         std::string(1, '\0') + clang_line + hex_of("archive") + "  lib/" + std::string(1, '\0') + "a\n");
    seed("compiler_store", "pin.txt", std::string(1, '\1') + hex_of(clang_line + lib_line) + "\n");
    seed("compiler_store", "pin_crlf.txt", std::string(1, '\1') + hex_of(clang_line + lib_line) + "\r\n");
}

// Launcher services: ROM patches (the first byte is the source's length),
// start-from headers (replays and a machine-state header) and cover pictures.
void launcher_service_seeds() {
    const Bytes source = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'};
    auto with_source = [&](const Bytes& patch) {
        Bytes b = {uint8_t(source.size())};
        b.insert(b.end(), source.begin(), source.end());
        b.insert(b.end(), patch.begin(), patch.end());
        return b;
    };
    const std::string ips = std::string("PATCH") + std::string("\0\0\2\0\2xy", 7) +
                            std::string("\0\0\x0a\0\0\0\3z", 8) + "EOF";
    seed("rom_patch", "ips", with_source(Bytes(ips.begin(), ips.end())));
    const std::string ips32 = std::string("IPS32") + std::string("\0\0\0\1\0\1q", 7) + "EEOF";
    seed("rom_patch", "ips32", with_source(Bytes(ips32.begin(), ips32.end())));
    // BPS: source read 3, patch bytes "xy", target copy 3 back over them.
    const Bytes target = {'A', 'B', 'C', 'x', 'y', 'x', 'y', 'x'};
    Bytes bps = {'B', 'P', 'S', '1', 0x88, 0x88, 0x80, 0x88, 0x85, 'x', 'y', 0x8B, 0x86};
    auto le32 = [](Bytes& b, uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
    };
    le32(bps, crc32_compute(source.data(), source.size()));
    le32(bps, crc32_compute(target.data(), target.size()));
    le32(bps, crc32_compute(bps.data(), bps.size()));
    seed("rom_patch", "bps", with_source(bps));

    Tamarind::test::ReplayFixture power_on(2);
    power_on.parts.product = "Ruckus\ncodegen=1234abcd\n";
    seed("start_from", "power_on.psxrpl", power_on.bytes());
    Tamarind::test::ReplayFixture named(1);
    named.use_anchor(24);
    named.parts.name = "Boss rush";
    std::vector<uint32_t> pixels(4 * 2, 0xFF0000FFu);
    named.parts.thumbnail = pixels.data();
    named.parts.thumbnail_w = 4;
    named.parts.thumbnail_h = 2;
    seed("start_from", "named.psxrpl", named.bytes());
    Bytes state;
    for (uint32_t w : {0x50535842u, 13u, 0u, 0x80010000u, 0x1234ABCDu, 40u, 19u, 0u, 0u}) le32(state, w);
    seed("start_from", "state_header", state);
    Bytes thumb = {'P', 'S', 'T', 'H'};
    le32(thumb, 2);
    le32(thumb, 2);
    thumb.resize(12 + 16, 0x7F);
    seed("start_from", "thumb", thumb);
    seed("start_from", "codegen_hash.h",
         std::string("#pragma once\n// PSX_OVERLAY_CODEGEN_HASH\n#define PSX_OVERLAY_CODEGEN_HASH 0x1234ABCDu\n"));

    Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 1, 0, 0, 0, 1, 0};
    png.resize(1024, 0);
    seed("cover_picture", "png", png);
    Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0, 4, 0, 0, 0xFF, 0xFF, 0xC4, 0, 2,
                  0xFF, 0xC0, 0, 17, 8, 0, 200, 1, 44, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1,
                  0xFF, 0xDA, 0, 2};
    jpeg.resize(1500, 0x55);
    seed("cover_picture", "jpeg", jpeg);
}

// A card holding one save of the game with a one-frame icon.
void card_icon_seeds() {
    Bytes card(131072, 0);
    card[0] = 'M';
    card[1] = 'C';
    card[128] = 0x51;
    const std::string name = "BASLUS-99999RUCKUS";
    std::copy(name.begin(), name.end(), card.begin() + 128 + 10);
    card[8192] = 'S';
    card[8193] = 'C';
    card[8194] = 0x11;
    card[8192 + 98] = 0x1F;  // palette entry 1: red
    card[8192 + 100] = 0x00;
    card[8192 + 101] = 0x80;  // entry 2: opaque black
    for (int i = 0; i < 128; ++i) card[8192 + 128 + i] = static_cast<uint8_t>(i & 1 ? 0x21 : 0x10);
    seed("card_icon", "one_save", card);
    seed("card_service", "one_save", card);
    // The save alone: its directory frame and its block.
    Bytes single(card.begin() + 128, card.begin() + 256);
    single[8] = single[9] = 0xFF;
    single.insert(single.end(), card.begin() + 8192, card.begin() + 16384);
    seed("card_service", "single_save", single);
    seed("launcher_font", "tables", Tamarind::test::minimal_font_tables());
    seed("launcher_font", "collection", Tamarind::test::minimal_font_collection());
    seed("xft_dpi", "double", "192");
    seed("xft_dpi", "fraction", " 120.5\t");
    seed("emoji_text", "family_and_flag",
         std::string("hi \xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9 \xF0\x9F\x87\xBA\xF0\x9F\x87\xB8 1\xEF\xB8\x8F\xE2\x83\xA3"));
    {
        // A room of four seats and two spectator places from slot 8: the
        // host, a guest missing a mod's file, and a watcher.
        Bytes room(16, 0);
        const int32_t head[4] = {4, 8, 2, 1 | 2 | (4 << 2)};
        std::memcpy(room.data(), head, sizeof head);
        auto member = [&room](int32_t slot, const char* name, int32_t host, int32_t spectator, const char* files) {
            Bytes r(424, 0);
            std::memcpy(r.data(), &slot, 4);
            std::memcpy(r.data() + 4, name, std::strlen(name));
            std::memcpy(r.data() + 112, &host, 4);
            const int32_t latency = 90;
            std::memcpy(r.data() + 116, &latency, 4);
            std::memcpy(r.data() + 136, &spectator, 4);
            const int32_t known = files[0] ? 1 : 0;
            std::memcpy(r.data() + 156, &known, 4);
            std::memcpy(r.data() + 164, &known, 4);
            std::memcpy(r.data() + 168, files, std::strlen(files));
            room.insert(room.end(), r.begin(), r.end());
        };
        member(0, "host", 1, 0, "");
        member(1, "guest", 0, 0, "psx.mod/extra;bad;psx.mod/other");
        member(8, "watcher", 0, 1, "");
        seed("lobby_room", "host_guest_watcher", room);
    }
    seed("moderation_list", "two_sections",
         std::string("# comment\n[ignored]\nquiet = Quiet\n[blocked]\nloud = Loud\nbare id\n[other]\nx = y\n"));
    seed("network_settings", "three_lines",
         std::string("lobby_url=wss://lobby.example\r\npreferred_ip=10.0.0.5\npreferred_port=7780\njunk\nx=\n"));
}

// The launcher model: every switch on or off over an empty record, and a
// record of stored values outside their bounds.
void launcher_seeds() {
    seed("launcher_model", "none", Bytes(16, 0));
    Bytes all(16, 0xFF);
    all.resize(16 + 4096, 0x7F);
    const std::string path = "/games/ruckus.cue\n";
    all.insert(all.end(), path.begin(), path.end());
    seed("launcher_model", "all_on", all);
}

// Save imports: each layout once with its marks laid over, a bare save
// named after its save, and a file one byte past the import limit.
void save_import_seeds() {
    auto shape = [](unsigned layout, unsigned blocks, bool named) {
        for (unsigned v = 0x80; v < 0x100; ++v)
            if (v % 7 == layout && (v >> 3) % 17 == blocks && bool(v & 0x40) == named) return uint8_t(v);
        return uint8_t(0x80 | layout);
    };
    Bytes image(MEMCARD_IMAGE_BYTES);
    memcard_format(image.data());
    const Bytes head(image.begin(), image.begin() + 16 * 128);
    const char* names[] = {"raw", "behind_header", "frame", "vsp", "h54", "bare"};
    for (unsigned layout = 0; layout < 6; ++layout) {
        Bytes b{layout == 5 ? shape(5, 7, true) : shape(layout, 2, false)};  // a named bare save of 7 blocks
        if (layout == 1) b.insert(b.end(), {0xFF, 0x0F});  // 4095 + 1 header bytes
        b.insert(b.end(), head.begin(), head.end());
        seed("save_import", names[layout], b);
    }
    Bytes past{shape(1, 0, false), 0x00, 0x10};  // 4096 + 1: one byte past the limit
    seed("save_import", "past_limit", past);
}

// The TOML shapes that crashed or stalled the TOML library, for every reader
// of TOML files: each must be refused quickly and cleanly.
void hostile_toml_seeds() {
    int n = 0;
    for (const auto& h : Tamarind::test::hostile_toml_files()) {
        const std::string name = "hostile-" + std::to_string(n++);
        for (const char* target :
             {"game_toml", "settings_toml", "bios_config", "mod_manifest", "mod_state", "text_xlate", "texture_pack_toml"}) {
            seed(target, name, h.text);
        }
        seed("mod_zip", name, Tamarind::mod_test::zip_archive({{"manifest.toml", h.text}}));
        // game_options.toml behind its two-byte length, no values file.
        if (h.text.size() <= 0xFFFF) {
            seed("game_options", name, std::string{char(h.text.size() & 0xFF), char(h.text.size() >> 8)} + h.text);
        }
    }
}

}  // namespace fuzz_seeds
