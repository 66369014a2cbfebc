// Savestate requests served by the safe-point poll on a whole machine: slot
// saves and loads with their rollback, the save deferral's time limit, the
// refusal ladder, the cross-disc load and the start-up's state file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "mods/mod_runtime_state.h"
#include "mods/mod_snapshots.h"
#include "runtime/bios/boot_state.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/gpu/textures/hd_textures.h"
#include "state/host_frame_state.h"
#include "state/replay_services.h"
#include "state/savestate_requests.h"
#include "state/savestate_slots.h"
#include "state/session_services.h"
#include "state/state_hooks.h"
#include "tests/runtime/bios/state_machine.h"
#include "tests/support/hd_texture_pack_support.h"
#include "tests/support/temp_dir.h"

namespace Tamarind::test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

struct Heard {
    std::vector<std::string> events;
    static inline Heard* self = nullptr;
    static void notify(int is_load, int slot, int ok) {
        self->events.push_back(std::string(is_load ? "load " : "save ") + std::to_string(slot) + (ok ? " ok" : " failed"));
    }
    static void refused(int op, int slot, const char* reason) {
        self->events.push_back("refused " + std::to_string(op) + " " + std::to_string(slot) + " " + reason);
    }
    static void loaded() { self->events.push_back("restored"); }
};

double g_now = 0;
double fake_clock() { return g_now; }

Bytes read_all(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

class SavestateRequests : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m.start(3000));
        savestate_requests_reset_for_test();
        savestate_slots_reset_for_test();
        Heard::self = &heard;
        static const SavestateFrontendHooks hooks = {Heard::notify, Heard::refused, Heard::loaded, nullptr, nullptr};
        savestate_set_frontend_hooks(&hooks);
        savestate_configure(dir.path().c_str(), kStateBios, kStateEntry, "", 0);
        g_now = 0;
        savestate_set_clock_for_test(fake_clock);
    }
    void TearDown() override {
        savestate_requests_reset_for_test();
        savestate_slots_reset_for_test();
        cdrom_disc_roster_set(nullptr, 0, 0);
        gpu_hd_textures_shutdown();
        m.release();
    }
    fs::path slot_file(unsigned slot, int disc = 0) {
        char path[SAVESTATE_NAME_MAX];
        EXPECT_EQ(slot_file_path(slot, disc, "pst", path, sizeof path), 1);
        return path;
    }
    void poll() { savestate_poll(&m.ctx, m.pc); }

    const TempDir dir;
    StateMachine m;
    Heard heard;
};

// The status fragment is written whole or not at all: a cut one would break
// the reply it is embedded in.
TEST(SavestateStatus, AFragmentTheBufferCannotHoldIsNotWritten) {
    savestate_requests_reset_for_test();
    char full[256];
    const int n = savestate_status_json(full, sizeof full);
    ASSERT_GT(n, 0);
    EXPECT_STREQ(full, "\"generation\":0,\"pending\":0,\"last_ok\":0,\"last_op\":\"save\",\"last_slot\":-1,"
                       "\"polls\":0,\"wait\":\"\"");
    std::vector<char> cut(static_cast<size_t>(n), 'x');
    EXPECT_EQ(savestate_status_json(cut.data(), n), 0);
    EXPECT_EQ(cut[0], '\0');
    EXPECT_EQ(savestate_status_json(nullptr, 64), 0);
}

