// The boot program from its entry on a synthetic ROM: the image's data (the
// two boot-file names, messages, the disc check's jump tables, the figure,
// the tweens and a music module) copied to RAM as the ROM's boot sequence
// does, the machine's CD-ROM drive with discs made by xorriso, its GPU with
// the software rasteriser, its sound processor and root counters. Kernel
// services A0:18 and A0:3F are stand-ins.
#include <algorithm>
#include <filesystem>
#include <string>

#include "boot_machine.h"
#include "boot_models.h"
#include "boot_test_data.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/disc/disc_fixture.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/sw_renderer.h"
#include "support/golden_image.h"

namespace Tamarind::test {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kEntry = 0x80030000u, kImageSize = 0x13D44u;
constexpr uint32_t kDiscState = 0x80043D8Cu, kFps = 0x80044DD8u, kClosingCount = 0x80044DACu;
constexpr uint32_t kPrint = 0x80070400u, kCompare = 0x80070500u;

// The boot program's image data at its RAM addresses (code stays zero: the
// translation runs).
std::vector<uint8_t> synthetic_image() {
    std::vector<uint8_t> img(kImageSize, 0);
    auto at = [&](uint32_t ram) -> uint8_t* { return &img[ram - kEntry]; };
    auto w32 = [&](uint32_t ram, uint32_t v) { std::memcpy(at(ram), &v, 4); };
    auto text = [&](uint32_t ram, const char* s) { std::memcpy(at(ram), s, std::strlen(s) + 1); };
    const auto module = boot::demo_module();
    std::memcpy(at(boot::kModule), module.data(), module.size());
    text(0x800434E8u, "PSX.EXE;1");
    text(0x800434F4u, "SYSTEM.CNF;1");
    text(0x80043504u, "start-up\n");
    text(0x8004352Cu, "drive trouble\n");
    text(0x80043588u, "disc found\n");
    // A cube: corners at +-0.5 (x, y, z from bits 0, 1, 2 of the index), faces in
    // ring order with their outward normals.
    const int32_t h = 0x00800000;
    for (uint32_t v = 0; v < 8; ++v) {
        w32(0x800436CCu + 12 * v, static_cast<uint32_t>(v & 1 ? h : -h));
        w32(0x800436CCu + 12 * v + 4, static_cast<uint32_t>(v & 2 ? h : -h));
        w32(0x800436CCu + 12 * v + 8, static_cast<uint32_t>(v & 4 ? h : -h));
    }
    const int32_t one = 0x01000000;
    const int32_t normals[6][3] = {{0, 0, -one}, {0, 0, one}, {-one, 0, 0}, {one, 0, 0}, {0, -one, 0}, {0, one, 0}};
    const uint32_t faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 3, 7, 6}};
    for (uint32_t f = 0; f < 6; ++f)
        for (uint32_t k = 0; k < 4; ++k) {
            if (k < 3) w32(0x80043624u + 12 * f + 4 * k, static_cast<uint32_t>(normals[f][k]));
            w32(0x8004366Cu + 16 * f + 4 * k, faces[f][k]);
        }
    // Tweens: the base, face and clear colours, three spin rates, the scale.
    const uint32_t dests[7] = {0x80044DC8u, 0x80044DCCu, 0x80044DD0u, 0x80043D24u, 0x80043D28u, 0x80043D2Cu,
                               0x80043D1Cu};
    for (uint32_t r = 0; r < 7; ++r) {
        const uint32_t rec = 0x80043C74u + 24 * r;
        w32(rec + 4, r == 6 ? 0x01400000u : 0);
        w32(rec + 8, dests[r]);
        w32(rec + 20, r < 3 ? 3u : 2u);
    }
    w32(0x80043D1Cu, static_cast<uint32_t>(one));
    return img;
}

