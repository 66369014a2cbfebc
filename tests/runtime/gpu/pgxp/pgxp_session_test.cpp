#include "pgxp_fixture.h"
#include "runtime/core/switches.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace Tamarind::pgxp_test {
namespace {

using PgxpSwitches = PgxpTest;

TEST_F(PgxpSwitches, EnablingTwiceInvalidatesOnce) {
    pgxp_set_enabled(0);
    const uint32_t g0 = pgxp_test_generation();
    pgxp_set_enabled(0);
    EXPECT_EQ(pgxp_test_generation(), g0);
    pgxp_set_enabled(1);
    pgxp_set_enabled(1);
    EXPECT_EQ(pgxp_test_generation(), g0 + 1);
    EXPECT_EQ(psx_pgxp_plain_enabled, g_pgxp_active);
}

TEST_F(PgxpSwitches, InvalidationWhileSuppressedIsDeferredOnce) {
    const uint32_t g0 = pgxp_test_generation();
    EXPECT_EQ(pgxp_suppress_begin(), 0);
    pgxp_suppress_begin();
    EXPECT_FALSE(pgxp_active());
    pgxp_invalidate_all();
    pgxp_invalidate_all();
    EXPECT_EQ(pgxp_test_generation(), g0);
    EXPECT_EQ(pgxp_suppress_end(), 1);  // remaining depth
    EXPECT_EQ(pgxp_test_generation(), g0);
    EXPECT_EQ(pgxp_suppress_end(), 1);  // active again
    EXPECT_EQ(pgxp_test_generation(), g0 + 1);
    EXPECT_EQ(pgxp_suppress_end(), 0);  // unmatched end is ignored
}

TEST_F(PgxpSwitches, ProjectiveScope) {
    pgxp_set_enabled(0);
    PGXPProjectiveScope scope{};
    const uint32_t g0 = pgxp_test_generation();
    ASSERT_EQ(pgxp_projective_scope_begin(&scope), 1);
    EXPECT_EQ(pgxp_projective_scope_begin(&scope), 0);
    EXPECT_TRUE(pgxp_enabled());
    EXPECT_TRUE(pgxp_cpu_mode());
    pgxp_projective_scope_end(&scope);
    EXPECT_FALSE(pgxp_enabled());
    EXPECT_FALSE(pgxp_cpu_mode());
    EXPECT_EQ(pgxp_test_generation(), g0 + 2);

    pgxp_set_enabled(1);
    const uint32_t g1 = pgxp_test_generation();
    PGXPProjectiveScope on{};
    ASSERT_EQ(pgxp_projective_scope_begin(&on), 1);
    pgxp_projective_scope_end(&on);
    EXPECT_TRUE(pgxp_enabled());
    EXPECT_FALSE(pgxp_cpu_mode());
    EXPECT_EQ(pgxp_test_generation(), g1);
}

TEST_F(PgxpSwitches, ModRequestIsTakenOnce) {
    pgxp_mod_request(1, 1, 0);
    int cpu = 0, cull = 1;
    EXPECT_EQ(pgxp_mod_request_take(&cpu, &cull), 1);
    EXPECT_EQ(cpu, 1);
    EXPECT_EQ(cull, 0);
    EXPECT_EQ(pgxp_mod_requested(nullptr, nullptr), 0);
    EXPECT_EQ(pgxp_mod_request(0, 1, 1), 0);  // sub-requests need a request
}

TEST(PgxpLegacy, OperationsAreRefused) {
    try {
        psx_pgxp_operation_begin();
        FAIL() << "no exception";
    } catch (const std::logic_error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("PSX_PGXP_OPERATIONS is DEPRECATED and disabled.", 0), 0u);
    }
}

class PgxpSessionArm : public PgxpTest {
protected:
    const PsxSwitchId vars[4] = {PSX_SW_GEOMETRY_CORRECTION, PSX_SW_PERSPECTIVE_TEXTURING, PSX_SW_PGXP_CPU_MODE,
                                 PSX_SW_PGXP_CULLING};
    void SetUp() override {
        PgxpTest::SetUp();
        for (PsxSwitchId v : vars) psx_switch_set(v, nullptr);
        psx_pgxp_session_reset();
    }
    void TearDown() override {
        for (PsxSwitchId v : vars) psx_switch_set(v, nullptr);
        gte_geometry_correction_set(0);
        PsxPgxpSessionSettings none{};
        PsxPgxpSessionSwitches out{};
        psx_pgxp_session_arm(&out, &none, nullptr);
        PgxpTest::TearDown();
    }
    PsxPgxpSessionSwitches arm(const PsxPgxpSessionSettings& in, PsxPgxpSessionReport* report = nullptr) {
        PsxPgxpSessionSwitches out{};
        EXPECT_EQ(psx_pgxp_session_arm(&out, &in, report), &out);
        return out;
    }
};

