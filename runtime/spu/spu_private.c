/* Private voices and sample banks: mods play ADPCM sample data held on the
 * host through 24 voices of their own, rendered after the guest's voices, or
 * make a guest voice read its next note from a bank. Voices can be reserved
 * for an owner token so that several mods do not disturb each other. */
#include <stdlib.h>
#include <string.h>

#include "runtime/spu/spu_internal.h"

typedef struct SampleBank {
    uint8_t* data;
    uint32_t len;
} SampleBank;

static SampleBank s_banks[SPU_BANKS];
static uint32_t s_bank_epoch;

#define VALID_MASK(m) ((m) >= 1u && (m) <= 0xFFFFFFu)

const uint8_t* spu_bank_data(uint32_t bank, uint32_t* len) {
    if (bank == 0 || bank >= SPU_BANKS || !s_banks[bank].data) return 0;
    *len = s_banks[bank].len;
    return s_banks[bank].data;
}

void spu_banks_free_all(void) {
    for (int i = 0; i < SPU_BANKS; ++i) {
        free(s_banks[i].data);
        s_banks[i].data = 0;
        s_banks[i].len = 0;
    }
    if (++s_bank_epoch == 0) s_bank_epoch = 1;
}

void spu_private_reset(void) {
    memset(g_spu.priv_regs, 0, sizeof g_spu.priv_regs);
    memset(g_spu.priv_mode, 0, sizeof g_spu.priv_mode);
    memset(g_spu.priv_owner, 0, sizeof g_spu.priv_owner);
    memset(&g_spu.voices[SPU_VOICES], 0, SPU_VOICES * sizeof g_spu.voices[0]);
    memset(&g_spu.sweep_voice[SPU_VOICES], 0, SPU_VOICES * sizeof g_spu.sweep_voice[0]);
    g_spu.private_enabled = 0;
}

int spu_register_sample_bank(uint32_t index, const void* data, uint32_t len) {
    if (index == 0 || index >= SPU_BANKS || !data || len == 0 || len > SPU_RAM_BYTES || len % 16u) return 0;
    SampleBank* b = &s_banks[index];
    if (b->data) return b->len == len && memcmp(b->data, data, len) == 0;
    uint8_t* copy = (uint8_t*)malloc(len);
    if (!copy) return 0;
    memcpy(copy, data, len);
    b->data = copy;
    b->len = len;
    return 1;
}

uint32_t spu_sample_bank_epoch(void) { return s_bank_epoch; }
void spu_banks_reset_epoch(void) { s_bank_epoch = 0; }

static int bank_registered(uint32_t bank) { return bank >= 1 && bank < SPU_BANKS && s_banks[bank].data; }

int spu_bind_next_voice_bank(uint32_t voice, uint32_t bank) {
    if (voice >= SPU_VOICES || (bank != 0 && !bank_registered(bank))) return 0;
    g_spu.voices[voice].next_bank = bank;
    return 1;
}

static int play(uint32_t i, uint32_t bank, const uint16_t regs[8], uint32_t mode) {
    if (!bank_registered(bank) || i >= SPU_VOICES || !regs || mode > 3) return 0;
    g_spu.private_enabled = 1;
    memcpy(g_spu.priv_regs[i], regs, sizeof g_spu.priv_regs[i]);
    g_spu.priv_mode[i] = (uint8_t)mode;
    int v = SPU_VOICES + (int)i;
    SpuSweep* sw = g_spu.sweep_voice[v];
    spu_volume_write(&sw[0], regs[SPU_V_VOL_L]);
    spu_volume_write(&sw[1], regs[SPU_V_VOL_R]);
    spu_voice_start(v, bank, regs[SPU_V_START], regs[SPU_V_LOOP]);
    return 1;
}

int spu_private_voice_play(uint32_t i, uint32_t bank, const uint16_t regs[8], uint32_t mode) {
    if (i >= SPU_VOICES || g_spu.priv_owner[i]) return 0;
    return play(i, bank, regs, mode);
}

int spu_private_voice_play_owned(uint64_t token, uint32_t i, uint32_t bank, const uint16_t regs[8], uint32_t mode) {
    if (token == 0 || i >= SPU_VOICES || g_spu.priv_owner[i] != token) return 0;
    return play(i, bank, regs, mode);
}

static void stop(uint32_t mask, uint64_t owner) {
    for (int i = 0; i < SPU_VOICES; ++i) {
        int v = SPU_VOICES + i;
        if ((mask & (1u << i)) && g_spu.priv_owner[i] == owner && g_spu.voices[v].active) spu_voice_key_off(v);
    }
}

void spu_private_voice_stop(uint32_t mask) { stop(mask, 0); }

int spu_private_voice_stop_owned(uint64_t token, uint32_t mask) {
    if (token == 0 || !VALID_MASK(mask)) return 0;
    for (int i = 0; i < SPU_VOICES; ++i) {
        if ((mask & (1u << i)) && g_spu.priv_owner[i] != token) return 0;
    }
    stop(mask, token);
    return 1;
}

static int volume(uint32_t i, int left, int right) {
    g_spu.priv_regs[i][SPU_V_VOL_L] = (uint16_t)left;
    g_spu.priv_regs[i][SPU_V_VOL_R] = (uint16_t)right;
    SpuSweep* sw = g_spu.sweep_voice[SPU_VOICES + i];
    spu_volume_write(&sw[0], (uint16_t)left);
    spu_volume_write(&sw[1], (uint16_t)right);
    return 1;
}

int spu_private_voice_volume(uint32_t i, int left, int right) {
    if (i >= SPU_VOICES || g_spu.priv_owner[i]) return 0;
    return volume(i, left, right);
}

int spu_private_voice_volume_owned(uint64_t token, uint32_t i, int left, int right) {
    if (token == 0 || i >= SPU_VOICES || g_spu.priv_owner[i] != token) return 0;
    return volume(i, left, right);
}

int spu_private_voice_claim(uint64_t token, uint32_t mask) {
    if (token == 0 || !VALID_MASK(mask)) return 0;
    for (int i = 0; i < SPU_VOICES; ++i) {
        if (!(mask & (1u << i))) continue;
        uint64_t owner = g_spu.priv_owner[i];
        if (owner ? owner != token : g_spu.voices[SPU_VOICES + i].active != 0) return 0;
    }
    for (int i = 0; i < SPU_VOICES; ++i) {
        if (mask & (1u << i)) g_spu.priv_owner[i] = token;
    }
    g_spu.private_enabled = 1;
    return 1;
}

int spu_private_voice_release(uint64_t token, uint32_t mask) {
    if (token == 0 || !VALID_MASK(mask)) return 0;
    for (int i = 0; i < SPU_VOICES; ++i) {
        if ((mask & (1u << i)) && (g_spu.priv_owner[i] != token || g_spu.voices[SPU_VOICES + i].active)) return 0;
    }
    for (int i = 0; i < SPU_VOICES; ++i) {
        if (mask & (1u << i)) g_spu.priv_owner[i] = 0;
    }
    return 1;
}

uint64_t spu_private_voice_owner(uint32_t i) { return i < SPU_VOICES ? g_spu.priv_owner[i] : 0; }

uint32_t spu_private_voice_active(void) {
    uint32_t m = 0;
    for (int i = 0; i < SPU_VOICES; ++i) m |= (g_spu.voices[SPU_VOICES + i].active ? 1u : 0u) << i;
    return m;
}
