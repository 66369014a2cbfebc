// Writes every fuzz target's seed corpus, from the tests' own fixtures, into
// <out>/<target>/: make_seeds OUT. Disc images come from the disc fixture
// (xorriso and chdman, as in the disc tests); snapshot blocks are written by
// the modules themselves after the scenarios their tests run.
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

#include "config/game_toml_fixture.h"
#include "config/user_settings_fixture.h"
#include "cpu_state.h"
#include "debug/commands/debug_commands.h"
#include "generated/game/sdk/vlc_codec.h"
#include "host/input/controller_map.h"
#include "host/input/psx_keybinds.h"
#include "host/video/image_files.h"
#include "platform/dynlib.h"
#include "platform/process.h"
#include "psx_cycles.h"
#include "psx_memory.h"
#include "runtime/bios/bios_module.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/cdrom/cdrom_guest.h"
#include "runtime/core/cycle_scale.h"
#include "runtime/core/machine_fixture.h"
#include "runtime/core/mod_arena.h"
#include "runtime/disc/chd_file.h"
#include "runtime/disc/digest.h"
#include "runtime/gpu/openxr_bridge.h"
#include "runtime/gpu/pfx_chain.h"
#include "runtime/gpu/presentation_scene_fixture.h"
#include "state/netplay_gate.h"
#include "state/netplay_profiles_fixture.h"
#include "state/replay_file_fixture.h"
#include "runtime/disc/disc_fixture.h"
#include "runtime/dispatch/irq_snapshot.h"
#include "runtime/dispatch/render_transaction.h"
#include "runtime/dispatch/runtime_reset.h"
#include "runtime/dma/dma.h"
#include "runtime/dma/dma_test_support.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/gpu_snapshot.h"
#include "runtime/gpu/hd_pack_native.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/hdpack_pack.h"
#include "runtime/interp/interp.h"
#include "runtime/mdec/mdec.h"
#include "runtime/mdec/mdec_test_support.h"
#include "runtime/sio/sio_guest.h"
#include "runtime/spu/spu_test_support.h"
#include "runtime/timers/timers.h"
#include "mods/mod_fixture.h"
#include "mods/mod_resident_pack.h"
#include "support/hostile_toml.h"
#include "support/native_boot_disc.h"
#include "support/temp_dir.h"
#include "tests/runtime/bios/state_machine.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

namespace disc_test = Tamarind::disc_test;

fs::path g_out;

void seed(const std::string& target, const std::string& name, const Bytes& bytes) {
    fs::create_directories(g_out / target);
    Tamarind::disc_test::write_bytes(g_out / target / name, bytes);
}
void seed(const std::string& target, const std::string& name, const std::string& text) {
    seed(target, name, Bytes(text.begin(), text.end()));
}
template <typename T>
void put(Bytes& b, T v) {
    const size_t at = b.size();
    b.resize(at + sizeof v);
    std::memcpy(&b[at], &v, sizeof v);
}

// ---- Discs -------------------------------------------------------------------

// A small tree, an ISO9660 image of it without padding, and a one-data-track
// plus one-audio-track cue/bin wrapping it.
struct SmallDisc {
    fs::path iso, cue;
};

SmallDisc small_disc(const fs::path& dir) {
    SmallDisc d;
    Tamarind::disc_test::write_game_tree(dir / "tree");
    d.iso = dir / "small.iso";
    const auto made = Tamarind::disc_test::run_process(
        {"xorriso", "-as", "mkisofs", "-no-pad", "-V", "RUCKUS", "-o", d.iso.string(), (dir / "tree").string()});
    if (!made.succeeded()) throw std::runtime_error("xorriso failed: " + made.err);
    Bytes iso = Tamarind::disc_test::read_bytes(d.iso);
    // 64 data sectors and 45 of audio: chdman 0.251 writes a hunk map that
    // neither it nor we can read for some discs of only a few hunks.
    iso.resize(std::max<size_t>(iso.size(), 64 * 2048), 0);
    Tamarind::disc_test::write_bytes(dir / "data.bin", Tamarind::disc_test::mode2_form1_track(iso));
    Tamarind::disc_test::write_bytes(dir / "audio.bin", Tamarind::disc_test::audio_sectors(45, 1));
    d.cue = dir / "small.cue";
    Tamarind::test::write_file(d.cue,
                               "FILE \"data.bin\" BINARY\r\n  TRACK 01 MODE2/2352\r\n    INDEX 01 00:00:00\r\n"
                               "FILE \"audio.bin\" BINARY\r\n  TRACK 02 AUDIO\r\n    INDEX 00 00:00:00\r\n"
                               "    INDEX 01 00:00:02\r\n");
    return d;
}

void disc_seeds(const fs::path& dir) {
    const SmallDisc d = small_disc(dir);
    // Cue sheets: the fixtures' sheets, naming the images the target keeps
    // beside the sheet.
    seed("cue_sheet", "small.cue", Tamarind::test::read_file(d.cue));
    const Tamarind::disc_test::GameDisc game = Tamarind::disc_test::make_game_disc(dir / "game");
    std::string sheet = Tamarind::test::read_file(game.cue);
    for (const char* from : {"track01.bin", "track02.bin", "track03.bin"}) {
        const std::string to = std::string(from) == "track01.bin" ? "data.bin" : "audio.bin";
        sheet.replace(sheet.find(from), std::strlen(from), to);
    }
    seed("cue_sheet", "game.cue", sheet);
    // The replay identity's reader, beside its target's two track files.
    seed("replay_cue", "two_tracks.cue",
         "FILE \"a.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
         "FILE \"b b.bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 00 00:00:00\n    INDEX 01 00:00:02\n");
    seed("replay_cue", "one_track.cue", "REM made by hand\r\nFILE \"a.bin\" BINARY\r\n  TRACK 01 MODE1/2048\r\n");
    seed("cue_sheet", "gaps.cue",
         "REM comment\nFILE data.bin BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n  POSTGAP 00:00:30\n"
         "FILE \"audio.bin\" BINARY\n  TRACK 02 AUDIO\n    TITLE \"Profile Theme\"\n    PREGAP 00:02:00\n"
         "    INDEX 00 00:00:00\n    INDEX 01 00:00:05\n  TRACK 03 MODE1/2048\n    INDEX 01 00:00:08\n");

    // The replay identity's cue reader: a sheet naming the two track files
    // its target keeps beside it.
    seed("replay_cue", "two_files.cue",
         "FILE \"a.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
         "FILE \"b b.bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n");

    // Single images: the raw track and the bare ISO (the first byte picks
    // the file name the target gives it).
    // The first 30 sectors hold the file system's structures.
    Bytes raw{0};
    const Bytes bin = Tamarind::disc_test::read_bytes(dir / "data.bin");
    raw.insert(raw.end(), bin.begin(), bin.begin() + 30 * 2352);
    seed("disc_image", "raw.bin", raw);
    Bytes iso{1};
    const Bytes iso_bytes = Tamarind::disc_test::read_bytes(d.iso);
    iso.insert(iso.end(), iso_bytes.begin(), iso_bytes.begin() + 30 * 2048);
    seed("disc_image", "plain.iso", iso);

    // The launch checks: the same sheet, track and image (first byte 1, 2, 3).
    auto picked = [](uint8_t choice, const Bytes& bytes) {
        Bytes out{choice};
        out.insert(out.end(), bytes.begin(), bytes.end());
        return out;
    };
    const std::string small_sheet = Tamarind::test::read_file(d.cue);
    seed("startup_files", "sheet", picked(1, Bytes(small_sheet.begin(), small_sheet.end())));
    seed("startup_files", "track", picked(2, Bytes(raw.begin() + 1, raw.end())));
    seed("startup_files", "iso", picked(3, Bytes(iso.begin() + 1, iso.end())));

    // The file system from the volume descriptor on.
    seed("iso9660", "small", Bytes(iso_bytes.begin() + 16 * 2048, iso_bytes.end()));

    // CHDs with every codec chdman offers, and the zstd writer's forms: the
    // data track and a silent audio track (small once compressed); the
    // uncompressed one holds only the first 20 data sectors.
    Tamarind::disc_test::write_bytes(dir / "silence.bin", Bytes(45 * 2352, 0));
    Tamarind::disc_test::write_bytes(dir / "head.bin", Bytes(bin.begin(), bin.begin() + 20 * 2352));
    Tamarind::test::write_file(dir / "chd.cue",
                               "FILE \"data.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
                               "FILE \"silence.bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n");
    Tamarind::test::write_file(dir / "head.cue", "FILE \"head.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n");
    for (const char* codec : {"cdlz", "cdzl", "cdfl", "none"}) {
        const bool raw_hunks = std::string(codec) == "none";
        const fs::path chd = Tamarind::disc_test::make_chd(dir / (raw_hunks ? "head.cue" : "chd.cue"),
                                                 dir / (std::string(codec) + ".chd"), codec);
        PS1::ChdFile check;
        std::string why;
        if (chd.empty() || !check.Open(chd.string(), &why))
            throw std::runtime_error(std::string("chdman made no readable CHD with ") + codec + ": " + why);
        seed("chd", std::string(codec) + ".chd", Tamarind::disc_test::read_bytes(chd));
        if (raw_hunks) {
            Bytes picked{4};
            const Bytes bytes = Tamarind::disc_test::read_bytes(chd);
            picked.insert(picked.end(), bytes.begin(), bytes.end());
            seed("startup_files", "chd", picked);
        }
    }
    for (bool map_first : {false, true}) {
        const fs::path out = dir / (map_first ? "zstd_map_first.chd" : "zstd_refs.chd");
        if (!Tamarind::disc_test::write_zstd_chd(dir / "cdlz.chd", out, map_first, !map_first))
            throw std::runtime_error("the zstd CHD writer failed");
        seed("chd", out.filename().string(), Tamarind::disc_test::read_bytes(out));
    }
}

