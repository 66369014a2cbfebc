// Mod packages: the records of installed package versions, the player's
// selections and resolved mod plans, the catalog that owns them (the "mods"
// folder beside the program), and the value rules every part of the mod
// code shares.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace TamarindV4 {

enum ModChannel : int32_t { kModChannelStable = 0, kModChannelExperimental = 1, kModChannelDeveloper = 2 };
enum ModPackageOrigin : int32_t { kModOriginBundled = 0, kModOriginInstalled = 1 };
enum ModPatchTarget : int32_t { kModTargetMainExe = 0, kModTargetDiscRaw = 1, kModTargetDiscUser = 2 };
enum ModValueEncoding : int32_t {
    kModEncodingU8 = 0,
    kModEncodingU16le = 1,
    kModEncodingU32le = 2,
    kModEncodingMipsLuiOri = 3
};
enum ModIntegerPredicateOp : int32_t { kModOpEq = 0, kModOpNe, kModOpLt, kModOpLe, kModOpGt, kModOpGe };
enum ModOptionType : int32_t {
    kModOptionBoolean = 0,
    kModOptionChoice = 1,
    kModOptionInteger = 2,
    kModOptionDecimal = 3,
    kModOptionBinding = 4
};
enum ModConstraintKind : int32_t { kModConstraintOrderedInteger = 0, kModConstraintRequiresFeature = 1 };
enum ModOrderDirection : int32_t { kModOrderNondecreasing = 0, kModOrderNonincreasing = 1 };

using ModBytes = std::vector<uint8_t>;
using ModConditions = std::map<std::string, std::string>;

struct ModAuthorLink {
    std::string name;
    std::string url;
};

struct ModTarget {
    std::string game_id;
    std::string exe_sha256;
    std::string disc_sha256;
};

struct ModRequirement {
    std::string id;
    std::string version = "*";
};

struct ModChoice {
    std::string value;
    std::string label;
};

struct ModFeature {
    std::string id;
    std::string name;
    std::string author;
    std::string description;
    std::string group = "General";
    ModChannel channel = kModChannelStable;
    bool default_enabled = false;
    bool hidden = false;
    bool legacy = false;
    bool quick = false;
    bool host_only = false;
    bool vsync_off = false;
    std::string status_file;
};

struct ModOption {
    std::string feature = "legacy";
    std::string id;
    std::string label;
    std::string description;
    std::string group = "General";
    ModOptionType type = kModOptionBoolean;
    std::string default_value;  // the manifest's "default"
    int64_t min = 0;
    int64_t max = 0;
    int64_t step = 1;
    bool slider = false;
    bool allow_wheel = false;
    int64_t display_divisor = 1;
    std::vector<ModChoice> choices;
    std::string disabled_by;
};

struct ModResource {
    std::string feature = "legacy";
    ModConditions conditions;
    std::string id;
    std::string label;
    std::string description;
    std::string file_patterns;
    std::string file_description;
    std::string texture_game_id;
    std::string format = "file";
    bool required = false;
    int64_t size = 0;
    std::string sha256;
    std::string shared_source;
    bool input_only = false;
    bool hidden = false;
    std::string default_path;  // the manifest's "default"
};

struct ModConstraint {
    std::string feature;
    ModConstraintKind kind = kModConstraintOrderedInteger;
    ModOrderDirection direction = kModOrderNondecreasing;
    std::vector<std::string> options;
    std::string requires_feature;
    std::string requires_option;
    std::string requires_value;
};

struct ModFeatureRequirement {
    std::string feature;
    std::string package;
    std::string version = "*";
    std::string requires_feature;
    ModConditions conditions;
};

struct ModPatchField {
    int64_t offset = 0;
    ModBytes replace;
    std::string option;
    ModValueEncoding encoding = kModEncodingU8;
    int64_t addend = 0;
};

