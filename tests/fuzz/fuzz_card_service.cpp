// The card manager's service over card images and single-save files it did
// not write: the input as card 1 (as it stands, and laid over a formatted
// card so that its directory and chains are read), then every save copied,
// exported, imported and deleted; and the input as a single save imported
// into a blank card. Whatever the frames claim, the reports stay within a
// card (15 blocks, 3 icon frames) and nothing is written past the test's
// own files.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "harness.h"
#include "host/launcher/card_service.h"
#include "host/launcher/card_service_client.h"
#include "launcher/saves/memcard_format.h"

namespace {

using Session = Tamarind::test::CardServiceClient;

void check(const RecompCardSnapshot* s) {
    if (!s) return;
    if (s->free_blocks < 0 || s->free_blocks > 15 || s->save_count > 15 || (s->save_count && !s->saves)) __builtin_trap();
    if (!s->path || (s->used_blocks >> 15)) __builtin_trap();
    for (uint64_t i = 0; i < s->save_count; ++i) {
        const RecompCardSaveInfo& v = s->saves[i];
        if (!v.file || !v.title || !v.region || !v.game_id || !v.raw_title) __builtin_trap();
        if (v.frame_count > 3 || v.block_count < 1 || v.block_count > 15 || v.size != v.block_count * 8192ull)
            __builtin_trap();
    }
}

void run(const std::vector<uint8_t>& image) {
    const std::string one = Tamarind::fuzz::put("card1.mcd", image.data(), image.size()).string();
    std::vector<uint8_t> blank(131072);
    tamui_memcard_format_buffer(blank.data());
    const std::string two = Tamarind::fuzz::put("card2.mcd", blank.data(), blank.size()).string();
    const std::string mcs = Tamarind::fuzz::put("out.mcs", "").string();
    Session s;
    s.send(RECOMP_CARD_OPEN, 0, one);
    s.send(RECOMP_CARD_OPEN, 1, two);
    check(s.card(0));
    const RecompCardSnapshot* c = s.card(0);
    const uint64_t saves = c ? c->save_count : 0;
    for (uint64_t i = 0; i < saves; ++i) {
        s.send(RECOMP_CARD_COPY, 0, "", i, 1);
        if (s.send(RECOMP_CARD_EXPORT, 0, mcs, i)) s.send(RECOMP_CARD_IMPORT, 1, mcs);
        check(s.card(1));
    }
    for (uint64_t i = saves; i > 0; --i) s.send(RECOMP_CARD_DELETE, 0, "", i - 1, 0, 1);
    check(s.card(0));
    check(s.card(1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    run(std::vector<uint8_t>(data, data + size));
    std::vector<uint8_t> card(131072);
    tamui_memcard_format_buffer(card.data());
    for (size_t i = 0; i < size && 128 + i < card.size(); ++i) card[128 + i] = data[i];
    run(card);
    // The input as a single save.
    const std::string mcs = Tamarind::fuzz::put("in.mcs", data, size).string();
    std::vector<uint8_t> blank(131072);
    tamui_memcard_format_buffer(blank.data());
    const std::string path = Tamarind::fuzz::put("blank.mcd", blank.data(), blank.size()).string();
    Session s;
    s.send(RECOMP_CARD_OPEN, 0, path);
    s.send(RECOMP_CARD_IMPORT, 0, mcs);
    check(s.card(0));
    return 0;
}