class BootProgram : public BootMachine {
protected:
    void prepare() override {
        psx_write_word(0x1F8010F0u, 0x0FEDCBA9u);
        // The ROM holds the image; its boot sequence has copied it to RAM.
        const std::vector<uint8_t> img = synthetic_image();
        std::memcpy(bios_rom + 0xA500, img.data(), img.size());
        std::memcpy(ram + 0x30000, img.data(), img.size());
        boot::install_disc_check_tables(ram);
        boot::install_player_tables(ram, 0x4000u);
        set_word(0x200 + 4 * 0x3F, kPrint);
        stub(kPrint, [this](CPUState& c) { printed_.push_back(cstring(c.gpr[PSX_REG_A0])); });
        set_word(0x200 + 4 * 0x18, kCompare);
        stub(kCompare, [](CPUState& c) {
            c.gpr[PSX_REG_V0] = std::strncmp(reinterpret_cast<const char*>(ram + off(c.gpr[PSX_REG_A0])),
                                             reinterpret_cast<const char*>(ram + off(c.gpr[PSX_REG_A1])),
                                             c.gpr[PSX_REG_A2]) != 0;
        });
        gr_set_backend(0);
        sw_renderer_set_scale(1);
        ctx.cop0[PSX_COP0_SR] = 0x401u;
    }
    std::string cstring(uint32_t a) const { return reinterpret_cast<const char*>(ram + off(a)); }

    static const disc_test::GameDisc& disc_with_boot_file() {
        static TempDir dir;
        static const disc_test::GameDisc d = disc_test::make_game_disc(dir.path());
        return d;
    }
    // An ISO 9660 disc whose root holds no boot file.
    static fs::path disc_without_boot_file() {
        static TempDir dir;
        static const fs::path iso = [] {
            fs::create_directories(dir.path() / "tree" / "DATA");
            write_file(dir.path() / "tree" / "README.TXT", "no boot file here");
            write_file(dir.path() / "tree" / "DATA" / "SYSTEM.CNF", "only below the root");
            const fs::path out = dir.path() / "plain.iso";
            const auto made = platform::run_process(
                {"xorriso", "-as", "mkisofs", "-V", "PLAIN", "-o", out.string(), (dir.path() / "tree").string()});
            if (!made.succeeded()) throw std::runtime_error("xorriso failed: " + made.err);
            return out;
        }();
        return iso;
    }

    // Runs the boot program from its entry; a run that does not come back
    // within the limit names the register it was polling.
    Outcome run(uint64_t steps) {
        ctx.gpr[PSX_REG_A0] = 7;
        return call(kEntry, steps);
    }
    std::vector<std::string> printed_;
};

TEST_F(BootProgram, EntryWidensTheExpansionRegionAndClearsItsData) {
    for (const auto& [before, after] : {std::pair<uint32_t, uint32_t>{0, 0x00080000u}, {0x00012345u, 0x00082345u},
                                        {0x00080000u, 0x00080000u}, {0x001F0000u, 0x001F0000u}}) {
        fresh();
        psx_write_word(0x1F80101Cu, before);
        set_word(0x80045084u, 0xFFFFFFFFu);
        set_word(0x80045088u, 0x12345678u);
        stub(0x80030064u, [](CPUState& c) { c.gpr[PSX_REG_V0] = c.gpr[PSX_REG_A1]; });  // main
        ctx.gpr[PSX_REG_A0] = 7;
        const Outcome o = call(kEntry);
        ASSERT_TRUE(o.returned) << why(o);
        EXPECT_EQ(psx_read_word(0x1F80101Cu), after) << std::hex << before;
        EXPECT_EQ(ctx.gpr[PSX_REG_A0], 1u);
        EXPECT_EQ(ctx.gpr[PSX_REG_V0], 0x80033B5Cu);
        EXPECT_EQ(word(0x80045084u), 0u);
        EXPECT_EQ(word(0x80045088u), 0x12345678u);
    }
}

TEST_F(BootProgram, DiscWithTheBootFileEndsTheScreen) {
    cdrom_init(disc_with_boot_file().cue.string().c_str());
    ctx.cop0[PSX_COP0_SR] = 0x400u;  // interrupts off: the closing exit turns them on
    const Outcome o = run(60'000'000);
    ASSERT_TRUE(o.returned) << why(o) << ", frame " << word(0x80044DE0u);
    EXPECT_EQ(ctx.gpr[PSX_REG_V0], 0u);
    EXPECT_EQ(word(kDiscState), 14u);
    EXPECT_EQ(word(kFps), 60u);
    EXPECT_EQ(word(kClosingCount), 4 * 60u + 1);  // the closing step ran 4 x fps + 1 times
    EXPECT_GE(word(0x80044DE0u), 60u + 4 * 60u) << "the closing waits for the first second";
    EXPECT_EQ(printed_, (std::vector<std::string>{"start-up\n", "disc found\n"}));
    EXPECT_EQ(ctx.cop0[PSX_COP0_SR] & 0x401u, 0x401u);  // the closing critical-section exit
    EXPECT_EQ(word(0x801FFF00u - 208u + 160u), 0u);   // what the opening SYSCALL returned
    EXPECT_EQ(ctx.gpr[PSX_REG_SP], 0x801FFF00u);
    EXPECT_EQ(psx_read_half(0x1F801DAAu), 0x8000u);  // music stopped
}