struct ModPatch {
    std::string feature = "legacy";
    ModPatchTarget target = kModTargetMainExe;
    int64_t address = 0;
    ModBytes expected;
    ModBytes replace;
    std::string replace_from_option;
    ModValueEncoding encoding = kModEncodingU8;
    int64_t replace_from_offset = 0;
    int64_t addend = 0;
    bool omit_when_default = false;
    std::string when_option;
    std::string when_value;
    ModConditions conditions;
    bool when_integer = false;
    std::string when_integer_option;
    ModIntegerPredicateOp when_integer_op = kModOpEq;
    int64_t when_integer_value = 0;
    std::vector<ModPatchField> fields;
    int64_t order = 0;
};

struct ModOverlay {
    std::string feature;
    ModPatchTarget target = kModTargetDiscRaw;
    int64_t offset = 0;
    std::filesystem::path file;
    std::string resource;
    int64_t resource_offset = 0;
    std::string sha256;
    std::string expected_sha256;
    int64_t size = 0;
    ModConditions conditions;
    bool when_feature = false;
    std::string when_feature_package;
    std::string when_feature_feature;
    bool when_feature_enabled = true;
    int64_t order = 0;
};

struct ModPlugin {
    std::string feature;
    std::string id;
    ModConditions conditions;
    int64_t order = 0;
    bool netplay_local_view = false;
    bool netplay_input = false;
    bool netplay_host_output = false;
    bool netplay_host_only = false;
};

struct ModDerivedDisc {
    std::string kind = "vcdiff";
    std::filesystem::path patch;
    std::string patch_sha256;
    int64_t output_size = 0;
    std::string output_sha256;
    std::string when_option;
    std::string when_value;
    ModConditions conditions;
};

struct ModPackage {
    int32_t format_version = 0;
    std::string id;
    std::string version;
    std::string name;
    std::string author;
    std::vector<ModAuthorLink> author_links;
    std::string description;
    std::string license;
    std::string source_name;
    std::string source_url;
    std::string resolver = "declarative";
    std::string prepare;
    std::string save_compatibility = "shared";
    ModChannel channel = kModChannelStable;
    ModPackageOrigin origin = kModOriginInstalled;
    std::filesystem::path directory;
    std::vector<ModTarget> targets;
    std::vector<ModRequirement> dependencies;
    std::vector<std::string> conflicts;
    std::vector<ModFeature> features;
    std::vector<ModOption> options;
    std::vector<ModConstraint> constraints;
    std::vector<ModFeatureRequirement> requirements;
    std::vector<ModPatch> patches;
    std::vector<ModOverlay> overlays;
    std::vector<ModPlugin> plugins;
    std::vector<ModResource> resources;
    std::vector<ModDerivedDisc> derived_discs;
};

struct ModFeatureSelection {
    std::optional<bool> enabled;  // unset: the feature follows its default
    std::map<std::string, std::string> values;
    std::map<std::string, std::string> resources;  // resource id -> UTF-8 path text
};

struct ModSelection {
    bool enabled = false;
    std::string version;  // empty: the highest installed version
    std::map<std::string, std::string> values;
    std::map<std::string, ModFeatureSelection> features;
};

using ModSelections = std::map<std::string, ModSelection>;
using ModCatalog = std::map<std::string, std::map<std::string, ModPackage>>;

struct ModResolution {
    struct Write {
        struct Field {
            uint64_t offset = 0;
            ModBytes bytes;
        };
        ModPatchTarget target = kModTargetMainExe;
        uint64_t address = 0;
        ModBytes expected;
        ModBytes replace;
        std::vector<Field> fields;
        std::string package;
        std::string feature;
    };
    struct Overlay {
        ModPatchTarget target = kModTargetDiscRaw;
        uint64_t offset = 0;
        ModBytes payload;
        std::string sha256;
        std::string expected_sha256;
        std::string package;
        std::string feature;
    };
    struct DerivedDisc {
        std::string kind;
        std::filesystem::path patch;
        std::string patch_sha256;
        uint64_t output_size = 0;
        std::string output_sha256;
        std::string package;
    };
    struct Plugin {
        std::string id;
        std::string package;
        std::string feature;
        bool netplay_local_view = false;
        bool netplay_input = false;
        bool netplay_host_output = false;
        bool netplay_host_only = false;
    };
    struct Resource {
        std::string package;
        std::string feature;
        std::string id;
        std::filesystem::path path;
        std::string format;
        std::string sha256;
        std::shared_ptr<const ModBytes> bytes;
    };
    struct Diagnostic {
        std::string message;
        std::string resource;
        std::string package;
        std::string feature;
        std::string other_package;
        std::string other_feature;
    };
    struct ImplicitFeature {
        std::string package;
        std::string feature;
        std::string required_by_package;
        std::string required_by_feature;
    };

