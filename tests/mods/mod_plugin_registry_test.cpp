#include "mods/mod_fixture.h"
#include "mods/mod_plugin_registry.h"
#include "mods/mod_services.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

using namespace TamarindV4;
using Tamarind::mod_test::manifest_head;
using Tamarind::mod_test::write;

std::vector<std::string> g_calls;
void first() { g_calls.push_back("first"); }
void second() { g_calls.push_back("second"); }
void reset_b() { g_calls.push_back("b"); }
void reset_ab() { g_calls.push_back("a.b"); }
void entry(CPUState*, uint32_t) {}
int filter(CPUState*, uint32_t) { return 0; }
void instruction(CPUState*, uint32_t) {}
uint32_t address_of(const CPUState*, uint32_t, uint32_t, uint32_t a) { return a; }

class ModPluginRegistry : public ::testing::Test {
protected:
    void SetUp() override {
        mod_clear_plugins_for_tests();
        g_calls.clear();
    }
};

TEST_F(ModPluginRegistry, CallbacksFirstRegistrationWins) {
    EXPECT_EQ(mod_register_activation_plugin("p", first), 1);
    EXPECT_EQ(mod_register_activation_plugin("p", second), 0);
    mod_invoke_activation_plugin("p");
    mod_invoke_activation_plugin("unknown");
    EXPECT_EQ(g_calls, std::vector<std::string>{"first"});
    for (const std::string& id : {std::string(97, 'a'), std::string(), std::string("Up"), std::string(".a"), std::string("a.")}) {
        EXPECT_EQ(mod_register_vblank_plugin(id, first), 0) << id;
        EXPECT_EQ(mod_register_function_override_marker(id), 0) << id;
    }
    EXPECT_EQ(mod_register_vblank_plugin("q", nullptr), 0);
    EXPECT_EQ(psx_mod_register_savestate_plugin(nullptr, first), 0);
    EXPECT_EQ(psx_mod_register_savestate_plugin("q", first), 1);
    EXPECT_EQ(mod_registered_plugin_ids(), (std::vector<std::string>{"p", "q"}));

    EXPECT_EQ(mod_register_session_reset_plugin("b", reset_b), 1);
    EXPECT_EQ(mod_register_session_reset_plugin("a.b", reset_ab), 1);
    g_calls.clear();
    mod_reset_plugin_sessions();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.b", "b"}));

    EXPECT_EQ(mod_register_function_override_marker("marker"), 1);
    EXPECT_EQ(mod_plugin_registered("marker"), 1);
    EXPECT_EQ(mod_plugin_registered("nothing"), 0);
    const auto ids = mod_registered_plugin_ids();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "marker"), 0);
}

TEST_F(ModPluginRegistry, HookAddressRules) {
    struct Case {
        const char* what;
        int expected;
        std::function<int()> call;
    };
    const Case cases[] = {
        {"guest function at the window start", 1, [] { return mod_register_guest_function_plugin("g", 0x8F000000u, entry); }},
        {"last word through the uncached segment", 1, [] { return mod_register_guest_function_plugin("g", 0xAFFFFFFCu, entry); }},
        {"word below the window", 0, [] { return mod_register_guest_function_plugin("g", 0x8EFFFFFCu, entry); }},
        {"above KSEG1", 0, [] { return mod_register_guest_function_plugin("g", 0xCF000000u, entry); }},
        {"unaligned", 0, [] { return mod_register_guest_function_plugin("g", 0x8F000002u, entry); }},
        {"taken by another plugin", 0, [] { return mod_register_guest_function_plugin("h", 0x0F000000u, entry); }},
        {"instruction", 1, [] { return mod_register_instruction_plugin("i", 0x80010000u, 0, instruction); }},
        {"instruction beyond 8 MiB", 0, [] { return mod_register_instruction_plugin("i", 0x80800000u, 0, instruction); }},
        {"instruction unaligned", 0, [] { return mod_register_instruction_plugin("i", 0x80010002u, 0, instruction); }},
        {"instruction twice", 0, [] { return mod_register_instruction_plugin("i", 0xA0010000u, 0, instruction); }},
        {"ADDIU is no access, even with a bad id", 0,
         [] { return mod_register_memory_address_plugin("Bad", 0x80010004u, 0x24000000u, address_of); }},
        {"LW access", 1, [] { return mod_register_memory_address_plugin("m", 0x80010004u, 0x8C000000u, address_of); }},
        {"LW access again", 0, [] { return mod_register_memory_address_plugin("m", 0x80010004u, 0x8C000000u, address_of); }},
        {"SWC2 access", 1, [] { return mod_register_memory_address_plugin("m", 0x80010004u, 0xE8000000u, address_of); }},
        {"filter", 1, [] { return mod_register_function_filter_plugin("f", 0x80012340u, filter); }},
        {"filter through KSEG1", 0, [] { return mod_register_function_filter_plugin("f", 0xA0012340u, filter); }},
        {"same address, other plugin", 1, [] { return mod_register_function_filter_plugin("f2", 0xA0012340u, filter); }},
        {"entry at 0", 0, [] { return mod_register_function_entry_plugin("f", 0, entry); }},
        {"entry next to the filter", 1, [] { return mod_register_function_entry_plugin("f", 0x80012344u, entry); }},
    };
    for (const Case& c : cases) EXPECT_EQ(c.call(), c.expected) << c.what;
    EXPECT_EQ(mod_guest_functions("g")[0].address, 0x0F000000u);
    EXPECT_EQ(mod_function_entry_hooks("f").size(), 2u);
    EXPECT_EQ(mod_function_entry_hooks("f")[0].address, 0x80012340u);  // kept as given
    EXPECT_EQ(mod_instruction_hooks("m").size(), 2u);
    EXPECT_TRUE(mod_instruction_hooks("none").empty());
}