// ---- Configuration and executables ---------------------------------------------

void config_seeds(const fs::path& dir) {
    using Tamarind::test::minimal_game;
    seed("game_toml", "minimal.toml", minimal_game());
    seed("game_toml", "full.toml", Tamarind::test::full_game_text());
    seed("game_toml", "detected.toml", "[game]\nname = 'R'\nexe = 'SLUS_999.99'\n[recompiler]\nseeds = 's.toml'\n");

    seed("settings_toml", "full.toml", TamarindV4::user_settings_text(dir / "settings.toml",
                                                                       Tamarind::test::full_record(dir)));
    seed("settings_toml", "empty.toml",
         TamarindV4::user_settings_text(dir / "settings.toml", TamarindV4::UserSettings{}));

    const std::pair<const char*, std::vector<uint32_t>> exes[] = {
        {"plain.exe", {0x80010000u, 0x80010000u, 0x800u}},
        {"entry_elsewhere.exe", {0x80020000u, 0x80010000u, 0x800u}},
        {"kseg1.exe", {0xA0010000u, 0xA0010000u, 0x1000u}},
    };
    for (const auto& [name, w] : exes) {
        Tamarind::test::write_exe(dir / name, w[0], w[1], w[2], 0x801FFFF0u);
        seed("psx_exe", name, Tamarind::disc_test::read_bytes(dir / name));
    }

    // Arguments one after another, each ended by a NUL.
    auto args = [](std::initializer_list<const char*> list) {
        std::string out;
        for (const char* a : list) out += std::string(a) + '\0';
        return out;
    };
    seed("command_line", "start", args({"--game", "game.toml", "--disc", "my", "disc.cue", "--renderer", "software"}));
    seed("command_line", "netplay", args({"--netplay", "--net-slot", "1", "--net-peer", "127.0.0.1:7000",
                                          "--net-delay", "2", "--headless"}));
    seed("command_line", "launcher", args({"--launcher", "--bios", "bios/x.bin", "--debug-port", "8123"}));
    // Remembered-path files (first byte 0).
    seed("startup_files", "disc_cfg", std::string(1, '\0') + "discs/Ruckus (USA).cue\n");
    seed("startup_files", "bios_cfg", std::string(1, '\0') + "C:/consoles/bios/scph1001.bin\r\n");

    // The code-generation host's inputs (first byte: version file, release
    // answer, sidecar, progress line).
    seed("codegen_files", "version", std::string(1, '\0') + "{\n  \"version\": \"1.0.15 beta\"\n}\n");
    seed("codegen_files", "release", std::string(1, '\1') + "{\"tag_name\": \"v1.0.15\"}");
    seed("codegen_files", "redirect", std::string(1, '\1') + "https://example.org/o/r/releases/tag/v1.0.15");
    seed("codegen_files", "disc_cfg", std::string(1, '\2') + "/games/Ruckus (USA).cue\n\n/games/disc2.cue\n");
    seed("codegen_files", "bios_cfg", std::string(1, '\2') + "/consoles/bios/Zovirarodu.BIN \r\n");
    seed("codegen_files", "phase", std::string(1, '\3') + "{\"event\":\"phase\",\"phase\":\"extract\",\"pct\": 0.5}");
    seed("codegen_files", "error", std::string(1, '\3') + "{\"event\":\"error\",\"message\":\"say \\\"hi\\\"\"}");
    seed("codegen_files", "result", std::string(1, '\3') + "{\"event\":\"result\",\"toolchain_bin\":\"/x/bin\"}");
    seed("codegen_files", "discs", std::string(1, '\4') + "[game]\ndiscs = [\"d1.cue\", # one\n  \"/d/2.cue\"]\n");

    // BIOS profiles: the least one, and one with every table.
    seed("bios_config", "least.toml",
         "[program]\nname = \"Test BIOS\"\nrom = \"bios/test.bin\"\nload_address = \"0xBFC00000\"\n"
         "text_size = \"0x80000\"\n[program.image]\nsha256 = \"" + std::string(64, 'a') +
             "\"\n[recompiler]\nseeds = \"seeds.toml\"\n");
    seed("bios_config", "full.toml",
         "[program]\nname = \"Full BIOS\"\nid = \"full\"\nrom = \"bios/test.bin\"\n"
         "load_address = \"0xBFC00000\"\nentry_pc = \"0xBFC00000\"\ntext_size = \"0x80000\"\n"
         "[program.image]\nsha256 = \"" + std::string(64, 'b') + "\"\nredistributable = false\n"
         "[recompiler]\nseeds = \"seeds.toml\"\nout_dir = \"out\"\nstrict = false\nout_stem = \"bios\"\n"
         "bios_vectors = [{ ram_addr = \"0xA0\", index_reg = 9, table_rom_addr = \"0xBFC10000\", "
         "table_count = 192, table_ram_addr = \"0x200\" }]\n"
         "bios_aliases = [{ ram_addr = \"0x500\", target_key = \"0xBFC01000\" }]\n"
         "install_slots = [{ ram_addr = \"0xC80\", len = \"0x20\", resume = \"fallthrough\" }]\n"
         "[recompiler.address_model]\nnormalize_mask = \"0x1FFFFFFF\"\n"
         "copy = [{ name = \"kernel\", rom_lo = \"0xBFC10000\", rom_hi = \"0xBFC18000\", ram_lo = \"0x500\", "
         "runtime_base = \"0x500\", dispatch_key = \"ram\", kernel_bless = true }]\n"
         "[recompiler.runtime_exports]\nshell_entry_phys = \"0x30000\"\ndeliver_event_ret = \"0x1000\"\n");

    // Scripted capture: options, an empty one, the input script.
    seed("capture", "script",
         args({"--input-script", "x", "--capture-wav", "x", "--capture-size", "320x240", "--capture-to", "40",
               "--capture-every", "2", "--exit-at-frame", "50", ""}) +
             "# frame [player:] buttons\n0 START\n3 2: cross + up\n5 -\n10 1:L1,R1,TRI\n12 none\n");
    seed("capture", "options",
         args({"--capture-out", "frames", "--capture-format", "ppm", "--capture-from", "3", "--load-state",
               "s.state", "--capture-bogus", "1", ""}));
    for (const char* word : {"4x", "1080p", "display", "16:9", "analog", "hybrid", "0x80010000", "on", "50", "fine"})
        seed("setting_words", word, std::string(word));
}

// ---- Snapshot blocks and machine records --------------------------------------------

Bytes dma_block() {
    Bytes b(DMA_SNAPSHOT_BYTES);
    dma_snapshot_write(b.data());
    return b;
}

void dma_seeds() {
    using Tamarind::test::DmaTest;
    struct Scenario : DmaTest {
        void TestBody() override {}
        void begin() { SetUp(); }
        void end() { TearDown(); }
        using DmaTest::dev;
        using DmaTest::node;
        using DmaTest::start;
    };
    constexpr uint32_t kBusy = 1u << 24, kList = kBusy | 1u | (2u << 9);
    Scenario s;
    s.begin();
    seed("dma_snapshot", "idle", dma_block());
    // A paced walk inside a node, a CD-ROM transfer in flight, an SPU
    // completion waiting, an MDEC-out stream armed.
    Scenario::node(0x1000, 0x1004, {});
    Scenario::node(0x1004, 0xFFFFFF, {0xE1000001, 0xE2000002, 0xE3000003});
    psx_in_device_service = 1;
    Scenario::start(2, 0x80001000, 0, kList);
    psx_in_device_service = 0;
    dma_advance(3);
    for (uint32_t i = 0; i < 4; ++i) s.dev.cd_data.push_back(i);
    Scenario::start(3, 0x80030000, 8, kBusy);
    dma_advance(2);
    Scenario::start(4, 0x80001000, 3, kBusy | 1u);
    Scenario::start(1, 0x80040000, 64, kBusy);
    seed("dma_snapshot", "in_flight", dma_block());
    // Followed by a script: a second list start, time, a cancel.
    Bytes scripted = dma_block();
    for (uint8_t b : {uint8_t(1), uint8_t(2), uint8_t(0), uint8_t(0), uint8_t(0), uint8_t(0), uint8_t(0),
                      uint8_t(0), uint8_t(0x10), uint8_t(0), uint8_t(8)})
        scripted.push_back(b);
    seed("dma_snapshot", "scripted", scripted);
    s.end();
    s.begin();
    Scenario::node(0x3000, 0x3000, {});  // endless, held until the node limit
    psx_in_device_service = 1;
    Scenario::start(2, 0x80003000, 0, kList);
    psx_in_device_service = 0;
    dma_advance(100);
    seed("dma_snapshot", "endless_walk", dma_block());
    s.end();
}

void mdec_seeds() {
    namespace md = Tamarind::test::mdec;
    auto block = [] {
        Bytes b(static_cast<size_t>(mdec_snapshot_bytes()));
        mdec_snapshot_write(b.data());
        Bytes framed;
        put<uint16_t>(framed, uint16_t(b.size()));
        framed.insert(framed.end(), b.begin(), b.end());
        return framed;
    };
    md::fresh_decoder();
    seed("mdec_snapshot", "fresh", block());
    md::upload_tables(md::flat_quant(2), md::standard_scale());
    // A colour macroblock decoded, its output not yet read.
    std::vector<uint16_t> halves;
    for (int b = 0; b < 6; ++b) halves.insert(halves.end(), {uint16_t(1 << 10 | (13 * b & 0x3FF)), 0x0402, 0xFE00});
    const std::vector<uint32_t> words = md::pack_halfwords(halves);
    md::send(md::decode_cmd(3, false, false, uint32_t(words.size())), words);
    seed("mdec_snapshot", "output_pending", block());
    // A decode waiting for the rest of its parameters.
    md::read_all_output();
    mdec_write(md::kData, md::decode_cmd(2, true, false, 40));
    for (int i = 0; i < 5; ++i) mdec_write(md::kData, words[size_t(i)]);
    seed("mdec_snapshot", "input_waiting", block());
    mdec_init();
}