    bool ok = false;
    std::string fingerprint;
    // Shared read-only copies of the active packages, in dependency order:
    // a plan stays valid however the catalog that resolved it changes later.
    std::vector<std::shared_ptr<const ModPackage>> packages;
    std::vector<Write> writes;
    std::vector<Overlay> overlays;
    std::vector<DerivedDisc> derived_discs;
    std::vector<Plugin> plugins;
    std::vector<Resource> resources;
    std::vector<Diagnostic> diagnostics;
    std::vector<ImplicitFeature> implicit_features;
    ModSelections selections;
    std::vector<std::string> errors;
};

using ModProgress = std::function<bool(float fraction, const std::string& text)>;

struct ModPrepareContext {
    const ModPackage* package = nullptr;
    std::string feature;
    std::filesystem::path disc_path;
    std::filesystem::path imports_dir;
    std::filesystem::path program_dir;
    std::map<std::string, std::filesystem::path> inputs;
    ModProgress progress;
};

struct ModBuiltinResolverContext {
    const std::map<std::string, const ModPackage*>& active;
    const ModSelections& selections;
};

class ModPackageManager {
public:
    explicit ModPackageManager(std::filesystem::path root) : root(std::move(root)) {}

    std::map<std::tuple<std::string, std::string, std::string>, std::filesystem::path> generated_resource_defaults;
    std::filesystem::path root;
    bool developer_features = true;
    std::vector<std::string> scan_errors;
    ModCatalog packages;
    ModSelections selections;
    std::map<std::string, bool> quick_mods;
    std::map<std::string, std::filesystem::path> sources;

    // The manifest of one package version, whole or refused with
    // "<manifest path>: <message>".
    static bool read_manifest(const std::filesystem::path& manifest, ModPackage& package, std::string* error);

    // Catalog.
    void set_root(std::filesystem::path path);
    std::filesystem::path installed_root() const { return root / "installed"; }
    bool scan(std::string* error);

    // state.toml. A save writes only when the selection differs from what
    // the file was last read or written with, or the file has gone since (a
    // damaged file counts as the empty selection, and is kept until the
    // player chooses again).
    bool load_state(std::string* error);
    bool save_state(std::string* error) const;
    // The file's text for the selection as it stands.
    std::string state_text() const;

    // Selection queries.
    const ModPackage* selected_package(const std::string& package) const;
    const ModFeature* selected_feature(const std::string& package, const std::string& feature) const;
    bool feature_enabled(const std::string& package, const std::string& feature) const;
    // Whether a package in effect targets discs by content digest, so that
    // a plan needs the disc measured.
    bool selection_names_disc_digest() const;
    bool quick_visible(const std::string& package, const std::string& feature) const;
    bool feature_resource_active(const std::string& package, const std::string& feature,
                                 const std::string& resource) const;
    std::string feature_option_value(const std::string& package, const std::string& feature,
                                     const std::string& option) const;
    std::string feature_option_value(const ModResolution& plan, const std::string& package,
                                     const std::string& feature, const std::string& option) const;

