// The last run's refusal as the launcher reads it from the run report.
#include "host/launcher/last_refusal.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string report(const std::string& start_refused) {
    return "{\n  \"exit_origin\": \"start_refused\",\n  \"start_refused\": " + start_refused +
           ",\n  \"launcher_status\": null,\n  \"disc_warning\": null\n}\n";
}

TEST(LastRefusal, TheRecordOfAReportOrNothing) {
    const auto r = last_refusal_from_report(report(
        "{\"kind\": \"no_disc\", \"title\": \"No disc selected\", \"message\": \"No disc image was selected,\\nso "
        "the game cannot start. \\u00e9\"}"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->kind, "no_disc");
    EXPECT_EQ(r->title, "No disc selected");
    EXPECT_EQ(r->message, "No disc image was selected,\nso the game cannot start. \xC3\xA9");
    for (const std::string& text :
         {report("null"), report("{\"kind\": \"\", \"title\": \"t\", \"message\": \"m\"}"),
          report("{\"kind\": \"mods\", \"title\": 3, \"message\": \"m\"}"), report("\"mods\""), std::string("[]"),
          std::string("not json"), report("{\"kind\": \"mods\"").substr(0, 40), std::string()}) {
        EXPECT_FALSE(last_refusal_from_report(text)) << text;
    }
}

// Texts longer than the refusal record holds are cut to it, between
// characters.
TEST(LastRefusal, LongTextsAreCutToTheRecord) {
    const std::string title(200, 'T');
    std::string message(1022, 'm');
    message += "\xC3\xA9 and more";
    const auto r = last_refusal_from_report(
        report("{\"kind\": \"mods\", \"title\": \"" + title + "\", \"message\": \"" + message + "\"}"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->title, std::string(95, 'T'));
    EXPECT_EQ(r->message, std::string(1022, 'm')) << "the two-byte letter does not fit and is not split";
}

TEST(LastRefusal, FromTheReportFile) {
    Tamarind::test::TempDir dir;
    EXPECT_FALSE(last_run_refusal(dir / "psx_last_run_report.json")) << "no report yet";
    Tamarind::test::write_file(dir / "psx_last_run_report.json",
                               report("{\"kind\": \"no_bios\", \"title\": \"t\", \"message\": \"m\"}"));
    const auto r = last_run_refusal(dir / "psx_last_run_report.json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->kind, "no_bios");
}

}  // namespace
