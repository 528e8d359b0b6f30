/*
 * Checks the text form of local times and the file helpers that list, remove and look for files.
 * The time test builds its moments from local calendar fields, and the file tests work in a
 * temporary folder of their own.
 */
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/services/files.h"
#include "platform/services/local_time.h"
#include "tests/platform/services/temp_dir.h"

namespace th {
namespace {

TEST(LocalTimestamp, FormatsDayMonthYearAnd24HourTime) {
    struct Case {
        int year, month, day, hour, minute, second;
        const char* expected;
    } cases[] = {
        {2021, 3, 5, 14, 7, 9, "05-03-2021_14:07:09"},
        {1999, 12, 31, 23, 59, 59, "31-12-1999_23:59:59"},
        {2030, 1, 1, 0, 0, 0, "01-01-2030_00:00:00"},
    };
    // std::tm counts years from 1900 and months from 0, so March 2021 is stored as 121 and 2. With
    // tm_isdst at -1, mktime works out daylight saving itself.
    for (const auto& c : cases) {
        std::tm local{};
        local.tm_year = c.year - 1900;
        local.tm_mon = c.month - 1;
        local.tm_mday = c.day;
        local.tm_hour = c.hour;
        local.tm_min = c.minute;
        local.tm_sec = c.second;
        local.tm_isdst = -1;
        const auto when = std::chrono::system_clock::from_time_t(std::mktime(&local));
        // The added 999 ms must be cut off, not rounded up: 14:07:09.999 still reads 14:07:09.
        EXPECT_EQ(formatLocalTimestamp(when + std::chrono::milliseconds(999)), c.expected);
    }
}

TEST(Files, GlobListsMatchingFilesDirectlyInTheFolderOnly) {
    Log::setEcho(false);
    test::TempDir dir;
    dir.write("screenshot.png");
    dir.write("05-03-2021_14:07:09_screenshot.png");
    dir.write("notes.txt");
    dir.write("upper.PNG");
    dir.write("sub/deep.png");
    std::filesystem::create_directory(dir / "folder.png");

    const auto found = files::list(dir.path(), "*.png");
    // The order counts too: the name starting with "0" sorts before "screenshot.png". A folder
    // with a matching name, a different case and a file one level down are left out.
    EXPECT_EQ(found, (std::vector<std::filesystem::path>{dir / "05-03-2021_14:07:09_screenshot.png",
                                                         dir / "screenshot.png"}));
    for (const auto& f : found) EXPECT_TRUE(files::remove(f));

    for (const char* kept : {"notes.txt", "upper.PNG", "sub/deep.png", "folder.png"})
        EXPECT_TRUE(files::exists(dir / kept)) << kept;
    EXPECT_FALSE(files::exists(dir / "screenshot.png"));
}

TEST(Files, MissingThingsAreNotErrors) {
    Log::setEcho(false);
    test::TempDir dir;
    // Removing a file that is not there still returns true.
    EXPECT_TRUE(files::remove(dir / "never-there.png"));
    EXPECT_TRUE(files::list(dir / "no-folder", "*.png").empty());
}

}  // namespace
}  // namespace th