    // Selection edits: false with the reason, nothing changed, when refused.
    bool set_enabled(const std::string& package, bool enabled, std::string* error);
    bool select_version(const std::string& package, const std::string& version, std::string* error);
    bool set_option(const std::string& package, const std::string& option, const std::string& value,
                    std::string* error);
    bool set_feature_enabled(const std::string& package, const std::string& feature, bool enabled,
                             std::string* error);
    bool set_feature_option(const std::string& package, const std::string& feature, const std::string& option,
                            const std::string& value, std::string* error);
    bool set_feature_resource_path(const std::string& package, const std::string& feature,
                                   const std::string& resource, const std::filesystem::path& path,
                                   std::string* error);
    bool set_quick_visible(const std::string& package, const std::string& feature, bool visible,
                           std::string* error);

    // Effective selections: the stored ones with the features that other
    // packages' requirements switch on. Outputs are appended to.
    ModSelections effective_selections(std::vector<ModResolution::ImplicitFeature>* implicit,
                                       std::vector<ModResolution::Diagnostic>* diagnostics,
                                       std::vector<std::string>* errors) const;
    std::vector<ModResolution::ImplicitFeature> implicit_features() const;
    bool feature_implicitly_enabled(const std::string& package, const std::string& feature) const;
    std::vector<std::string> dormant_selections() const;

    // Resource preparation.
    bool prepare_resources(const std::string& game_id, const std::filesystem::path& disc_path,
                           const std::filesystem::path& imports_dir, std::string* error, bool use_alternate,
                           const ModProgress& progress);
    std::filesystem::path feature_resource_path(const std::string& package, const std::string& feature,
                                                const std::string& resource) const;
    std::filesystem::path generated_resource_default(const std::string& package, const std::string& feature,
                                                     const std::string& resource) const;
    bool set_generated_feature_resource_default(const std::string& package, const std::string& feature,
                                                const std::string& resource, const std::filesystem::path& relative,
                                                std::string* error);

    // The plan for a game image. image_sha256 is matched against targets'
    // exe_sha256, disc_sha256 against their disc_sha256 and opens the plan's
    // canonical text; light leaves out prepared media.
    ModResolution resolve(const std::string& game_id, const std::string& image_sha256,
                          const std::string& disc_sha256, bool light) const;

    // Archives.
    bool install_archive(const std::filesystem::path& archive, std::string* id, std::string* version,
                         std::string* error);
    bool remove_version(const std::string& package, const std::string& version, std::string* error);
    // Removes the staging folders of installations that ended without
    // finishing (the program was killed or crashed while unpacking): each
    // ".staging"/"install-<digits>" folder that no running installation
    // holds. Answers their paths.
    std::vector<std::filesystem::path> clear_stale_staging();

private:
    bool scan_root(const std::filesystem::path& folder, ModPackageOrigin origin, std::string* error);
    void migrate_legacy_root();

    void remember_stored_state(bool on_disk) const;
    // What state.toml holds as this manager last read or wrote it (unset
    // before either), and whether a file was there.
    mutable std::optional<std::string> stored_state_text_;
    mutable bool stored_state_on_disk_ = false;
};

// ---- Look-ups and value rules ----------------------------------------------

const ModFeature* find_feature(const ModPackage& package, const std::string& feature);
const ModOption* find_option(const ModPackage& package, const std::string& feature, const std::string& option);
const ModResource* find_resource(const ModPackage& package, const std::string& feature,
                                 const std::string& resource);
// The defaults of one feature's options, as the constraint checks ask them.
std::function<std::string(const std::string&)> option_default_lookup(const ModPackage& package,
                                                                     const std::string& feature);
const char* mod_channel_name(int32_t channel);
bool mod_channel_from_name(const std::string& text, ModChannel& channel);
// Width in the guard and the largest value of an encoding.
size_t mod_encoding_width(ModValueEncoding encoding);
uint64_t mod_encoding_max(ModValueEncoding encoding);
bool option_range_fits_encoding(const ModOption& option, ModValueEncoding encoding, int64_t addend);

bool valid_id(const std::string& text);
bool valid_sha256(const std::string& text);
bool parse_hex_bytes(const std::string& text, ModBytes& bytes);