void record_seeds() {
    // Interrupt state: the fields, then a script of checks.
    auto irq = [](uint16_t stat, uint16_t mask, uint32_t since_vblank, uint64_t cooldown, uint32_t from, uint32_t to,
                  uint32_t pending) {
        Bytes b;
        put(b, stat), put(b, mask), put(b, since_vblank);
        put(b, cooldown), put<uint32_t>(b, 0), put<uint64_t>(b, 0), put(b, from), put(b, to), put(b, pending);
        put<uint8_t>(b, 0);
        for (uint8_t op : {0x01, 0x00, 0x10, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00}) b.push_back(op);
        return b;
    };
    seed("irq_state", "quiet", irq(0, 0, 0, 0, 0, 0, 0));
    seed("irq_state", "vblank_due", irq(1, 1, 560000, 0, 0, 0, 0));
    seed("irq_state", "cooling_down", irq(1, 1, 1000, 0x2000, 0, 0, 0));
    seed("irq_state", "switch_deferred", irq(0x10, 0x10, 0, 0, 0x1000, 0x10C0, 1));

    // Root counters as a game sets them up, after some time.
    timers_init();
    timers_write(0x1F801104u, 0x58);  // counter 0: IRQ at target, repeat, reset at target
    timers_write(0x1F801108u, 0x1000);
    timers_write(0x1F801114u, 0x100);  // counter 1: hblank clock
    timers_write(0x1F801124u, 0x2F0);  // counter 2: system clock / 8, toggle
    timers_write(0x1F801128u, 0x80);
    timers_advance(12345);
    uint16_t counts[3], targets[3];
    uint32_t modes[3], toggles[3], fracs[3];
    timers_get_snapshot(counts, modes, targets, toggles, fracs);
    Bytes t;
    for (int n = 0; n < 3; ++n) put(t, counts[n]), put(t, modes[n]), put(t, targets[n]), put(t, toggles[n]), put(t, fracs[n]);
    for (uint8_t op : {0x00, 0x10, 0x27, 0x01, 0x13, 0xFF}) t.push_back(op);
    seed("timers_snapshot", "running", t);
    timers_init();

    // Memory control as the BIOS leaves it.
    Tamarind::test::reset_machine_core();
    PsxMemoryControlSnapshot mc;
    const uint32_t kMemCtrl[16] = {0x1F000000u, 0x1F802000u, 0x0013243Fu, 0x00003022u, 0x0013243Fu, 0x200931E1u,
                                   0x00020843u, 0x00070777u, 0x00031125u};
    std::memcpy(mc.mem_ctrl, kMemCtrl, sizeof kMemCtrl);
    mc.ram_size_reg = 0x00000B88u;
    mc.cache_ctrl = 0x0001E988u;
    Bytes m(sizeof mc);
    std::memcpy(m.data(), &mc, sizeof mc);
    for (uint8_t op : {0x00, 0x10, 0x00, 0x01, 0x00, 0x00, 0x00, 0x48, 0x34, 0x12}) m.push_back(op);
    seed("memory_control", "bios", m);

    // Cycle scale: scale 4 with the gates open and shut.
    for (uint32_t open : {0u, 1u}) {
        Bytes c;
        put<uint8_t>(c, 4), put<uint8_t>(c, 1), put<uint32_t>(c, 0x8000u), put(c, open), put(c, open);
        seed("cycle_scale", open ? "open" : "shut", c);
    }

    // A load staged by the interpreter, saved as the image saves it.
    uint32_t gpr[32] = {};
    dirty_ram_ld_delay_discard();
    dirty_ram_ld_delay_stage(gpr, 5, 0x1234, 0x80010010u);
    InterpLoadDelayRecord r;
    dirty_ram_ld_delay_save(&r);
    Bytes l;
    put(l, r.rt), put(l, r.value), put(l, r.age), put(l, r.armed), put(l, r.old), put(l, r.next), put(l, r.seq);
    for (int i = 0; i < 32; ++i) put<uint32_t>(l, uint32_t(i));
    put<uint8_t>(l, 1), put<uint32_t>(l, 0x8C850000u), put<uint32_t>(l, 0x00A53021u);
    seed("load_delay", "staged", l);
    dirty_ram_ld_delay_discard();

    // A mod's render pose: turned a quarter about the vertical axis, with a
    // projective mapping and a precise matrix.
    GTERenderPose pose{};
    pose.enabled = sizeof pose;
    pose.rotation[0][2] = pose.rotation[1][1] = 4096;
    pose.rotation[2][0] = -4096;
    pose.view[2] = 300;
    pose.projective = 1;
    pose.projection_distance = 320;
    pose.scale_x = pose.scale_y = 0x10000;
    pose.float_matrix = 1;
    pose.matrix[0][2] = pose.matrix[1][1] = 1.0;
    pose.matrix[2][0] = -1.0;
    pose.translation[2] = 300.0;
    Bytes v(sizeof pose);
    std::memcpy(v.data(), &pose, sizeof pose);
    seed("render_view", "turned", v);

    // A mod's OpenXR records: hands held at the origin, a focused pad, a
    // panel a metre ahead.
    PsxOpenxrHands hands{};
    hands.size = sizeof hands;
    hands.focused = hands.origin_valid = 1;
    hands.origin_orientation[3] = 1.0;
    for (auto& hand : hands.pose) {
        for (PsxOpenxrHandPose& p : hand) {
            p.active = 1;
            p.flags = 3;
            p.orientation[3] = 1.0f;
        }
    }
    Bytes x{0};
    x.insert(x.end(), reinterpret_cast<const uint8_t*>(&hands), reinterpret_cast<const uint8_t*>(&hands + 1));
    seed("openxr_records", "hands", x);
    PsxOpenxrInput pad{};
    pad.size = sizeof pad;
    pad.focused = pad.active[0] = pad.active[1] = 1;
    pad.trigger[0] = 1.0f;
    pad.trigger_active[0] = 1;
    pad.buttons[1] = pad.buttons_active[1] = 15;
    x = {1};
    x.insert(x.end(), reinterpret_cast<const uint8_t*>(&pad), reinterpret_cast<const uint8_t*>(&pad + 1));
    seed("openxr_records", "input", x);
    PsxOpenxrSurface panel{};
    panel.size = sizeof panel;
    panel.width = panel.height = 1;
    panel.position[2] = -1.0f;
    panel.orientation[3] = 1.0f;
    panel.width_m = panel.height_m = 0.5f;
    x = {2};
    x.insert(x.end(), reinterpret_cast<const uint8_t*>(&panel), reinterpret_cast<const uint8_t*>(&panel.pixels));
    x.push_back(1);
    seed("openxr_records", "surface", x);

    // Two scenes of one triangle moving away, sampled halfway.
    Bytes scene{16};
    for (double z : {2.0, 4.0}) {
        const PsxPresentationCamera cam = Tamarind::test::camera();
        const std::vector<PsxPresentationVertex> tri = Tamarind::test::triangle(0, 0, z);
        const PsxPresentationEntry e = Tamarind::test::entry(5, tri);
        const auto* c = reinterpret_cast<const uint8_t*>(&cam);
        scene.insert(scene.end(), c, c + sizeof cam);
        scene.push_back(1);
        const auto* h = reinterpret_cast<const uint8_t*>(&e);
        scene.insert(scene.end(), h, h + offsetof(PsxPresentationEntry, vertices));
        scene.insert(scene.end(), {3, 0, 0});
        const auto* t = reinterpret_cast<const uint8_t*>(tri.data());
        scene.insert(scene.end(), t, t + tri.size() * sizeof tri[0]);
    }
    for (double d : {0.5, -160.0, -120.0, 160.0, 120.0}) put(scene, d);
    seed("presentation_scene", "halfway", scene);
}

void serial_seeds(const fs::path& dir) {
    using Tamarind::test::SioGuest;
    auto block = [] {
        Bytes b(sio_snapshot_bytes());
        sio_snapshot_write(b.data());
        Bytes framed;
        put<uint16_t>(framed, uint16_t(b.size()));
        framed.insert(framed.end(), b.begin(), b.end());
        return framed;
    };
    Tamarind::test::reset_machine_core();
    sio_reset_all();
    memcard_reset_all();
    memcard_init(dir.c_str());
    i_mask = 0x80u;
    sio_set_pad_connected(0, 1);
    seed("sio_snapshot", "idle", block());
    // In the middle of a card sector read, and of a pad poll; the older
    // layouts are the current block cut short.
    SioGuest guest;
    guest.select(0);
    for (uint8_t b : Bytes{0x81, 0x52, 0x00, 0x00, 0x00, 0x21, 0, 0, 0, 0, 0, 0}) guest.byte(b);
    psx_write_byte(Tamarind::test::kSioData, 0x00);
    Tamarind::test::pass_cycles(500);
    const Bytes card = block();
    seed("sio_snapshot", "card_read", card);
    for (uint32_t len : {619u, 609u, 599u, 559u}) {
        Bytes older(card.begin(), card.begin() + 2 + len);
        older[0] = uint8_t(len), older[1] = uint8_t(len >> 8);
        seed("sio_snapshot", "card_read_" + std::to_string(len), older);
    }
    guest.deselect();
    guest.select(0);
    guest.byte(0x01);
    guest.byte(0x42);
    Bytes pad = block();
    for (uint8_t op : {2, 0, 2, 0, 4, 0, 1, 1}) pad.push_back(op);
    seed("sio_snapshot", "pad_poll", pad);
    sio_reset_all();
    memcard_reset_all();

    // Card files: a formatted image, one with a trailer, one cut short (the
    // first byte picks the length, the header and directory follow).
    Bytes image(MEMCARD_IMAGE_BYTES);
    memcard_format(image.data());
    const Bytes head(image.begin(), image.begin() + 16 * 128);
    auto card_file = [&](uint8_t shape) {
        Bytes f{shape};
        if (shape >= 128) f.push_back(0);  // the trailer's last bytes
        f.insert(f.end(), head.begin(), head.end());
        return f;
    };
    seed("memcard_file", "formatted", card_file(64));
    seed("memcard_file", "trailer", card_file(200));
    seed("memcard_file", "short", card_file(16));
}