TEST_F(BootProgram, DiscWithoutTheBootFileKeepsRetrying) {
    cdrom_init(disc_without_boot_file().string().c_str());
    // The drive's commands, and every state the disc check stores.
    static std::vector<uint32_t>* commands;
    static std::vector<uint32_t>* states;
    std::vector<uint32_t> cmd, st;
    commands = &cmd;
    states = &st;
    ctx.write_byte = [](uint32_t a, uint32_t v) {
        if ((a & 0x1FFFFFFFu) == 0x1F801801u && (psx_read_byte(0x1F801800u) & 3u) == 0) commands->push_back(v & 0xFFu);
        psx_write_byte(a, v);
    };
    ctx.write_word = [](uint32_t a, uint32_t v) {
        if ((a & 0x1FFFFFu) == (kDiscState & 0x1FFFFFu)) states->push_back(v);
        psx_write_word(a, v);
    };
    const Outcome o = run(20'000'000);
    EXPECT_TRUE(o.step_limit) << "the screen stays: " << o.fatal;
    EXPECT_EQ(std::count(st.begin(), st.end(), 14u), 0);
    EXPECT_GE(std::count(st.begin(), st.end(), 13u), 2) << "the root directory was read again and again";
    EXPECT_GE(std::count(cmd.begin(), cmd.end(), 0x0Au), 4) << "the drive was initialised anew";
    EXPECT_GE(std::count(cmd.begin(), cmd.end(), 0x06u), 4);
    EXPECT_EQ(printed_, std::vector<std::string>{"start-up\n"});
    commands = nullptr;
    states = nullptr;
}

// Without a disc the error count passes 9 and the drive-trouble look is
// shown; the 21st error restarts the drive, whose initialisation clears the
// count, and the look is left. A disc inserted then is found. The look's
// message address goes to the expansion port when it is shown.
TEST_F(BootProgram, DriveTroubleIsLeftWhenTheDriveRestarts) {
    cdrom_init(nullptr);
    static const char* inserted;
    static std::vector<std::pair<uint32_t, uint32_t>>* looks;  // (frame, 1 shown / 0 left)
    static std::vector<uint32_t>* port;
    std::vector<std::pair<uint32_t, uint32_t>> seen;
    std::vector<uint32_t> expansion;
    port = &expansion;
    inserted = disc_with_boot_file().cue.c_str();
    looks = &seen;
    ctx.write_word = [](uint32_t a, uint32_t v) {
        const bool look = (a & 0x1FFFFFu) == 0x44DA8u && psx_read_word(0x80044DA8u) != v;
        psx_write_word(a, v);
        if ((a & 0x1FFFFFFFu) == 0x1F802084u) port->push_back(v);
        if (!look) return;
        looks->push_back({psx_read_word(0x80044DE0u), v});
        if (v == 0) cdrom_init(inserted);
    };
    const Outcome o = run(100'000'000);
    looks = nullptr;
    port = nullptr;
    ASSERT_TRUE(o.returned) << why(o) << ", frame " << word(0x80044DE0u);
    EXPECT_EQ(expansion, std::vector<uint32_t>{0x8004352Cu});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].second, 1u);
    EXPECT_EQ(seen[1].second, 0u);
    EXPECT_GT(seen[1].first - seen[0].first, 60u * 10) << "eleven more errors, one a second";
    EXPECT_EQ(word(kDiscState), 14u);
    EXPECT_EQ(printed_, (std::vector<std::string>{"start-up\n", "disc found\n"}));
}

