#include "mods/mod_packages.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace {

using namespace TamarindV4;

ModFeature feature(const std::string& id, ModChannel channel = kModChannelStable) {
    ModFeature f;
    f.id = id;
    f.name = id == "b" ? "Bee" : "";
    f.channel = channel;
    return f;
}

ModOption integer(const std::string& feature, const std::string& id, const std::string& label, const std::string& def) {
    ModOption o;
    o.feature = feature;
    o.id = id;
    o.label = label;
    o.type = kModOptionInteger;
    o.min = 0;
    o.max = 9;
    o.default_value = def;
    return o;
}

ModConstraint needs(const std::string& owner, const std::string& target, const std::string& option = "",
                       const std::string& value = "") {
    ModConstraint c;
    c.feature = owner;
    c.kind = kModConstraintRequiresFeature;
    c.requires_feature = target;
    c.requires_option = option;
    c.requires_value = value;
    return c;
}

ModConstraint ordered(const std::string& owner, ModOrderDirection direction) {
    ModConstraint c;
    c.feature = owner;
    c.kind = kModConstraintOrderedInteger;
    c.direction = direction;
    c.options = {"lo", "hi"};
    return c;
}

TEST(ModConstraints, OrderedIntegerMessages) {
    ModPackage p;
    p.features = {feature("a")};
    p.options = {integer("a", "lo", "Low", "1"), integer("a", "hi", "High", "5")};
    std::map<std::string, std::string> values;
    const auto value = [&](const std::string& id) { return values[id]; };
    struct Case {
        ModOrderDirection direction;
        std::string lo, hi;
        const char* message;  // empty: holds
    };
    const Case cases[] = {
        {kModOrderNondecreasing, "3", "2", "Low must be less than or equal to High"},
        {kModOrderNondecreasing, "2", "2", ""},
        {kModOrderNonincreasing, "2", "3", "Low must be greater than or equal to High"},
        {kModOrderNonincreasing, "3", "3", ""},
        {kModOrderNondecreasing, "", "2", "constraint references a non-integer value"},
        {kModOrderNondecreasing, "03", "4", "constraint references a non-integer value"},
    };
    for (const Case& c : cases) {
        values = {{"lo", c.lo}, {"hi", c.hi}};
        std::string error;
        EXPECT_EQ(constraint_satisfied(p, ordered("a", c.direction), value, &error), *c.message == '\0') << c.lo;
        EXPECT_EQ(error, c.message) << c.lo << " " << c.hi;
    }
    // A missing option is named by its id; a requires_feature constraint is no ordering.
    ModConstraint unknown = ordered("a", kModOrderNondecreasing);
    unknown.options = {"lo", "zz"};
    values = {{"lo", "3"}, {"zz", "2"}};
    std::string error;
    EXPECT_FALSE(constraint_satisfied(p, unknown, value, &error));
    EXPECT_EQ(error, "Low must be less than or equal to zz");
    error.clear();
    EXPECT_FALSE(constraint_satisfied(p, needs("a", "a"), value, &error));
    EXPECT_EQ(error, "");
}

TEST(ModConstraints, RequiresFeatureAndOtherKinds) {
    ModPackage p;
    p.features = {feature("a"), feature("b"), feature("c")};
    p.options = {integer("b", "x", "", "0")};
    ModSelection s;
    s.features["a"].enabled = true;
    std::string error;
    EXPECT_FALSE(runtime_constraint_satisfied(p, s, needs("a", "b"), &error));
    EXPECT_EQ(error, "requires Bee to be enabled");
    EXPECT_FALSE(runtime_constraint_satisfied(p, s, needs("a", "zz"), &error));
    EXPECT_EQ(error, "requires zz to be enabled");
    EXPECT_FALSE(runtime_constraint_satisfied(p, s, needs("a", "c"), &error));
    EXPECT_EQ(error, "requires c to be enabled") << "a feature without a name is named by its id";
    s.features["b"].enabled = true;
    EXPECT_FALSE(runtime_constraint_satisfied(p, s, needs("a", "b", "x", "2"), &error));
    EXPECT_EQ(error, "requires Bee x = 2") << "an option without a label is named by its id";
    s.features["b"].values["x"] = "2";
    EXPECT_TRUE(runtime_constraint_satisfied(p, s, needs("a", "b", "x", "2"), &error));

    ModConstraint odd = needs("a", "b");
    odd.kind = static_cast<ModConstraintKind>(7);
    EXPECT_FALSE(runtime_constraint_satisfied(p, s, odd, &error));
    EXPECT_EQ(error, "unsupported constraint kind");
    s.features["a"].enabled = false;
    EXPECT_TRUE(runtime_constraint_satisfied(p, s, odd, &error)) << "an owner that is off: any constraint holds";
}

TEST(ModConstraints, PropagationStopsAtACycleAndRefusesAMissingTarget) {
    ModPackage p;
    p.features = {feature("a"), feature("b")};
    p.constraints = {needs("a", "b"), needs("b", "a")};
    ModSelection s;
    std::set<std::string> path;
    std::string error;
    ASSERT_TRUE(apply_feature_requirements(p, s, "a", path, &error)) << error;
    EXPECT_EQ(s.features["b"].enabled, std::optional<bool>(true));
    EXPECT_EQ(s.features["a"].enabled, std::optional<bool>(true)) << "reached again through b";
    EXPECT_TRUE(path.empty());

    p.constraints = {needs("a", "b"), needs("b", "gone")};
    ModSelection t;
    EXPECT_FALSE(apply_feature_requirements(p, t, "a", path, &error));
    EXPECT_EQ(error, "b: has an invalid feature requirement");
    EXPECT_TRUE(path.empty()) << "the chain is unwound on failure";
}

TEST(ModConstraints, StrippingDeveloperFeaturesKeepsTheRestInOrder) {
    ModPackage p;
    p.features = {feature("s"), feature("d", kModChannelDeveloper), feature("t")};
    p.options = {integer("s", "o1", "1", "0"), integer("d", "o2", "2", "0"), integer("t", "o3", "3", "0")};
    p.constraints = {needs("d", "s"), needs("t", "d")};
    ModPatch patch;
    patch.feature = "d";
    p.patches = {patch};
    p.derived_discs.resize(1);
    p.targets.resize(1);
    ASSERT_TRUE(strip_developer_features(p));
    ASSERT_EQ(p.features.size(), 2u);
    EXPECT_EQ(p.features[0].id, "s");
    EXPECT_EQ(p.features[1].id, "t");
    ASSERT_EQ(p.options.size(), 2u);
    EXPECT_EQ(p.options[1].id, "o3");
    ASSERT_EQ(p.constraints.size(), 1u) << "a kept feature's constraint naming a removed one stays";
    EXPECT_EQ(p.constraints[0].feature, "t");
    EXPECT_TRUE(p.patches.empty());
    EXPECT_EQ(p.derived_discs.size(), 1u);
    EXPECT_EQ(p.targets.size(), 1u);

    ModPackage only;
    only.features = {feature("d", kModChannelDeveloper)};
    EXPECT_FALSE(strip_developer_features(only));
    ModPackage none;
    EXPECT_FALSE(strip_developer_features(none)) << "no feature at all";
}

}  // namespace
