// A card service of table version 1 for the memory card manager's tests: two
// in-memory drafts over a map of "disk" cards, a revision that moves with
// every change, and a log of every request it was sent.
#pragma once

#include "launcher/saves/card_service.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace Tamarind::test {

struct FakeCardSave {
    std::string file, title;
    uint32_t blocks = 1;
    uint32_t frames = 0;
};

struct FakeCardRequest {
    int op, card, target, confirmed;
    uint64_t index, revision;
    std::string path;
};

class FakeCardService {
public:
    struct Draft {
        std::string path;
        bool loaded = false, writable = true, structure_valid = true, dirty = false;
        uint64_t revision = 1;
        std::vector<FakeCardSave> saves;
    };

    std::map<std::string, std::vector<FakeCardSave>> disk;  // the card files it can open
    std::vector<std::string> read_only;                     // of those, the ones it cannot write
    Draft drafts[2];
    std::vector<FakeCardRequest> log;
    std::string backups[2];
    bool create_fails = false;
    int destroyed = 0;
    std::string refuse_save;  // not empty: Save and Save As are refused with it
    bool refuse_silently = false;  // every request refused without a reason

    FakeCardService() {
        table_.version = 1;
        table_.create = &create;
        table_.destroy = &destroy;
        table_.card_info = &card_info;
        table_.run = &run;
        table_.backup_folder = &backup_folder;
        s_self = this;
    }
    ~FakeCardService() { s_self = nullptr; }
    const RecompCardService* table() const { return &table_; }
    RecompCardService* mutable_table() { return &table_; }
    int count(int op) const {
        int n = 0;
        for (const FakeCardRequest& r : log) n += r.op == op;
        return n;
    }

private:
    static inline FakeCardService* s_self = nullptr;
    RecompCardService table_{};
    RecompCardSnapshot snap_[2]{};
    std::vector<RecompCardSaveInfo> infos_[2];

    static void* create() { return s_self && !s_self->create_fails ? s_self : nullptr; }
    static void destroy(void* self) { ++static_cast<FakeCardService*>(self)->destroyed; }
    static const char* backup_folder(void* self, int32_t which) {
        return static_cast<FakeCardService*>(self)->backups[which & 1].c_str();
    }

    static const RecompCardSnapshot* card_info(void* self, int32_t card) {
        auto* f = static_cast<FakeCardService*>(self);
        const Draft& d = f->drafts[card];
        std::vector<RecompCardSaveInfo>& infos = f->infos_[card];
        infos.assign(d.saves.size(), RecompCardSaveInfo{});
        uint16_t used = 0;
        int next = 0;
        for (size_t i = 0; i < d.saves.size(); ++i) {
            RecompCardSaveInfo& in = infos[i];
            in.file = in.region = d.saves[i].file.c_str();
            in.title = in.raw_title = d.saves[i].title.c_str();
            in.game_id = "SLUS-99999";
            in.block_count = d.saves[i].blocks;
            in.size = 8192ull * d.saves[i].blocks;
            in.frame_count = d.saves[i].frames;
            for (uint32_t fr = 0; fr < 3; ++fr)
                for (int p = 0; p < 256; ++p) in.frames[fr][p] = 0xFF000000u | (0x40u * (fr + 1)) | (p << 8);
            for (uint32_t b = 0; b < d.saves[i].blocks && next < 15; ++b) used |= 1u << next++;
        }
        RecompCardSnapshot& s = f->snap_[card];
        s = RecompCardSnapshot{};
        s.path = d.path.c_str();
        s.loaded = d.loaded;
        s.valid = d.loaded;
        s.structure_valid = d.loaded && d.structure_valid;
        s.writable = d.loaded && d.writable;
        s.dirty = d.dirty;
        s.used_blocks = used;
        s.free_blocks = 15 - next;
        s.revision = d.revision;
        s.save_count = infos.size();
        s.saves = infos.data();
        return &s;
    }

    static int32_t refuse(char* error, uint64_t size, const std::string& why) {
        std::snprintf(error, size, "%s", why.c_str());
        return 0;
    }

    static int32_t run(void* self, const RecompCardRequest* r, char* error, uint64_t size) {
        auto* f = static_cast<FakeCardService*>(self);
        f->log.push_back({r->op, r->card, r->target, r->confirmed, r->index, r->expected_revision, r->path});
        if (f->refuse_silently) return 0;
        Draft& d = f->drafts[r->card];
        // Opening starts a draft: the manager cannot know its revision yet.
        if (r->op != RECOMP_CARD_OPEN && r->op <= RECOMP_CARD_SAVE_AS && r->expected_revision != d.revision)
            return refuse(error, size, "The card changed since this was asked.");
        const std::string path = r->path;
        auto changed = [](Draft& x) {
            x.dirty = true;
            ++x.revision;
        };
        switch (r->op) {
        case RECOMP_CARD_OPEN:
        case RECOMP_CARD_DISCARD: {
            const std::string from = r->op == RECOMP_CARD_OPEN ? path : d.path;
            if (from.empty()) {
                d = Draft{"", false, true, true, false, d.revision + 1, {}};
                return 1;
            }
            auto it = f->disk.find(from);
            if (it == f->disk.end()) return refuse(error, size, "Cannot read " + from);
            bool ro = false;
            for (const std::string& p : f->read_only) ro |= p == from;
            d = Draft{from, true, !ro, true, false, d.revision + 1, it->second};
            return 1;
        }
        case RECOMP_CARD_COPY: {
            if (r->index >= d.saves.size()) return refuse(error, size, "No such save");
            Draft& t = f->drafts[r->target];
            t.saves.push_back(d.saves[r->index]);
            changed(t);
            return 1;
        }
        case RECOMP_CARD_DELETE:
            if (r->index >= d.saves.size()) return refuse(error, size, "No such save");
            d.saves.erase(d.saves.begin() + static_cast<long>(r->index));
            changed(d);
            return 1;
        case RECOMP_CARD_IMPORT:
            d.saves.push_back({path.substr(path.find_last_of('/') + 1), "Imported", 1, 0});
            changed(d);
            return 1;
        case RECOMP_CARD_EXPORT: return 1;
        case RECOMP_CARD_SAVE:
        case RECOMP_CARD_SAVE_AS:
            if (!f->refuse_save.empty()) return refuse(error, size, f->refuse_save);
            if (r->op == RECOMP_CARD_SAVE_AS) d.path = path;
            f->disk[d.path] = d.saves;
            d.dirty = false;
            ++d.revision;
            return 1;
        case RECOMP_CARD_SET_PRIMARY_BACKUP:
        case RECOMP_CARD_SET_SECONDARY_BACKUP:
            f->backups[r->op - RECOMP_CARD_SET_PRIMARY_BACKUP] = path;
            return 1;
        default: return refuse(error, size, "Unknown request");
        }
    }
};

}  // namespace Tamarind::test