// VRAM 640x480 from (0, 0) as RGBA.
std::vector<uint8_t> screen_rgba() {
    std::vector<uint8_t> out(640 * 480 * 4);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const uint16_t p = vram[y * 1024 + x];
            uint8_t* o = &out[(static_cast<size_t>(y) * 640 + x) * 4];
            for (int c = 0; c < 3; ++c) {
                const uint32_t v = (p >> (5 * c)) & 31u;
                o[c] = static_cast<uint8_t>(v << 3 | v >> 2);
            }
            o[3] = 255;
        }
    return out;
}

TEST_F(BootProgram, StartUpFigureRendersToTheExpectedImage) {
    cdrom_init(disc_with_boot_file().cue.string().c_str());
    // The picture of frame 100 is complete when frame 101 starts its clear.
    static int fills;
    static std::vector<uint8_t>* shot;
    std::vector<uint8_t> frame;
    fills = 0;
    shot = &frame;
    ctx.write_word = [](uint32_t a, uint32_t v) {
        if ((a & 0x1FFFFFFFu) == 0x1F801810u && (v >> 24) == 0x02 && ++fills == 101) {
            *shot = screen_rgba();
            psx_fatal_halt("frame 100 taken");
        }
        psx_write_word(a, v);
    };
    const Outcome o = run(60'000'000);
    ASSERT_EQ(o.fatal, "frame 100 taken") << why(o);
    expect_rgba_matches_golden(frame.data(), 640, 480, "tests/generated/bios/expected/boot_figure.png", 0, 0.0);
    shot = nullptr;
}

TEST_F(BootProgram, FiftyHertzImageWithInterruptsOnKeepsItsCriticalSection) {
    cdrom_init(disc_with_boot_file().cue.string().c_str());
    set_region('E');
    ctx.cop0[PSX_COP0_SR] = 0x401u;  // interrupts on: the opening SYSCALL returns 1
    const Outcome o = run(60'000'000);
    ASSERT_TRUE(o.returned) << why(o) << ", frame " << word(0x80044DE0u);
    EXPECT_EQ(ctx.gpr[PSX_REG_V0], 0u);
    EXPECT_EQ(word(kFps), 50u);
    EXPECT_EQ(word(0x80044DD4u), 0x147AE1u);  // the tween step base, 0x04000000 / 50
    EXPECT_EQ(word(0x80043D44u), 312u);       // the tick period on a PAL display with the 'E' image
    EXPECT_EQ(word(kClosingCount), 4 * 50u + 1);
    EXPECT_EQ(word(0x801FFF00u - 208u + 160u), 1u);
    EXPECT_EQ(ctx.cop0[PSX_COP0_SR] & 1u, 0u) << "no closing SYSCALL: interrupts stay off";
}

// The first second: the figure turns about axis 2 only, shrinks from about
// 1.58 to 1.0 and is drawn flat with face 0 alone in the full face colour.
// Each frame's polygon against the model of the matrix and projection.
TEST_F(BootProgram, FirstSecondDrawsFaceZeroFromTheTimedMatrix) {
    cdrom_init(nullptr);
    struct Stream {
        std::vector<uint32_t> gp0, face_colour;
        int fills = 0;
    };
    static Stream* stream;
    Stream st;
    stream = &st;
    ctx.write_word = [](uint32_t a, uint32_t v) {
        if ((a & 0x1FFFFFFFu) == 0x1F801810u) {
            if ((v >> 24) == 0x02 && ++stream->fills == 61) psx_fatal_halt("second frame 0");
            stream->gp0.push_back(v);
            if ((v >> 24) == 0x28) stream->face_colour.push_back(psx_read_word(0x80044DCCu) & 0xFFFFFFu);
        }
        psx_write_word(a, v);
    };
    const Outcome o = run(20'000'000);
    ASSERT_EQ(o.fatal, "second frame 0") << why(o);
    stream = nullptr;

    const Table t = cos_model();
    const uint32_t fps = 60;
    // Face 0's corners in drawing order 0, 1, 3, 2 (vertices 0, 1, 2, 3).
    const int32_t h = 0x00800000;
    const int32_t corners[4][3] = {{-h, -h, -h}, {h, -h, -h}, {-h, h, -h}, {h, h, -h}};
    size_t i = 0;
    while (i < st.gp0.size() && (st.gp0[i] >> 24) != 0x02) ++i;  // the set-up's environment words
    for (uint32_t frame = 0; frame < fps; ++frame) {
        SCOPED_TRACE(frame);
        ASSERT_LE(i + 8, st.gp0.size());
        EXPECT_EQ(st.gp0[i] >> 24, 0x02u);
        EXPECT_EQ(st.gp0[i + 1], 0u);
        EXPECT_EQ(st.gp0[i + 2], 0x01E00280u);
        EXPECT_EQ(st.gp0[i + 3], 0x28000000u | st.face_colour[frame]) << "weight 256: the face colour itself";
        const uint32_t time = (frame << 24) / fps;
        const int32_t scale = static_cast<int32_t>(time + static_cast<uint32_t>(q24_product(0x01947AE1, kOne - time)));
        const uint32_t angle = 2048u - ((3u * ((frame << 8) / fps)) & 0x00FFFFFFu);
        const Matrix m = scale_model(rotation_model(t, angle, 2), scale);
        for (int c = 0; c < 4; ++c) {
            const int32_t x = row_model(m, 0, corners[c]), y = row_model(m, 1, corners[c]);
            const uint32_t vertex = static_cast<uint32_t>((y >> 17) + 240) << 16 | (static_cast<uint32_t>((x >> 17) + 320) & 0xFFFFu);
            EXPECT_EQ(st.gp0[i + 4 + c], vertex) << "corner " << c;
        }
        i += 8;  // no other face, no outline
    }
    EXPECT_EQ(i, st.gp0.size());
}

