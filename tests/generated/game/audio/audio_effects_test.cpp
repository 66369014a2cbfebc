// The sound-effect requests on synthetic effect and slot tables, the sound
// library faked: the id range, the look-up and its fall-backs, the packed
// key-on words, cut-and-restart, looping voices with their companions and
// stops, repeat requests, the replay at given volumes and the sound reset.
#include "audio_machine.h"

namespace Tamarind::test {
namespace {

class AudioEffects : public AudioMachine {
protected:
    void SetUp() override {
        AudioMachine::SetUp();
        clear_effects();
        set_slot(2, 0x11, 0x0005);
    }
    // The effect's one-shot words as the key-on receives them.
    static std::vector<uint32_t> one_shot(uint32_t handle, const Effect& e) {
        const uint32_t a0 = (static_cast<uint32_t>(static_cast<int8_t>(handle)) << 8) +
                            static_cast<uint32_t>(static_cast<int32_t>(e.program));
        const uint32_t a1 = (static_cast<uint32_t>(static_cast<int8_t>(e.note)) << 8) +
                            static_cast<uint32_t>(static_cast<int32_t>(e.fine));
        return {a0, a1, e.left, e.right};
    }
    void loop_start(uint32_t id, uint32_t voice) {
        script(SND_KEY_ON_TONE, {voice});
        request(id);
    }
    uint32_t loop_id(uint32_t v) const { return word(LOOP_VOICE_IDS + 4 * v); }
    uint32_t newest(uint32_t v) const { return word(LOOP_VOICE_NEWEST + 4 * v); }
    uint32_t loop_count() const { return word(LOOP_VOICE_COUNT); }
    std::vector<uint32_t> released() const {
        std::vector<uint32_t> v;
        for (const FakeCall& c : calls_of(SND_KEY_OFF_VOICE)) v.push_back(c.args[0]);
        return v;
    }
};

TEST_F(AudioEffects, OnlyIds0x1001To0x9FFFAreServed) {
    set_effect(0, Effect{0x1001});
    set_effect(1, Effect{0x9FFF});
    set_byte(SOUND_BANK_FOUND, 0x77);
    set_word(SOUND_EFFECT_INDEX, 44);
    for (uint32_t id : {0x1000u, 0xA000u, 0xA001u, 0xEFFFu}) {
        request(id);
        EXPECT_TRUE(calls.empty()) << std::hex << id;
        EXPECT_EQ(byte(SOUND_BANK_FOUND), 0x77) << "not even the found flag is written";
        EXPECT_EQ(word(SOUND_EFFECT_INDEX), 44u);
    }
    request(0x1001);
    request(0x9FFF);
    EXPECT_EQ(count(SND_ONE_SHOT), 2u);
    EXPECT_EQ(word(SOUND_EFFECT_INDEX), 1u);
    EXPECT_EQ(byte(SOUND_BANK_FOUND), 1);
}

TEST_F(AudioEffects, AMissingIdIsServedWithTheEntryFoundLast) {
    // Before any look-up the index is 0 from the game's BSS: entry 0 plays.
    Effect first{0x1020};
    first.program = 9;
    set_effect(0, first);
    request(0x1777);
    ASSERT_EQ(count(SND_ONE_SHOT), 1u);
    EXPECT_EQ(calls_of(SND_ONE_SHOT)[0].args, one_shot(5, first));

    Effect e{0x1050};
    e.program = 7;
    e.repeat = 1;
    set_effect(5, e);
    request(0x1050);
    clear_log();
    request(0x1051);
    ASSERT_EQ(count(SND_ONE_SHOT), 1u);
    EXPECT_EQ(calls_of(SND_ONE_SHOT)[0].args, one_shot(5, e));
    EXPECT_EQ(word(SOUND_EFFECT_INDEX), 5u);
    EXPECT_EQ(word(SOUND_REPEAT_ID), 0x1051u) << "the repeat carries the requested id";
    EXPECT_EQ(byte(SOUND_REPEAT_PATTERN), 1);
    EXPECT_EQ(word(SOUND_REPEAT_FRAME), 0u);

    // Two entries with one id: the lower index wins.
    Effect twin{0x1060};
    twin.program = 3;
    set_effect(9, twin);
    twin.program = 4;
    set_effect(12, twin);
    request(0x1060);
    EXPECT_EQ(word(SOUND_EFFECT_INDEX), 9u);
}

TEST_F(AudioEffects, TheLowestSlotWithTheBankKeyServesAndAMissingBankPlaysNothing) {
    Effect e{0x1030};
    e.bank_key = 0x40;
    set_effect(3, e);
    set_slot(7, 0x40, 0x0107);
    set_slot(4, 0x40, 0x0104);
    request(0x1030);
    ASSERT_EQ(count(SND_ONE_SHOT), 1u);
    EXPECT_EQ(calls_of(SND_ONE_SHOT)[0].args, one_shot(0x04, e));
    EXPECT_EQ(word(SOUND_BANK_HANDLE), 0x0104u);

    // A key held only by slot 13 (past the 13 searched): nothing plays, no
    // repeat is posted, the handle stays the previous slot's.
    Effect lost{0x1031};
    lost.bank_key = 0x41;
    lost.repeat = 2;
    set_effect(4, lost);
    set_word(SOUND_BANK_KEYS + 4 * 13, 0x41);
    clear_log();
    request(0x1031);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(word(SOUND_EFFECT_INDEX), 4u);
    EXPECT_EQ(byte(SOUND_BANK_FOUND), 0);
    EXPECT_EQ(word(SOUND_BANK_HANDLE), 0x0104u);
    EXPECT_EQ(byte(SOUND_REPEAT_PATTERN), 0);
}

TEST_F(AudioEffects, OneShotWordsPackTheSignedHandleNoteAndFineTune) {
    set_slot(2, 0x11, 0x00F0);  // low byte 0xF0: bank -16
    Effect e{0x1040 + 0x30};
    e.program = -2;
    e.note = 0x13C;  // only the low byte is used
    e.fine = -1;     // borrows from the note byte
    e.left = 0xFFFF;
    e.right = 0x8001;
    set_effect(0, e);
    request(e.id);
    ASSERT_EQ(count(SND_ONE_SHOT), 1u);
    const std::vector<uint32_t> words = calls_of(SND_ONE_SHOT)[0].args;
    EXPECT_EQ(words[0], 0xFFFFF000u - 2u);
    EXPECT_EQ(words[1], 0x3BFFu) << "note 0x3C with fine -1: bits 8.. name note 0x3B";
    EXPECT_EQ(words[2], 0xFFFFu) << "volumes zero-extended";
    EXPECT_EQ(words[3], 0x8001u);
}

TEST_F(AudioEffects, CutAndRestartReleasesTheNoteThenPlaysItAgain) {
    Effect e{0x1002};
    e.note = 0x45;
    set_effect(0, e);
    request(0x1002);
    EXPECT_EQ(callees(), (std::vector<uint32_t>{SND_KEY_OFF_NOTE, SND_ONE_SHOT}));
    EXPECT_EQ(calls_of(SND_KEY_OFF_NOTE)[0].args[0], one_shot(5, e)[0]);
    EXPECT_EQ(calls_of(SND_KEY_OFF_NOTE)[0].args[1], 0x4500u);
    EXPECT_EQ(calls_of(SND_ONE_SHOT)[0].args, one_shot(5, e));
}

TEST_F(AudioEffects, AStopReleasesTheLowestOlderVoiceFirstAndTheNewestLast) {
    Effect loop{0x1089};
    loop.tone = 5;
    loop.fine = -3;
    set_effect(0, loop);
    set_effect(1, Effect{0x108B});
    loop_start(0x1089, 9);
    // The key-on's arguments: handle (signed halfword), program, tone, note;
    // fine tune and volumes on the stack.
    ASSERT_EQ(count(SND_KEY_ON_TONE), 1u);
    EXPECT_EQ(calls_of(SND_KEY_ON_TONE)[0].args,
              (std::vector<uint32_t>{5, 1, 5, 0x3C, 0xFFFFFFFDu, 100, 90}));
    loop_start(0x1089, 5);
    loop_start(0x1089, 2);
    EXPECT_EQ(loop_count(), 3u);
    EXPECT_EQ(word(LOOP_VOICE_LAST), 2u);
    EXPECT_EQ((std::vector<uint32_t>{newest(9), newest(5), newest(2)}), (std::vector<uint32_t>{0, 0, 1}));

    clear_log();
    for (int i = 0; i < 4; ++i) request(0x108B);
    EXPECT_EQ(released(), (std::vector<uint32_t>{5, 9, 2})) << "the fourth stop finds nothing";
    EXPECT_EQ(loop_count(), 0u);
    for (uint32_t v : {2u, 5u, 9u}) EXPECT_EQ(loop_id(v), 0u);

    // Voices 3 and 7: the older first.
    loop_start(0x1089, 3);
    loop_start(0x1089, 7);
    clear_log();
    request(0x108B);
    request(0x108B);
    EXPECT_EQ(released(), (std::vector<uint32_t>{3, 7}));
}

TEST_F(AudioEffects, AKeyOnWithoutAVoiceWritesNothingOutsideTheTables) {
    set_effect(0, Effect{0x1089});
    set_effect(1, Effect{0x10E1});
    set_effect(2, Effect{0x10F4});
    const uint32_t guards[] = {LOOP_VOICE_IDS - 4, LOOP_VOICE_IDS + 96, LOOP_VOICE_NEWEST - 4, LOOP_VOICE_NEWEST + 96};
    for (uint32_t g : guards) set_word(g, 0x5A5A5A5Au);
    for (uint32_t result : {0xFFFFFFFFu, 24u, 0x8000u}) {
        loop_start(0x1089, result);
        EXPECT_EQ(word(LOOP_VOICE_LAST), result & 0xFFFF);
        EXPECT_EQ(loop_count(), 0u) << "not counted";
        for (uint32_t g : guards) EXPECT_EQ(word(g), 0x5A5A5A5Au) << std::hex << g;
    }
    // The companion still goes out and is recorded on its own voice.
    script(SND_KEY_ON_TONE, {0xFFFFFFFFu, 4});
    request(0x10E1);
    EXPECT_EQ(count(SND_KEY_ON_TONE), 5u);
    EXPECT_EQ(loop_id(4), 0x10F4u);
    EXPECT_EQ(loop_count(), 1u);
}

TEST_F(AudioEffects, CompanionsStartAndStopWithTheirLoopAndTheLastOneNamesTheRepeat) {
    set_effect(0, Effect{0x10B9});
    set_effect(1, Effect{0x10F6});
    Effect last{0x10F7};
    last.repeat = 2;
    set_effect(2, last);
    set_effect(3, Effect{0x10BA});
    set_effect(4, Effect{0x10F8});
    set_effect(5, Effect{0x10F9});
    script(SND_KEY_ON_TONE, {1, 2, 3});
    request(0x10B9);
    EXPECT_EQ(count(SND_KEY_ON_TONE), 3u);
    EXPECT_EQ((std::vector<uint32_t>{loop_id(1), loop_id(2), loop_id(3)}),
              (std::vector<uint32_t>{0x10B9, 0x10F6, 0x10F7}));
    EXPECT_EQ(word(SOUND_REPEAT_ID), 0x10B9u) << "the outer id";
    EXPECT_EQ(byte(SOUND_REPEAT_PATTERN), 2) << "from the last companion's entry";
    EXPECT_EQ(loop_count(), 3u);

    clear_log();
    request(0x10BA);
    EXPECT_EQ(released(), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(loop_count(), 0u);
    EXPECT_EQ(count(SND_ONE_SHOT), 0u);

    // 0x108F without its loop: nothing released, its own one-shot plays.
    Effect stop{0x108F};
    stop.program = 11;
    set_effect(6, stop);
    clear_log();
    request(0x108F);
    EXPECT_TRUE(released().empty());
    ASSERT_EQ(count(SND_ONE_SHOT), 1u);
    EXPECT_EQ(calls_of(SND_ONE_SHOT)[0].args, one_shot(5, stop));
}

TEST_F(AudioEffects, TheResetForgetsEveryLoopAndResetsTheVoices) {
    set_effect(0, Effect{0x1089});
    set_effect(1, Effect{0x108B});
    loop_start(0x1089, 6);
    loop_start(0x1089, 8);
    set_byte(SOUND_RESET_BYTE, 9);
    clear_log();
    call_routine(SOUND_RESET);
    call_routine(SOUND_RESET);
    EXPECT_EQ(count(SND_VOICES_RESET), 2u);
    EXPECT_EQ(loop_count(), 0u);
    EXPECT_EQ(byte(SOUND_RESET_BYTE), 0);
    for (uint32_t v = 0; v < 24; ++v) {
        EXPECT_EQ(loop_id(v), 0u);
        EXPECT_EQ(newest(v), 0u);
    }
    clear_log();
    request(0x108B);
    EXPECT_TRUE(released().empty());
}

TEST_F(AudioEffects, TheReplayUsesGivenVolumesAndOnlySlots0To9) {
    Effect e{0x1070};
    e.program = 6;
    set_effect(0, e);
    Effect far{0x1071};
    far.bank_key = 0x60;
    set_effect(1, far);
    set_slot(11, 0x60, 0x000B);
    set_word(SOUND_REPEAT_ID, 0x1070);
    call_routine(SOUND_EFFECT_REPLAY, 0x12350, 0x10000);
    ASSERT_EQ(count(SND_ONE_SHOT), 1u);
    std::vector<uint32_t> expected = one_shot(5, e);
    expected[2] = 0x2350;
    expected[3] = 0;
    EXPECT_EQ(calls_of(SND_ONE_SHOT)[0].args, expected) << "the low halves of a0 and a1";
    EXPECT_EQ(byte(SOUND_BANK_FOUND), 1);

    // The handler finds slot 11; the replay does not and plays the entry on
    // the slot found last.
    request(0x1071);
    EXPECT_EQ(count(SND_ONE_SHOT), 2u);
    set_word(SOUND_BANK_HANDLE, 0x0005);
    set_word(SOUND_REPEAT_ID, 0x1071);
    clear_log();
    call_routine(SOUND_EFFECT_REPLAY, 0x50, 0);
    ASSERT_EQ(count(SND_ONE_SHOT), 1u);
    EXPECT_EQ(byte(SOUND_BANK_FOUND), 0);
    EXPECT_EQ(calls_of(SND_ONE_SHOT)[0].args[0], one_shot(5, far)[0]);
    EXPECT_EQ(word(SOUND_REPEAT_ID), 0x1071u) << "the repeat words are not changed";
}

TEST_F(AudioEffects, EveryInterruptCheckResumesWhereItWasTaken) {
    const uint32_t ids[] = {0x1089, 0x108B, 0x10B9, 0x10F6, 0x10F7, 0x10BA, 0x10F8, 0x10F9, 0x108F, 0x1002};
    for (uint32_t i = 0; i < 10; ++i) set_effect(i, Effect{ids[i]});
    Effect repeat{0x1050};
    repeat.repeat = 1;
    set_effect(40, repeat);
    expect_same_when_switched([this] {
        script(SND_KEY_ON_TONE, {9, 5, 2, 1, 2, 3, 0xFFFFFFFFu});
        for (uint32_t id : {0x1089u, 0x1089u, 0x1089u, 0x108Bu, 0x108Bu, 0x10B9u, 0x10BAu, 0x108Fu, 0x1002u,
                            0x1050u, 0x1777u, 0x1000u, 0x1089u})
            request(id);
        set_word(SOUND_REPEAT_ID, 0x1050);
        run(SOUND_EFFECT_REPLAY, 0x41);
        run(SOUND_RESET);
    });
}

}  // namespace
}  // namespace Tamarind::test
