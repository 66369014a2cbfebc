// Sound bank load requests on a synthetic bank file table and case table:
// the gate on a running load, the remembered id, the two cases that start
// a load themselves, the counted slot groups, the fixed-slot groups, and
// the seven load starts with their slots, addresses and releases.
#include "audio_machine.h"

namespace Tamarind::test {
namespace {

using U = std::vector<uint32_t>;

class AudioBanks : public AudioMachine {
protected:
    void SetUp() override {
        AudioMachine::SetUp();
        clear_bank_files();
    }
    void bank_case(uint32_t case_address) { request(bank_id(case_address)); }
    // Record of key k at index i.
    void key_at(uint32_t i, uint32_t k) { set_bank_file(i, BankFile{k}); }
    U load_words() const {
        return {word(SOUND_BANK_RECORD_INDEX), word(SOUND_BANK_SLOT), word(SOUND_LOAD_ADDRESS),
                word(SOUND_BANK_SPU_ADDRESS), state(), byte(SOUND_LOAD_MUSIC)};
    }
};

TEST_F(AudioBanks, RequestsWaitOutARunningLoadAndAreRememberedOtherwise) {
    for (uint8_t s : {0x33, 0x40, 0x4D}) {
        set_state(s);
        set_word(LAST_LOAD_REQUEST, 0x1234);
        set_word(REQUEST_CLEARED_WORD, 5);
        request(0xF031);
        EXPECT_EQ((U{word(LAST_LOAD_REQUEST), word(REQUEST_CLEARED_WORD), state()}), (U{0x1234, 5, s}));
    }
    for (uint8_t s : {0x32, 0x4E, 0x4F}) {
        set_state(s);
        set_word(REQUEST_CLEARED_WORD, 5);
        request(0xF000);
        EXPECT_EQ((U{word(LAST_LOAD_REQUEST), word(REQUEST_CLEARED_WORD), state()}), (U{0xF000, 0, s}));
    }
    // Ids without a case change only the two words.
    set_state(0);
    for (uint32_t id : {0xF07Fu, 0x10000u}) {
        request(id);
        EXPECT_EQ(word(LAST_LOAD_REQUEST), id);
        EXPECT_EQ(state(), 0);
        EXPECT_TRUE(calls.empty());
    }
    // 0xF001 takes the table's first word, 0xF07E its last.
    request(0xF001);
    EXPECT_EQ(word(SOUND_BANK_SLOT), 0u) << "case 0x80026340: slot 0";
    EXPECT_EQ(state(), 0x33);
    set_state(0);
    request(0xF07E);
    EXPECT_EQ(word(SOUND_BANK_KEY_E), 0x7Cu) << "case 0x80027164";
}

TEST_F(AudioBanks, TheInlineCasesFindTheirKeyAndStartTheLoadThemselves) {
    key_at(0, 0);
    set_byte(SOUND_LOAD_MUSIC, 1);
    bank_case(0x80026340u);
    EXPECT_TRUE(calls.empty()) << "idle loader: no drive command";
    EXPECT_EQ(load_words(), (U{0, 0, 0x801A7000u, 0x1010u, 0x33, 0}));
    EXPECT_EQ(word(SOUND_BANK_KEYS), 0u);

    // Key 0x6E in the last record searched, while a track plays.
    set_state(0x20);
    key_at(124, 0x6E);
    script(CD_CONTROL, {0, 1});
    bank_case(0x800263D8u);
    EXPECT_EQ(callees(), (U{SND_CD_VOLUME, CD_CONTROL, CD_CONTROL}));
    EXPECT_EQ(sent(), std::vector<std::string>{"09"});
    EXPECT_EQ(load_words(), (U{124, 1, 0x801A7E30u, 0x20A50u, 0x33, 0}));
    EXPECT_EQ(word(SOUND_BANK_KEYS + 4), 0x6Eu);

    // Only at record 125: not found, the three words keep their values.
    key_at(124, 0xBEEF);
    key_at(125, 0x6E);
    set_word(SOUND_BANK_KEYS + 4, 0x99);
    set_state(0);
    bank_case(0x800263D8u);
    EXPECT_EQ(load_words(), (U{124, 1, 0x801A7E30u, 0x20A50u, 0x33, 0}));
    EXPECT_EQ(word(SOUND_BANK_KEYS + 4), 0x99u);
}

TEST_F(AudioBanks, CountedGroupsFillTheirFourSlotsInTurnAndDropFurtherRequests) {
    key_at(3, 0x05);
    set_byte(SOUND_BANK_NEXT_A, 0);
    bank_case(0x8002646Cu + 0x2C * 4);  // key 5
    EXPECT_EQ(word(SOUND_BANK_KEY_A), 5u);
    EXPECT_EQ(word(SOUND_BANK_SLOT), 1u);
    EXPECT_EQ(byte(SOUND_BANK_NEXT_A), 1);

    key_at(9, 0x6D);
    set_byte(SOUND_BANK_NEXT_B, 3);
    set_state(0);
    bank_case(0x80026B94u);
    EXPECT_EQ(word(SOUND_BANK_KEY_B), 0x6Du);
    EXPECT_EQ(word(SOUND_BANK_SLOT), 8u);
    EXPECT_EQ(byte(SOUND_BANK_NEXT_B), 4);

    // A full group (and a counter above 4) drops the request; the other
    // group that shares the slots does not look at it.
    for (uint8_t full : {4, 9}) {
        set_byte(SOUND_BANK_NEXT_C, full);
        set_word(SOUND_BANK_KEY_C, 0x77);
        set_state(0);
        bank_case(0x80026C58u);  // key 0x31
        EXPECT_EQ(word(SOUND_BANK_KEY_C), 0x77u);
        EXPECT_EQ(byte(SOUND_BANK_NEXT_C), full);
        EXPECT_EQ(state(), 0);
    }
    set_byte(SOUND_BANK_NEXT_B, 4);
    set_byte(SOUND_BANK_NEXT_C, 1);
    key_at(11, 0x6C);
    bank_case(0x800270B4u);
    EXPECT_EQ(word(SOUND_BANK_SLOT), 6u);
    EXPECT_EQ(byte(SOUND_BANK_NEXT_C), 2);

    // A key no record carries still moves the counter on.
    set_state(0);
    bank_case(0x8002646Cu + 0x2C * 0x0E);  // key 0x0F, the group's last
    EXPECT_EQ(word(SOUND_BANK_KEY_A), 0x0Fu);
    EXPECT_EQ(word(SOUND_BANK_RECORD_INDEX), 11u) << "the previous load's record";
    EXPECT_EQ(word(SOUND_BANK_SLOT), 6u);
    EXPECT_EQ(byte(SOUND_BANK_NEXT_A), 2);
    EXPECT_EQ(state(), 0x33);
}

TEST_F(AudioBanks, FixedSlotCasesStoreTheirKeyAndMusicChoice) {
    key_at(1, 0x30);
    set_word(MUSIC_LOAD_INDEX, 5);
    bank_case(0x80026C20u);
    EXPECT_EQ((U{word(SOUND_BANK_KEY_D), byte(SOUND_LOAD_MUSIC), word(MUSIC_LOAD_INDEX)}), (U{0x30, 1, 0}));
    EXPECT_EQ(word(SOUND_BANK_SLOT), 9u);
    set_state(0);
    set_word(MUSIC_LOAD_INDEX, 5);
    bank_case(0x80026C38u);
    EXPECT_EQ((U{word(SOUND_BANK_KEY_D), byte(SOUND_LOAD_MUSIC), word(MUSIC_LOAD_INDEX)}), (U{0x30, 0, 0}));
    set_state(0);
    set_byte(SOUND_LOAD_MUSIC, 1);
    set_word(MUSIC_LOAD_INDEX, 5);
    bank_case(0x80026BFCu);
    EXPECT_EQ((U{word(SOUND_BANK_KEY_D), byte(SOUND_LOAD_MUSIC), word(MUSIC_LOAD_INDEX)}), (U{0x2E, 0, 5}));

    const struct {
        uint32_t case_address, key, key_word, slot;
    } fixed[] = {{0x80026F44u, 0x42, SOUND_BANK_KEY_E, 9}, {0x80027164u, 0x7C, SOUND_BANK_KEY_E, 9},
                 {0x80026FCCu, 0x53, SOUND_BANK_KEY_F, 9}, {0x80027094u, 0x6A, SOUND_BANK_KEY_F, 9},
                 {0x80027054u, 0x64, SOUND_BANK_KEY_F, 10}, {0x8002707Cu, 0x69, SOUND_BANK_KEY_F, 10}};
    for (const auto& f : fixed) {
        key_at(2, f.key);
        set_state(0);
        set_byte(SOUND_LOAD_MUSIC, 1);
        bank_case(f.case_address);
        EXPECT_EQ(word(f.key_word), f.key) << std::hex << f.case_address;
        EXPECT_EQ(word(SOUND_BANK_SLOT), f.slot) << std::hex << f.case_address;
        EXPECT_EQ(byte(SOUND_LOAD_MUSIC), 0);
        EXPECT_EQ(state(), 0x33);
    }
}

TEST_F(AudioBanks, LoadStartsPickRecordSlotAndAreasAndPauseABusyDrive) {
    key_at(7, 0x21);
    key_at(20, 0x21);
    set_word(SOUND_BANK_KEY_A, 0x21);
    set_byte(SOUND_BANK_NEXT_A, 2);
    call_routine(BANK_LOAD_START_A);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(load_words(), (U{7, 3, 0x801A9690u, 0x27090u, 0x33, 0}));
    EXPECT_EQ(word(SOUND_BANK_KEYS + 12), 0x21u);
    EXPECT_EQ(byte(SOUND_BANK_NEXT_A), 2) << "the case raises it, not the start";

    // The areas of each group for n = 0..3; a busy loader is paused first.
    const struct {
        uint32_t routine, next, key_word, slot;
        U headers, samples;
    } groups[] = {
        {BANK_LOAD_START_A, SOUND_BANK_NEXT_A, SOUND_BANK_KEY_A, 1,
         {0x801A7E30u, 0x801A8A60u, 0x801A9690u, 0x801AA2C0u}, {0x20A50u, 0x23D70u, 0x27090u, 0x2A3B0u}},
        {BANK_LOAD_START_B, SOUND_BANK_NEXT_B, SOUND_BANK_KEY_B, 5,
         {0x801A8A60u, 0x801A9690u, 0x801AA2C0u, 0x801AAEF0u}, {0x2E040u, 0x3A2F0u, 0x465A0u, 0x52850u}},
        {BANK_LOAD_START_C, SOUND_BANK_NEXT_C, SOUND_BANK_KEY_C, 5,
         {0x801A8A60u, 0x801A9690u, 0x801AA2C0u, 0x801AAEF0u}, {0x2E040u, 0x341A0u, 0x3A300u, 0x40460u}},
    };
    for (const auto& g : groups) {
        for (uint32_t n = 0; n < 4; ++n) {
            set_word(g.key_word, 0x21);
            set_byte(g.next, static_cast<uint8_t>(n));
            set_state(0x3B);
            set_byte(SOUND_LOAD_MUSIC, 1);
            clear_log();
            call_routine(g.routine);
            EXPECT_EQ(load_words(), (U{7, g.slot + n, g.headers[n], g.samples[n], 0x33, 0}))
                << std::hex << g.routine << " n " << n;
            EXPECT_EQ(callees(), (U{SND_CD_VOLUME, CD_CONTROL}));
        }
    }
}

TEST_F(AudioBanks, FixedSlotStartsReleaseTheirSlotsFirst) {
    key_at(4, 0x44);
    set_word(SOUND_BANK_KEY_E, 0x44);
    set_slot(9, 0x90, 0x109);
    set_slot(10, 0x91, 999);
    set_slot(11, 0x92, 0x10B);
    set_slot(12, 0x93, 999);
    call_routine(BANK_LOAD_START_E);
    EXPECT_EQ(callees(), (U{SND_BANK_CLOSE, SND_BANK_CLOSE}));
    EXPECT_EQ((U{calls[0].args[0], calls[1].args[0]}), (U{0x109, 0x10B}));
    EXPECT_EQ((U{word(SOUND_BANK_HANDLES + 44), word(SOUND_BANK_KEYS + 44)}), (U{999, 999}));
    EXPECT_EQ(word(SOUND_BANK_KEYS + 40), 0x91u) << "an empty slot keeps its key";
    EXPECT_EQ(load_words(), (U{4, 9, 0x801ABB20u, 0x5EB00u, 0x33, 0}));
    EXPECT_EQ(word(SOUND_BANK_KEYS + 36), 0x44u);

    // Group D stops the current music first and leaves the music choice.
    set_word(MUSIC_SEQUENCE_IDS + 4, 0x0022);
    set_word(MUSIC_SEQUENCE_SELECT, 2);
    set_half(MUSIC_VOLUME_LEFT, 50);
    set_word(SOUND_BANK_KEY_D, 0x44);
    set_byte(SOUND_LOAD_MUSIC, 1);
    set_state(0);
    clear_log();
    call_routine(BANK_LOAD_START_D);
    EXPECT_EQ(callees(), U{SND_SEQ_STOP});
    EXPECT_EQ(calls[0].args[0], 0x22u);
    EXPECT_EQ((U{word(MUSIC_SEQUENCE_SELECT), half(MUSIC_VOLUME_LEFT), byte(SOUND_LOAD_MUSIC)}), (U{0, 0, 1}));
    set_state(0);
    clear_log();
    call_routine(BANK_LOAD_START_D);
    EXPECT_TRUE(calls.empty()) << "no music, slots already empty";

    // Group G: slot 10 only.
    set_slot(9, 0x90, 0x109);
    set_slot(10, 0x91, 0x10A);
    set_word(SOUND_BANK_KEY_F, 0x44);
    set_state(0);
    clear_log();
    call_routine(BANK_LOAD_START_G);
    EXPECT_EQ(callees(), U{SND_BANK_CLOSE});
    EXPECT_EQ(calls[0].args[0], 0x10Au);
    EXPECT_EQ(word(SOUND_BANK_HANDLES + 36), 0x109u);
    EXPECT_EQ(load_words(), (U{4, 10, 0x801AC750u, 0x6B130u, 0x33, 0}));
}

TEST_F(AudioBanks, EveryInterruptCheckResumesWhereItWasTaken) {
    for (uint32_t i = 0; i < 0x7D; ++i) key_at(i, i);
    set_slot(9, 0x90, 0x109);
    set_slot(10, 0x91, 0x10A);
    set_word(MUSIC_SEQUENCE_IDS, 0x0011);
    set_word(MUSIC_SEQUENCE_SELECT, 1);
    expect_same_when_switched([this] {
        for (uint32_t c : bank_cases()) {
            set_state(0x20);  // a busy drive is paused first
            bank_case(c);
        }
        set_state(0x40);
        request(0xF010);  // dropped
    });
}

}  // namespace
}  // namespace Tamarind::test