// The sound processor playing (voices keyed on, CD audio queued) and at
// start-up, the CD-ROM drive idle and in the middle of a read, and one
// request line per debug command.
void device_seeds() {
    namespace t = Tamarind::test;
    auto framed = [](uint8_t selector, const Bytes& block) {
        Bytes f;
        if (selector != 0xFF) f.push_back(selector);
        put<uint16_t>(f, uint16_t(block.size()));
        f.insert(f.end(), block.begin(), block.end());
        return f;
    };
    auto spu_blocks = [&](const std::string& name) {
        Bytes b(spu_snapshot_bytes()), cd(spu_cd_snapshot_bytes());
        spu_snapshot_write(b.data());
        spu_cd_snapshot_write(cd.data());
        seed("spu_snapshot", name, framed(0, b));
        seed("spu_snapshot", name + "_guest_part", framed(0, Bytes(b.begin(), b.begin() + SPU_SNAPSHOT_GUEST_BYTES)));
        seed("spu_snapshot", name + "_cd", framed(1, cd));
    };
    t::reset_machine_core();
    spu_init();
    t::spu_set(t::kSpuCnt, 0x8000);
    spu_blocks("start");
    t::spu_set(0x1F801D80u, 0x3FFF);
    t::spu_set(0x1F801D82u, 0x3FFF);
    for (int v = 0; v < 4; ++v) {
        t::voice_set(v, t::kVolL, 0x3000);
        t::voice_set(v, t::kPitch, uint16_t(0x1000 + 0x100 * v));
        t::voice_set(v, t::kAdsrLo, 0x00FF);
    }
    std::vector<int16_t> cd_audio(2 * 2000, 1000);
    spu_cd_audio_push(cd_audio.data(), 2000);
    t::key_on(0xF);
    t::advance_frames(100);
    spu_blocks("playing");
    spu_output_flush();

    struct Drive : Tamarind::cdrom_test::CdromGuestTest {
        void TestBody() override {}
        void begin() { SetUp(); }
        using CdromGuestTest::mount;
        using CdromGuestTest::run;
        using CdromGuestTest::send;
        using CdromGuestTest::start_read;
        using CdromGuestTest::wait_line;
    };
    auto cdrom_block = [] {
        Bytes b(static_cast<size_t>(cdrom_snapshot_bytes()));
        cdrom_snapshot_write(b.data());
        return b;
    };
    Drive drive;
    drive.begin();
    Drive::mount(Tamarind::cdrom_test::test_disc().game.cue);
    const Bytes idle = cdrom_block();
    seed("cdrom_snapshot", "idle", framed(0xFF, idle));
    seed("cdrom_snapshot", "idle_base", framed(0xFF, Bytes(idle.begin(), idle.begin() + CDROM_SNAPSHOT_BASE_BYTES)));
    Drive::start_read(16, 0x80);
    Drive::wait_line(1'000'000);
    Drive::run(225792 + 3000, 4096);
    Drive::send(0x01);
    Drive::run(777, 1);
    seed("cdrom_snapshot", "reading", framed(0xFF, cdrom_block()));
    t::reset_machine_core();

    for (size_t i = 0; i < debug_command_count(); ++i) {
        const DebugCommand& c = debug_command_table()[i];
        if (!c.name || std::string(c.name) == "quit") continue;
        seed("debug_request", c.name, std::string("{\"cmd\":\"") + c.name + "\",\"addr\":\"0x80010000\",\"len\":16}");
        // With the fields the commands read: ranges, frames, sequence
        // numbers, a slot and a bare file name.
        seed("debug_request", std::string(c.name) + "_fields",
             std::string("{\"id\":7,\"cmd\":\"") + c.name +
                 "\",\"addr\":\"0x80010000\",\"lo\":\"0x80010000\",\"hi\":\"0x80010100\",\"frame_lo\":0,"
                 "\"frame_hi\":3,\"newest\":1,\"count\":4,\"frames\":2,\"slot\":1,\"seq_lo\":0,\"from\":0,"
                 "\"target\":\"0x80010000\",\"path\":\"out.json\",\"offset\":0,\"n\":1,\"val\":\"0x1\"}");
    }
    // String escapes: decoded letters and pairs, and each malformed kind.
    seed("debug_request", "escape_path", "{\"cmd\":\"present_image_ring_get\",\"frame\":1,\"path\":\"caf\\u00e9.png\"}");
    seed("debug_request", "escape_pair", "{\"cmd\":\"frame\",\"note\":\"\\ud83d\\ude00\\n\\t\\/\\\"\"}");
    seed("debug_request", "escape_lone", "{\"cmd\":\"frame\",\"note\":\"\\udc00\\ud800\"}");
    seed("debug_request", "escape_bad", "{\"cmd\":\"frame\",\"note\":\"\\u12G4\\q\\\"}");
    // Widescreen commands with their own keys: both aspect values, the
    // margin's range edge, the census switch's exact words and its file name.
    seed("debug_request", "ws_aspect_keys", "{\"cmd\":\"ws_aspect\",\"num\":16,\"den\":9}");
    seed("debug_request", "ws_aspect_zero", "{\"cmd\":\"ws_aspect\",\"num\":0,\"den\":3}");
    seed("debug_request", "ws_margin_keys", "{\"cmd\":\"ws_margin\",\"value\":-2}");
    seed("debug_request", "ws_census_action", "{\"cmd\":\"ws_census\",\"action\":\"On\"}");
    seed("debug_request", "ws_census_dump",
         "{\"cmd\":\"ws_census\",\"start\":0,\"end\":4294967295,\"out\":\"sub/../c.csv\"}");
    seed("debug_request", "ws_aspect_cone_site_keys", "{\"cmd\":\"ws_aspect_cone_site\",\"address\":\"0xA0040000\"}");
    seed("debug_request", "brin_freshfix_keys", "{\"cmd\":\"brin_freshfix\",\"on\":-7,\"validate\":2147483647}");
    seed("debug_request", "ws_hud_mode_keys", "{\"cmd\":\"ws_hud_mode\",\"tag_rects\":-2147483648}");
    seed("debug_request", "ws_nw_keys", "{\"cmd\":\"ws_nw\",\"on\":2147483647,\"projection_correction\":-2}");
    seed("debug_request", "ws_tag_stats_bare", "{\"cmd\":\"ws_tag_stats\"}");
    seed("debug_request", "ws_ui_groups_bare", "{\"cmd\":\"ws_ui_groups\",\"id\":4294967295}");
    seed("debug_request", "ws_dome_keys", "{\"cmd\":\"ws_dome\",\"on\":1,\"num\":2147483647,\"den\":-1}");
    seed("debug_request", "ws_dome_probe_keys", "{\"cmd\":\"ws_dome_probe\",\"on\":1,\"thr\":0}");
    seed("debug_request", "ws_far_threshold_keys", "{\"cmd\":\"ws_far_threshold\",\"t\":-123456789}");
    seed("debug_request", "ws_dbg_stretch_keys",
         "{\"cmd\":\"ws_dbg_stretch\",\"mode\":3,\"lo\":\"0x0123456789abcdef0123456789abcdef012345678\",\"clut\":\"0X\"}");
    seed("debug_request", "ws_backdrop_stretch_keys", "{\"cmd\":\"ws_backdrop_stretch\",\"on\":0,\"pct\":99999,\"mode\":0}");
    seed("debug_request", "ws_backdrop_margin_keys", "{\"cmd\":\"ws_backdrop_margin\",\"m\":-123456789}");
    // GPU, screenshot, video and ring commands with their own keys and limits.
    for (const auto& [name, line] : std::initializer_list<std::pair<const char*, const char*>>{
             {"gpu_timeline_window", R"({"cmd":"gpu_timeline","from":9,"to":8})"},
             {"vram_peek_rect", R"({"cmd":"vram_peek","x":1020,"y":510,"w":0,"h":500})"},
             {"gl_fbo_peek_rect", R"({"cmd":"gl_fbo_peek","x":-4,"y":0,"w":128,"h":128})"},
             {"gpu_frame_dump_frame", R"({"cmd":"gpu_frame_dump","frame":-1,"count":70000})"},
             {"screenshot_folder_part", R"({"cmd":"screenshot","path":"sub/../x.png"})"},
             {"dump_buffer_wrap", R"({"cmd":"dump_buffer","y":400,"path":"band.png"})"},
             {"dynres_check_seq", R"({"cmd":"dynres_check","seq":"4,2,,x,-7,99999999999"})"},
             {"hd_textures_switches", R"({"cmd":"hd_textures","replacements":1,"dump":2,"reload":1})"},
             {"hd_uploads_point", R"({"cmd":"hd_uploads","x":-1,"y":4096})"},
             {"present_ring_n", R"({"cmd":"present_ring","n":100000})"},
             {"stereo_dump_count", R"({"cmd":"stereo_dump","count":101,"path":"../pairs"})"},
             {"render_pass_dump_path", R"({"cmd":"render_pass_dump","count":-1,"path":"a/b"})"},
             {"render_pass_refuse_on", R"({"cmd":"render_pass_refuse","on":2147483647})"},
             {"render_pass_stats_bare", R"({"cmd":"render_pass_stats"})"},
             {"stereo_stats_bare", R"({"cmd":"stereo_stats"})"},
             {"gl_coh_ring_filter", R"({"cmd":"gl_coh_ring","n":-3,"frame_min":2147483647})"},
             {"dithering_mode", R"({"cmd":"dithering","mode":2147483647})"},
             {"gl_texwin_batch_on", R"({"cmd":"gl_texwin_batch","on":-2})"},
             {"post_shader_folder_part", R"({"cmd":"post_shader","path":"../../etc/passwd"})"},
             {"perf_window", R"({"cmd":"perf","window_ms":-2147483648,"reset":1})"},
             {"frame_perf_bare", R"({"cmd":"frame_perf"})"},
             {"gpu_state_bare", R"({"cmd":"gpu_state"})"},
             {"gp1_dump_window", R"({"cmd":"gp1_dump","frame_lo":-1,"frame_hi":-1,"count":9999999,"newest":1})"},
             {"frame_fingerprint_bounds", R"({"cmd":"frame_fingerprint","count":0,"frame_lo":5,"frame_hi":2})"},
             {"frame_fingerprint_arm", R"({"cmd":"frame_fingerprint","reset_on_load":-1})"},
             {"video_info_bare", R"({"cmd":"video_info"})"},
             {"video_set_values", R"({"cmd":"video_set","internal_resolution":-1000000,"supersample":4001})"},
             {"display_aspect_terms", R"({"cmd":"display_aspect","num":-1,"den":4294967297,"adaptive":1})"},
             {"wide_full_keys", R"({"cmd":"wide_full","base_x":-2147483648,"alpha":7,"path":"w/../x.png"})"},
             {"screenshot_wide_hires_base", R"({"cmd":"screenshot_wide_hires","base_x":2147483647})"},
             {"wide_shot_path", R"({"cmd":"wide_shot","path":".."})"}}) {
        seed("debug_request", name, line);
    }
    // Headset commands: the enable request both ways, recentring, the views.
    for (const auto& [name, line] : std::initializer_list<std::pair<const char*, const char*>>{
             {"openxr_control_enable", R"({"cmd":"openxr_control","enable":1,"recenter":1})"},
             {"openxr_control_disable", R"({"cmd":"openxr_control","enable":0})"},
             {"openxr_control_extremes", R"({"cmd":"openxr_control","enable":-2147483648,"recenter":2147483647})"},
             {"openxr_views_bare", R"({"cmd":"openxr_views"})"},
             {"openxr_hands_bare", R"({"cmd":"openxr_hands","id":4294967295})"},
             {"openxr_input_bare", R"({"cmd":"openxr_input"})"}}) {
        seed("debug_request", name, line);
    }
    // The largest reply: all of RAM, four megabytes of hex on one line.
    seed("debug_request", "read_ram_whole", "{\"cmd\":\"read_ram\",\"addr\":\"0x80000000\",\"len\":2097152}");
}


