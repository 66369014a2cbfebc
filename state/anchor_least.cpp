// Smallest working form of the replay anchor: at the next safe point the
// machine is written as an in-memory machine-state image together with both
// memory cards. The savestate service replaces this file; it also reloads
// the image once before handing it out, which this form does not.
#include "state/replay_services.h"

#include "runtime/bios/boot_state.h"
#include "runtime/sio/memcard.h"
#include "state/state_hooks.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kCardBytes = SAVESTATE_ANCHOR_CARD_BYTES / 2;

bool s_pending = false;
int s_result = 0;
uint8_t* s_blob = nullptr;
size_t s_size = 0;
uint8_t s_cards[SAVESTATE_ANCHOR_CARD_BYTES];
uint32_t s_cards_mask = 0;

void drop_blob() {
    std::free(s_blob);
    s_blob = nullptr;
    s_size = 0;
}

void write_anchor(const CPUState* cpu, uint32_t checksum, uint32_t entry) {
    // Cancelled since it was asked: the checkpoint still fires, but no
    // anchor is wanted any more.
    if (!s_pending) return;
    s_pending = false;
    CPUState copy = *cpu;
    s_cards_mask = 0;
    for (int card = 0; card < 2; ++card) {
        if (memcard_export_raw(card, s_cards + card * kCardBytes) == 0) s_cards_mask |= 1u << card;
    }
    s_result = boot_state_save_buffer(&copy, checksum, entry, &s_blob, &s_size) ? 1 : -1;
    if (s_result < 0) drop_blob();
}

}  // namespace

extern "C" {

int savestate_request_anchor(void) {
    if (psx_netplay_active() || s_pending) return 0;
    if (!savestate_request_checkpoint(write_anchor)) return 0;
    // An earlier anchor nobody took is replaced.
    drop_blob();
    s_result = 0;
    s_pending = true;
    return 1;
}

int savestate_take_anchor(uint8_t** blob, size_t* size, uint8_t* cards, uint32_t* cards_mask) {
    const int result = s_result;
    s_result = 0;
    if (result <= 0) return result;
    if (blob) *blob = s_blob;
    else std::free(s_blob);
    if (size) *size = s_size;
    if (cards) std::memcpy(cards, s_cards, sizeof s_cards);
    if (cards_mask) *cards_mask = s_cards_mask;
    s_blob = nullptr;
    s_size = 0;
    return 1;
}

// Restoring into a running guest needs the save-state layer's resume
// protocol, which does not exist yet: no quiet load is ever queued.
int savestate_request_load_blob_quiet(const void* blob, size_t size) {
    (void)blob;
    (void)size;
    return 0;
}

// Of the queued requests only the anchor exists in this form; a one-shot
// checkpoint is kept.
void cancel_pending_states(void) {
    if (s_pending) s_result = -1;
    s_pending = false;
    drop_blob();
}

void savestate_anchor_reset(void) {
    drop_blob();
    s_pending = false;
    s_result = 0;
    s_cards_mask = 0;
}

}  // extern "C"