TEST_F(SavestateRequests, ASavedSlotLoadsBackIntoTheMachineAndADamagedOneRollsBack) {
    ASSERT_EQ(savestate_request_save(3), 1);
    EXPECT_EQ(savestate_pending(), 1);
    const Bytes at_save = m.raw_image();
    poll();
    ASSERT_TRUE(fs::exists(slot_file(3)));
    EXPECT_EQ(savestate_last_save_pc(), m.pc);
    EXPECT_EQ(savestate_pending(), 0);
    EXPECT_EQ(heard.events, std::vector<std::string>{"save 3 ok"});

    // Run on, then load: the machine is the one saved, resumed at its PC.
    ASSERT_TRUE(m.run(2500) && m.run_to_loop_top());
    ASSERT_NE(m.raw_image(), at_save);
    ASSERT_EQ(savestate_request_load(3), 1);
    poll();
    EXPECT_EQ(savestate_take_load_completed(), 1);
    EXPECT_EQ(savestate_take_load_completed(), 0) << "read and cleared";
    m.pc = m.ctx.pc;
    EXPECT_EQ(m.raw_image(), at_save);
    EXPECT_EQ(savestate_restored_into_guest(), 1);

    // A damaged file is refused by the image check: the rollback puts back
    // the machine of the moment and the player hears of the failure.
    ASSERT_TRUE(m.run(1700) && m.run_to_loop_top());
    const Bytes before = m.raw_image();
    Bytes file = read_all(slot_file(3));
    file[file.size() / 2] ^= 0x5A;
    std::ofstream(slot_file(3), std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
    heard.events.clear();
    ASSERT_EQ(savestate_request_load(3), 1);
    poll();
    EXPECT_EQ(savestate_take_load_failed(), 1);
    EXPECT_EQ(savestate_take_load_completed(), 0);
    EXPECT_EQ(heard.events, std::vector<std::string>{"load 3 failed"});
    m.pc = m.ctx.pc;
    EXPECT_EQ(m.raw_image(), before);

    PsxSavestateStatus st{};
    savestate_get_status(&st);
    EXPECT_EQ(st.generation, 3u);
    EXPECT_EQ(st.last_ok, 0);
    EXPECT_EQ(st.last_op_is_load, 1u);
    EXPECT_EQ(st.last_slot, 3);
}

// Putting the rollback image back is a state load like any other: the
// timing it restored is taken up at once, so nothing of it is left for the
// next load to mistake as its own.
// A thumbnail that cannot be written means no picture, never a failed save,
// and a malformed one does not stop the load.
TEST_F(SavestateRequests, AThumbnailThatCannotBeWrittenOrReadNeverFailsTheState) {
    fs::path thumb = slot_file(5);
    thumb.replace_extension(".thumb");
    fs::create_directories(thumb / "in-the-way");
    ASSERT_EQ(savestate_request_save(5), 1);
    poll();
    EXPECT_EQ(heard.events, std::vector<std::string>{"save 5 ok"});
    ASSERT_TRUE(fs::exists(slot_file(5)));
    fs::remove_all(thumb);
    std::ofstream(thumb, std::ios::binary) << "PSTH short";
    ASSERT_TRUE(m.run(1000) && m.run_to_loop_top());
    ASSERT_EQ(savestate_request_load(5), 1);
    poll();
    EXPECT_EQ(savestate_take_load_completed(), 1);
}

TEST_F(SavestateRequests, ARolledBackLoadLeavesNoRestoredTimingBehind) {
    ASSERT_EQ(savestate_request_save(2), 1);
    poll();
    ASSERT_TRUE(fs::exists(slot_file(2)));
    Bytes file = read_all(slot_file(2));
    file[file.size() / 2] ^= 0x5A;
    std::ofstream(slot_file(2), std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
    ASSERT_TRUE(m.run(1200) && m.run_to_loop_top());
    ASSERT_EQ(savestate_request_load(2), 1);
    poll();
    ASSERT_EQ(savestate_take_load_failed(), 1);
    EXPECT_EQ(g_boot_state_cpu_timing_restored, 0u);
}

TEST_F(SavestateRequests, ASaveWithNoSafeResumePcFailsAfterTwoSeconds) {
    ASSERT_EQ(savestate_request_save(5), 1);
    CPUState stopped = m.ctx;
    stopped.pc = 0x80000080u;  // an exception vector
    stopped.gpr[PSX_REG_RA] = 0x80010002u;  // unaligned
    for (double t : {0.0, 1000.0, 1999.0}) {
        g_now = t;
        savestate_poll(&stopped, 0);
        EXPECT_EQ(savestate_pending(), 1) << t;
    }
    char json[256];
    ASSERT_GT(savestate_status_json(json, sizeof json), 0);
    EXPECT_NE(std::strstr(json, "\"wait\":\"resume_pc\""), nullptr) << json;
    EXPECT_TRUE(heard.events.empty());
    g_now = 2000.0;
    savestate_poll(&stopped, 0);
    EXPECT_EQ(savestate_pending(), 0);
    EXPECT_EQ(savestate_take_save_failed(), 1);
    EXPECT_EQ(heard.events, std::vector<std::string>{"save 5 failed"});
    EXPECT_FALSE(fs::exists(slot_file(5)));
}

// A save that waits for a safe resume point says nothing of the wait: a
// wait that ends in a save is nothing to the player, and one that ends in
// failure says why in its one failure line.
TEST_F(SavestateRequests, AWaitForASafeResumePointIsNamedOnlyWhenTheSaveFails) {
    CPUState stopped = m.ctx;
    stopped.pc = 0x80000080u;  // an exception vector
    stopped.gpr[PSX_REG_RA] = 0x80010002u;  // unaligned
    for (const bool fails : {false, true}) {
        ASSERT_EQ(savestate_request_save(6), 1);
        testing::internal::CaptureStdout();
        for (double t : {0.0, 1000.0}) {
            g_now = t;
            savestate_poll(&stopped, 0);
        }
        g_now = 2000.0;
        if (fails) savestate_poll(&stopped, 0);
        else poll();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(savestate_pending(), 0) << fails;
        EXPECT_EQ(out.find("deferring"), std::string::npos) << out;
        EXPECT_EQ(out.find("savestate: SAVE FAILED slot 6 \xE2\x80\x94 no safe resume PC (hint=0x00000000") !=
                      std::string::npos,
                  fails)
            << out;
        EXPECT_EQ(out.find("savestate: SAVED slot 6") != std::string::npos, !fails) << out;
    }
}

// A card transfer that keeps exchanging bytes holds the vertical blank back
// for as long as it does. When the guest then lets the card go, the blanks
// it held are raised at the next device service, which comes after the
// interrupt check that polls for a save; a state taken at that check would
// hold a count no running machine keeps and would be refused. The save
// waits for the blanks instead and then loads.
TEST_F(SavestateRequests, AStateAskedForAsACardTransferEndsWaitsForTheBlanksItHeldAndLoads) {
    const uint32_t period = g_psx_vblank_cycles;
    const uint64_t raised = g_vblank_raise_count;
    card_transfer_holds_the_blank_then_ends(12);
    ASSERT_GE(interrupts_get_cycles_since_vblank(), 12 * period);
    ASSERT_EQ(mc_state, 0u);
    ASSERT_EQ(g_vblank_raise_count, raised) << "nothing serviced the devices since";

    ASSERT_EQ(savestate_request_save(7), 1);
    poll();
    EXPECT_EQ(savestate_pending(), 1);
    EXPECT_FALSE(fs::exists(slot_file(7)));
    char json[256];
    ASSERT_GT(savestate_status_json(json, sizeof json), 0);
    EXPECT_NE(std::strstr(json, "\"wait\":\"vblank\""), nullptr) << json;

    ASSERT_TRUE(m.run(1) && m.run_to_loop_top());  // the next charge services the devices
    ASSERT_GE(g_vblank_raise_count, raised + 12);
    ASSERT_LT(interrupts_get_cycles_since_vblank(), period);
    poll();
    ASSERT_EQ(savestate_pending(), 0);
    const uint32_t count = interrupts_get_cycles_since_vblank();  // with what the save brought in
    ASSERT_TRUE(fs::exists(slot_file(7)));
    EXPECT_EQ(heard.events, std::vector<std::string>{"save 7 ok"});

    ASSERT_TRUE(m.run(1500) && m.run_to_loop_top());
    ASSERT_EQ(savestate_request_load(7), 1);
    poll();
    EXPECT_EQ(savestate_take_load_completed(), 1) << boot_state_last_error();
    EXPECT_EQ(interrupts_get_cycles_since_vblank(), count);
}

bool g_mod_ready = false;
int mod_ready() { return g_mod_ready ? 1 : 0; }

TEST_F(SavestateRequests, AModThatCannotBeCapturedHoldsASaveWithoutATimeLimit) {
    TamarindV4::RuntimeMods& mods = TamarindV4::state();
    mods.plan = TamarindV4::ModResolution{};
    mods.plan.ok = true;
    mods.initialized = mods.committed = true;
    auto package = std::make_shared<TamarindV4::ModPackage>();
    package->id = "w.mod";
    mods.plan.packages.push_back(package);
    ASSERT_EQ(psx_mod_register_snapshot_guard("w.mod", mod_ready, 0, nullptr), 1);
    g_mod_ready = false;
    ASSERT_EQ(savestate_request_save(4), 1);
    for (double t : {0.0, 5000.0, 60000.0}) {
        g_now = t;
        poll();
        EXPECT_EQ(savestate_pending(), 1) << t;
    }
    char json[256];
    ASSERT_GT(savestate_status_json(json, sizeof json), 0);
    EXPECT_NE(std::strstr(json, "\"wait\":\"mod_snapshot\""), nullptr) << json;
    EXPECT_FALSE(fs::exists(slot_file(4)));
    g_mod_ready = true;
    poll();
    EXPECT_EQ(savestate_pending(), 0);
    EXPECT_EQ(heard.events, std::vector<std::string>{"save 4 ok"});
    EXPECT_TRUE(fs::exists(slot_file(4)));
    psx_mod_snapshot_reset_registry();
    mods.plan = TamarindV4::ModResolution{};
    mods.initialized = mods.committed = false;
}

TEST_F(SavestateRequests, RefusalsByTheLadder) {
    // Slot numbers: 12 is the quick slot, 13 is none.
    EXPECT_EQ(savestate_request_save(13), 0);
    EXPECT_EQ(savestate_request_load(-1), 0);
    EXPECT_TRUE(heard.events.empty()) << "refused silently";

    // While a slot save is queued an anchor is refused, and while an anchor
    // is pending every slot request is.
    ASSERT_EQ(savestate_request_save(12), 1);
    EXPECT_EQ(savestate_request_anchor(), 0);
    cancel_pending_states();
    EXPECT_EQ(savestate_take_save_failed(), 1) << "a cancelled save failed";
    ASSERT_EQ(savestate_request_anchor(), 1);
    EXPECT_EQ(savestate_request_save(1), 0);
    EXPECT_EQ(savestate_request_load(1), 0);
    EXPECT_EQ(savestate_take_anchor(nullptr, nullptr, nullptr, nullptr), 0) << "not ready";
    cancel_pending_states();
    EXPECT_EQ(savestate_take_anchor(nullptr, nullptr, nullptr, nullptr), -1) << "a cancelled anchor failed";

    // The title block cancels a queued save and a queued blob load.
    const Bytes image = m.image();
    ASSERT_EQ(savestate_request_save(2), 1);
    ASSERT_EQ(savestate_request_load_blob_quiet(image.data(), image.size()), 1);
    savestate_set_title_blocked(1);
    EXPECT_EQ(savestate_pending(), 0);
    EXPECT_EQ(savestate_take_save_failed(), 1);
    EXPECT_EQ(savestate_take_load_failed(), 1);
    EXPECT_EQ(savestate_request_save(2), 0);
    savestate_set_title_blocked(0);

    // Scope and configuration refusals tell the player why.
    ASSERT_EQ(savestate_set_content_scope("ABCD"), 0);
    EXPECT_EQ(savestate_request_load(4), 0);
    EXPECT_EQ(savestate_request_load_blob_protocol(image.data(), image.size()), 0);
    ASSERT_EQ(savestate_set_content_scope(""), 1);
    savestate_slots_reset_for_test();
    EXPECT_EQ(savestate_request_save(4), 0);
    EXPECT_EQ(savestate_request_load_blob_protocol(image.data(), image.size()), 0) << "logged, not shown";
    EXPECT_EQ(heard.events, (std::vector<std::string>{"refused 0 2 Save states are unavailable in this game mode",
                                                      "refused 1 4 Save states require a verified content plan",
                                                      "refused 1 -1 Save states require a verified content plan",
                                                      "refused 0 4 Save states are not available yet"}));
}

// A save asked for while another waits for its safe point is refused with
// the reason, not put in the first one's place; the first one's requester
// hears once that it was written, and a save given up is heard as not made.
TEST_F(SavestateRequests, ASecondSaveWhileOneIsQueuedIsRefusedAndTheFirstIsReported) {
    std::vector<std::string> done;
    const SavestateSaveDone note = [](void* ctx, int ok, const char* path, const char* reason) {
        const std::string said = ok ? fs::path(path).filename().string() : reason;
        static_cast<std::vector<std::string>*>(ctx)->push_back(std::to_string(ok) + " " + said);
    };
    ASSERT_EQ(savestate_request_save_reported(5, note, &done), 1);
    EXPECT_EQ(savestate_request_save(6), 0);
    EXPECT_STREQ(savestate_last_refusal(), "A save is still being made; try again when it is done");
    poll();
    EXPECT_EQ(heard.events, (std::vector<std::string>{"refused 0 6 A save is still being made; try again when it is done",
                                                      "save 5 ok"}));
    char path[SAVESTATE_NAME_MAX];
    ASSERT_EQ(savestate_slot_path(5, path, sizeof path), 1);
    EXPECT_EQ(done, std::vector<std::string>{"1 " + fs::path(path).filename().string()});
    EXPECT_EQ(savestate_request_save(6), 1) << "the next save is taken once the first is made";
    cancel_pending_states();

    done.clear();
    ASSERT_EQ(savestate_request_save_reported(7, note, &done), 1);
    savestate_cancel_reported_save("given up");
    EXPECT_EQ(savestate_pending(), 0);
    EXPECT_EQ(done, std::vector<std::string>{"0 given up"});
    poll();
    EXPECT_EQ(done.size(), 1u) << "heard once";
}

TEST_F(SavestateRequests, ARefusedSlotLoadKeepsTheQueuedBlob) {
    const Bytes image = m.image();
    ASSERT_EQ(savestate_request_load_blob_protocol(image.data(), image.size()), 1);
    EXPECT_EQ(savestate_request_load_blob_protocol(image.data(), 0), 0);
    EXPECT_EQ(savestate_request_load_blob_protocol(nullptr, 10), 0);
    EXPECT_EQ(savestate_request_load_blob_protocol(image.data(), SAVESTATE_BLOB_MAX_BYTES + 1u), 0);
    EXPECT_EQ(savestate_request_load_protocol(13), 0);
    ASSERT_TRUE(m.run(900) && m.run_to_loop_top());
    poll();
    EXPECT_EQ(savestate_take_load_completed(), 1) << "the blob was still queued";
    m.pc = m.ctx.pc;
    EXPECT_EQ(m.image(), image);
    EXPECT_EQ(heard.events, (std::vector<std::string>{"restored", "load 0 ok"}));
}

TEST_F(SavestateRequests, AnAnchorIsReadyOnlyAfterItsReload) {
    ASSERT_EQ(savestate_request_anchor(), 1);
    const Bytes at_anchor = m.raw_image();
    poll();
    uint8_t* blob = nullptr;
    size_t size = 0;
    uint32_t mask = 0;
    ASSERT_EQ(savestate_take_anchor(&blob, &size, nullptr, &mask), 1);
    m.pc = m.ctx.pc;
    EXPECT_EQ(m.raw_image(), at_anchor) << "the recording starts from the state as restored";
    EXPECT_EQ(heard.events, std::vector<std::string>{"restored"}) << "quiet";
    std::free(blob);
}

TEST_F(SavestateRequests, AStateFileAtStartIsCheckedWholeAndLoadedQuietly) {
    const fs::path good = dir / "good.pst";
    const Bytes image = m.image();
    std::ofstream(good, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), image.size());
    std::ofstream(dir / "empty.pst").close();
    Bytes other = image;
    other[8] ^= 1;  // the BIOS word
    std::ofstream(dir / "other.pst", std::ios::binary).write(reinterpret_cast<const char*>(other.data()), other.size());
    for (const char* name : {"missing.pst", "empty.pst", "other.pst", ""}) {
        EXPECT_EQ(savestate_request_load_file_quiet((dir / name).c_str()), 0) << name;
    }
    EXPECT_EQ(savestate_pending(), 0);
    ASSERT_EQ(savestate_request_load_file_quiet(good.c_str()), 1);
    ASSERT_TRUE(m.run(1000) && m.run_to_loop_top());
    poll();
    EXPECT_EQ(savestate_take_load_completed(), 1);
    m.pc = m.ctx.pc;
    EXPECT_EQ(m.image(), image);
    EXPECT_EQ(heard.events, std::vector<std::string>{"restored"});
}

// A state file named at start that is empty is refused with what is wrong
// with it, not only with the start's own "cannot stage" line.
TEST_F(SavestateRequests, AnEmptyStateFileAtStartIsRefusedWithItsReason) {
    const fs::path empty = dir / "empty.pst";
    std::ofstream(empty).close();
    ::testing::internal::CaptureStdout();
    const int queued = savestate_request_load_file_quiet(empty.c_str());
    std::fflush(stdout);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(queued, 0);
    EXPECT_NE(out.find("savestate: cannot load '" + empty.string() + "': not a readable state file of 1 byte to 16 MiB"),
              std::string::npos)
        << out;
    EXPECT_EQ(savestate_pending(), 0);
}

TEST_F(SavestateRequests, ASlotFoundOnlyUnderDiscTwoMountsDiscTwo) {
    Bytes sectors(2048 * 32, 0);
    for (int d = 1; d <= 2; ++d) {
        sectors[0] = static_cast<uint8_t>(d);
        std::ofstream(dir / ("disc" + std::to_string(d) + ".iso"), std::ios::binary)
            .write(reinterpret_cast<const char*>(sectors.data()), sectors.size());
    }
    const std::string d1 = (dir / "disc1.iso").string(), d2 = (dir / "disc2.iso").string();
    const char* paths[] = {d1.c_str(), d2.c_str()};
    cdrom_disc_roster_set(paths, 2, 1);
    const int roster[] = {1, 2};
    savestate_set_disc_roster(roster, 2);
    savestate_set_disc_scope(2);
    ASSERT_EQ(savestate_request_save(4), 1);
    poll();
    ASSERT_TRUE(fs::exists(slot_file(4, 2)));
    savestate_set_disc_scope(1);
    ASSERT_EQ(savestate_slot_disc(4), 2);
    ASSERT_TRUE(m.run(800) && m.run_to_loop_top());
    ASSERT_EQ(savestate_request_load(4), 1);
    poll();
    EXPECT_EQ(savestate_take_load_completed(), 1);
    EXPECT_EQ(savestate_disc_scope(), 2);
    EXPECT_EQ(cdrom_disc_selected(), 2);
    m.pc = m.ctx.pc;
    // Later saves of any slot use the names of disc 2.
    ASSERT_EQ(savestate_request_save(0), 1);
    poll();
    EXPECT_TRUE(fs::exists(slot_file(0, 2)));
    EXPECT_FALSE(fs::exists(slot_file(0, 1)));
}

// A state saved while the lid is open (a disc change under way) comes back
// with the lid open and its close still ahead: the guest sees the disc come
// back as it would have, and a rolled-back load leaves the lid as it was.
TEST_F(SavestateRequests, AStateSavedWithTheLidOpenLoadsWithTheLidOpen) {
    Bytes sectors(2048 * 32, 0);
    std::ofstream(dir / "disc.iso", std::ios::binary).write(reinterpret_cast<const char*>(sectors.data()), sectors.size());
    cdrom_init((dir / "disc.iso").string().c_str());
    ASSERT_EQ(cdrom_has_disc(), 1);
    debug_force_cd_reinsert();
    ASSERT_EQ(cdrom_has_disc(), 0);
    ASSERT_EQ(savestate_request_save(5), 1);
    poll();
    ASSERT_TRUE(fs::exists(slot_file(5)));

    ASSERT_TRUE(m.run(600) && m.run_to_loop_top());
    ASSERT_EQ(savestate_request_load(5), 1);
    poll();
    ASSERT_EQ(savestate_take_load_completed(), 1);
    EXPECT_EQ(cdrom_has_disc(), 0) << "the lid of the saved moment is still open";

    // A damaged slot rolls back to the open lid of the moment as well.
    Bytes file = read_all(slot_file(5));
    file[file.size() / 2] ^= 0x5A;
    std::ofstream(slot_file(5), std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
    ASSERT_EQ(savestate_request_load(5), 1);
    poll();
    ASSERT_EQ(savestate_take_load_failed(), 1);
    EXPECT_EQ(cdrom_has_disc(), 0) << "the rollback keeps the open lid";
}

// A slot keeps the HD-texture residency of its state beside it and hands it
// back to the texture session when the state loads; a record the session
// cannot take is reported, and a save without a session leaves none.
TEST_F(SavestateRequests, TheSlotKeepsTheTextureResidencyOfItsState) {
    const fs::path pack = dir / "pack";
    fs::create_directories(pack);
    hdtest::write_png(pack / (hdtest::key_name(0x12345678u, 0) + ".png"), 4, 4);
    char msg[256] = "";
    ASSERT_EQ(gpu_hd_textures_configure(pack.string().c_str(), 1, 0, msg, sizeof msg), 1) << msg;
    char hdres[SAVESTATE_NAME_MAX];
    ASSERT_EQ(slot_file_path(2, 0, "hdres", hdres, sizeof hdres), 1);

    ASSERT_EQ(savestate_request_save(2), 1);
    poll();
    ASSERT_TRUE(fs::exists(hdres));
    const Bytes record = read_all(hdres);
    ASSERT_GE(record.size(), 16u);
    EXPECT_EQ(std::string(record.begin(), record.begin() + 4), "PHDR");

    struct Case {
        const char* what;
        uint8_t identity_flip;
        bool reported;
    };
    for (const Case c : {Case{"the pack's own record", 0, false}, Case{"another pack's record", 0x01, true}}) {
        SCOPED_TRACE(c.what);
        Bytes changed = record;
        changed[12] ^= c.identity_flip;
        std::ofstream(hdres, std::ios::binary).write(reinterpret_cast<const char*>(changed.data()), changed.size());
        ASSERT_TRUE(m.run(600) && m.run_to_loop_top());
        ASSERT_EQ(savestate_request_load(2), 1);
        ::testing::internal::CaptureStdout();
        poll();
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(savestate_take_load_completed(), 1) << out;
        m.pc = m.ctx.pc;
        EXPECT_EQ(out.find("savestate: slot 2 HD texture residency not restored (different pack or VRAM); "
                           "replacements resume on new uploads\n") != std::string::npos,
                  c.reported)
            << out;
    }

    gpu_hd_textures_shutdown();
    ASSERT_EQ(savestate_request_save(2), 1);
    poll();
    EXPECT_TRUE(fs::exists(slot_file(2)));
    EXPECT_FALSE(fs::exists(hdres)) << "no session, no record: the old one goes";
}

}  // namespace
}  // namespace Tamarind::test
