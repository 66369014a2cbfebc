// The mod runtime's own provider table over a catalog in a temporary mods
// folder, and a launcher model that may change mods, for the Mods view's
// tests; pickers answer from a queue the test fills.
#pragma once

#include "launcher/mods/mod_feature_ops.h"
#include "launcher/model/model.h"
#include "mods/mod_launcher_provider.h"
#include "mods/mod_runtime.h"
#include "mods/mod_runtime_state.h"

#include "tests/launcher/psx_model_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Tamarind::test::mods_view {

namespace fs = std::filesystem;
using namespace TamarindV4;

inline ModFeature feature(const std::string& id, const std::string& name, const std::string& group,
                          bool enabled = true) {
    ModFeature f;
    f.id = id;
    f.name = name;
    f.group = group;
    f.default_enabled = enabled;
    return f;
}

inline ModOption option(const std::string& feature, const std::string& id, const std::string& label,
                        ModOptionType type, const std::string& value) {
    ModOption o;
    o.feature = feature;
    o.id = id;
    o.label = label;
    o.type = type;
    o.default_value = value;
    o.group = "";
    return o;
}

inline ModPackage package(const std::string& id, const std::string& name, std::vector<ModFeature> features) {
    ModPackage p;
    p.format_version = 11;
    p.id = id;
    p.version = "1.0.0";
    p.name = name;
    p.author = "Ruckus modders";
    p.origin = kModOriginInstalled;
    p.features = std::move(features);
    p.targets = {ModTarget{"*", "", ""}};
    return p;
}

inline ModResource resource(const std::string& feature, const std::string& id, const std::string& label,
                            bool required, const std::string& patterns = "*.bin") {
    ModResource r;
    r.feature = feature;
    r.id = id;
    r.label = label;
    r.required = required;
    r.file_patterns = patterns;
    r.file_description = "Data files";
    return r;
}

// A picker request as the pages made it.
struct PickAsked {
    bool folder = false;
    std::string title, description;
    std::vector<std::string> patterns;
    std::function<void(const char*)> done;
};

// Owns the catalog, the model and the pickers for one test.
class ModsWorld {
public:
    ModsWorld() {
        RuntimeMods& s = state();
        fs::create_directories(dir / "mods");
        s.manager = ModPackageManager(dir / "mods");
        s.preview_plan = ModResolution();
        s.last_error.clear();
        provider = mod_runtime_launcher_provider();
        game.title = "Ruckus";
        game.platform_key = "psx";
        game.media_noun = "disc";
        model = psx_model(game);
        model->rom_chosen = true;
        std::strcpy(model->rom_path, "/games/ruckus.cue");
        std::strcpy(model->rom_size_text, "600.00 MB (4800 Mbit)");
        model->disc_verdict = 1;
        model->bios_applies = false;
        model->setup_open = false;
        model->mod_provider = provider;
        ModResourcePickers pickers;
        pickers.file = [this](LauncherModel*, const char* title, std::vector<std::string> patterns,
                              const char* description, std::function<void(const char*)> done) {
            asked.push_back({false, title ? title : "", description ? description : "", std::move(patterns),
                             std::move(done)});
        };
        pickers.folder = [this](LauncherModel*, const char* title, std::function<void(const char*)> done) {
            asked.push_back({true, title ? title : "", "", {}, std::move(done)});
        };
        mod_feature_ops_set_pickers(pickers);
    }
    ~ModsWorld() {
        mod_feature_ops_set_pickers(ModResourcePickers());
        state().manager = ModPackageManager(fs::path());
        state().preview_plan = ModResolution();
        state().last_error.clear();
    }
    ModsWorld(const ModsWorld&) = delete;
    ModsWorld& operator=(const ModsWorld&) = delete;

    void add(const ModPackage& p) { state().manager.packages[p.id][p.version] = p; }

    // The provider's record of a feature, by ids.
    RecompLauncherCModFeature feature_of(const char* package, const char* id) const {
        for (int i = 0; i < provider->feature_count(nullptr); ++i) {
            RecompLauncherCModFeature f{};
            if (provider->feature_get(nullptr, i, &f) && std::strcmp(f.package_id, package) == 0 &&
                std::strcmp(f.id, id) == 0)
                return f;
        }
        return {};
    }
    int index_of(const char* package, const char* id) const {
        for (int i = 0; i < provider->feature_count(nullptr); ++i) {
            RecompLauncherCModFeature f{};
            if (provider->feature_get(nullptr, i, &f) && std::strcmp(f.package_id, package) == 0 &&
                std::strcmp(f.id, id) == 0)
                return i;
        }
        return -1;
    }
    RecompLauncherCModOption option_of(const char* package, const char* feature, int index) const {
        RecompLauncherCModOption o{};
        provider->feature_option_get(nullptr, package, feature, index, &o);
        return o;
    }
    // A picker's answer: the oldest open request is answered and dropped.
    void answer(const char* path) {
        ASSERT_FALSE(asked.empty());
        PickAsked a = std::move(asked.front());
        asked.erase(asked.begin());
        a.done(path);
    }

    TempDir dir;
    RecompLauncherCModProvider* provider = nullptr;
    RecompLauncherCGameInfo game{};
    std::unique_ptr<LauncherModel> model;
    std::vector<PickAsked> asked;
};

}  // namespace Tamarind::test::mods_view
