// What peers send about a room: member records of any bytes (names and
// file lists without terminators, any slots and latencies) read into the
// room snapshot, the file labels of the seat tooltips, the seat moves and
// the automatic match settings. The snapshot stays within its seats and
// places and every text it builds stays terminated within its field.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "launcher/netplay/lobby.h"
#include "launcher/model/model.h"

namespace {

struct Room {
    std::vector<RecompLauncherCNetplayMember> members;
    int capacity = 0, base = 0, places = 0, spectators = 0;
};

int int_at(const uint8_t* data, size_t size, size_t at) {
    int32_t v = 0;
    if (at + sizeof v <= size) std::memcpy(&v, data + at, sizeof v);
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Room room;
    room.capacity = int_at(data, size, 0);
    room.base = int_at(data, size, 4);
    room.places = int_at(data, size, 8);
    room.spectators = int_at(data, size, 12) & 1;
    for (size_t at = 16; at + sizeof(RecompLauncherCNetplayMember) <= size && room.members.size() < 16;
         at += sizeof(RecompLauncherCNetplayMember)) {
        RecompLauncherCNetplayMember r;
        std::memcpy(&r, data + at, sizeof r);
        room.members.push_back(r);
    }

    RecompLauncherCNetplayCallbacks cb{};
    cb.user = &room;
    cb.room_capacity = [](void* u) { return static_cast<Room*>(u)->capacity; };
    cb.allow_spectators = [](void* u) { return static_cast<Room*>(u)->spectators; };
    cb.max_spectators = [](void* u) { return static_cast<Room*>(u)->places; };
    cb.spectator_slot = [](void* u, int) { return static_cast<Room*>(u)->base; };
    cb.member_count = [](void* u) { return static_cast<int>(static_cast<Room*>(u)->members.size()); };
    cb.member_get = [](void* u, int i, RecompLauncherCNetplayMember* out) {
        Room* r = static_cast<Room*>(u);
        if (i < 0 || i >= static_cast<int>(r->members.size())) return 0;
        *out = r->members[static_cast<size_t>(i)];
        return 1;
    };
    cb.is_host = [](void*) { return 1; };
    cb.move_member = [](void*, int, int) { return 1; };
    cb.seat_move_self = [](void*, int) { return 1; };
    cb.seat_swap_request = [](void*, int) { return 1; };
    cb.set_input_delay = [](void*, int d) {
        if (d < 3 || d > 20) __builtin_trap();
    };
    cb.set_input_prediction = [](void*, int p) {
        if (p < 6 || p > 16) __builtin_trap();
    };

    auto model = std::make_unique<LauncherModel>();
    launcher_model_init(model.get(), nullptr, nullptr, nullptr);
    model->np.room_max_players = int_at(data, size, 12) >> 1;
    model->np.rollback_enabled = (int_at(data, size, 12) & 2) != 0;

    LobbySnapshot s;
    np_lobby_snapshot(model.get(), &cb, &s);
    if (s.seat_count < 2 || s.seat_count > 8 || s.spectator_places < 0 || s.spectator_places > 4) __builtin_trap();
    if (s.seated > s.seat_count || s.not_ready_count > s.seated) __builtin_trap();
    if (!std::memchr(s.not_ready_names, 0, sizeof s.not_ready_names) ||
        !std::memchr(s.needs_files_text, 0, sizeof s.needs_files_text))
        __builtin_trap();
    for (int i = 0; i < 8; ++i)
        if (!std::memchr(s.seat_members[i].name, 0, sizeof s.seat_members[i].name)) __builtin_trap();

    for (const RecompLauncherCNetplayMember& r : room.members) {
        char list[sizeof r.missing_file_list + 1];
        std::memcpy(list, r.missing_file_list, sizeof r.missing_file_list);
        list[sizeof r.missing_file_list] = '\0';
        (void)lobby_files_labels(model.get(), list);
    }

    LobbySeatView views[2] = {{s.seat_members, s.seat_taken, s.seat_count, 0, false, "P"},
                              {s.spectator_members, s.spectator_taken, s.spectator_places, s.spectator_base, true, "S"}};
    for (const RecompLauncherCNetplayMember& r : room.members)
        for (int v = 0; v < 2; ++v)
            for (int row = -1; row <= views[v].rows; ++row)
                np_drop_member(model.get(), &cb, views, 2, r.slot, views[v], row);
    if (!std::memchr(model->np.netplay_status, 0, sizeof model->np.netplay_status)) __builtin_trap();

    np_start_match(model.get(), &cb);
    return 0;
}
