// One instance of the host's card service, driven as the card manager drives
// it: a request made against a card's current revision unless told another,
// and the service's refusal text kept.
#pragma once

#include "host/launcher/card_service.h"

#include <string>

namespace Tamarind::test {

struct CardServiceClient {
    const RecompCardService* api = card_service_table();
    void* self = api->create();
    std::string error;

    CardServiceClient() = default;
    CardServiceClient(const CardServiceClient&) = delete;
    CardServiceClient& operator=(const CardServiceClient&) = delete;
    ~CardServiceClient() { api->destroy(self); }

    const RecompCardSnapshot* card(int c) const { return api->card_info(self, c); }
    bool send(int op, int c, const std::string& path = "", uint64_t index = 0, int target = 0, int confirmed = 0,
              uint64_t revision = ~0ull) {
        RecompCardRequest r{};
        r.op = op;
        r.card = c;
        r.target = target;
        r.confirmed = confirmed;
        r.index = index;
        const RecompCardSnapshot* s = card(c);
        r.expected_revision = revision != ~0ull ? revision : s ? s->revision : 0;
        r.path = path.c_str();
        char text[1024] = {};
        const bool ok = api->run(self, &r, text, sizeof text) != 0;
        text[sizeof text - 1] = '\0';
        error = text;
        return ok;
    }
};

}  // namespace Tamarind::test
