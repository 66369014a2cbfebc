// A lobby client for the lobby pages' tests: members, rooms and answers the
// test sets, and a record of every call the pages make. Its table starts
// with the slots a room page needs; tests null slots to take them away.
#pragma once

#include "launcher/netplay/lobby_client.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace Tamarind::test {

struct FakeRoom {
    std::vector<RecompLauncherCNetplayMember> members;
    std::vector<RecompLauncherCNetplayLobbyEntry> rooms;
    std::vector<std::string> calls;  // "name(args)" in call order
    bool connected = false, connecting = false, host = false, in_lobby = true, rollback = true;
    int capacity = 0, spectator_base = 0, max_spectators = 0, lobby_type = 0, types_available = 0;
    bool allow_spectators = false, host_can_spectate = false;
    int join_result = 0, create_result = 0, start_result = 0, move_result = 0, move_self_result = 0;
    int swap_result = 0, need_mods = 0, launch_pending = 0, input_delay = 6, input_prediction = 10;
    int signin = 2;
    std::vector<RecompLauncherCNetplayQueue> queues;
    int automatch_state = 0, queue_result = 0;
    std::string automatch_error;
    RecompLauncherCNetplayMatchOffer offer{};
    bool offer_filled = false;
    std::vector<RecompLauncherCNetplayPlanEntry> plans;
    RecompLauncherCNetplayMatchStart start{};
    std::string last_endpoint;
    RecompLauncherCNetplayCallbacks table{};

