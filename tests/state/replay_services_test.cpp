// The replay anchor (a machine-state image and both cards taken at a safe
// point, handed over once) and the input contract a recording needs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/replay/replay_host.h"
#include "psx_memory.h"
#include "runtime/bios/boot_state.h"
#include "runtime/core/trace_context.h"
#include "runtime/disc/digest.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/sio/memcard.h"
#include "runtime/sio/sio.h"
#include "runtime/sio/sio_pads.h"
#include "runtime/spu/spu.h"
#include "state/replay_identity.h"
#include "state/replay_services.h"
#include "state/savestate_requests.h"
#include "state/savestate_slots.h"
#include "state/state_hooks.h"
#include "tests/runtime/bios/state_machine.h"
#include "tests/runtime/sio/sio_guest.h"
#include "tests/support/temp_dir.h"

namespace Tamarind::test {
namespace {

TEST(ReplayAnchor, IsTakenOnceAtTheNextSafePointAndRestoresTheMachine) {
    StateMachine m;
    ASSERT_TRUE(m.start(4000));
    savestate_requests_reset_for_test();
    const TempDir dir;
    savestate_configure(dir.path().c_str(), kStateBios, kStateEntry, "", 0);
    uint8_t* blob = nullptr;
    size_t size = 0;
    std::vector<uint8_t> cards(SAVESTATE_ANCHOR_CARD_BYTES, 0xAA);
    uint32_t mask = 99;
    EXPECT_EQ(savestate_take_anchor(&blob, &size, cards.data(), &mask), 0) << "nothing asked";
    ASSERT_EQ(savestate_request_anchor(), 1);
    EXPECT_EQ(savestate_request_anchor(), 0) << "one is pending";
    EXPECT_EQ(savestate_take_anchor(&blob, &size, cards.data(), &mask), 0) << "still pending";
    const std::vector<uint8_t> expected = m.image();
    savestate_poll(&m.ctx, m.pc);
    ASSERT_EQ(savestate_take_anchor(&blob, &size, cards.data(), &mask), 1);
    ASSERT_NE(blob, nullptr);
    EXPECT_EQ(savestate_take_anchor(nullptr, nullptr, nullptr, nullptr), 0) << "taken once";

    uint32_t want_mask = 0;
    std::vector<uint8_t> want(SAVESTATE_ANCHOR_CARD_BYTES / 2);
    for (int card = 0; card < 2; ++card) {
        if (memcard_export_raw(card, want.data()) == 0) {
            want_mask |= 1u << card;
            EXPECT_TRUE(std::equal(want.begin(), want.end(), cards.begin() + card * want.size())) << card;
        }
    }
    EXPECT_EQ(mask, want_mask);

    // The anchor holds the machine of that moment: run on, restore it, and
    // the machine is the one the direct image shows.
    ASSERT_TRUE(m.run(3000));
    ASSERT_EQ(boot_state_load_buffer_quiet(blob, size, kStateBios, kStateEntry, &m.ctx), 1) << boot_state_last_error();
    m.resync_after_load();
    std::free(blob);
    EXPECT_EQ(m.image(), expected);
    savestate_requests_reset_for_test();
    savestate_slots_reset_for_test();
    m.release();
}

TEST(ReplayStateDigest, EachDigestSeesItsOwnPartOfTheMachine) {
    StateMachine m;
    ASSERT_TRUE(m.start(2000));
    CPUState* const before_cpu = debug_cpu_ptr;
    debug_cpu_ptr = nullptr;
    ReplayStateDigest d0{1, 2, 3, 4};
    EXPECT_EQ(replay_host_state_digest(&d0), 0) << "no CPU context registered yet";
    EXPECT_EQ(d0.core, 1u);
    EXPECT_EQ(netplay_core_digest(nullptr), 0u);
    debug_cpu_ptr = &m.ctx;
    // Writing the devices' blocks first brings them up to the current cycle
    // (a catch-up can change interrupt or timing state); from then on
    // reading digests changes nothing.
    ASSERT_EQ(replay_host_state_digest(&d0), 1);
    ASSERT_EQ(replay_host_state_digest(&d0), 1);
    ReplayStateDigest again{};
    ASSERT_EQ(replay_host_state_digest(&again), 1);
    EXPECT_EQ(std::memcmp(&d0, &again, sizeof d0), 0) << "nothing ran, nothing changed";

    struct Case {
        const char* name;
        void (*poke)(CPUState&);
        bool core, av, aux, ext;
    };
    const Case cases[] = {
        {"a register", [](CPUState& c) { c.gpr[9] ^= 1; }, true, false, false, false},
        {"a RAM byte", [](CPUState&) { memory_get_ram_ptr()[0x1234] ^= 1; }, true, false, false, false},
        {"a VRAM pixel", [](CPUState&) { gpu_get_vram_ptr()[777] ^= 1; }, false, true, false, false},
        {"a sound RAM byte", [](CPUState&) { spu_get_ram_ptr()[0x4000] ^= 1; }, false, false, true, true},
        {"a scratchpad byte", [](CPUState&) { memory_get_scratchpad_ptr()[5] ^= 1; }, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReplayStateDigest a{}, b{};
        ASSERT_EQ(replay_host_state_digest(&a), 1);
        c.poke(m.ctx);
        ASSERT_EQ(replay_host_state_digest(&b), 1);
        EXPECT_EQ(a.core != b.core, c.core);
        EXPECT_EQ(a.av != b.av, c.av);
        EXPECT_EQ(a.aux != b.aux, c.aux);
        EXPECT_EQ(a.ext != b.ext, c.ext);
    }
    debug_cpu_ptr = before_cpu;
    m.release();
}

std::string sha_hex(const std::string& bytes) {
    uint8_t d[32];
    char h[65];
    psx_sha256_compute(bytes.data(), bytes.size(), d);
    psx_digest_hex(d, 32, h);
    return h;
}

TEST(ReplayIdentity, DiscDigestOfImagesAndCueSheets) {
    TempDir tmp;
    const auto disc = tmp.path() / "other folder";
    std::filesystem::create_directories(disc);
    write_file(disc / "track one.bin", "first track");
    write_file(disc / "track two.bin", "second");
    write_file(disc / "plain.bin", "a whole image");
    const std::string good = "\xEF\xBB\xBF  FILE \"track one.bin\" BINARY\r\n  TRACK 01 MODE2/2352\n"
                             "FILENAME ignored\nfile \"track two.bin\" binary  \n";
    struct Case {
        const char* name;
        const char* file;
        std::string text;  // cue sheet text ("" for plain.bin)
        const char* reason;
        uint32_t kind;
    };
    const Case cases[] = {
        {"single image", "plain.bin", "", nullptr, 2},
        {"cue with two tracks", "game.CUE", good, nullptr, 1},
        {"WAVE track", "wave.cue", "FILE \"track one.bin\" WAVE\n", "cue FILE line is not a quoted BINARY track", 0},
        {"unquoted name", "bare.cue", "FILE track.bin BINARY\n", "cue FILE line is not a quoted BINARY track", 0},
        {"missing track", "lost.cue", "FILE \"nowhere.bin\" BINARY\n", "cannot read a cue track", 0},
        {"a track that is a folder", "folder.cue", "FILE \".\" BINARY\n", "cannot read a cue track", 0},
        {"no tracks", "empty.cue", "REM nothing\n", "cue sheet has no tracks", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (disc / c.file).string();
        if (!c.text.empty()) write_file(path, c.text);
        uint32_t kind = 0;
        uint8_t digest[32] = {};
        const char* why = replay_identity_disc_digest(path.c_str(), &kind, digest);
        if (c.reason) {
            EXPECT_STREQ(why, c.reason);
            continue;
        }
        ASSERT_EQ(why, nullptr) << why;
        EXPECT_EQ(kind, c.kind);
        char h[65];
        psx_digest_hex(digest, 32, h);
        const std::string want = c.kind == 2 ? sha_hex("a whole image")
                                             : sha_hex(sha_hex(good) + "\n" + sha_hex("first track") + "\n" +
                                                       sha_hex("second"));
        EXPECT_EQ(h, want);
    }
    // A device in an image's or a track's place is refused, not read: its
    // bytes are no disc's (and a pipe or /dev/zero would be read for ever).
    std::filesystem::create_symlink("/dev/null", disc / "device.bin");
    write_file(disc / "device.cue", "FILE \"device.bin\" BINARY\n");
    uint32_t kind = 7;
    uint8_t digest[32] = {};
    EXPECT_STREQ(replay_identity_disc_digest((disc / "device.bin").c_str(), &kind, digest),
                 "cannot read the disc image");
    EXPECT_STREQ(replay_identity_disc_digest((disc / "device.cue").c_str(), &kind, digest), "cannot read a cue track");
    EXPECT_EQ(kind, 7u);
    EXPECT_STREQ(replay_identity_disc_digest("", nullptr, nullptr), "no disc is mounted");
}

TEST(ReplayIdentity, CurrentRunNeedsSerialBiosAndDisc) {
    TempDir tmp;
    write_file(tmp / "disc.bin", "image");
    ReplayIdentity id;
    char reason[96];
    replay_identity_set_product("SLUS-99999", nullptr, "/bios/scph1001.bin");
    EXPECT_EQ(replay_identity_current(&id, 1, 1, reason, sizeof reason), 0);
    EXPECT_STREQ(reason, "no disc is mounted");
    replay_identity_set_product("", (tmp / "disc.bin").c_str(), "/bios/scph1001.bin");
    EXPECT_EQ(replay_identity_current(&id, 1, 1, reason, sizeof reason), 0);
    EXPECT_STREQ(reason, "a disc with a boot serial and a BIOS file are required");
    replay_identity_set_product("SLUS-99999", (tmp / "disc.bin").c_str(), "C:\\bios\\scph1001.rom.bin");
    const struct {
        int calls, skip;
        const char* mode;
    } modes[] = {{1, 1, "hle"}, {1, 0, "hle-calls"}, {0, 1, "hle-boot"}, {0, 0, "lle"}};
    for (const auto& m : modes) {
        ASSERT_EQ(replay_identity_current(&id, m.calls, m.skip, reason, sizeof reason), 1) << reason;
        EXPECT_STREQ(id.boot_mode, m.mode);
    }
    EXPECT_STREQ(id.serial, "SLUS-99999");
    EXPECT_STREQ(id.bios, "scph1001.rom");
    EXPECT_EQ(std::strlen(id.build), 40u);
    EXPECT_EQ(id.disc_kind, 2u);
    // The digest is cached: the image may go away once it is known.
    std::filesystem::remove(tmp / "disc.bin");
    EXPECT_EQ(replay_identity_current(&id, 0, 0, reason, sizeof reason), 1);
    // Without a record the call only tells whether an identity can be had,
    // and a check without one of its two records refuses.
    std::memset(&id, 0x5C, sizeof id);
    const ReplayIdentity before = id;
    EXPECT_EQ(replay_identity_current(nullptr, 0, 0, reason, sizeof reason), 1);
    EXPECT_EQ(replay_identity_check(nullptr, "", &id, "", reason, sizeof reason), 0);
    EXPECT_STREQ(reason, "it was recorded on a different game or disc image");
    EXPECT_EQ(replay_identity_check(&id, "", nullptr, "", reason, sizeof reason), 0);
    EXPECT_EQ(std::memcmp(&id, &before, sizeof id), 0);
    replay_identity_set_product(nullptr, nullptr, nullptr);
    EXPECT_EQ(replay_identity_current(nullptr, 0, 0, reason, sizeof reason), 0);
}

TEST(ReplayInputContract, RefusesWhatARecordingCannotReproduce) {
    struct Case {
        const char* name;
        void (*arrange)();
        const char* reason;  // null: accepted
    };
    const Case cases[] = {
        {"two idle pads", [] {}, nullptr},
        {"multitap", [] { sio_set_multitap(1); }, "this controller layout is not supported"},
        {"swapped ports", [] { sio_set_pads_swapped(1); }, "this controller layout is not supported"},
        {"mouse on port 1", [] { sio_set_port_device(0, SIO_DEVICE_MOUSE); }, "special peripherals are not supported"},
        {"jog pad on port 2", [] { sio_set_pad_type(1, SIO_PAD_JOGCON, 128, 128, 128, 128); },
         "special peripherals are not supported"},
        {"player 2 holds a button", [] { sio_set_pad_state_slot(1, 0xFFFE); }, "Player 2 input is not recorded"},
        {"player 2 analog stick off centre",
         [] {
             sio_set_pad_type(1, SIO_PAD_ANALOG, 128, 128, 128, 128);
             sio_set_pad_sticks(1, 128, 128, 200, 128);
         },
         "Player 2 input is not recorded"},
        {"player 2 digital sticks do not count", [] { sio_set_pad_sticks(1, 0, 0, 0, 0); }, nullptr},
        {"player 2 unplugged may hold anything",
         [] {
             sio_set_pad_connected(1, 0);
             sio_set_pad_state_slot(1, 0);
         },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sio_reset_all();
        for (int p = 0; p < 2; ++p) {
            sio_set_pad_connected(p, 1);
            sio_set_pad_type(p, SIO_PAD_DIGITAL, 128, 128, 128, 128);
            sio_set_pad_state_slot(p, 0xFFFF);
        }
        c.arrange();
        uint64_t profile = 0xDEAD;
        char reason[64] = "stale";
        const int ok = replay_sio_input_contract(&profile, reason, sizeof reason);
        if (!c.reason) {
            EXPECT_EQ(ok, 1) << reason;
            EXPECT_STREQ(reason, "");
            uint64_t want = sio_pad_host_type_generation() << 4;
            for (int p = 0; p < 2; ++p) {
                if (sio_get_pad_connected(static_cast<unsigned>(p))) want |= 1ull << (2 * p);
                if (sio_get_pad_config_capable(p)) want |= 1ull << (2 * p + 1);
            }
            EXPECT_EQ(profile, want);
        } else {
            EXPECT_EQ(ok, 0);
            EXPECT_STREQ(reason, c.reason);
        }
    }
    sio_reset_all();
}

// A port-2 pad the game put in configuration mode and switched to digital
// still reports its sticks: they count, as an analog pad's do.
class ReplayInputContractOnThePort : public SioTest {};
TEST_F(ReplayInputContractOnThePort, ADigitalPadInConfigurationModeMustHaveCentredSticks) {
    for (int p = 0; p < 2; ++p) {
        sio_set_pad_connected(p, 1);
        sio_set_pad_type(p, SIO_PAD_ANALOG, 128, 128, 128, 128);
        sio_set_pad_state_slot(p, 0xFFFF);
    }
    guest.exchange(1, {0x01, 0x43, 0x00, 0x01, 0x00});           // enter configuration mode
    guest.exchange(1, {0x01, 0x44, 0x00, 0x00, 0x00, 0, 0, 0, 0});  // digital, not locked
    ASSERT_EQ(sio_get_pad_config_mode(1), 1);
    ASSERT_EQ(sio_get_pad_analog(1), SIO_PAD_DIGITAL);
    char reason[64] = "";
    EXPECT_EQ(replay_sio_input_contract(nullptr, reason, sizeof reason), 1) << reason;
    sio_set_pad_sticks(1, 128, 128, 200, 128);
    EXPECT_EQ(replay_sio_input_contract(nullptr, reason, sizeof reason), 0);
    EXPECT_STREQ(reason, "Player 2 input is not recorded");
    sio_reset_all();
}

TEST(ReplayInputContract, ProfileFollowsThePadTypeGeneration) {
    sio_reset_all();
    uint64_t before = 0, after = 0;
    ASSERT_EQ(replay_sio_input_contract(&before, nullptr, 0), 1);
    sio_request_pad_type(0, SIO_PAD_ANALOG);
    ASSERT_EQ(replay_sio_input_contract(&after, nullptr, 0), 1);
    EXPECT_NE(before >> 4, after >> 4) << "a host pad-type change is part of the contract";
    EXPECT_EQ(before & 0xF, after & 0xF);
    sio_reset_all();
}

}  // namespace
}  // namespace Tamarind::test
