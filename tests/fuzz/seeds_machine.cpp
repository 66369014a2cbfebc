// Seeds of the discs, the configuration files, the snapshot blocks and machine
// records, and the devices.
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

#include "seeds.h"
#include "config/game_toml_fixture.h"
#include "config/user_settings_fixture.h"
#include "debug/commands/debug_commands.h"
#include "runtime/cdrom/cdrom_guest.h"
#include "runtime/disc/chd_file.h"
#include "runtime/gpu/gl/openxr_bridge.h"
#include "runtime/gpu/present/presentation_scene_fixture.h"
#include "runtime/dispatch/render_transaction.h"
#include "runtime/dma/dma_test_support.h"
#include "runtime/mdec/mdec.h"
#include "runtime/mdec/mdec_test_support.h"
#include "runtime/sio/sio_guest.h"
#include "runtime/spu/spu_test_support.h"
#include "runtime/timers/timers.h"
#include "tests/runtime/bios/state_machine.h"

namespace fuzz_seeds {

namespace disc_test = Tamarind::disc_test;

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

    // game_options.toml behind its two-byte length, then the values file.
    auto options = [](const std::string& toml, const std::string& values) {
        std::string input{char(toml.size() & 0xFF), char(toml.size() >> 8)};
        return input + toml + values;
    };
    const std::string declared =
        "[[option]]\nname = \"difficulty\"\naddr = \"0x800A0000\"\nsize = 2\ninit_store_pc = \"0x80012340\"\n"
        "max = 3\nmin = 1\n\n[[option]]\nname = \"lang\"\naddr = \"800A0004\"\nsize = 1\nmin = 5\n";
    seed("game_options", "declared.bin",
         options(declared, "# Persistent game options (issue #5). Written by the runtime on exit.\n"
                           "format_version=1\ndifficulty=2\nlang=0x10\nlang =5\nunknown=1\n"));
    seed("game_options", "too_new.bin", options(declared, "difficulty=2\nformat_version=2\n"));
    seed("game_options", "refused.bin",
         options("[[option]]\nname = \"a\"\naddr = \"0x10\"\nsize = 4\n", "a=1\n"));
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
    seed("setting_words", "target_list", "0x80010000, 017;all 0x100000001 12abc");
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
    // Numbers that are not one whole number: a sign, text after the digits,
    // no digit, and one too long to be read whole.
    seed("debug_request", "devtrace_dump_odd_bounds",
         "{\"cmd\":\"devtrace_dump\",\"cyc_lo\":\" -5\",\"cyc_hi\":\"0x12Czz\",\"src\":0}");
    seed("debug_request", "thread_trace_odd_bounds",
         "{\"cmd\":\"thread_trace\",\"seq_lo\":\"+3\",\"tcb\":\"0x\",\"frame_hi\":\"0"
         "000000000000000000000000000000000000000000000000000000000000000000000000000000001\"}");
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
             {"gl_fbo_peek_far_corner", R"({"cmd":"gl_fbo_peek","x":99999999999,"y":2147483647,"w":128,"h":2})"},
             {"vram_peek_far_corner", R"({"cmd":"vram_peek","x":2147483647,"y":-2147483648,"w":128,"h":128})"},
             {"gpu_timeline_lowest_to", R"({"cmd":"gpu_timeline","to":-9223372036854775808})"},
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
    // Numbers of every form where commands read them: past a double, past 64
    // bits, fractions and exponents, negative and signed extremes, nested.
    for (const auto& [name, line] : std::initializer_list<std::pair<const char*, const char*>>{
             {"number_past_double", R"({"cmd":"frame","id":1e400})"},
             {"number_past_double_nested", R"({"cmd":"frame","id":1,"a":{"b":[0,-1E+400]}})"},
             {"number_past_64_bits", R"({"cmd":"read_ram","addr":"0x80010000","len":123456789012345678901234567890})"},
             {"number_fraction", R"({"cmd":"read_ram","addr":"0x80010000","len":1.5})"},
             {"number_exponent", R"({"cmd":"input_hold","buttons":1e3,"frames":2E-1})"},
             {"number_negative", R"({"cmd":"input_hold","port":-1,"buttons":-2147483649,"frames":-0})"},
             {"number_extremes", R"({"cmd":"frame","id":2147483647,"x":-9223372036854775808,"y":18446744073709551615})"},
             {"number_id_past_int", R"({"cmd":"frame","id":2147483648})"},
             {"number_tolerance", R"({"cmd":"pgxp","tolerance":3.4e38,"geometry":0.0})"},
             {"number_tolerance_text", R"({"cmd":"pgxp","tolerance":"1e39"})"},
             {"number_bloom", R"({"cmd":"bloom","strength":1e-320,"threshold":-0.0})"},
             {"number_address_past_32_bits", R"({"cmd":"read_ram","addr":"0x180010000","len":4})"}}) {
        seed("debug_request", name, line);
    }
    // The largest reply: all of RAM, four megabytes of hex on one line.
    seed("debug_request", "read_ram_whole", "{\"cmd\":\"read_ram\",\"addr\":\"0x80000000\",\"len\":2097152}");
}

}  // namespace fuzz_seeds