    FakeRoom() {
        table.user = this;
        table.connected = [](void* u) { return self(u)->connected ? 1 : 0; };
        table.connecting = [](void* u) { return self(u)->connecting ? 1 : 0; };
        table.connect = [](void* u) { self(u)->calls.push_back("connect"); };
        table.pump = [](void* u) { self(u)->calls.push_back("pump"); };
        table.request_list = [](void* u) { self(u)->calls.push_back("request_list"); };
        table.set_browse_mode = [](void* u, int mode) { self(u)->calls.push_back("browse(" + std::to_string(mode) + ")"); };
        table.signin_state = [](void* u) { return self(u)->signin; };
        table.list_count = [](void* u) { return static_cast<int>(self(u)->rooms.size()); };
        table.list_get = [](void* u, int i, RecompLauncherCNetplayLobbyEntry* out) {
            FakeRoom* f = self(u);
            if (i < 0 || i >= static_cast<int>(f->rooms.size())) return 0;
            *out = f->rooms[static_cast<size_t>(i)];
            return 1;
        };
        table.join = [](void* u, const RecompLauncherCNetplayLobbyEntry* e, const char* password, const char* bind) {
            FakeRoom* f = self(u);
            f->calls.push_back(std::string("join(") + e->id + "," + password + "," + bind + ")");
            return f->join_result;
        };
        table.create = [](void* u, const char* name, const char* endpoint, const char* password,
                          const RecompLauncherCSettings*, int lan, int players) {
            FakeRoom* f = self(u);
            f->last_endpoint = endpoint;
            f->calls.push_back(std::string("create(") + name + "," + endpoint + "," + password + "," +
                               std::to_string(lan) + "," + std::to_string(players) + ")");
            return f->create_result;
        };
        table.leave = [](void* u) { self(u)->calls.push_back("leave"); };
        table.in_lobby = [](void* u) { return self(u)->in_lobby ? 1 : 0; };
        table.is_host = [](void* u) { return self(u)->host ? 1 : 0; };
        table.member_count = [](void* u) { return static_cast<int>(self(u)->members.size()); };
        table.member_get = [](void* u, int i, RecompLauncherCNetplayMember* out) {
            FakeRoom* f = self(u);
            if (i < 0 || i >= static_cast<int>(f->members.size())) return 0;
            *out = f->members[static_cast<size_t>(i)];
            return 1;
        };
        table.move_member = [](void* u, int from, int to) {
            FakeRoom* f = self(u);
            f->calls.push_back("move(" + std::to_string(from) + "," + std::to_string(to) + ")");
            return f->move_result;
        };
        table.seat_move_self = [](void* u, int slot) {
            FakeRoom* f = self(u);
            f->calls.push_back("move_self(" + std::to_string(slot) + ")");
            return f->move_self_result;
        };
        table.seat_swap_request = [](void* u, int slot) {
            FakeRoom* f = self(u);
            f->calls.push_back("swap(" + std::to_string(slot) + ")");
            return f->swap_result;
        };
        table.host_can_spectate = [](void* u) { return self(u)->host_can_spectate ? 1 : 0; };
        table.set_ready = [](void* u, int r) { self(u)->calls.push_back("ready(" + std::to_string(r) + ")"); };
        table.need_mods_count = [](void* u) { return self(u)->need_mods; };
        table.request_start = [](void* u, const RecompLauncherCSettings*) {
            FakeRoom* f = self(u);
            f->calls.push_back("request_start");
            return f->start_result;
        };
        table.launch_pending = [](void* u) { return self(u)->launch_pending; };
        table.clear_launch_pending = [](void* u) {
            self(u)->calls.push_back("clear_launch_pending");
            self(u)->launch_pending = 0;
        };
        table.launch_info = [](void* u, RecompLauncherCNetplayMatchStart* out) {
            *out = self(u)->start;
            return self(u)->start.valid ? 1 : 0;
        };
        table.get_input_delay = [](void* u) { return self(u)->input_delay; };
        table.set_input_delay = [](void* u, int d) {
            self(u)->input_delay = d;
            self(u)->calls.push_back("delay(" + std::to_string(d) + ")");
        };
        table.get_input_prediction = [](void* u) { return self(u)->input_prediction; };
        table.set_input_prediction = [](void* u, int p) {
            self(u)->input_prediction = p;
            self(u)->calls.push_back("prediction(" + std::to_string(p) + ")");
        };
        table.rollback = [](void* u) { return self(u)->rollback ? 1 : 0; };
        table.set_rollback = [](void* u, int on) { self(u)->calls.push_back("rollback(" + std::to_string(on) + ")"); };
        table.room_capacity = [](void* u) { return self(u)->capacity; };
        table.allow_spectators = [](void* u) { return self(u)->allow_spectators ? 1 : 0; };
        table.max_spectators = [](void* u) { return self(u)->max_spectators; };
        table.spectator_slot = [](void* u, int) { return self(u)->spectator_base; };
        table.lobby_type = [](void* u) { return self(u)->lobby_type; };
        table.lobby_types_available = [](void* u) { return self(u)->types_available; };
        table.automatch_queue_count = [](void* u) { return static_cast<int>(self(u)->queues.size()); };
        table.automatch_queue_get = [](void* u, int i, RecompLauncherCNetplayQueue* out) {
            FakeRoom* f = self(u);
            if (i < 0 || i >= static_cast<int>(f->queues.size())) return 0;
            *out = f->queues[static_cast<size_t>(i)];
            return 1;
        };
        table.automatch_queue = [](void* u, const char* id) {
            self(u)->calls.push_back(std::string("queue(") + id + ")");
            return self(u)->queue_result;
        };
        table.automatch_error = [](void* u) { return self(u)->automatch_error.c_str(); };
        table.automatch_state = [](void* u) { return self(u)->automatch_state; };
        table.automatch_found_get = [](void* u, RecompLauncherCNetplayMatchOffer* out) {
            *out = self(u)->offer;
            return self(u)->offer_filled ? 1 : 0;
        };
        table.automatch_accept = [](void* u, int a) { self(u)->calls.push_back("accept(" + std::to_string(a) + ")"); };
        table.plan_count = [](void* u) { return static_cast<int>(self(u)->plans.size()); };
        table.plan_get = [](void* u, int i, RecompLauncherCNetplayPlanEntry* out) {
            FakeRoom* f = self(u);
            if (i < 0 || i >= static_cast<int>(f->plans.size())) return 0;
            *out = f->plans[static_cast<size_t>(i)];
            return 1;
        };
        table.kick = [](void* u, int slot) { self(u)->calls.push_back("kick(" + std::to_string(slot) + ")"); };
    }

    static FakeRoom* self(void* u) { return static_cast<FakeRoom*>(u); }

    RecompLauncherCNetplayMember& add(int slot, const char* name) {
        RecompLauncherCNetplayMember r{};
        r.slot = slot;
        std::snprintf(r.name, sizeof r.name, "%s", name);
        r.latency_ms = -1;
        members.push_back(r);
        return members.back();
    }
    void plan(const char* package, const char* title, const char* features, bool installed) {
        RecompLauncherCNetplayPlanEntry e{};
        std::snprintf(e.package_id, sizeof e.package_id, "%s", package);
        std::snprintf(e.title, sizeof e.title, "%s", title);
        std::snprintf(e.features, sizeof e.features, "%s", features);
        e.installed = installed ? 1 : 0;
        plans.push_back(e);
    }
    bool called(const std::string& call) const {
        for (const std::string& c : calls)
            if (c == call) return true;
        return false;
    }
};

}  // namespace Tamarind::test
