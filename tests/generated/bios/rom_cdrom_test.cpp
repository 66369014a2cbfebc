// The ROM's CD-ROM access layer and ISO 9660 file system: against the
// kernel's translated CD-ROM driver and the machine's drive on a disc made
// by xorriso (drive start, mount, open, read, the directory search), and
// the sector read's position bytes, retries and failure reports against a
// scripted kernel whose every answer the test chooses.
#include "driver_machine.h"
#include "rom_machine.h"

#include <deque>
#include <filesystem>
#include <set>
#include <string>

#include "platform/process.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/disc/iso_reader.h"

namespace Tamarind::test {
namespace {

namespace fs = std::filesystem;

// The control block lies clear of the test kernel's thread records.
constexpr uint32_t kFcb = 0x7800u, kRecord = 0x80120000u, kDest = 0x80100000u, kName = 0x80110000u;
constexpr uint32_t kA0 = 0x200u, kB0 = 0x49CCu, kC0 = 0x494Cu;

// The disc, made once per process: README.TXT of 3000 bytes, BIG.BIN of
// three sectors and \DATA\FILE.BIN.
struct Disc {
    TempDir dir;
    fs::path iso;
    std::string readme, big, file;
    Disc() {
        const fs::path tree = dir.path() / "tree";
        fs::create_directories(tree / "DATA");
        for (int i = 0; i < 3000; ++i) readme.push_back(char('a' + i % 26));
        for (int i = 0; i < 3 * 2048; ++i) big.push_back(char(i * 7));
        for (int i = 0; i < 2048 + 100; ++i) file.push_back(char(255 - i % 251));
        write_file(tree / "README.TXT", readme);
        write_file(tree / "BIG.BIN", big);
        write_file(tree / "DATA" / "FILE.BIN", file);
        iso = dir.path() / "rom.iso";
        const auto made = platform::run_process({"xorriso", "-as", "mkisofs", "-o", iso.string(), tree.string()});
        if (!made.succeeded()) throw std::runtime_error("xorriso: " + made.err);
    }
};
const Disc& disc() {
    static const Disc d;
    return d;
}

void rom_text(uint32_t address, const std::string& t) {
    std::memcpy(bios_rom + (address & 0x7FFFFu), t.c_str(), t.size() + 1);
}

// The kernel as the start-up leaves it for the CD layer: event services,
// the CD-ROM driver's calls and the chain services in its tables, and the
// ROM's identifier, separator and version texts.
class RomCdrom : public DriverMachine {
protected:
    void SetUp() override {
        DriverMachine::SetUp();
        install_cdrom_rom_tables();
        rom_text(0xBFC096F8u, "CD001");
        rom_text(0xBFC096F4u, "\\");
        rom_text(0xBFC09700u, ";1");
        set_word(kB0 + 4 * 0x08, 0xBFC05648u);  // open, close, test, enable event
        set_word(kB0 + 4 * 0x09, 0xBFC05724u);
        set_word(kB0 + 4 * 0x0B, 0xBFC0574Cu);
        set_word(kB0 + 4 * 0x0C, 0xBFC056B4u);
        set_word(kA0 + 4 * 0x78, 0x12BCu);  // the driver: seek, status, read, initialise
        set_word(kA0 + 4 * 0x7C, 0x1398u);
        set_word(kA0 + 4 * 0x7E, 0x13F4u);
        set_word(kA0 + 4 * 0x95, 0x1594u);
        set_word(kA0 + 4 * 0xA2, 0xBFC03D28u);  // the handler records in and out
        set_word(kA0 + 4 * 0xA3, 0xBFC03DA0u);
        set_word(kC0 + 4 * 0x02, 0x1EB8u);
        set_word(kC0 + 4 * 0x03, 0x1EDCu);
        set_word(kA0 + 4 * 0xA1, 0x80073000u);
        stub(0x80073000u, [this](CPUState& c) { failures_.push_back(c.gpr[PSX_REG_A1]); });
        std::memset(ram + off(kFcb), 0, 44);
    }
    void TearDown() override {
        cdrom_init(nullptr);
        DriverMachine::TearDown();
    }
    // The drive with the disc, started by the ROM (events, driver, mount).
    void start() {
        cdrom_init(disc().iso.string().c_str());
        ASSERT_TRUE(cdrom_has_disc());
        ASSERT_EQ(run(0x1FC02FB8u), 1u) << "mounted";
    }
    uint32_t run(uint32_t routine, uint32_t a0 = 0, uint32_t a1 = 0, uint32_t a2 = 0) {
        ctx.gpr[PSX_REG_A0] = a0;
        ctx.gpr[PSX_REG_A1] = a1;
        ctx.gpr[PSX_REG_A2] = a2;
        const Outcome o = call(routine, 50'000'000);
        EXPECT_TRUE(o.returned) << std::hex << routine << " " << o.fatal << (o.step_limit ? " step limit" : "");
        return ctx.gpr[PSX_REG_V0];
    }
    void put(uint32_t at, const std::string& s) {
        std::memcpy(ram + off(at), s.c_str(), s.size() + 1);
    }
    uint32_t open(const std::string& name) {
        put(kName, name);
        return run(0x1FC035B4u, kFcb, kName);
    }
    uint32_t read(uint32_t bytes) { return run(0x1FC036E0u, kFcb, kDest, bytes); }
    std::string cstr(uint32_t a) const { return std::string(reinterpret_cast<const char*>(ram + off(a))); }
    // Whether guest memory at a holds want (a short message when not).
    ::testing::AssertionResult holds(uint32_t a, const std::string& want) const {
        for (size_t i = 0; i < want.size(); ++i)
            if (ram[off(a + uint32_t(i))] != uint8_t(want[i]))
                return ::testing::AssertionFailure() << "differs at byte " << i << " of " << want.size();
        return ::testing::AssertionSuccess();
    }
    uint32_t fcb(uint32_t o) const { return word(kFcb + o); }