// The colour blend: (first (256 - t) + second t) >> 8 per byte, with
// 32-bit products and a logical shift, as B << 16 | G << 8 | R.
uint32_t blend_model(uint32_t first, uint32_t second, uint32_t t) {
    uint32_t out = 0;
    for (int c = 0; c < 3; ++c) {
        const uint32_t a = (first >> (8 * c)) & 0xFF, b = (second >> (8 * c)) & 0xFF;
        out |= (((a * (256u - t) + b * t) >> 8) & 0xFFu) << (8 * c);
    }
    return out;
}

uint32_t vertex_word(int32_t x, int32_t y) {
    return static_cast<uint32_t>((y >> 17) + 240) << 16 | (static_cast<uint32_t>((x >> 17) + 320) & 0xFFFFu);
}

// What a frame has computed by its clear, and what it sent to GP0 from the
// clear on.
struct FrameState {
    uint32_t index = 0;
    int32_t depth[6], point[8][2], hull[8][2];
    uint32_t base, face, clear, outline_count, outline_index;
    int32_t angle[3], rate[3];   // axes 0, 1, 2
    int32_t next_angle[3];       // what the next frame's matrix starts from
    int32_t scale;
    uint32_t angle_writes = 0;   // stores to the three angles by this frame's spin
    std::vector<uint32_t> gp0;
};
constexpr uint32_t kAngles[3] = {0x80044DB8u, 0x80044DB4u, 0x80043D20u};
constexpr uint32_t kRates[3] = {0x80043D2Cu, 0x80043D28u, 0x80043D24u};

// The state a frame has computed by its clear.
FrameState frame_state(uint32_t frame) {
    FrameState f;
    f.index = frame;
    for (int i = 0; i < 6; ++i) f.depth[i] = static_cast<int32_t>(psx_read_word(0x80044DECu + 4 * i));
    for (int i = 0; i < 8; ++i)
        for (int k = 0; k < 2; ++k) {
            f.point[i][k] = static_cast<int32_t>(psx_read_word(0x80044E04u + 8 * i + 4 * k));
            f.hull[i][k] = static_cast<int32_t>(psx_read_word(0x80044E44u + 8 * i + 4 * k));
        }
    f.base = psx_read_word(0x80044DC8u);
    f.face = psx_read_word(0x80044DCCu);
    f.clear = psx_read_word(0x80044DD0u);
    f.outline_count = psx_read_word(0x80044DE8u);
    f.outline_index = psx_read_word(0x80044DE4u);
    for (int i = 0; i < 3; ++i) {
        f.angle[i] = static_cast<int32_t>(psx_read_word(kAngles[i]));
        f.rate[i] = static_cast<int32_t>(psx_read_word(kRates[i]));
    }
    f.scale = static_cast<int32_t>(psx_read_word(0x80043D1Cu));
    return f;
}