TEST_F(ModPluginRegistry, EveryRegistrationRefusesABadIdAndStoresNothing) {
    auto pcm = [](int16_t*, uint32_t) {};
    auto prepare = [](const ModPrepareContext&, std::map<std::string, std::filesystem::path>&, std::string&) { return true; };
    mod_clear_builtin_resolvers_for_tests();
    for (const std::string& id : {std::string(97, 'a'), std::string(), std::string("Up"), std::string(".a"), std::string("a.")}) {
        const int results[] = {
            mod_register_savestate_plugin(id, first),
            mod_register_activation_plugin(id, first),
            mod_register_session_reset_plugin(id, first),
            mod_register_vblank_plugin(id, first),
            mod_register_pcm_plugin(id, pcm),
            mod_register_function_override_marker(id),
            mod_register_function_entry_plugin(id, 0x80012340u, entry),
            mod_register_function_filter_plugin(id, 0x80012340u, filter),
            mod_register_guest_function_plugin(id, 0x8F000000u, entry),
            mod_register_instruction_plugin(id, 0x80010000u, 0, instruction),
            mod_register_memory_address_plugin(id, 0x80010004u, 0x8C000000u, address_of),
            mod_register_media_preparer(id, prepare, nullptr),
            mod_register_builtin_resolver(id, [](auto&, auto&, auto&, auto&, auto&) { return true; }),
        };
        for (size_t i = 0; i < std::size(results); ++i) EXPECT_EQ(results[i], 0) << "registration " << i << " id '" << id << "'";
        EXPECT_EQ(media_preparers().count(id), 0u) << id;
    }
    EXPECT_TRUE(registered_plugins().empty());
    EXPECT_TRUE(builtin_resolvers().empty());
    // The longest valid id is accepted.
    EXPECT_EQ(mod_register_activation_plugin(std::string(96, 'a'), first), 1);
}

TEST_F(ModPluginRegistry, PreparersAndResolvers) {
    auto prepare = [](const ModPrepareContext&, std::map<std::string, std::filesystem::path>&, std::string&) { return true; };
    EXPECT_EQ(mod_register_media_preparer("maker", prepare, nullptr), 1);
    EXPECT_EQ(mod_register_media_preparer("maker", prepare, prepare), 0);
    EXPECT_FALSE(media_preparers().at("maker").alternate);
    EXPECT_EQ(mod_register_media_preparer("empty", nullptr, prepare), 0);
    mod_clear_builtin_resolvers_for_tests();
    EXPECT_EQ(mod_register_builtin_resolver("r", [](auto&, auto&, auto&, auto&, auto&) { return true; }), 1);
    EXPECT_EQ(mod_register_builtin_resolver("r", [](auto&, auto&, auto&, auto&, auto&) { return false; }), 0);
    media_preparers().clear();
}

TEST_F(ModPluginRegistry, AuditNamesUndeclaredIds) {
    Tamarind::test::TempDir dir;
    EXPECT_EQ(mod_register_activation_plugin("declared.one", first), 1);
    EXPECT_EQ(mod_register_vblank_plugin("undeclared.one", first), 1);
    write(dir / "a" / "x" / "manifest.toml",
          manifest_head("x", "1.0.0") + "[[feature]]\nid = \"f\"\nname = \"F\"\n[[plugin]]\nfeature = \"f\"\nid = \"declared.one\"\n"
                                        "[[plugin]]\nfeature = \"f\"\nid = \"never.built\"\n");
    write(dir / "a" / "y" / "deeper" / "manifest.toml", "format_version = [\n");
    const ModPluginAudit audit = mod_audit_registered_plugins({dir / "a", dir / "missing"});
    EXPECT_EQ(audit.manifests, 1u);
    EXPECT_EQ(audit.declared, (std::vector<std::string>{"declared.one", "never.built"}));
    EXPECT_EQ(audit.undeclared, std::vector<std::string>{"undeclared.one"});
    ASSERT_EQ(audit.errors.size(), 2u);
    EXPECT_EQ(audit.errors[0].rfind((dir / "a" / "y" / "deeper" / "manifest.toml").string() + ": ", 0), 0u);
    EXPECT_EQ(audit.errors[1], (dir / "missing").string() + ": not a directory");
}

}  // namespace