    std::vector<uint32_t> failures_;
};

TEST_F(RomCdrom, DriveStartMountsThePathTableAndArmsTheEvents) {
    start();
    EXPECT_EQ(word(0x5E30), 2u) << "the root and DATA";
    EXPECT_EQ(word(0x5674), 1u);
    EXPECT_EQ(word(0x5674 + 44), 2u);
    EXPECT_EQ(word(0x5674 + 44 + 4), 1u) << "DATA's parent is the root";
    EXPECT_EQ(cstr(0x5674 + 44 + 12), "DATA");
    EXPECT_EQ(word(0x5670), 0u) << "no directory cached yet";
    EXPECT_NE(word(0x5E34), 0u) << "the disc signature";
    for (uint32_t h : {0x4BE4u, 0x4BE0u, 0x4BDCu, 0x4BD8u, 0x4BD4u}) EXPECT_EQ(word(h) >> 24, 0xF1u) << std::hex << h;
    EXPECT_EQ(word(0x5ECC), 0x0A14u) << "the driver's records linked";
    EXPECT_EQ(word(0x5EBC), 0x0A50u);
    EXPECT_TRUE(failures_.empty());
}

TEST_F(RomCdrom, OpenAndReadAFileThroughTheDriveAndTheDriver) {
    start();
    PS1::ISOReader iso;
    ASSERT_TRUE(iso.Open(disc().iso.string()));
    PS1::ISOFileEntry readme;
    ASSERT_TRUE(iso.FindFile("README.TXT", readme));
    // A lower-case name without a version: upper-cased, ";1" added.
    ASSERT_EQ(open("readme.txt"), 0u);
    EXPECT_EQ(fcb(0x24), readme.lba);
    EXPECT_EQ(fcb(0x20), 3000u);
    EXPECT_EQ(fcb(0x10), 0u);
    EXPECT_EQ(fcb(0x18), 0u);
    EXPECT_EQ(fcb(0x04), word(0x5E34)) << "the disc signature as the unit";
    EXPECT_EQ(cstr(0x5208), "\\README.TXT;1") << "relative: behind the current directory and the separator";
    // Two sectors are read; the file's 3000 bytes count.
    std::memset(ram + off(kDest), 0xEE, 3 * 2048);
    EXPECT_EQ(read(4096), 3000u);
    EXPECT_TRUE(holds(kDest, disc().readme));
    EXPECT_EQ(fcb(0x10), 3000u);
    EXPECT_NE(ram[off(kDest + 4096 - 1)], 0xEE) << "the whole second sector";
    EXPECT_EQ(ram[off(kDest + 4096)], 0xEE);
    EXPECT_EQ(read(2048), 0xFFFFFFFFu) << "at the end";
    EXPECT_EQ(fcb(0x18), 22u);
    // A file in a directory, by its absolute path, in two reads.
    ASSERT_EQ(open("\\DATA\\FILE.BIN;1"), 0u);
    EXPECT_EQ(read(2048), 2048u);
    EXPECT_TRUE(holds(kDest, disc().file.substr(0, 2048)));
    EXPECT_EQ(read(2048), 100u);
    EXPECT_TRUE(holds(kDest, disc().file.substr(2048)));
    EXPECT_TRUE(failures_.empty());
}

TEST_F(RomCdrom, FailuresLeaveTheirCodes) {
    start();
    EXPECT_EQ(open("NOPE.BIN"), 0xFFFFFFFFu);
    EXPECT_EQ(fcb(0x18), 2u);
    ASSERT_EQ(open("BIG.BIN"), 0u);
    EXPECT_EQ(read(100), 0xFFFFFFFFu) << "not whole sectors";
    EXPECT_EQ(fcb(0x18), 22u);
    set_word(kFcb + 0x10, 100);
    EXPECT_EQ(read(2048), 0xFFFFFFFFu) << "position not on a sector";
    set_word(kFcb + 0x10, 0);
    set_word(kFcb + 0x04, 0x1234u);
    EXPECT_EQ(read(2048), 0xFFFFFFFFu) << "another disc's file";
    EXPECT_EQ(fcb(0x18), 16u);
    // Eight directory levels before the name: the walk gives up.
    put(kName, "\\DATA\\DATA\\DATA\\DATA\\DATA\\DATA\\DATA\\DATA\\FILE.BIN;1");
    EXPECT_EQ(run(0x1FC0310Cu, 0, kName), 0xFFFFFFFFu);
    // A name longer than the name buffer is refused.
    EXPECT_EQ(open(std::string(40, 'A')), 0xFFFFFFFFu);
    EXPECT_EQ(fcb(0x18), 22u);
}

TEST_F(RomCdrom, DirectorySearchListsTheCachedDirectoryAfterItsOwnRecord) {
    start();
    put(kName, "b*");
    const uint32_t found = run(0x1FC038FCu, 0, kName, kRecord);
    ASSERT_NE(found, 0u);
    EXPECT_EQ(cstr(0x5288), "B" + std::string(19, '?'));
    EXPECT_EQ(cstr(kRecord), "BIG.BIN;1");
    EXPECT_EQ(word(kRecord + 0x18), 3u * 2048);
    EXPECT_EQ(word(kRecord + 0x14), 0u);
    EXPECT_EQ(run(0x1FC037F0u, 0, kRecord), 0u) << "no second match";
    // Every name: the parent's record first (its identifier is byte 1),
    // then the names in disc order, never the directory's own record.
    put(kName, "");
    std::vector<std::string> names;
    for (uint32_t v = run(0x1FC038FCu, 0, kName, kRecord); v; v = run(0x1FC037F0u, 0, kRecord))
        names.push_back(cstr(kRecord));
    EXPECT_EQ(names, (std::vector<std::string>{"\x01", "BIG.BIN;1", "DATA", "README.TXT;1"}));
}

// ---- The sector read against a scripted kernel -------------------------

class RomSectorRead : public RomCdrom {
protected:
    void SetUp() override {
        RomCdrom::SetUp();
        for (uint32_t h : {0x4BE0u, 0x4BD4u, 0x4BD8u}) set_word(h, h);  // handles name their words
        kernel(kA0, 0x78, [this](CPUState& c) {
            seeks_.push_back({ram[off(c.gpr[PSX_REG_A0])], ram[off(c.gpr[PSX_REG_A0] + 1)],
                              ram[off(c.gpr[PSX_REG_A0] + 2)]});
            return next(seek_accept_, 1);
        });
        kernel(kA0, 0x7E, [this](CPUState& c) {
            reads_.push_back(c.gpr[PSX_REG_A0]);
            return next(read_accept_, 1);
        });
        kernel(kA0, 0x7C, [this](CPUState&) { return next(status_accept_, 1); });
        kernel(kB0, 0x0B, [this](CPUState& c) {
            polls_.push_back(c.gpr[PSX_REG_A0]);
            return next(events_[c.gpr[PSX_REG_A0]], 0);
        });
    }
    void kernel(uint32_t table, uint32_t n, std::function<uint32_t(CPUState&)> fn) {
        const uint32_t at = 0x80074000u + (table << 4) + 4 * n;
        set_word(table + 4 * n, at);
        stub(at, [fn](CPUState& c) { c.gpr[PSX_REG_V0] = fn(c); });
    }
    static uint32_t next(std::deque<uint32_t>& q, uint32_t otherwise) {
        if (q.empty()) return otherwise;
        const uint32_t v = q.front();
        q.pop_front();
        return v;
    }
    uint32_t sector_read(uint32_t count, uint32_t lba) {
        const uint32_t sp = ctx.gpr[PSX_REG_SP];
        ctx.gpr[PSX_REG_S0] = 0x5050u;
        const uint32_t v = run(0x1FC03A78u, count, lba, kDest);
        EXPECT_EQ(ctx.gpr[PSX_REG_SP], sp);
        EXPECT_EQ(ctx.gpr[PSX_REG_S0], 0x5050u) << "s0 restored";
        return v;
    }
    std::vector<std::vector<uint8_t>> seeks_;
    std::vector<uint32_t> reads_, polls_;
    std::deque<uint32_t> seek_accept_, read_accept_, status_accept_;
    std::map<uint32_t, std::deque<uint32_t>> events_;
};

TEST_F(RomSectorRead, PositionBytesAreTheBcdOfTheSectorPlus150) {
    for (auto [lba, m, s, f] : {std::tuple{16u, 0x00, 0x02, 0x16}, {0u, 0x00, 0x02, 0x00}, {4350u, 0x01, 0x00, 0x00},
                                {333000u - 150u, 0x74, 0x00, 0x00}}) {
        seeks_.clear();
        events_[0x4BE0] = {1, 1};  // the seek's end, the read's end
        EXPECT_EQ(sector_read(3, lba), 3u);
        ASSERT_EQ(seeks_.size(), 1u);
        EXPECT_EQ(seeks_[0], (std::vector<uint8_t>{uint8_t(m), uint8_t(s), uint8_t(f)})) << lba;
    }
    EXPECT_EQ(reads_, (std::vector<uint32_t>{3, 3, 3, 3}));
    EXPECT_TRUE(failures_.empty());
}

TEST_F(RomSectorRead, AnErrorDuringTheReadStartsAgainTenTimesAtMost) {
    // Each read: the seek ends, then the error event.
    for (int i = 0; i < 10; ++i) {
        events_[0x4BE0].insert(events_[0x4BE0].end(), {1, 0});
        events_[0x4BD4].push_back(1);
    }
    EXPECT_EQ(sector_read(1, 20), 0xFFFFFFFFu);
    EXPECT_EQ(failures_, (std::vector<uint32_t>{0x16, 0x16, 0x16, 0x16, 0x16, 0x16, 0x16, 0x16, 0x16, 0x16, 0x0C}));
    EXPECT_EQ(seeks_.size(), 10u);
    // The read-failure event ends it at once.
    failures_.clear();
    events_[0x4BE0] = {1, 0};
    events_[0x4BD4] = {0};
    events_[0x4BD8] = {1};
    EXPECT_EQ(sector_read(1, 20), 0xFFFFFFFFu);
    EXPECT_EQ(failures_, (std::vector<uint32_t>{0x17}));
}

TEST_F(RomSectorRead, RefusedCommandsAndTheStatusRequest) {
    // A status request refused 9 times: exactly 9 tries, then 0x1F.
    status_accept_ = std::deque<uint32_t>(9, 0);
    int status_calls = 0;
    kernel(kA0, 0x7C, [&](CPUState&) {
        ++status_calls;
        return next(status_accept_, 1);
    });
    EXPECT_EQ(run(0x1FC03000u), 0xFFFFFFFFu);
    EXPECT_EQ(status_calls, 9);
    EXPECT_EQ(failures_, (std::vector<uint32_t>{0x1F}));
    // Accepted: the status byte once the command completes; an error event
    // gives 0x20.
    failures_.clear();
    kernel(kA0, 0x7C, [](CPUState& c) {
        ram[off(c.gpr[PSX_REG_A0])] = 0x12;
        return 1u;
    });
    events_[0x4BE0] = {0, 0, 1};
    EXPECT_EQ(run(0x1FC03000u), 0x12u);
    events_[0x4BE0] = {0};
    events_[0x4BD4] = {1};
    EXPECT_EQ(run(0x1FC03000u), 0xFFFFFFFFu);
    EXPECT_EQ(failures_, (std::vector<uint32_t>{0x20}));
    // A seek the drive keeps refusing: 99,999 tries, then 0x0B.
    failures_.clear();
    seek_accept_ = std::deque<uint32_t>(99999, 0);
    EXPECT_EQ(sector_read(1, 20), 0xFFFFFFFFu);
    EXPECT_EQ(seeks_.size(), 99999u);
    EXPECT_EQ(failures_, (std::vector<uint32_t>{0x0B}));
}


TEST_F(RomSectorRead, EveryCheckResumesThroughItsEntry) {
    // Reads that end, fail with the error event twice and then end, and end
    // on the read-failure event; each switched away and back at every check,
    // then the same without switches.
    struct Outcome {
        std::vector<uint32_t> results, failures, reads, polls;
        std::vector<std::vector<uint8_t>> seeks;
    };
    std::set<uint32_t> switched;
    auto reads = [&](bool switching) {
        Outcome o;
        seeks_.clear(), reads_.clear(), polls_.clear(), failures_.clear();
        auto go = [&](uint32_t count, uint32_t lba) {
            if (!switching) return sector_read(count, lba);
            const SwitchedCall c = call_switching(0x1FC03A78u, count, lba, kDest);
            EXPECT_TRUE(c.returned) << c.fatal;
            switched.insert(c.switches.begin(), c.switches.end());
            return ctx.gpr[PSX_REG_V0];
        };
        events_[0x4BE0] = {0, 0, 1, 0, 0, 1};
        o.results.push_back(go(2, 16));
        events_[0x4BE0] = {1, 0, 1, 0, 1, 1};
        events_[0x4BD4] = {1, 1};
        o.results.push_back(go(1, 4350));
        events_[0x4BE0] = {1, 0};
        events_[0x4BD4] = {0};
        events_[0x4BD8] = {1};
        o.results.push_back(go(1, 20));
        // A first sector past what the native read takes: the translation
        // runs from its entry.
        events_[0x4BE0] = {1, 1};
        o.results.push_back(go(1, 0x7FFFFF70u));
        // The status request, its end polled three times.
        events_[0x4BE0] = {0, 0, 1};
        if (switching) {
            const SwitchedCall c = call_switching(0x1FC03000u);
            EXPECT_TRUE(c.returned) << c.fatal;
            switched.insert(c.switches.begin(), c.switches.end());
            o.results.push_back(ctx.gpr[PSX_REG_V0]);
        } else {
            o.results.push_back(run(0x1FC03000u));
        }
        o.failures = failures_, o.reads = reads_, o.polls = polls_, o.seeks = seeks_;
        return o;
    };
    const Outcome plain = reads(false);
    const Outcome each = reads(true);
    EXPECT_EQ(each.results, plain.results);
    EXPECT_EQ(plain.results.size(), 5u);
    EXPECT_EQ(std::vector<uint32_t>(plain.results.begin(), plain.results.begin() + 4),
              (std::vector<uint32_t>{2u, 1u, 0xFFFFFFFFu, 1u}));
    EXPECT_EQ(each.failures, plain.failures);
    EXPECT_EQ(each.reads, plain.reads);
    EXPECT_EQ(each.polls, plain.polls);
    EXPECT_EQ(each.seeks, plain.seeks);
    // The translation's first divide guard comes before its frame; the
    // status request's polls start after the B0 vector is loaded.
    for (uint32_t pc : {0xBFC03A8Cu, 0xBFC03AD8u, 0xBFC03B50u, 0xBFC03048u, 0xBFC0304Cu})
        EXPECT_TRUE(switched.count(pc)) << "no switch at 0x" << std::hex << pc;
}

TEST_F(RomSectorRead, TheReadFailureReportsThroughTheSeekReportsTail) {
    // Resumed where the read-failure event was seen, the translation reports
    // 'D' 0x17 through the tail it shares with the seek's failure: the same
    // kernel call, returning to the same point.
    ctx.gpr[19] = 0xA0u;  // s3: the A0 vector
    ctx.pc = 0xBFC03C1Cu;
    run_native(psx_lle_Zovirarodu_func_1FC03A78);
    EXPECT_EQ(ctx.pc, 0xA0u);
    EXPECT_EQ(ctx.gpr[9], 0xA1u);  // t1: the function number
    EXPECT_EQ(ctx.gpr[PSX_REG_A0], 0x44u);
    EXPECT_EQ(ctx.gpr[PSX_REG_A1], 0x17u);
    EXPECT_EQ(ctx.gpr[PSX_REG_RA], 0xBFC03C90u);
}

// ---- The file system on a fake drive ------------------------------------

// The ROM's file system with the sector read and the drive status stood in
// for: sectors come straight from the disc image, the lid stays shut.
class RomCdfsFake : public RomMachine {
protected:
    void SetUp() override {
        RomMachine::SetUp();
        iso_ = read_file(disc().iso);
        stub(0xBFC03A78u, [this](CPUState& c) {
            const uint32_t count = c.gpr[PSX_REG_A0], lba = c.gpr[PSX_REG_A1], dest = c.gpr[PSX_REG_A2];
            for (uint32_t i = 0; i < count * 2048; ++i) {
                const size_t at = size_t(lba) * 2048 + i;
                ram[off(dest + i)] = at < iso_.size() ? uint8_t(iso_[at]) : 0;
            }
            c.gpr[PSX_REG_V0] = count;
        });
        stub(0xBFC03000u, [](CPUState& c) { c.gpr[PSX_REG_V0] = 0; });
        rom_text(0xBFC096F8u, "CD001");
        rom_text(0xBFC096F4u, "\\");
        rom_text(0xBFC09700u, ";1");
        std::memset(ram + off(kFcb), 0, 44);
    }
    std::string iso_;
};

TEST_F(RomCdfsFake, EveryCheckResumesThroughItsEntry) {
    struct Outcome {
        std::vector<uint32_t> results;
        std::vector<uint8_t> ram;
        std::vector<std::string> names;
    };
    std::set<uint32_t> switched;
    auto operations = [&](bool switching) {
        Outcome o;
        auto go = [&](uint32_t routine, uint32_t a0, uint32_t a1 = 0, uint32_t a2 = 0) {
            if (!switching) return call_routine(routine, a0, a1, a2);
            const SwitchedCall c = call_switching(routine, a0, a1, a2);
            EXPECT_TRUE(c.returned) << std::hex << routine << " " << c.fatal;
            switched.insert(c.switches.begin(), c.switches.end());
            return ctx.gpr[PSX_REG_V0];
        };
        auto& r = o.results;
        r.push_back(go(0x1FC03404u, 0));  // the mount
        put(kName, "readme.txt");
        r.push_back(go(0x1FC035B4u, kFcb, kName));
        r.push_back(go(0x1FC036E0u, kFcb, kDest, 4096));
        // The root's listing: by a pattern, then every name.
        for (const char* pattern : {"b*", "B?g*", ""}) {
            put(kName, pattern);
            for (uint32_t v = go(0x1FC038FCu, 0, kName, kRecord); v; v = go(0x1FC037F0u, 0, kRecord)) {
                r.push_back(v);
                o.names.push_back(cstring(kRecord));
            }
        }
        put(kName, "\\DATA\\FILE.BIN;1");
        r.push_back(go(0x1FC035B4u, kFcb, kName));
        put(kName, "data");
        r.push_back(go(0x1FC03A30u, 0, kName));
        put(kName, "file.bin");
        r.push_back(go(0x1FC035B4u, kFcb, kName));
        o.ram.assign(ram, ram + 0x10000);
        o.ram.insert(o.ram.end(), ram + off(kDest), ram + off(kDest) + 4096);
        return o;
    };
    const Outcome plain = operations(false);
    std::memset(ram + off(kDest), 0, 4096);
    std::memset(ram, 0, 0x10000);
    install_vectors();
    install_patch_words();
    std::memset(ram + off(kFcb), 0, 44);
    const Outcome each = operations(true);
    EXPECT_EQ(each.results, plain.results);
    EXPECT_EQ(each.names, plain.names);
    EXPECT_EQ(plain.names,
              (std::vector<std::string>{"BIG.BIN;1", "BIG.BIN;1", "\x01", "BIG.BIN;1", "DATA", "README.TXT;1"}));
    EXPECT_TRUE(each.ram == plain.ram);
    // The upper-casing tests, the split tests of the walk, the parse and
    // the match, the mount's padding and compare, and the append's copy.
    for (uint32_t pc : {0xBFC03604u, 0xBFC03608u, 0xBFC03984u, 0xBFC03988u, 0xBFC03A50u, 0xBFC03A54u, 0xBFC031DCu,
                        0xBFC03328u, 0xBFC033ACu, 0xBFC03468u, 0xBFC0354Cu, 0xBFC030ECu, 0xBFC03930u})
        EXPECT_TRUE(switched.count(pc)) << "no switch at 0x" << std::hex << pc;
}

}  // namespace
}  // namespace Tamarind::test