TEST_F(PgxpSessionArm, WithoutOverridesTheVideoSettingsDecide) {
    PsxPgxpSessionSettings in{};
    in.geometry_correction = 1;
    in.perspective_texturing = 1;
    in.cpu_mode = 1;
    in.player_culling = 1;
    in.tolerance = 2.0f;
    in.tolerance_set = 1;
    const PsxPgxpSessionSwitches s = arm(in);
    EXPECT_EQ(s.geometry, 1u);
    EXPECT_EQ(s.texture, 1u);
    EXPECT_EQ(s.cpu_mode, 1u);
    EXPECT_EQ(s.culling, 1u);
    EXPECT_TRUE(pgxp_enabled());
    EXPECT_EQ(pgxp_tolerance(), 2.0f);
    EXPECT_TRUE(pgxp_culling());
    EXPECT_TRUE(gte_geometry_correction_enabled());

    in.geometry_correction = 0;
    EXPECT_EQ(arm(in).culling, 0u);  // culling needs geometry correction
}

TEST_F(PgxpSessionArm, NoSettingsArmAsAllZeroSettings) {
    pgxp_set_culling(1);
    pgxp_set_tolerance(3.0f);
    PsxPgxpSessionSwitches out{1, 1, 1, 1};
    EXPECT_EQ(psx_pgxp_session_arm(&out, nullptr, nullptr), &out);
    EXPECT_EQ(out.geometry, 0u);
    EXPECT_EQ(out.texture, 0u);
    EXPECT_EQ(out.cpu_mode, 0u);
    EXPECT_EQ(out.culling, 0u);
    EXPECT_FALSE(pgxp_culling());
    EXPECT_EQ(pgxp_tolerance(), 0.5f) << "the default tolerance, as for settings that set none";
}

// Without a result record the session is still armed; nothing is written
// and the answer is null.
TEST_F(PgxpSessionArm, NoResultRecordStillArms) {
    PsxPgxpSessionSettings in{};
    in.geometry_correction = 1;
    in.player_culling = 1;
    in.tolerance = 2.0f;
    in.tolerance_set = 1;
    EXPECT_EQ(psx_pgxp_session_arm(nullptr, &in, nullptr), nullptr);
    EXPECT_EQ(pgxp_tolerance(), 2.0f);
    EXPECT_TRUE(pgxp_culling());
    EXPECT_TRUE(gte_geometry_correction_enabled());
}

TEST_F(PgxpSessionArm, EnvironmentOverrides) {
    PsxPgxpSessionSettings in{};
    in.geometry_correction = 1;
    struct Case {
        const char* value;
        uint32_t on;
    } cases[] = {{"", 0}, {"0", 0}, {"0yes", 0}, {"1", 1}, {"yes", 1}};
    for (const Case& c : cases) {
        psx_switch_set(PSX_SW_PGXP_CPU_MODE, c.value);
        PsxPgxpSessionReport r{};
        EXPECT_EQ(arm(in, &r).cpu_mode, c.on) << "'" << c.value << "'";
        EXPECT_EQ(r.env_cpu_mode, (int32_t)c.on);
        EXPECT_EQ(r.env_geometry, -1);
    }
    psx_switch_set(PSX_SW_PGXP_CULLING, "1");
    EXPECT_EQ(arm(in).culling, 1u);
    in.netplay = 1;
    EXPECT_EQ(arm(in).culling, 0u);
    in.netplay = 0;
    psx_switch_set(PSX_SW_GEOMETRY_CORRECTION, "0");
    EXPECT_EQ(arm(in).culling, 0u);
}

TEST_F(PgxpSessionArm, ModRequestAndModOnly) {
    PsxPgxpSessionSettings in{};
    in.geometry_correction = 1;
    in.perspective_texturing = 1;
    in.mod_only = 1;
    PsxPgxpSessionSwitches s = arm(in);
    EXPECT_EQ(s.geometry, 0u);
    EXPECT_EQ(s.texture, 0u);
    pgxp_mod_request(1, 1, 1);
    s = arm(in);
    EXPECT_EQ(s.geometry, 1u);
    EXPECT_EQ(s.texture, 1u);
    EXPECT_EQ(s.cpu_mode, 1u);
    EXPECT_EQ(s.culling, 1u);
    // The request is consumed by arming.
    EXPECT_EQ(arm(in).geometry, 0u);
}

}  // namespace
}  // namespace Tamarind::pgxp_test