struct SemVer {
    int64_t major = 0;
    int64_t minor = 0;
    int64_t patch = 0;
    std::string prerelease;
    bool valid = false;
};
SemVer parse_semver(const std::string& text);
int compare_semver(const std::string& a, const std::string& b);
bool version_satisfies(const std::string& version, const std::string& requirement);
bool parse_canonical_int64(const std::string& text, int64_t& out);
bool valid_option_value(const ModOption& option, const std::string& text);

// ---- Effective values of a selection ----------------------------------------

const ModSelection& empty_mod_selection();
const ModPackage* find_selected(const ModCatalog& catalog, const std::string& package, const ModSelection& selection);
bool is_feature_enabled(const ModPackage& package, const ModSelection& selection, const ModFeature& feature);
// The legacy feature by the package switch, any other by is_feature_enabled.
bool feature_in_effect(const ModPackage& package, const ModSelection& selection, const ModFeature& feature);
bool has_enabled_feature(const ModPackage& package, const ModSelection& selection);
std::string effective_option_value(const ModPackage& package, const ModSelection& selection,
                                   const std::string& feature, const std::string& option);
bool conditions_match(const ModPackage& package, const ModSelection& selection, const std::string& feature,
                      const ModConditions& conditions);
std::filesystem::path effective_resource_path(const ModPackage& package, const ModSelection& selection,
                                              const std::string& feature, const std::string& resource,
                                              const std::filesystem::path& fallback);

// ---- Constraints --------------------------------------------------------------

bool constraint_satisfied(const ModPackage& package, const ModConstraint& constraint,
                          const std::function<std::string(const std::string&)>& value, std::string* error);
bool runtime_constraint_satisfied(const ModPackage& package, const ModSelection& selection,
                                  const ModConstraint& constraint, std::string* error);
bool package_constraints_satisfied(const ModPackage& package, const ModSelection& selection,
                                   std::string& failing_feature, std::string& error);
bool apply_feature_requirements(const ModPackage& package, ModSelection& selection, const std::string& feature,
                                std::set<std::string>& path, std::string* error);
void cascade_unsatisfied_feature_requirements(const ModPackage& package, ModSelection& selection);
bool strip_developer_features(ModPackage& package);

// ---- Plan helpers ---------------------------------------------------------------

bool encode_unsigned_value(ModValueEncoding encoding, int64_t value, ModBytes& out);
// The two 16-bit immediates of a LUI/ORI pair carrying value, into bytes 0-1
// and 4-5 of an 8-byte guard copy.
void put_lui_ori_immediates(uint8_t* pair, uint32_t value);
std::string hex_bytes(const ModBytes& bytes);
const char* mod_target_name(ModPatchTarget target);
std::string overlap_resource(ModPatchTarget target, uint64_t position);
bool writes_overlap(const ModResolution::Write& a, const ModResolution::Write& b);
bool write_overlap_mismatch(const ModResolution::Write& a, const ModResolution::Write& b, uint64_t& position);
// Rebuilds the plan's plugins, writes and overlays from the records that
// agree, reporting the rest on errors and diagnostics.
void check_plan(ModResolution& plan);
std::string canonical_resolution(const std::vector<std::shared_ptr<const ModPackage>>& packages,
                                 const ModSelections& selections,
                                 const std::vector<ModResolution::Write>& writes,
                                 const std::vector<ModResolution::Overlay>& overlays,
                                 const std::vector<ModResolution::DerivedDisc>& derived_discs,
                                 const std::vector<ModResolution::Plugin>& plugins,
                                 const std::vector<ModResolution::Resource>& resources,
                                 const std::string& disc_sha256);
std::string fingerprint_text(const std::string& text);
std::string fingerprint_bytes(const uint8_t* data, size_t size);

// The first line of a feature's status file inside base, or "".
std::string mod_feature_status_text(const std::filesystem::path& base, const std::string& status_file);

}  // namespace TamarindV4