// The drawing steps of a frame: the clear, the outline while it runs, the
// faces of positive depth from the farthest, each shaded by its depth.
std::vector<uint32_t> drawing_model(const FrameState& f, uint32_t fps) {
    std::vector<uint32_t> out = {0x02000000u | (f.clear & 0xFFFFFFu), 0, 0x01E00280u};
    if (f.outline_count) {
        const uint32_t k = f.outline_index;
        out.push_back(0x48000000u | blend_model(f.face, f.clear, 768 * k / (2 * fps)));
        const int32_t v = static_cast<int32_t>((3 * k << 24) / (2 * fps));
        const int32_t scale = kOne - v + q24_product(v, 0x01C00000);
        for (uint32_t i = 0; i < f.outline_count; ++i)
            out.push_back(vertex_word(q24_product(scale, f.hull[i][0]), q24_product(scale, f.hull[i][1])));
        out.push_back(vertex_word(q24_product(scale, f.hull[0][0]), q24_product(scale, f.hull[0][1])));
        out.push_back(0x50005000u);
    }
    std::vector<int> faces;
    for (int i = 0; i < 6; ++i)
        if (f.depth[i] > 0) faces.push_back(i);
    std::stable_sort(faces.begin(), faces.end(), [&](int a, int b) { return f.depth[a] < f.depth[b]; });
    static const uint32_t corners[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 2, 6, 4},
                                           {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 3, 7, 6}};
    for (int i : faces) {
        out.push_back(0x28000000u | blend_model(f.base, f.face, static_cast<uint32_t>(f.depth[i] >> 16)));
        for (int c : {0, 1, 3, 2}) {
            const uint32_t p = corners[i][c];
            out.push_back(vertex_word(f.point[p][0], f.point[p][1]));
        }
    }
    return out;
}

// From the second second on: each frame's outline and faces against the
// model, from the state the frame has computed by its clear. Two frames get
// depths of their own: equal, zero and negative ones, and none visible; one
// gets angles that its successor's spin takes past a full turn and below 0.
TEST_F(BootProgram, OutlineAndFacesFollowTheFrameState) {
    cdrom_init(nullptr);
    static std::vector<FrameState>* frames;
    static uint32_t fills, angle_writes;
    std::vector<FrameState> taken;
    frames = &taken;
    fills = angle_writes = 0;
    ctx.write_word = [](uint32_t a, uint32_t v) {
        for (uint32_t angle : kAngles) angle_writes += (a & 0x1FFFFFu) == (angle & 0x1FFFFFu);
        if ((a & 0x1FFFFFFFu) == 0x1F801810u) {
            if ((v >> 24) == 0x02) {
                const uint32_t frame = fills++;
                if (frame == 112) psx_fatal_halt("frames taken");
                const int32_t own[2][6] = {{0, 0x00800000, 0x00800000, -1, 0x01000000, 0x00400000},
                                           {0, INT32_MIN, -0x01000000, 0, -1, 0}};
                if (frame == 70 || frame == 71)
                    for (int i = 0; i < 6; ++i)
                        psx_write_word(0x80044DECu + 4 * i, static_cast<uint32_t>(own[frame - 70][i]));
                if (frame >= 60) {
                    frames->push_back(frame_state(frame));
                    frames->back().angle_writes = angle_writes;
                }
                if (frame == 80) {
                    psx_write_word(kAngles[0], 0x00FFFFF0u);
                    psx_write_word(kAngles[1], 0xFFF00000u);
                }
                if (frame >= 60)
                    for (int i = 0; i < 3; ++i)
                        frames->back().next_angle[i] = static_cast<int32_t>(psx_read_word(kAngles[i]));
                angle_writes = 0;
            }
            if (fills > 60) frames->back().gp0.push_back(v);
        }
        psx_write_word(a, v);
    };
    const Outcome o = run(60'000'000);
    frames = nullptr;
    ASSERT_EQ(o.fatal, "frames taken") << why(o);
    ASSERT_EQ(taken.size(), 52u);
    int outlined = 0;
    for (const FrameState& f : taken) {
        EXPECT_EQ(f.gp0, drawing_model(f, 60)) << "frame " << f.index;
        if (f.outline_count) {
            ++outlined;
            EXPECT_EQ(f.outline_index, f.index - 61) << "the outline starts at frame fps + 1";
        }
    }
    EXPECT_EQ(outlined, 41) << "the outline shows for k = 0..40";
    for (const FrameState& f : taken) {
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(f.angle[i] >= 0 && f.angle[i] < kOne) << f.index << " " << i;
        EXPECT_EQ(f.angle_writes, f.index == 81 ? 5u : 3u) << "only a wrapped angle is stored again, frame " << f.index;
    }
    const FrameState& wrapped = taken[81 - 60];
    EXPECT_EQ(wrapped.angle[0], 0x00FFFFF0 + wrapped.rate[0] - kOne);
    EXPECT_EQ(wrapped.angle[1], static_cast<int32_t>(0xFFF00000u) + wrapped.rate[1] + kOne);
    EXPECT_EQ(wrapped.angle[2], taken[80 - 60].angle[2] + wrapped.rate[2]);
    EXPECT_GE(taken[0].gp0.size(), 3u + 5u) << "faces are drawn after the first second";
    EXPECT_EQ(taken[10].gp0.size(), 3u + 4 * 5u + (taken[10].outline_count ? taken[10].outline_count + 3 : 0));
    EXPECT_EQ(taken[11].gp0.size(), 3u + (taken[11].outline_count ? taken[11].outline_count + 3 : 0)) << "no face visible";
}

