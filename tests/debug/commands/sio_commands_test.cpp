// Serial port, pad and memory-card commands over the real port: a card read
// driven through the bus shows up in the byte trace, the interrupt ring, the
// transaction log and the counters; the card image and the card-variable
// store trace answer their windows and errors.
#include "debug/debug_hooks.h"
#include "debug/debug_server.h"
#include "debug/commands/sio_commands.h"
#include "debug/write_trace.h"
#include "runtime/sio/sio_guest.h"
#include "runtime/sio/sio_internal.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include "debug/debug_reply.h"
#include <nlohmann/json.hpp>

namespace {

using json = nlohmann::json;
using namespace Tamarind::test;

json run(const std::string& line) { return run_debug_command(line); }

class SioCommands : public SioTest {
protected:
    void SetUp() override {
        SioTest::SetUp();
        sio_commands_reset_for_test();
        memcard_init(dir.path().c_str());
    }
    void TearDown() override {
        memcard_reset_all();
        sio_commands_reset_for_test();
        SioTest::TearDown();
    }
    // A sector read as the game's card driver sends it: 140 bytes on port 1.
    void read_sector(int port, uint16_t sector) {
        std::vector<uint8_t> sent = {0x81, 0x52, 0x00, 0x00, static_cast<uint8_t>(sector >> 8),
                                     static_cast<uint8_t>(sector)};
        sent.resize(140, 0x00);
        guest.exchange(port, sent);
    }
    TempDir dir;
};

TEST_F(SioCommands, EmptyHistoriesAnswerEmptyWindows) {
    EXPECT_EQ(run(R"({"cmd":"sio_trace_window","seq":0})")["total"], 0);
    EXPECT_EQ(run(R"({"cmd":"sio_trace_window","seq":0})")["emitted"], 0);
    EXPECT_EQ(run(R"({"cmd":"sio_trace_window"})")["error"], "missing seq");
    EXPECT_EQ(run(R"({"cmd":"sio_irq_window","byte_seq":-1})")["error"], "missing byte_seq");
    EXPECT_EQ(run(R"({"cmd":"card_txn_dump"})")["entries"].size(), 0u);
    const json h = run(R"({"cmd":"card_handoff","count":0})");
    EXPECT_EQ(h["count"], 0);
    EXPECT_TRUE(h["entries"].empty());
    // The rings without a producer answer empty in their full form.
    for (const char* cmd : {R"({"cmd":"sio_ctrl_reg_trace"})", R"({"cmd":"sio_ctrl_reg_window","byte_seq":3})",
                            R"({"cmd":"card_mgr_trace"})", R"({"cmd":"sio_pc_trace"})", R"({"cmd":"chain_trace"})"}) {
        const json r = run(cmd);
        EXPECT_EQ(r["ok"], true) << cmd;
        EXPECT_EQ(r["total"], 0) << cmd;
        EXPECT_TRUE(r["entries"].empty()) << cmd;
    }
}

TEST_F(SioCommands, CardReadFillsTraceTransactionsAndCounters) {
    read_sector(0, 5);
    const json st = run(R"({"cmd":"sio_state"})");
    EXPECT_GE(st["mc_cmds"].get<int>(), 1);
    EXPECT_GE(st["tx_writes"].get<int>(), 140);

    const json tr = run(R"({"cmd":"sio_trace","count":3})");
    ASSERT_EQ(tr["entries"].size(), 3u);
    EXPECT_EQ(tr["total"], 140);
    EXPECT_EQ(tr["entries"][0]["seq"], 137) << "the newest three, oldest first";

    const json first = run(R"({"cmd":"sio_trace_window","seq":1,"before":100,"after":1})");
    ASSERT_EQ(first["entries"].size(), 3u) << "a window reaching before the start begins at 0";
    EXPECT_EQ(first["entries"][0]["seq"], 0);
    EXPECT_EQ(first["entries"][0]["tx"], "0x81");
    EXPECT_EQ(first["entries"][1]["tx"], "0x52");

    const json txn = run(R"({"cmd":"card_txn_dump","count":4})");
    ASSERT_GE(txn["entries"].size(), 1u);
    const json& t = txn["entries"][txn["entries"].size() - 1];
    EXPECT_EQ(t["cmd"], "0x52");
    EXPECT_EQ(t["sector"], "0x0005");
    EXPECT_EQ(t["tx"][0], "0x81");
    EXPECT_EQ(t["tx"].size(), t["rx"].size());
    EXPECT_EQ(run(R"({"cmd":"card_txn_dump","slot":1})")["emitted"], 0) << "the slot filter drops card 1's reads";

    const json irq = run(R"({"cmd":"sio_irq_dump","count":1000,"src":2})");
    EXPECT_EQ(irq["emitted"], 0) << "no pad interrupt in a card exchange";
    EXPECT_GT(irq["shown"].get<int>(), 0) << "shown counts the records taken before filtering";
    const json cards = run(R"({"cmd":"sio_irq_dump","count":1000,"src":1})");
    ASSERT_GT(cards["emitted"].get<int>(), 0);
    EXPECT_EQ(cards["entries"][0]["src"], "card");
    const uint32_t byte_seq = cards["entries"][0]["byte_seq"];
    const json w = run(R"({"cmd":"sio_irq_window","before":0,"after":0,"byte_seq":)" + std::to_string(byte_seq) + "}");
    ASSERT_GE(w["entries"].size(), 1u);
    EXPECT_EQ(w["entries"][0]["byte_seq"], byte_seq);

    const json audit = run(R"({"cmd":"sio_arm_audit"})");
    for (const char* d : {"card", "pad", "none"}) EXPECT_TRUE(audit["by_device"][d]["ctrl_last"].is_string()) << d;
}

// The port keeps 1,048,576 byte exchanges, 1,048,576 interrupts and 65,536
// closed card transactions: past a smaller ring the oldest would be gone.
TEST_F(SioCommands, TheHistoriesHoldTheirFullCapacity) {
    sio_set_pad_connected(0, 1);
    guest.poll_cycles = 64;
    // A pad poll acknowledges four of its five bytes.
    const std::vector<uint8_t> poll = {0x01, 0x42, 0x00, 0x00, 0x00};
    for (int i = 0; i < 16400; ++i) guest.exchange(0, poll);
    sio_set_pad_connected(0, 0);
    for (int i = 0; i < 1030; ++i) guest.exchange(0, {0x81, 0x00});

    const json trace = run(R"({"cmd":"sio_trace","count":1048576})");
    EXPECT_EQ(trace["count"], trace["total"]);
    EXPECT_EQ(trace["entries"][0]["seq"], 0);
    EXPECT_EQ(run(R"({"cmd":"sio_trace_window","seq":0,"before":0,"after":0})")["emitted"], 1);
    const json irq = run(R"({"cmd":"sio_irq_dump","count":1048576})");
    ASSERT_GT(irq["total"].get<int>(), 65536);
    EXPECT_EQ(irq["shown"], irq["total"]);
    EXPECT_EQ(irq["entries"][0]["seq"], 0);
    const json txn = run(R"({"cmd":"card_txn_dump","count":65536})");
    ASSERT_GE(txn["total_closed"].get<int>(), 1030);
    EXPECT_EQ(txn["count"], txn["total_closed"]);
    EXPECT_EQ(txn["entries"][0]["txn_seq"], 0);
}

// A state load sets the port's byte sequence number back and leaves its
// ring index where it was: the listings still show the bytes sent since the
// load, not the records of the same numbers from before it.
TEST_F(SioCommands, AfterAStateLoadTheTraceShowsTheBytesSentSinceTheLoad) {
    std::vector<uint8_t> state(sio_snapshot_bytes());
    sio_snapshot_write(state.data());
    guest.exchange(0, std::vector<uint8_t>(10, 0x11));
    ASSERT_EQ(sio_snapshot_read(state.data(), static_cast<uint32_t>(state.size())), 1);
    guest.exchange(0, std::vector<uint8_t>(3, 0x22));

    const json newest = run(R"({"cmd":"sio_trace","count":3})");
    ASSERT_EQ(newest["total"], 3);
    ASSERT_EQ(newest["entries"].size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(newest["entries"][i]["seq"], i);
        EXPECT_EQ(newest["entries"][i]["tx"], "0x22") << i;
    }
    const json window = run(R"({"cmd":"sio_trace_window","seq":1,"before":1,"after":5})");
    ASSERT_EQ(window["emitted"], 3);
    for (const json& e : window["entries"]) EXPECT_EQ(e["tx"], "0x22") << e["seq"];
}

// The pacing record's counts are 64-bit words as the port hands them over
// (its signed ones sign-extended), replied unsigned.
TEST_F(SioCommands, PaceStateRepliesTheWordsUnsigned) {
    const json idle = run(R"({"cmd":"pace_state"})");
    EXPECT_EQ(idle["sio_model"], "cycle_paced");
    EXPECT_EQ(idle["sio_quantum_cycles"], 64);
    EXPECT_EQ(idle["bus_owner"], "none");
    sio_shift_remaining = -1;  // a restored state may hold any 32-bit count
    const json r = run(R"({"cmd":"pace_state"})");
    ASSERT_TRUE(r["shift_remaining"].is_number_unsigned()) << r.dump();
    EXPECT_EQ(r["shift_remaining"].get<uint64_t>(), UINT64_MAX);
    sio_shift_remaining = 0;
}

TEST_F(SioCommands, CardBufferDumpChecksInOrder) {
    struct Case {
        const char* request;
        const char* error;  // null: succeeds
        int len;
    } cases[] = {
        {R"({"cmd":"card_buffer_dump","slot":2})", "bad slot", 0},
        {R"({"cmd":"card_buffer_dump","slot":2,"offset":-1})", "bad slot", 0},
        {R"({"cmd":"card_buffer_dump","offset":-1})", "bad offset", 0},
        {R"({"cmd":"card_buffer_dump","len":0})", "bad len", 0},
        {R"({"cmd":"card_buffer_dump","offset":131000,"len":256})", nullptr, 72},
        {R"({"cmd":"card_buffer_dump","offset":131072})", "slot empty or read failed", 0},
        {R"({"cmd":"card_buffer_dump","len":2})", nullptr, 2},
    };
    for (const Case& c : cases) {
        const json r = run(c.request);
        if (c.error) {
            EXPECT_EQ(r["error"], c.error) << c.request;
        } else {
            EXPECT_EQ(r["len"], c.len) << c.request;
            EXPECT_EQ(r["hex"].get<std::string>().size(), 2u * c.len) << c.request;
        }
    }
    EXPECT_EQ(run(R"({"cmd":"card_buffer_dump","len":2})")["hex"], "4d43") << "a formatted card begins MC";
    memcard_reset_all();
    EXPECT_EQ(run(R"({"cmd":"card_buffer_dump"})")["error"], "slot empty or read failed");
    const json mc = run(R"({"cmd":"mc_status"})");
    EXPECT_EQ(mc["slot0"]["present"], false);
}

TEST_F(SioCommands, McStatusShowsTheImage) {
    const json mc = run(R"({"cmd":"mc_status"})");
    EXPECT_EQ(mc["slot0"]["present"], true);
    EXPECT_EQ(mc["slot0"]["magic"], "MC");
    EXPECT_EQ(mc["slot0"]["magic_hex"], "4D43");
    EXPECT_NE(mc["slot0"]["path"].get<std::string>().find("card1.mcd"), std::string::npos);
}

TEST_F(SioCommands, CardVariableStoresReachTheCardTrace) {
    write_trace_reset_for_test();
    debug_server_trace_write_check(0x9F24u, 1, 2, 4);
    debug_server_trace_write_check(0x9F40u, 1, 2, 4);  // just past the window
    const json one = run(R"({"cmd":"card_trace_dump"})");
    ASSERT_EQ(one["entries"].size(), 1u);
    EXPECT_EQ(one["entries"][0]["phys"], "0x09F24");
    EXPECT_EQ(one["entries"][0]["new"], "0x00000002");
    EXPECT_EQ(one["filtered"], 0);

    for (uint32_t i = 1; i < 70000; ++i) card_trace_record(0x7520u + (i & 3), 0, i, 1);
    const json all = run(R"({"cmd":"card_trace_dump","count":65536})");
    EXPECT_EQ(all["total"], 70000);
    // The listing starts at the oldest held record and stops at the 2 MiB
    // reply mark, well before 65,536 entries of this size.
    const size_t n = all["entries"].size();
    ASSERT_GT(n, 10000u);
    EXPECT_LT(n, 65536u);
    EXPECT_EQ(all["entries"][0]["seq"], 4464);
    EXPECT_EQ(all["entries"][n - 1]["seq"], 4464 + n - 1);
    const json newest = run(R"({"cmd":"card_trace_dump","count":2})");
    EXPECT_EQ(newest["entries"][1]["seq"], 69999);

    EXPECT_EQ(run(R"({"cmd":"card_trace_dump","count":0})")["entries"].size(), 0u);
    const json hi_only = run(R"({"cmd":"card_trace_dump","addr_hi":"0x7521","count":5})");
    EXPECT_EQ(hi_only["filtered"], 1);
    ASSERT_EQ(hi_only["entries"].size(), 5u);
    for (const json& e : hi_only["entries"]) EXPECT_EQ(e["phys"], "0x07520");
    EXPECT_TRUE(run(R"({"cmd":"card_trace_dump","addr_lo":"0x7520","addr_hi":"0x7520"})")["entries"].empty());
    write_trace_reset_for_test();
}

}  // namespace