// ---- Input files, host files, the native boot's files, dynamic code ---------------

Bytes tagged(uint8_t selector, const Bytes& body) {
    Bytes b{selector};
    b.insert(b.end(), body.begin(), body.end());
    return b;
}
Bytes tagged(uint8_t selector, const std::string& text) { return tagged(selector, Bytes(text.begin(), text.end())); }

void input_seeds() {
    psx_keybinds_reset();
    seed("input_files", "keybinds_default", tagged(0, psx_keybinds_text()));
    seed("input_files", "keybinds_edited",
         tagged(0, "# comment\n[player1]\ncross = X, Mouse1\nstart = Return\n[player2]\ncircle = Keypad 2\n"
                   "[guncon]\ntrigger = Mouse1\n"));
    seed("input_files", "keymap",
         tagged(1, "[Other]\nTurbo = F1\n[KeyMap]\nQuickSave = F5, Shift+F5\n; note\nRewind = /\n"
                   "VolumeUp = Keypad +\nCaptureMark = Ctrl+Alt+Delete\nFullscreen = (unbound)\n"));
    seed("input_files", "input_default", tagged(2, input_config_default_text()));
    seed("input_files", "input_guid",
         tagged(2, "[controller]\nenabled = on\ndeadzone = 8000\n[mapping]\ncross = a, +axis5\n"
                   "[mapping.030000005e0400008e02000014010000]\nl2 = -axis2, b4\n"));
    seed("input_files", "replay_settings",
         tagged(3, "p1_connected=1\np1_config_capable=1\nmods=none\nauto_skip_fmv=0\nidle_skip=1\np1_analog=1\n"
                   "p2_connected=0\np2_config_capable=0\np2_analog=0\nfoo=3\nno equals sign\n"));
}