// With perspective: the matrix is the scale times R1 x R0 x R2 from the
// angles the frame starts with; each corner is projected by 12 / (13 - z),
// each face's depth is the z row times its normal.
TEST_F(BootProgram, TurningFigureProjectsWithPerspective) {
    cdrom_init(nullptr);
    static std::vector<FrameState>* frames;
    static uint32_t fills;
    std::vector<FrameState> taken;
    frames = &taken;
    fills = 0;
    ctx.write_word = [](uint32_t a, uint32_t v) {
        if ((a & 0x1FFFFFFFu) == 0x1F801810u && (v >> 24) == 0x02) {
            const uint32_t frame = fills++;
            if (frame == 90) psx_fatal_halt("frames taken");
            if (frame >= 60) frames->push_back(frame_state(frame));
            if (frame == 75) {  // angles that need the whole circle of the look-up
                psx_write_word(kAngles[0], 0x00C12345u);
                psx_write_word(kAngles[1], 0x00876543u);
            }
            if (frame >= 60)
                for (int i = 0; i < 3; ++i)
                    frames->back().next_angle[i] = static_cast<int32_t>(psx_read_word(kAngles[i]));
        }
        psx_write_word(a, v);
    };
    const Outcome o = run(60'000'000);
    frames = nullptr;
    ASSERT_EQ(o.fatal, "frames taken") << why(o);
    ASSERT_EQ(taken.size(), 30u);

    const Table t = cos_model();
    const int32_t h = 0x00800000;
    const int32_t normals[6][3] = {{0, 0, -kOne}, {0, 0, kOne}, {-kOne, 0, 0}, {kOne, 0, 0}, {0, -kOne, 0}, {0, kOne, 0}};
    for (size_t n = 1; n < taken.size(); ++n) {
        const FrameState &before = taken[n - 1], &f = taken[n];
        SCOPED_TRACE(f.index);
        Matrix m = rotation_model(t, static_cast<uint32_t>(before.next_angle[2] >> 13), 2);
        m = product_model(m, rotation_model(t, static_cast<uint32_t>(before.next_angle[0] >> 13), 0));
        m = product_model(m, rotation_model(t, static_cast<uint32_t>(before.next_angle[1] >> 13), 1));
        m = scale_model(m, f.scale);
        for (uint32_t v = 0; v < 8; ++v) {
            const int32_t corner[3] = {v & 1 ? h : -h, v & 2 ? h : -h, v & 4 ? h : -h};
            const int32_t x = row_model(m, 0, corner), y = row_model(m, 1, corner), z = row_model(m, 2, corner);
            const int32_t factor = divide_model(0x0C000000, static_cast<int32_t>(0x0D000000u - static_cast<uint32_t>(z)));
            EXPECT_EQ(f.point[v][0], q24_product(factor, x)) << "corner " << v;
            EXPECT_EQ(f.point[v][1], q24_product(factor, y)) << "corner " << v;
        }
        for (int i = 0; i < 6; ++i) EXPECT_EQ(f.depth[i], row_model(m, 2, normals[i])) << "face " << i;
    }
}

}  // namespace
}  // namespace Tamarind::test
