// The last run's report as the launcher reads it for the refusal it shows
// first: any text, a report or not; the record it gives stays within the
// refusal record's capacities.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "host/launcher/last_refusal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::optional<LastRefusal> r =
        last_refusal_from_report(std::string_view(reinterpret_cast<const char*>(data), size));
    if (r && (r->kind.empty() || r->kind.size() > 47 || r->title.size() > 95 || r->message.size() > 1023))
        std::abort();
    return 0;
}
