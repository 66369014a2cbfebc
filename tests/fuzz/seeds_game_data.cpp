// Seeds of the input and host files, the native boot's files, dynamic code,
// the game's sound, movie and model data, texture packs and the card service.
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
#include "generated/game/sdk/vlc_codec.h"
#include "host/input/controller_map.h"
#include "host/input/psx_keybinds.h"
#include "host/video/image_files.h"
#include "platform/dynlib.h"
#include "runtime/bios/bios_module.h"
#include "runtime/cdrom/cdrom_guest.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/gpu_snapshot.h"
#include "runtime/gpu/textures/hd_pack_native.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/sio/sio_guest.h"
#include "mods/mod_fixture.h"
#include "support/native_boot_disc.h"
#include "tests/runtime/bios/state_machine.h"

namespace fuzz_seeds {

namespace disc_test = Tamarind::disc_test;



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

}  // namespace fuzz_seeds