void host_seeds() {
    // A small icon with every pixel different.
    Bytes rgb(8 * 8 * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(i * 37);
    std::string png;
    if (!png_encode_rgb(rgb.data(), 8, 8, png)) throw std::runtime_error("the PNG encoder failed");
    seed("host_files", "icon", tagged(0, png));
    for (const char* name : {"shot-0001.png", "Ruckus_2026.12.18.png", "a"})
        seed("host_files", std::string("shot_") + name, tagged(1, std::string(name)));
}

// FMV replacement (fuzz_fmv_hd): a list with a version 3 index of two frames
// of 2 x 2 cells and a sector table, a version 2 index, and frame images: a
// PNG and the damaged JPEG whose Huffman counts exceed 256.
void fmv_hd_seeds() {
    auto le = [](Bytes& b, uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
    };
    auto index = [&](bool v3) {
        Bytes b;
        for (char ch : std::string(v3 ? "FMVHD003" : "FMVHD002")) b.push_back(uint8_t(ch));
        for (uint32_t v : {2u, 2u, 2u, 2u, 15u, 1u, 0u, 0u, 0u, 0u, 0xFFFFFFFFu, 0xFFFFFFFFu}) le(b, v);
        if (v3) {
            le(b, 0);
            le(b, 100);
        }
        for (uint8_t v : {0x60, 0x60, 0x60, 0x60, 0x20, 0x30, 0x40, 0x50}) b.push_back(v);
        if (v3) {
            le(b, 0);
            le(b, 10);
        }
        return b;
    };
    auto folder = [&](const std::string& list, const Bytes& idx) {
        Bytes b{0, uint8_t(list.size()), uint8_t(list.size() >> 8)};
        b.insert(b.end(), list.begin(), list.end());
        b.insert(b.end(), idx.begin(), idx.end());
        return b;
    };
    seed("fmv_hd", "folder_v3", folder("# movies\r\n..\nm\n", index(true)));
    seed("fmv_hd", "folder_v2", folder("x:y\nm", index(false)));
    Bytes rgb(4 * 4 * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(i * 29);
    std::string png;
    if (!png_encode_rgb(rgb.data(), 4, 4, png)) throw std::runtime_error("the PNG encoder failed");
    seed("fmv_hd", "frame_png", tagged(1, png));
    seed("fmv_hd", "frame_damaged_jpeg",
         tagged(1, std::string("\xff\xd8\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff"
                               "\xff\xff\xff\xff\xc4\x01\x00\x00\x00\x00\x00\x00\xff\xfe\xff\xff\xff\xff\xff\xff"
                               "\xff\x01",
                               42)));
}

void boot_seeds(const fs::path& dir) {
    namespace t = Tamarind::test;
    seed("boot_files", "system_cnf", tagged(0, t::system_cnf("MAIN.EXE")));
    seed("boot_files", "system_cnf_hex",
         tagged(0, "BOOT=cdrom:\\GAME\\MAIN.EXE;1\r\nTCB=$10\r\nEVENT = 0x20\r\nSTACK=801FFF00\r\n"));
    // A disc with SYSTEM.CNF and its executable in a folder.
    t::GuestProgram program;
    program.load = program.entry = 0x80010000u;
    program.text.assign(4096, 0);
    program.text[0] = 0x08;  // a jump to itself
    program.bss = 0x80020000u;
    program.bss_size = 0x100;
    const fs::path tree = dir / "boot_tree";
    fs::create_directories(tree / "GAME");
    t::write_file(tree / "SYSTEM.CNF", t::system_cnf("cdrom:\\GAME\\MAIN.EXE;1"));
    disc_test::write_bytes(tree / "GAME" / "MAIN.EXE", t::make_psx_exe(program));
    const fs::path iso = dir / "boot.iso";
    const auto made = disc_test::run_process(
        {"xorriso", "-as", "mkisofs", "-no-pad", "-V", "RUCKUS", "-o", iso.string(), tree.string()});
    if (!made.succeeded()) throw std::runtime_error("xorriso failed: " + made.err);
    const Bytes disc = disc_test::read_bytes(iso);
    seed("boot_files", "disc", tagged(1, disc));
    seed("boot_files", "disc_hint", tagged(2, disc));

    // Module manifests for the target's fixed module file: one that matches
    // it (so the check goes on to the file's exports) and damaged ones.
    const fs::path module = dir / "module.so";
    t::write_file(module, "not a shared object\n");
    uint8_t digest[32];
    if (psx_sha256_file(module, digest) != PsxFileHashResult::ok) throw std::runtime_error("sha256 failed");
    char sha[65];
    for (int i = 0; i < 32; ++i) std::snprintf(sha + 2 * i, 3, "%02x", digest[i]);
    char head[160];
    std::snprintf(head, sizeof head, "tamarind bios module 1\nabi %08x\ncodegen %08x\nflavor %d\narch %s\n",
                  unsigned(PSX_BIOS_MODULE_ABI), unsigned(psx_bios_module_host_codegen_hash()),
                  int(PSX_BIOS_MODULE_FLAVOR), PSX_DYNLIB_ARCH_TAG);
    const std::string good = std::string(head) + "size 20\nsha256 " + sha + "\n";
    seed("boot_files", "manifest", tagged(3, good));
    seed("boot_files", "manifest_other_build", tagged(3, "tamarind bios module 1\nabi 00000000\ncodegen 0\n"
                                                         "flavor 0\narch win-x64\nsize 1\nsha256 00\n"));
}

void dynamic_seeds(const fs::path& dir) {
    seed("dynamic_files", "ranges", tagged(0, "P 1A2B3C4D5E6F\nS 80000000\nF 80012344 0\nR 80012000 1000\n"
                                              "# comment\nF 80013000 1\nR 80013000 40\nR 80013100 8\n"));
    seed("dynamic_files", "ranges_kseg1", tagged(0, "S A0000000\nF A0012344 0\r\nR 80012000 1000\r\n"));
    // A data shard: header, one input range and its bytes, one output range
    // and its bytes.
    Bytes shard(124, 0);
    auto word = [&](size_t at, uint32_t v) { std::memcpy(&shard[at], &v, 4); };
    word(0, 0x31534450u);
    word(4, 0x80012340u);
    word(8, 1234);
    word(16, 1), word(20, 1), word(24, 4), word(28, 8);
    for (uint32_t v : {0x100u, 4u, 0x11223344u, 0x200u, 8u, 1u, 2u}) put(shard, v);
    seed("dynamic_files", "shard", tagged(1, shard));
    for (const char* name : {"00010000_1A2B3C4D.so", "00010000_1a2b3c4d_00000000.so",
                             "/c/R/gcc/linux-x64/cg/SEG-KuSeg/00010000_00000000.so"})
        seed("dynamic_files", std::string("name_") + std::to_string(std::strlen(name)), tagged(2, std::string(name)));
    seed("dynamic_files", "unit_foreign", tagged(3, std::string("\x40tcc/win-x64/cg/00010000_00000000.dll")));
    seed("dynamic_files", "unit_short", tagged(3, std::string("\x08gcc/macos-arm64/cg/seg-kuseg/00010000_00000000.so")));
    // A small shared object with a few exports, when a compiler runs.
    const fs::path src = dir / "lib.c", so = dir / "lib.so";
    Tamarind::test::write_file(src, "int psx_bios_module_abi(void) { return 1; }\nint answer = 42;\n"
                                    "static int hidden(void) { return 0; }\nint call(void) { return hidden(); }\n");
    const auto built = Tamarind::platform::run_process(
        {"gcc", "-shared", "-fPIC", "-nostdlib", "-s", "-Wl,--build-id=none", "-o", so.string(), src.string()});
    if (built.succeeded()) seed("dynamic_files", "library", tagged(4, disc_test::read_bytes(so)));
}

void audio_seeds() {
    // Drive settings: mode, mute, filter file and channel, volumes.
    auto drive = [](uint8_t mode, uint8_t file, uint8_t channel) {
        return Bytes{mode, 0, file, channel, 0x80, 0x10, 0x10, 0x80};
    };
    // An XA sector: header bytes as read, then 18 sound groups of varied
    // filters, shifts and nibbles.
    auto sector = [](uint8_t file, uint8_t channel, uint8_t coding) {
        Bytes raw = Tamarind::cdrom_test::xa_audio_sector(file, channel, coding);
        for (int g = 0; g < 18; ++g) {
            uint8_t* group = &raw[24 + 128 * size_t(g)];
            for (int u = 0; u < 8; ++u) group[4 + u] = uint8_t(((u + g) & 3) << 4 | ((g + u) % 13));
            for (int i = 16; i < 128; ++i) group[i] = uint8_t(i * 29 + g);
        }
        return raw;
    };
    auto join = [](std::initializer_list<Bytes> parts) {
        Bytes out;
        for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    seed("cd_audio", "xa_stereo", join({drive(0x40, 1, 0), sector(1, 0, 0x01), sector(1, 0, 0x01)}));
    seed("cd_audio", "xa_mono_half_rate_filtered", join({drive(0x48, 1, 2), sector(1, 2, 0x04), sector(1, 3, 0x04)}));
    Bytes cdda = drive(0x04, 0, 0);
    put<uint8_t>(cdda, 2);
    put<uint32_t>(cdda, 4500u + 150u);
    put<uint32_t>(cdda, 451584u * 3u);
    seed("cd_audio", "cdda_report", cdda);
}

// The voice layer's guest data and requests (fuzz_sound_voices): voice
// counts, a program of three tones in block 1, divisors, a pitch table,
// silent free voices, then note-ons, an effect, a chosen voice's key-on,
// note offs and flushes.
void sound_seeds() {
    auto data = [](uint8_t tones, uint8_t noise_tone) {
        Bytes b{24, 24};
        const uint8_t program[16] = {tones, 127, 0, 0, 64, 0, 0, 0, 1, 0, 0, 0, 0x20, 0x02, 0x40, 0x02};
        b.insert(b.end(), program, program + 16);
        b.push_back(2);    // tone blocks
        b.push_back(127);  // slot volume
        for (uint32_t t = 0; t < 32; ++t) {
            uint8_t e[32] = {10, uint8_t(t & 4), 127, 64, 60, 0, uint8_t(30 + 10 * (t % 16)), 120};
            e[0x0C] = 2, e[0x0D] = 2, e[0x10] = 0xFF, e[0x11] = 0x80, e[0x12] = 0xC8, e[0x13] = 0x5F;
            e[0x16] = t == noise_tone ? 255 : uint8_t(1 + t % 5);
            b.insert(b.end(), e, e + 32);
        }
        for (int i = 0; i < 8; ++i) put<uint16_t>(b, i == 3 ? 0 : 127);
        b.push_back(0);
        for (uint16_t i = 0; i < 24; ++i) put<uint16_t>(b, uint16_t(0x1000 + 0x40 * i));
        for (int v = 0; v < 24; ++v) {
            b.push_back(v % 7 == 0 ? 1 : 0);
            put<uint16_t>(b, v % 5 == 0 ? 0x100 : 0);
            put<uint16_t>(b, uint16_t(v % 3));
            put<uint16_t>(b, uint16_t(v * 0x1111));
        }
        b.push_back(0);
        return b;
    };
    auto op = [](Bytes& b, uint8_t code, uint16_t a, uint16_t x, uint16_t c, uint16_t d) {
        b.push_back(code);
        put<uint16_t>(b, a);
        put<uint16_t>(b, x);
        put<uint16_t>(b, c);
        put<uint16_t>(b, d);
    };
    Bytes notes = data(3, 0xFF);
    op(notes, 0, 0, 64, 100, 40);             // note-on, program 0, note 64
    op(notes, 4, 0, 0, 0, 0);                 // flush
    op(notes, 0x80, 0, 45, 127, 64);          // a direct note
    op(notes, 2, 0, 0x10, 0x0150, 0x0264);    // effect, tone 1, note 2, pans
    op(notes, 1, 0, 64, 0, 0);                // note off
    op(notes, 3, 0x0201, 60, 0x4003, 0x50);   // key-on of voice 0
    op(notes, 4, 0, 0, 0, 0);
    seed("sound_voices", "notes_and_effects", notes);
    Bytes noise = data(16, 2);
    op(noise, 0, 0, 50, 90, 64);
    op(noise, 0x42, 0, 0, 0x0280, 0x0320);    // an effect with the busy word at 1
    op(noise, 1, 0, 50, 0, 0);
    for (int i = 0; i < 3; ++i) op(noise, 4, 0, 0, 0, 0);
    seed("sound_voices", "noise_and_busy", noise);
}

// Movie frames (fuzz_movie_frames): a 32 x 32 frame of four macroblocks as
// the tests' codec makes it, the same with its header's copies disagreeing,
// and an odd width whose rectangle is 481 wide; one or two slices each.
void movie_seeds() {
    namespace vlc = Tamarind::test::vlc;
    vlc::Frame f;
    f.version = 2;
    f.scale = 1;
    for (int b = 0; b < 24; ++b) f.blocks.push_back({(b * 37) % 200 - 100, {0x0001, 0x0C01}});
    f.head0 = static_cast<uint16_t>((vlc::expected(f).size() - 2) / 2 / 32 * 32);
    const std::vector<uint16_t> halves = vlc::encode(f);
    auto frame = [&halves](uint16_t w, uint16_t h, uint8_t corrupt, uint8_t slices) {
        Bytes b;
        put<uint16_t>(b, w);
        put<uint16_t>(b, h);
        b.push_back(corrupt);
        put<uint16_t>(b, static_cast<uint16_t>(halves.size()));
        for (uint16_t v : halves) put<uint16_t>(b, v);
        b.push_back(slices);
        for (uint8_t k = 0; k < slices; ++k) b.push_back(k % 3 == 0 ? 1 : 0);
        return b;
    };
    seed("movie_frames", "two_slices", frame(32, 32, 0, 2));
    seed("movie_frames", "refused_header", frame(32, 32, 1, 1));
    seed("movie_frames", "odd_width", frame(321, 16, 0, 2));
    // Ones after a version 2 header: the expander comes to a bit count over
    // 31, which it shifts by as the console does (by its low five bits).
    seed("movie_frames", "bit_count_over_31",
         Bytes{0x20, 0x00, 0x20, 0x27, 0x01, 0x29, 0x00, 0x40, 0x00, 0x00, 0x38, 0x01, 0x00,
               0x02, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
               0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x29, 0xFF, 0x92});
    // A version 3 frame of set bits with no end of its own: the expander
    // runs on into what follows the frame's data (with no output limit in
    // this version, only an end-of-frame code there stops it).
    Bytes ones;
    put<uint16_t>(ones, 32);
    put<uint16_t>(ones, 32);
    ones.push_back(0);
    put<uint16_t>(ones, 64);
    for (uint16_t v : {0x0040, 0x3800, 1, 3}) put<uint16_t>(ones, static_cast<uint16_t>(v));
    for (int i = 4; i < 64; ++i) put<uint16_t>(ones, 0xFFFF);
    ones.push_back(1);
    ones.push_back(0);
    seed("movie_frames", "version_three_past_its_data", ones);
}

// Sequence data (fuzz_sequence_data): tick rate, play count and layout
// bytes, then a sequence with notes in running status, a program change,
// controllers, a loop of two passes, a tempo change and the end of the
// data; and one whose header says version 2.
void sequence_seeds() {
    const Bytes head = {0x53, 0, 0, 0, 0, 0, 0, 1, 0x01, 0xE0, 0x07, 0xA1, 0x20, 0, 0};
    Bytes song = {0, 1, 0};
    song.insert(song.end(), head.begin(), head.end());
    const Bytes events = {0x00,                          // first delta time
                          0xC2, 0x05, 0x00,              // program change
                          0xB2, 0x07, 0x64, 0x00,        // channel volume
                          0xB2, 0x63, 0x14, 0x00,        // loop start
                          0xB2, 0x62, 0x02, 0x00,        // loop count 2
                          0x92, 0x3C, 0x64, 0x83, 0x60,  // note, a long delta time
                          0x3C, 0x00, 0x10,              // key-off in running status
                          0xB2, 0x63, 0x1E, 0x08,        // loop end
                          0xE2, 0x00, 0x50, 0x04,        // pitch bend
                          0xFF, 0x51, 0x0F, 0x42, 0x40, 0x10,  // tempo 1,000,000
                          0xA0, 0xFF, 0x58,              // no data, an unknown meta type
                          0xFF, 0x2F};
    song.insert(song.end(), events.begin(), events.end());
    seed("sequence_data", "loop_and_tempo", song);
    Bytes refused = {1, 2, 1};
    refused.insert(refused.end(), head.begin(), head.end());
    refused[3 + 7] = 2;
    seed("sequence_data", "version_2", refused);
}

// Sound bank headers (fuzz_sound_bank): slots taken, slot asked for,
// allocation mode, address and refusal bytes, then a header of 128
// programs in 8-byte units with three samples, one whose magic is wrong
// and one asking for a slot below the table.
void sound_bank_seeds() {
    Bytes bank = {0x03, 0x00, 0xFF, 0, 0, 0, 0, 0, 1};
    Bytes header(0x20 + 16 * 128 + 512 * 2 + 512, 0);
    const uint8_t magic[8] = {0x70, 0x42, 0x41, 0x56, 7, 0, 0, 0};
    std::copy(magic, magic + 8, header.begin());
    header[0x12] = 2;
    header[0x16] = 3;
    header[0x20] = 3;
    header[0x40] = 2;
    const size_t sizes = 0x20 + 16 * 128 + 512 * 2;
    for (size_t i = 0; i < 4; ++i) header[sizes + 2 * i] = uint8_t(0x10 * i);
    bank.insert(bank.end(), header.begin(), header.end());
    seed("sound_bank", "three_samples", bank);
    Bytes wrong = bank;
    wrong[9 + 3] = 0x57;
    seed("sound_bank", "wrong_magic", wrong);
    Bytes given = bank;
    given[3] = 1;
    given[4] = 0x00;
    given[5] = 0xF0;
    given[6] = 0x07;
    seed("sound_bank", "given_address", given);
    // A negative slot other than -1 (here -94), which the open answers.
    Bytes below = bank;
    below[2] = 0xA2;
    seed("sound_bank", "slot_below_table", below);
}

// Stream headers (fuzz_stream_headers): ring entries, start and end frames,
// flags (mode bit, the game taking frames, whole sectors), then per sector a
// kind byte and the mark, channel, sector, count and frame halfwords: whole
// frames that wrap at the ring's end and reach the end frame; a frame that
// does not fit with no end frame; a frame whose later sectors claim more
// than its first (run on past the ring); a first sector repeated.
void stream_header_seeds() {
    auto sector = [](Bytes& out, uint16_t n, uint16_t count, uint16_t frame, uint8_t kind = 7) {
        const uint16_t fields[5] = {0x0160, 0x0001, n, count, frame};
        out.push_back(kind);
        for (uint16_t f : fields) out.push_back(uint8_t(f)), out.push_back(uint8_t(f >> 8));
    };
    auto frames = [&](Bytes& out, std::initializer_list<std::pair<uint16_t, uint16_t>> list) {
        for (auto [frame, count] : list)
            for (uint16_t n = 0; n < count; ++n) sector(out, n, count, frame);
    };
    Bytes wrap = {9, 1, 9, 3};
    sector(wrap, 0, 1, 0);
    frames(wrap, {{1, 3}, {2, 1}, {3, 2}, {4, 4}, {5, 2}, {9, 1}});
    seed("stream_headers", "wrap_and_end", wrap);
    Bytes no_end = {7, 0, 0, 3};
    frames(no_end, {{1, 3}, {2, 4}, {3, 2}});
    seed("stream_headers", "no_fit_without_end", no_end);
    Bytes claims = {7, 0, 0, 1};
    sector(claims, 0, 2, 1);
    for (uint16_t n = 1; n < 12; ++n) sector(claims, n, 13, 1, 3);
    seed("stream_headers", "later_sectors_claim_more", claims);
    Bytes again = {4, 0, 0, 6};
    sector(again, 0, 2, 1);
    sector(again, 0, 2, 1);
    sector(again, 1, 2, 1);
    sector(again, 0, 1, 2, 0);
    seed("stream_headers", "first_sector_again", again);
}

void mod_memory_seeds() {
    psx_mod_memory_reset_session();
    seed("mod_memory", "empty", Bytes{0, 0});
    const uint32_t a = psx_mod_memory_alloc(4 * 16, 4), b = psx_mod_gpu_dma_memory_alloc(2 * 16, 4);
    if (!a || !b) throw std::runtime_error("the mod arenas refused an allocation");
    for (uint32_t i = 0; i < 64; ++i) mod_memory[i] = uint8_t(i * 3);
    for (uint32_t i = 0; i < 32; ++i) mod_gpu_dma_memory[i] = uint8_t(0xA0 + i);
    Bytes block(psx_mod_memory_snapshot_bytes());
    psx_mod_memory_snapshot_write(block.data());
    Bytes in{4, 2};
    in.insert(in.end(), block.begin(), block.end());
    seed("mod_memory", "in_use", in);
    psx_mod_memory_reset_session();
}

// Mod snapshot sections: both providers' records, with and without the
// legacy guard's record, and one out of order.
void mod_snapshot_seeds() {
    auto section = [](const std::vector<std::pair<uint32_t, std::string>>& records) {
        Bytes b;
        put<uint32_t>(b, 0x504E534Du);
        put<uint32_t>(b, 1);
        put<uint32_t>(b, uint32_t(records.size()));
        put<uint32_t>(b, 0);
        for (const auto& [tag, name] : records) {
            put<uint32_t>(b, tag);
            put<uint32_t>(b, uint32_t(name.size()));
            put<uint32_t>(b, 4);
            b.insert(b.end(), name.begin(), name.end());
            put<uint32_t>(b, 0x01020304u);
        }
        return b;
    };
    seed("mod_snapshot", "two", section({{0xA, "a.mod"}, {0xB, "b.mod"}}));
    seed("mod_snapshot", "legacy", section({{0xA, "a.mod"}, {0xB, "b.mod"}, {0xC, "c.mod"}}));
    seed("mod_snapshot", "reversed", section({{0xB, "b.mod"}, {0xA, "a.mod"}}));
}

// The GPU's register block at reset and after a game's set-up, each followed
// by drawing words; machine-state images of a machine some way into its run.
// The image unpacker: 34 bytes of the window's tail, then a stream.
void image_unpacker_seeds() {
    auto stream = [](Bytes payload) {
        Bytes b(34, 0x5A);
        const size_t n = payload.size();
        for (uint8_t v : {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(0)}) b.push_back(v);
        b.insert(b.end(), payload.begin(), payload.end());
        return b;
    };
    seed("image_unpacker", "short_copy", stream({0x02, 0x41, 0x81}));
    seed("image_unpacker", "long_copy_repeats", stream({0x02, 0x41, 0x0F, 0xDE}));
    seed("image_unpacker", "run", stream({0x01, 0xC0, 1, 2, 3, 4, 5, 6, 7, 8}));
    seed("image_unpacker", "window_tail", stream({0xFF, 0x7F, 0xFF, 0x80, 0x7F, 0xDE, 0x8F, 0xBF, 0x40, 0x00, 0x33, 0x44}));
    Bytes cut = stream({0x01, 0xFF, 1, 2, 3});
    seed("image_unpacker", "cut_run", cut);
}

// Model data (fuzz_model_data): attribute word, depth shift, object count
// and record counts, then a model block: a header, one object entry, four
// vertices, a normal and two runs of triangles (flat lit, shaded lit); and
// one whose second run has a type no case takes.
void model_data_seeds() {
    auto put32 = [](Bytes& b, uint32_t v) {
        for (int k = 0; k < 4; ++k) b.push_back(uint8_t(v >> (8 * k)));
    };
    auto put16 = [](Bytes& b, uint16_t v) {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
    };
    auto model = [&](uint8_t second_type) {
        Bytes b;
        put32(b, 0);       // attributes: lit, own light mode off
        b.push_back(2);    // depth shift
        b.push_back(1);    // one object
        for (uint16_t c : {3, 0, 0, 0}) put16(b, c);
        put32(b, 0);       // header flags
        put32(b, 1);       // object count (set by the target)
        for (uint32_t w : {28u, 0u, 60u, 0u, 68u, 0u, 0u}) put32(b, w);  // offsets from the object table
        for (int v : {-100, -100, 0, 0, 100, -100, 0, 0, -100, 100, 0, 0, 100, 100, 0, 0}) put16(b, uint16_t(v));
        for (int v : {0, 0, -4096, 0}) put16(b, uint16_t(v));
        const uint8_t flat[16] = {0, 0, 0, 0x20, 0x80, 0x80, 0x80, 0x20, 0, 0, 0, 0, 1, 0, 2, 0};
        b.insert(b.end(), flat, flat + 16);
        for (int k = 0; k < 2; ++k) {
            uint8_t shaded[20] = {0, 0, 0, second_type, 0x40, 0x80, 0xC0, 0x30, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 2, 0};
            b.insert(b.end(), shaded, shaded + 20);
        }
        return b;
    };
    seed("model_data", "two_runs", model(0x30));
    seed("model_data", "unknown_type", model(0x1F));
}

// ---- Texture packs -----------------------------------------------------------

void texture_pack_seeds(const fs::path& dir) {
    seed("hd_pack_names", "name_and_ini", std::string("1A2B3C4D-00ff00ff.png\n[x]\n1a-2B = sprite.png\n5-index=font\n"));
    seed("hd_pack_names", "index_name", std::string("7-Index.PNG\n# none\n"));
    fs::create_directories(dir / "hd_pack");
    Tamarind::test::write_file(dir / "hd_pack" / "1-1.png", "x");
    HdTexturePack* pack = nullptr;
    if (!hd_texture_pack_create((dir / "hd_pack").string().c_str(), &pack, nullptr, 0)) return;
    auto save = [&](const char* name) {
        void* blob = nullptr;
        size_t size = 0;
        if (hd_texture_pack_tracking_state_save(pack, &blob, &size)) {
            const auto* b = static_cast<const uint8_t*>(blob);
            seed("hd_tracking_blob", name, Bytes(b, b + size));
            std::free(blob);
        }
    };
    save("empty");
    const std::vector<uint16_t> px(48 * 16, 3);
    hd_texture_pack_track_upload(pack, 1000, 10, 48, 16, px.data(), px.size(), nullptr);
    hd_texture_pack_track_upload(pack, 5, 5, 16, 16, px.data(), px.size(), nullptr);
    hd_texture_pack_invalidate(pack, 10, 10, 2, 2);
    save("cut_uploads");
    hd_texture_pack_destroy(pack);
    // A 2 x 2 PNG, and one whose header promises more than it holds.
    static const uint8_t png[] = {
        0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
        0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x06, 0x00, 0x00, 0x00, 0x72, 0xB6, 0x0D, 0x24, 0x00, 0x00, 0x00,
        0x11, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0, 0x1F, 0x84, 0x19, 0x60, 0x0C, 0x00,
        0x47, 0xCA, 0x07, 0xF9, 0x67, 0x59, 0x6E, 0xB7, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42,
        0x60, 0x82};
    seed("hd_png_decode", "two_by_two", Bytes(png, png + sizeof png));
    seed("texture_pack_toml", "ids", std::string("game_ids = [\"SLUS-99999\", \"slus_999.99\"]\n[extra]\nx = 1\n"));
    seed("texture_pack_toml", "not_array", std::string("game_ids = \"SLUS-99999\"\n"));
    Bytes huge(png, png + 33);
    huge[16] = 0x7F;
    seed("hd_png_decode", "huge_header", huge);
}

void gpu_seeds() {
    psx_runtime_reset_all();
    gpu_reset_state(0);
    auto block = [] {
        Bytes b(gpu_snapshot_bytes());
        gpu_snapshot_write(b.data());
        return b;
    };
    auto words = [](Bytes b, std::initializer_list<uint32_t> list) {
        for (uint32_t w : list) put(b, w);
        return b;
    };
    seed("gpu_snapshot", "reset", block());
    gpu_write_gp1(0x08000001u);  // 320 x 240, NTSC
    gpu_write_gp1(0x03000000u);  // display on
    gpu_write_gp0(0xE1000208u);  // draw mode
    gpu_write_gp0(0xE3000000u);
    gpu_write_gp0(0xE4077E7Fu);
    gpu_write_gp0(0xE5000000u);
    const Bytes set_up = block();
    seed("gpu_snapshot", "set_up",
         words(set_up, {0x02102030u, 0x00000000u, 0x00100010u,  // fill
                        0x20FF0000u, 0x00000000u, 0x00000040u, 0x00400000u,  // flat triangle
                        0xA0000000u, 0x00000000u, 0x00010002u, 0x11112222u,  // copy to VRAM
                        0xC0000000u, 0x00000000u, 0x00010002u}));          // copy from VRAM
    // A command cut short: the restored GPU waits for its words.
    gpu_write_gp0(0x28000000u);
    gpu_write_gp0(0x00000000u);
    seed("gpu_snapshot", "mid_command", words(block(), {0x00000040u, 0x00400000u, 0x00400040u}));
    psx_runtime_reset_all();
}

void boot_state_seeds() {
    Tamarind::test::StateMachine m;
    if (!m.start(20000)) throw std::runtime_error("the state machine did not start");
    seed("boot_state", "raw", m.raw_image());
    seed("boot_state", "compressed", m.image());
    m.run(5000);
    seed("boot_state", "raw_later", m.raw_image());
}

// Card directories for the card services: a formatted card holding one
// two-block file (and a free frame carrying a name to create), then scripts
// of calls (kind, a, b, c each; a picks the frame whose name is opened, or
// the descriptor, 0 being the first one opened).
void card_service_seeds() {
    Bytes image(MEMCARD_IMAGE_BYTES);
    memcard_format(image.data());
    auto frame = [&](int k, uint8_t state, uint32_t size, uint16_t link, const char* name) {
        uint8_t* f = &image[128 * size_t(k)];
        std::memset(f, 0, 128);
        f[0] = state;
        std::memcpy(f + 4, &size, 4);
        f[8] = uint8_t(link), f[9] = uint8_t(link >> 8);
        std::memcpy(f + 10, name, std::strlen(name));
        uint8_t x = 0;
        for (int i = 0; i < 127; ++i) x ^= f[i];
        f[127] = x;
    };
    frame(1, 0x51, 16384, 1, "BASLUS-99999RUCKUS");
    frame(2, 0x53, 0, 0xFFFF, "");
    frame(3, 0xA0, 0, 0xFFFF, "NEWSAVE");
    const Bytes dir(image.begin(), image.begin() + 2048);
    auto script = [&](const Bytes& directory, std::initializer_list<uint8_t> ops) {
        Bytes b = directory;
        b.insert(b.end(), ops);
        return b;
    };
    seed("card_services", "read_seek_search",
         script(dir, {0, 0, 0, 0, 1, 0, 2, 0, 3, 0, 100, 0, 1, 0, 40, 0, 4, 0, 0, 0, 5, 0, 1, 0, 6, 0, 0, 0}));
    seed("card_services", "create_write",
         script(dir, {0, 2, 2, 1, 2, 0, 4, 0, 3, 0, 0, 2, 2, 0, 1, 7, 4, 0, 0, 0, 5, 0, 3, 0}));
    seed("card_services", "async_and_sectors",
         script(dir, {0, 0, 0, 2, 1, 0, 1, 0, 7, 0, 0, 0, 7, 0, 0, 0, 8, 0, 0, 1, 7, 0, 0, 0, 7, 0, 0, 0, 9, 0, 0, 0}));
    frame(1, 0x51, 16384, 0, "BASLUS-99999RUCKUS");  // links to itself
    const Bytes looped(image.begin(), image.begin() + 2048);
    seed("card_services", "looped_links", script(looped, {0, 0, 0, 0, 1, 0, 80, 0, 9, 0, 0, 0x5A}));
}

}  // namespace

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
    }
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT\n", argv[0]);
        return 2;
    }
    g_out = argv[1];
    try {
        Tamarind::test::TempDir dir;
        disc_seeds(dir.path());
        config_seeds(dir.path());
        dma_seeds();
        mdec_seeds();
        record_seeds();
        serial_seeds(dir.path());
        device_seeds();
        input_seeds();
        host_seeds();
        launcher_seeds();
        card_icon_seeds();
        fmv_hd_seeds();
        boot_seeds(dir.path());
        dynamic_seeds(dir.path());
        audio_seeds();
        sound_seeds();
        movie_seeds();
        sequence_seeds();
        sound_bank_seeds();
        stream_header_seeds();
        mod_memory_seeds();
        mod_snapshot_seeds();
        card_service_seeds();
        gpu_seeds();
        texture_pack_seeds(dir.path());
        image_unpacker_seeds();
        model_data_seeds();
        card_collection_seeds();
        boot_state_seeds();
        mod_package_seeds();
        savestate_thumb_seeds();
        replay_file_seeds();
        text_xlate_seeds();
        hostile_toml_seeds();
        disc_range_seeds();
        disc_view_seeds();
        resident_pack_seeds(dir.path());
        netplay_plan_seeds();
        host_caps_seeds();
        gate_packet_seeds();
        lan_line_seeds();
        duck_pack_seeds(dir.path());
        pfx_preset_seeds();
        launcher_service_seeds();
        theme_game_seeds();
        launcher_script_seeds();
        launcher_extras_seeds();
        launcher_window_size_seeds();
        last_refusal_seeds();
        launcher_config_ini_seeds();
        save_import_seeds();
        launcher_binding_file_seeds();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_seeds: %s\n", e.what());
        return 1;
    }
    return 0;
}
