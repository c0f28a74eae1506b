// zelctl end to end: a temporary site with clocks on the in-process emulator, one clock that does
// not answer, one channel that does not connect (zel::test::EmulatedSite); zelctl runs as its own
// process.
#include <gtest/gtest.h>

#include "EmulatedSite.h"
#include "MachineZone.h"
#include "PgCluster.h"
#include "ZelctlProcess.h"
#include "clocksim/Server.h"
#include "zel/data/DataSource.h"
#include "zel/data/UserDescription.h"
#include "zel/data/UserDescriptionList.h"
#include "zel/support/ClockZone.h"
#include "zel/support/DayLightSavingsDates.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using zel::cli::test::Outcome;
using zel::cli::test::Zelctl;

QJsonObject Row(const QJsonArray& rows, const char* key, const QString& value)
{
    for (const auto& row : rows)
        if (row.toObject().value(key).toVariant().toString() == value)
            return row.toObject();
    ADD_FAILURE() << "no row with " << key << " = " << value.toStdString();
    return {};
}

// Puts the daylight-saving dates of `year` in `zone` into a clock's setup record as the clock
// library writes them (none for year 0).
void PutDstDates(zel::sim::SimClock& clock, const char* zone, int year)
{
    auto setup = clock.Setup();
    std::fill(setup.begin() + 126, setup.begin() + 138, 0);
    if (year) {
        const auto dates = zel::support::DayLightSavingsDates::ForYear(year, zone);
        for (auto [at, change] : {std::pair{126, dates.Start()}, std::pair{132, dates.End()}}) {
            setup[at + 1] = static_cast<std::uint8_t>(change.Minute());
            setup[at + 2] = static_cast<std::uint8_t>(change.Hour());
            setup[at + 3] = static_cast<std::uint8_t>(change.Day());
            setup[at + 4] = static_cast<std::uint8_t>(change.Month());
        }
    }
    clock.SetSetup(setup);
}

class ZelctlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server = &emulated.AddLine("Line A", {{"Front", 1},
                                              {"Newer", 2, zel::sim::ClockModel::Vt9},
                                              {"Spare", 3},
                                              {"Silent", 9, zel::sim::ClockModel::Base, false}});
        emulated.AddDeadLine("Line B", {{"Far", 1}});
        emulated.InSite([] {
            auto users = zel::data::DataSource().GetUserDescriptionList();
            for (int i = 1; i <= 5; ++i) {
                auto user = users->Add(std::to_string(100 + i), "Person " + std::to_string(i));
                user->SetAuthorityLevel(i == 1 ? 3 : 0);
                if (i <= 4) {
                    user->SetEnrolled(true);
                    user->SetTemplate(
                        {static_cast<std::uint8_t>(i), 0, 255, 1, 2, 3, 4, 5, static_cast<std::uint8_t>(9 * i)});
                }
            }
            users->Save();
        });
    }

    zel::test::EmulatedSite emulated{"zelctl-test", 150};
    zel::sim::Server* server = nullptr;
    const fs::path& folder = emulated.Folder();
    const std::string& site = emulated.SitePath();
};

TEST_F(ZelctlTest, ListsTheSiteInEveryFormat)
{
    auto clocks = Zelctl({"clocks", "--format", "json"});
    ASSERT_EQ(clocks.Status, 0) << clocks.Err;
    EXPECT_EQ(clocks.Json().size(), 5);
    EXPECT_EQ(Row(clocks.Json(), "name", "Far").value("channel").toString(), "Line B");

    auto users = Zelctl({"--format=json", "users"});
    ASSERT_EQ(users.Status, 0) << users.Err;
    EXPECT_EQ(users.Json().size(), 5);
    EXPECT_FALSE(Row(users.Json(), "user_id", "105").value("enrolled").toBool());

    auto channels = Zelctl({"channels", "--format", "csv"});
    ASSERT_EQ(channels.Status, 0);
    EXPECT_EQ(channels.Out.substr(0, channels.Out.find('\r')), "id,name,type,address,port,com_port,bit_rate");

    auto table = Zelctl({"clocks"});
    EXPECT_NE(table.Out.find("Silent"), std::string::npos);
}

TEST_F(ZelctlTest, ExitStatusesSayWhatHappened)
{
    EXPECT_EQ(Zelctl({}).Status, 2);
    EXPECT_EQ(Zelctl({"frobnicate"}).Status, 2);
    EXPECT_EQ(Zelctl({"status"}).Status, 2);            // no clock named
    EXPECT_EQ(Zelctl({"status", "Nowhere"}).Status, 2); // no such clock
    EXPECT_EQ(Zelctl({"status", "--bogus"}).Status, 2); // no such option
    EXPECT_EQ(Zelctl({"--format", "xml", "clocks"}).Status, 2);
    EXPECT_EQ(Zelctl({"--help"}).Status, 0);
    EXPECT_EQ(Zelctl({"users", "send", "--help"}).Status, 0);
    EXPECT_EQ(Zelctl({"--site", (folder / "missing.mdb").string(), "clocks"}).Status, 3);
    {
        std::ofstream(folder / "junk.mdb") << "not a site";
    }
    auto junk = Zelctl({"--site", (folder / "junk.mdb").string(), "clocks"});
    EXPECT_EQ(junk.Status, 3);
    EXPECT_NE(junk.Err.find("junk.mdb"), std::string::npos);

    auto far = Zelctl({"status", "Far"});
    EXPECT_EQ(far.Status, 4) << far.Err;
    EXPECT_NE(far.Err.find("Far: not connected: The channel did not connect (address 127.0.0.1, port 1)."),
              std::string::npos)
        << far.Err;
    EXPECT_EQ(Zelctl({"status", "silent"}).Status, 4); // names in any case
}

TEST_F(ZelctlTest, StatusReportsEveryClock)
{
    auto status = Zelctl({"status", "--all", "--format", "json"});
    EXPECT_EQ(status.Status, 1) << status.Err;
    auto rows = status.Json();
    ASSERT_EQ(rows.size(), 5);
    auto front = Row(rows, "clock", "Front");
    EXPECT_EQ(front.value("result").toString(), "done");
    EXPECT_EQ(front.value("model").toString(), "base");
    EXPECT_EQ(front.value("capacity").toInt(), 2560);
    EXPECT_LT(std::abs(front.value("difference_seconds").toInt()), 5);
    EXPECT_EQ(Row(rows, "clock", "Newer").value("model").toString(), "newer");
    EXPECT_EQ(Row(rows, "clock", "Newer").value("capacity").toInt(), 530);
    EXPECT_EQ(Row(rows, "clock", "Silent").value("result").toString(), "not answering");
    EXPECT_TRUE(Row(rows, "clock", "Silent").value("model").isNull());
    EXPECT_EQ(Row(rows, "clock", "Far").value("result").toString(), "not connected");
    EXPECT_NE(status.Err.find("Silent: not answering"), std::string::npos);

    auto byId = Zelctl({"status", "1", "--format", "json"}); // database ID 1 is Front
    EXPECT_EQ(byId.Status, 0);
    EXPECT_EQ(byId.Json().at(0).toObject().value("clock").toString(), "Front");
}

TEST_F(ZelctlTest, StatusNamesTheSite)
{
    auto table = Zelctl({"status", "Front"});
    ASSERT_EQ(table.Status, 0) << table.Err;
    EXPECT_EQ(table.Out.rfind("Site: " + site + " (SQLite file, SQLite 3.", 0), 0u) << table.Out;

    auto json = Zelctl({"status", "Front", "Silent", "--format", "json"});
    ASSERT_EQ(json.Status, 1) << json.Err;
    for (const auto& row : json.Json())
        EXPECT_EQ(row.toObject().value("site").toString().toStdString(), site);
    EXPECT_EQ(Row(json.Json(), "clock", "Front").value("result").toString(), "done");

    auto csv = Zelctl({"status", "Front", "--format", "csv"});
    ASSERT_EQ(csv.Status, 0) << csv.Err;
    EXPECT_EQ(csv.Out.substr(0, csv.Out.find('\r')),
              "clock,result,model,users,capacity,clock_time,difference_seconds,error,detail,dst,dst_year,log_unread,"
              "log_capacity,site");
}

TEST_F(ZelctlTest, SiteComesFromTheOptionThenTheEnvironmentThenTheWorkingFolder)
{
    const std::string missing = (folder / "missing.mdb").string();
    // --site wins over ZEL_SITE, in both spellings.
    auto named = Zelctl({"--site", missing, "clocks"});
    EXPECT_EQ(named.Status, 3);
    EXPECT_NE(named.Err.find(missing), std::string::npos) << named.Err;
    ::setenv("ZEL_SITE", missing.c_str(), 1);
    auto option = Zelctl({"--site=" + site, "clocks", "--format", "json"});
    ASSERT_EQ(option.Status, 0) << option.Err;
    EXPECT_EQ(option.Json().size(), 5);
    auto environment = Zelctl({"clocks"});
    EXPECT_EQ(environment.Status, 3);
    EXPECT_NE(environment.Err.find(missing), std::string::npos) << environment.Err;

    // Neither: zel.mdb in the working folder.
    ::unsetenv("ZEL_SITE");
    const fs::path before = fs::current_path();
    fs::current_path(folder);
    auto here = Zelctl({"clocks", "--format", "json"});
    fs::current_path(before);
    ::setenv("ZEL_SITE", site.c_str(), 1);
    ASSERT_EQ(here.Status, 0) << here.Err;
    EXPECT_EQ(here.Json().size(), 5);
}

TEST_F(ZelctlTest, APasswordInTheSiteIsNeverShown)
{
    // Nothing listens on port 1: every command fails, and says so without the password.
    const std::string uri = "postgresql://u:hunter2@127.0.0.1:1/x";
    const std::string query = "postgresql://u@127.0.0.1:1/x?connect_timeout=2&password=hunter2";
    const std::vector<std::vector<std::string>> commands{{"--site", uri, "clocks"},
                                                         {"--site=" + uri, "users", "--format", "json"},
                                                         {"--site", query, "channels"},
                                                         {"--site", uri, "status", "--all"},
                                                         {"--site", uri, "users", "import", "Front"},
                                                         {"--site", uri, "events", "export"},
                                                         {"--site", uri, "--site", uri, "clocks"}};
    for (const auto& command : commands) {
        auto outcome = Zelctl(command);
        EXPECT_NE(outcome.Status, 0) << command.back();
        EXPECT_EQ((outcome.Out + outcome.Err).find("hunter2"), std::string::npos) << outcome.Out << outcome.Err;
    }
    auto masked = Zelctl({"--site", uri, "clocks"});
    EXPECT_NE(masked.Err.find("postgresql://u:****@127.0.0.1:1/x"), std::string::npos) << masked.Err;

    ::setenv("ZEL_SITE", uri.c_str(), 1);
    auto environment = Zelctl({"status", "--all", "--format", "json"});
    ::setenv("ZEL_SITE", site.c_str(), 1);
    EXPECT_NE(environment.Status, 0);
    EXPECT_EQ((environment.Out + environment.Err).find("hunter2"), std::string::npos) << environment.Err;
}

TEST_F(ZelctlTest, UsersTravelBetweenSiteAndClocks)
{
    auto send = Zelctl({"users", "send", "Front", "Newer", "--enrolled", "--format", "json"});
    ASSERT_EQ(send.Status, 0) << send.Err;
    EXPECT_EQ(Row(send.Json(), "clock", "Front").value("users").toInt(), 4);
    EXPECT_EQ(server->Clock(1).UserCount(), 4u);
    EXPECT_EQ(server->Clock(2).UserCount(), 4u);
    auto level = server->Clock(1).FindUser(*zel::sim::UserIdFromText("101"));
    ASSERT_TRUE(level.has_value());
    EXPECT_EQ(level->AuthorityLevel, 3);

    auto same = Zelctl({"diff", "Front", "--format", "json"});
    ASSERT_EQ(same.Status, 0) << same.Err;
    EXPECT_EQ(same.Json().size(), 0);

    ASSERT_EQ(Zelctl({"users", "remove", "Front", "--user", "102"}).Status, 0);
    // A user a clock no longer holds is gone from it already: the removal goes on and says so.
    auto again = Zelctl({"users", "remove", "Front", "--user", "102", "--format", "json"});
    EXPECT_EQ(again.Status, 0) << again.Err;
    EXPECT_EQ(Row(again.Json(), "clock", "Front").value("detail").toString(), "not on this clock: 102");
    auto differs = Zelctl({"diff", "Front", "--format", "json"});
    ASSERT_EQ(differs.Json().size(), 1);
    EXPECT_EQ(differs.Json().at(0).toObject().value("difference").toString(), "only in site");

    auto got = Zelctl({"users", "get", "Newer", "--format", "json"});
    ASSERT_EQ(got.Status, 0);
    EXPECT_EQ(Row(got.Json(), "user_id", "101").value("name").toString(), "Person 1");

    // A user unknown to the site comes in as "User N" with its template.
    zel::sim::ClockUser stranger;
    stranger.Id = *zel::sim::UserIdFromText("777");
    stranger.Hand = {7, 7, 7, 7, 7, 7, 7, 7, 7};
    server->Clock(3).PutUser(stranger);
    auto import = Zelctl({"users", "import", "Spare", "--format", "json"});
    ASSERT_EQ(import.Status, 0) << import.Err;
    EXPECT_EQ(Row(Zelctl({"users", "--format", "json"}).Json(), "user_id", "777").value("name").toString(), "User 777");

    EXPECT_EQ(Zelctl({"users", "send", "Front", "--user", "999"}).Status, 2); // not in the site
    auto unknown = Zelctl({"users", "remove", "Front", "--user", "104", "999"});
    EXPECT_EQ(unknown.Status, 2);
    EXPECT_NE(unknown.Err.find("the site has no user with ID '999'"), std::string::npos) << unknown.Err;
    EXPECT_EQ(Zelctl({"users", "send", "Front"}).Status, 2); // which users?
    EXPECT_EQ(Zelctl({"users", "remove", "Front", "--user", "12a"}).Status, 2);

    ASSERT_EQ(Zelctl({"users", "remove", "--all", "--all-users"}).Status, 1); // Silent and Far fail
    EXPECT_EQ(server->Clock(1).UserCount(), 0u);
    EXPECT_EQ(server->Clock(2).UserCount(), 0u);
}

TEST_F(ZelctlTest, AUserWithoutATemplateIsLeftOutAndNamedUnlessAsked)
{
    // 105 "Person 5" is not enrolled: the site holds no template for it.
    auto alone = Zelctl({"users", "send", "--all", "--user", "105"});
    EXPECT_EQ(alone.Status, 1);
    EXPECT_NE(alone.Err.find("105 (Person 5)"), std::string::npos) << alone.Err;
    EXPECT_EQ(server->Clock(1).UserCount(), 0u) << "no clock is written when nobody is left to send";

    auto mixed = Zelctl({"users", "send", "Front", "--user", "101", "105", "--format", "json"});
    EXPECT_EQ(mixed.Status, 1);
    EXPECT_NE(mixed.Err.find("105 (Person 5)"), std::string::npos) << mixed.Err;
    EXPECT_EQ(Row(mixed.Json(), "clock", "Front").value("users").toInt(), 1);
    EXPECT_FALSE(server->Clock(1).FindUser(*zel::sim::UserIdFromText("105")).has_value());

    auto asked = Zelctl({"users", "send", "Front", "--user", "105", "--allow-no-template"});
    EXPECT_EQ(asked.Status, 0) << asked.Err;
    EXPECT_TRUE(server->Clock(1).FindUser(*zel::sim::UserIdFromText("105")).has_value());

    // The clock now holds 105 with an empty template: the site knows it, but not as enrolled.
    auto diff = Zelctl({"diff", "Front", "--format", "json"});
    ASSERT_EQ(diff.Status, 0) << diff.Err;
    EXPECT_EQ(Row(diff.Json(), "user_id", "105").value("difference").toString(), "not enrolled in the site");
    EXPECT_EQ(Row(diff.Json(), "user_id", "102").value("difference").toString(), "only in site");

    // Read back, it stays not enrolled.
    auto import = Zelctl({"users", "import", "Front", "--format", "json"});
    ASSERT_EQ(import.Status, 0) << import.Err;
    EXPECT_NE(Row(import.Json(), "clock", "Front").value("detail").toString().indexOf("1 without a template"), -1);
    EXPECT_FALSE(Row(Zelctl({"users", "--format", "json"}).Json(), "user_id", "105").value("enrolled").toBool());
}

TEST_F(ZelctlTest, BackupRestoredOntoAnEmptyClockGivesTheSameClock)
{
    ASSERT_EQ(Zelctl({"users", "send", "Front", "--enrolled"}).Status, 0);
    zel::sim::ClockUser extra; // a user only this clock knows, with its own threshold and zone
    extra.Id = *zel::sim::UserIdFromText("4242");
    extra.Hand = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    extra.AuthorityLevel = 5;
    extra.RejectThreshold = 77;
    extra.TimeZone = 4;
    server->Clock(1).PutUser(extra);

    const std::string file = (folder / "front.zbk").string();
    auto backup = Zelctl({"backup", "Front", file});
    ASSERT_EQ(backup.Status, 0) << backup.Err;
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    auto dry = Zelctl({"restore", file, "Spare", "--format", "json"});
    ASSERT_EQ(dry.Status, 0) << dry.Err;
    EXPECT_EQ(dry.Json().size(), 5); // five users to send; the setup records are alike
    EXPECT_EQ(dry.Json().at(0).toObject().value("result").toString(), "planned");
    EXPECT_EQ(server->Clock(3).UserCount(), 0u) << "a restore without --yes writes nothing";
    EXPECT_NE(dry.Err.find("--yes"), std::string::npos);

    ASSERT_EQ(Zelctl({"restore", file, "Spare", "--yes"}).Status, 0);
    EXPECT_EQ(server->Clock(3).Users(), server->Clock(1).Users());
    EXPECT_EQ(Zelctl({"diff", "Spare"}).Out, Zelctl({"diff", "Front"}).Out);
    EXPECT_EQ(Zelctl({"restore", file, "Spare", "--format", "json"}).Json().size(), 0);

    // A base-model backup does not go onto the newer model.
    EXPECT_EQ(Zelctl({"restore", file, "Newer", "--yes"}).Status, 4 - 3); // reached, failed: 1

    // A cut-off file is refused, never taken for a clock with fewer users.
    std::string text;
    {
        std::ifstream in(file);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    {
        std::ofstream(folder / "cut.zbk") << text.substr(0, text.rfind("user "));
    }
    auto cut = Zelctl({"restore", (folder / "cut.zbk").string(), "Spare", "--yes"});
    EXPECT_EQ(cut.Status, 2);
    EXPECT_NE(cut.Err.find("cut off"), std::string::npos) << cut.Err;
}

TEST_F(ZelctlTest, TimeScanAndSync)
{
    server->Clock(1).SetTime(zel::DateTime(2001, 2, 3, 4, 5, 6));
    ASSERT_EQ(Zelctl({"time", "set", "Front"}).Status, 0);
    auto status = Zelctl({"status", "Front", "--format", "json"});
    EXPECT_LT(std::abs(status.Json().at(0).toObject().value("difference_seconds").toInt()), 5);

    auto scan = Zelctl({"scan", "Line A", "--ids", "0-4", "--format", "json"});
    ASSERT_EQ(scan.Status, 0) << scan.Err;
    auto found = scan.Json();
    ASSERT_EQ(found.size(), 3);
    EXPECT_EQ(Row(found, "reader_id", "2").value("model").toString(), "newer");
    EXPECT_EQ(Row(found, "reader_id", "3").value("clock").toString(), "Spare");
    EXPECT_EQ(Zelctl({"scan", "Line B", "--ids", "1"}).Status, 4);
    EXPECT_EQ(Zelctl({"scan", "Line A", "--ids", "5-2"}).Status, 2);

    ASSERT_EQ(Zelctl({"users", "send", "Front", "--enrolled"}).Status, 0);
    zel::sim::ClockUser old;
    old.Id = *zel::sim::UserIdFromText("555");
    server->Clock(3).PutUser(old);
    auto sync = Zelctl({"sync", "--from", "Front", "--to", "Spare", "Newer", "--clear", "--format", "json"});
    ASSERT_EQ(sync.Status, 0) << sync.Err;
    EXPECT_EQ(server->Clock(3).UserCount(), 4u); // cleared (no user of it stays), then the four enrolled users
    EXPECT_FALSE(server->Clock(3).FindUser(old.Id).has_value());
    EXPECT_EQ(server->Clock(2).UserCount(), 4u);
    const QJsonObject spare = Row(sync.Json(), "clock", "Spare");
    EXPECT_EQ(spare.value("task").toString(), "send");
    EXPECT_EQ(spare.value("users").toInt(), 4);
    EXPECT_EQ(spare.value("removed").toInt(), 1);
    EXPECT_EQ(spare.value("already_held").toInt(), 0);
    EXPECT_EQ(spare.value("lacking").toInt(), 0);
    EXPECT_TRUE(spare.value("lacking_users").isNull());
    EXPECT_EQ(spare.value("detail").toString(), "4 users sent (1 removed by clearing the clock)");

    // Again: only the supervisor is sent (a data bank does not show a level); the others stay.
    auto again = Zelctl({"sync", "--from", "Front", "--to", "Spare", "--clear"});
    ASSERT_EQ(again.Status, 0) << again.Err;
    EXPECT_NE(again.Out.find("1 user sent (3 already held)"), std::string::npos) << again.Out;
}

// A restore whose line drops half way tells which changes were done; the users who stay are never
// off the clock; run again, it finishes.
TEST_F(ZelctlTest, AnInterruptedRestoreTellsEachChangeAndFinishesWhenRunAgain)
{
    ASSERT_EQ(Zelctl({"users", "send", "Spare", "--enrolled"}).Status, 0);
    const std::string file = (folder / "spare.zbk").string();
    ASSERT_EQ(Zelctl({"backup", "Spare", file}).Status, 0);
    // Now the clock holds two users the backup does not, and lacks one it does.
    for (const char* id : {"7001", "7002"}) {
        zel::sim::ClockUser stranger;
        stranger.Id = *zel::sim::UserIdFromText(id);
        server->Clock(3).PutUser(stranger);
    }
    ASSERT_EQ(Zelctl({"users", "remove", "Spare", "--user", "104"}).Status, 0);

    // Frames: the lookup, the clock read for the plan (a bank, each of the 5 users, the setup
    // record, with the selections they need), the replacement's user count, then the removals.
    // The line drops after the first removal.
    zel::sim::FaultOptions drop;
    drop.DropAfterFrames = 20;
    server->SetFaults(drop);
    auto cut = Zelctl({"restore", file, "Spare", "--yes", "--format", "json"});
    server->SetFaults({});
    EXPECT_EQ(cut.Status, 1) << cut.Err;
    std::map<QString, QString> result;
    for (const auto& row : cut.Json())
        result[row.toObject().value("action").toString() + " " + row.toObject().value("user_id").toString()] =
            row.toObject().value("result").toString();
    EXPECT_EQ(result, (std::map<QString, QString>{
                          {"remove 7001", "done"}, {"remove 7002", "uncertain"}, {"send 104", "not done"}}));
    for (const char* id : {"101", "102", "103"})
        EXPECT_TRUE(server->Clock(3).FindUser(*zel::sim::UserIdFromText(id)).has_value()) << id;
    EXPECT_NE(cut.Err.find("the clock lacks 1 of the 4 users"), std::string::npos) << cut.Err;

    auto again = Zelctl({"restore", file, "Spare", "--yes", "--format", "json"});
    ASSERT_EQ(again.Status, 0) << again.Err;
    for (const auto& row : again.Json())
        EXPECT_EQ(row.toObject().value("result").toString(), "done");
    EXPECT_EQ(Zelctl({"restore", file, "Spare", "--format", "json"}).Json().size(), 0);
}

TEST_F(ZelctlTest, TimeSetMendsOnlyTheClocksPastTheBound)
{
    struct Case {
        const char* Clock;
        std::uint8_t ReaderId;
        std::int64_t Offset;
        const char* Action; // with --max-drift 30
    };
    const std::vector<Case> cases{{"Front", 1, 100, "set"}, {"Newer", 2, -45, "set"}, {"Spare", 3, 10, "kept"}};
    for (const auto& c : cases)
        server->Clock(c.ReaderId).SetTimeOptions({c.Offset, 0});

    auto dry = Zelctl({"time", "set", "--all", "--max-drift", "30", "--dry-run", "--format", "json"});
    EXPECT_EQ(dry.Status, 1) << dry.Err; // Silent and Far
    for (const auto& c : cases) {
        auto row = Row(dry.Json(), "clock", c.Clock);
        EXPECT_EQ(row.value("action").toString(), c.Action == std::string("set") ? "would set" : "kept") << c.Clock;
        EXPECT_NEAR(row.value("before_seconds").toInt(), c.Offset, 1) << c.Clock;
        EXPECT_TRUE(row.value("after_seconds").isNull()) << c.Clock;
        EXPECT_NEAR(server->Clock(c.ReaderId).Time().TotalSeconds() - zel::DateTime::Now().TotalSeconds(), c.Offset, 2)
            << c.Clock << ": a dry run wrote";
    }

    auto set = Zelctl({"time", "set", "Front", "Newer", "Spare", "--max-drift=30", "--format", "json"});
    ASSERT_EQ(set.Status, 0) << set.Err;
    for (const auto& c : cases) {
        auto row = Row(set.Json(), "clock", c.Clock);
        EXPECT_EQ(row.value("action").toString(), c.Action) << c.Clock;
        EXPECT_NEAR(row.value("before_seconds").toInt(), c.Offset, 1) << c.Clock;
        const std::int64_t now = server->Clock(c.ReaderId).Time().TotalSeconds() - zel::DateTime::Now().TotalSeconds();
        if (c.Action == std::string("set")) {
            EXPECT_LE(std::abs(row.value("after_seconds").toInt()), 1) << c.Clock;
            EXPECT_LE(std::abs(now), 2) << c.Clock;
        } else {
            EXPECT_TRUE(row.value("after_seconds").isNull()) << c.Clock;
            EXPECT_NEAR(now, c.Offset, 2) << c.Clock;
        }
    }

    // Without a bound every clock is set; a bound of zero or below, or not a number, is refused.
    auto all = Zelctl({"time", "set", "Spare", "--format", "json"});
    ASSERT_EQ(all.Status, 0) << all.Err;
    EXPECT_EQ(all.Json().at(0).toObject().value("action").toString(), "set");
    for (const char* bound : {"0", "-5", "ten", "1.5"}) {
        auto refused = Zelctl({"time", "set", "--all", "--max-drift", bound});
        EXPECT_EQ(refused.Status, 2) << bound;
        EXPECT_NE(refused.Err.find("--max-drift"), std::string::npos) << refused.Err;
    }
}

TEST_F(ZelctlTest, StatusTellsWhetherTheDaylightSavingDatesAreThisYears)
{
    // Zones on both sides of the date line, north and south.
    for (const char* zone : {"Pacific/Auckland", "America/Adak", "Pacific/Chatham", "America/New_York"}) {
        const zel::test::MachineZone machine(zone);
        const int year = zel::DateTime::Now().Year();
        for (auto [readerId, datesOf] : {std::pair{1, year}, {2, year - 1}, {3, 0}})
            PutDstDates(server->Clock(static_cast<std::uint8_t>(readerId)), zone, datesOf);
        auto status = Zelctl({"status", "Front", "Newer", "Spare", "--format", "json"});
        ASSERT_EQ(status.Status, 0) << zone << ": " << status.Err;
        struct Expected {
            const char* Clock;
            const char* Dst;
            int Year;
        };
        for (const Expected& e :
             {Expected{"Front", "current", 0}, Expected{"Newer", "stale", year - 1}, Expected{"Spare", "off", 0}}) {
            auto row = Row(status.Json(), "clock", e.Clock);
            EXPECT_EQ(row.value("dst").toString().toStdString(), e.Dst) << zone << " " << e.Clock;
            EXPECT_EQ(row.value("dst_year").toInt(), e.Year) << zone << " " << e.Clock;
        }
    }
    {
        // A zone given as a rule, not a name: the clock is still reported, its dates unchecked.
        const zel::test::MachineZone rule("CET-1CEST,M3.5.0,M10.5.0/3");
        auto status = Zelctl({"status", "Front", "--format", "json"});
        ASSERT_EQ(status.Status, 0) << status.Err;
        auto row = status.Json().at(0).toObject();
        EXPECT_EQ(row.value("result").toString(), "done");
        EXPECT_TRUE(row.value("dst").isNull());
        EXPECT_TRUE(row.value("detail").toString().startsWith("daylight saving not checked: "));
    }
    // Dates of no year: stale, the year unknown.
    auto setup = server->Clock(1).Setup();
    setup[129] = 1, setup[130] = 1, setup[135] = 2, setup[136] = 1;
    server->Clock(1).SetSetup(setup);
    auto row = Zelctl({"status", "Front", "--format", "json"}).Json().at(0).toObject();
    EXPECT_EQ(row.value("dst").toString(), "stale");
    EXPECT_TRUE(row.value("dst_year").isNull());
}

TEST_F(ZelctlTest, SettingsChangeOnlyWhatIsNamed)
{
    // A setup record of the clock's own, every byte set, that no change may lose.
    zel::sim::SetupRecord own{};
    for (std::size_t i = 0; i < own.size(); ++i)
        own[i] = static_cast<std::uint8_t>(i % 7 + 1);
    std::fill(own.begin() + 126, own.begin() + 138, 0);
    own[117] = 0x01; // time and attendance on, department tracking off
    std::fill(own.begin() + 140, own.begin() + 144, 0);
    server->Clock(1).SetSetup(own);

    const auto before = server->FramesAnswered();
    auto get = Zelctl({"settings", "get", "Front", "--format", "json"});
    ASSERT_EQ(get.Status, 0) << get.Err;
    EXPECT_LE(server->FramesAnswered() - before, 4u) << "selected, then the setup record read once";
    auto row = get.Json().at(0).toObject();
    EXPECT_EQ(row.value("time_format").toInt(), 24);
    EXPECT_EQ(row.value("dst").toString(), "off");
    EXPECT_TRUE(row.value("dst_start").isNull());
    EXPECT_EQ(row.value("time_attendance").toString(), "on");
    EXPECT_EQ(row.value("department_tracking").toString(), "off");
    auto csv = Zelctl({"settings", "get", "Front", "--format", "csv"});
    EXPECT_EQ(
        csv.Out.substr(0, csv.Out.find('\r')),
        "clock,result,time_format,dst,dst_year,dst_start,dst_end,time_attendance,department_tracking,error,detail");

    struct Case {
        std::vector<std::string> Args;
        const char* Action;
        std::uint8_t Options; // byte 117 after
        std::uint8_t Format;  // byte 140 after
    };
    const std::vector<Case> cases{
        {{"--time-format", "12", "--dry-run"}, "would send", 0x01, 0},
        {{"--time-format", "12"}, "sent", 0x01, 1},
        {{"--time-format", "12"}, "kept", 0x01, 1},
        {{"--department-tracking", "on", "--time-attendance=off"}, "sent", 0x02, 1},
        {{"--time-format", "24", "--department-tracking", "on"}, "sent", 0x02, 0},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"settings", "set", "Front", "--format", "json"};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        auto set = Zelctl(args);
        ASSERT_EQ(set.Status, 0) << set.Err;
        EXPECT_EQ(set.Json().at(0).toObject().value("action").toString().toStdString(), c.Action) << c.Args[0];
        auto after = server->Clock(1).Setup();
        EXPECT_EQ(after[117] & 0x03, c.Options) << c.Args[0];
        EXPECT_EQ(after[140], c.Format) << c.Args[0];
        for (std::size_t i = 0; i < 117; ++i)
            ASSERT_EQ(after[i], own[i]) << "byte " << i << " lost";
    }

    // Daylight saving on sends this year's dates; off clears them.
    ASSERT_EQ(Zelctl({"settings", "set", "Front", "--dst", "on"}).Status, 0);
    EXPECT_EQ(Zelctl({"settings", "get", "Front", "--format", "json"}).Json().at(0).toObject().value("dst").toString(),
              zel::support::DayLightSavingsDates::ThisYear().HasDayLightSavings() ? "current" : "off");
    ASSERT_EQ(Zelctl({"settings", "set", "Front", "--dst", "off"}).Status, 0);
    EXPECT_EQ(server->Clock(1).Setup()[129], 0);

    for (const auto& bad : std::vector<std::vector<std::string>>{{"settings", "set", "Front"},
                                                                 {"settings", "set", "Front", "--dst", "yes"},
                                                                 {"settings", "set", "Front", "--time-format", "13"},
                                                                 {"settings", "get"}})
        EXPECT_EQ(Zelctl(bad).Status, 2) << bad.back();
}

TEST_F(ZelctlTest, SettingsDstRenewsOnlyStaleDates)
{
    const zel::test::MachineZone machine("Europe/Berlin");
    const int year = zel::DateTime::Now().Year();
    for (auto [readerId, datesOf] : {std::pair{1, year - 1}, {2, year}, {3, 0}})
        PutDstDates(server->Clock(static_cast<std::uint8_t>(readerId)), "Europe/Berlin", datesOf);
    auto dry = Zelctl({"settings", "dst", "Front", "Newer", "Spare", "--dry-run", "--format", "json"});
    ASSERT_EQ(dry.Status, 0) << dry.Err;
    EXPECT_EQ(Row(dry.Json(), "clock", "Front").value("action").toString(), "would send");
    auto renew = Zelctl({"settings", "dst", "Front", "Newer", "Spare", "--format", "json"});
    ASSERT_EQ(renew.Status, 0) << renew.Err;
    for (auto [clock, action] : {std::pair{"Front", "sent"}, {"Newer", "kept"}, {"Spare", "kept"}})
        EXPECT_EQ(Row(renew.Json(), "clock", clock).value("action").toString(), action);
    auto status = Zelctl({"status", "Front", "Spare", "--format", "json"});
    EXPECT_EQ(Row(status.Json(), "clock", "Front").value("dst").toString(), "current");
    EXPECT_EQ(Row(status.Json(), "clock", "Spare").value("dst").toString(), "off");
}

TEST_F(ZelctlTest, AClockKeepsTheTimeAndDaylightSavingOfItsOwnZone)
{
    const zel::test::MachineZone machine("Europe/Berlin"); // none of the clocks' zones
    const int year = zel::DateTime::Now().Year();
    struct Case {
        const char* Clock;
        std::uint8_t ReaderId;
        const char* Zone;
        const char* DstAfter; // after settings dst
    };
    // Both sides of the date line, and a zone without daylight saving (holding Berlin's dates).
    const std::vector<Case> cases{{"Front", 1, "America/Chicago", "current"},
                                  {"Newer", 2, "Pacific/Auckland", "current"},
                                  {"Spare", 3, "Asia/Tokyo", "off"}};
    for (const auto& c : cases) {
        ASSERT_EQ(Zelctl({"clocks", "set", c.Clock, "--time-zone", c.Zone}).Status, 0) << c.Clock;
        PutDstDates(server->Clock(c.ReaderId), c.DstAfter == std::string("off") ? "Europe/Berlin" : c.Zone, year - 1);
        server->Clock(c.ReaderId).SetTimeOptions({3600, 0});
    }
    auto clocks = Zelctl({"clocks", "--format", "json"});
    for (const auto& c : cases)
        EXPECT_EQ(Row(clocks.Json(), "name", c.Clock).value("time_zone").toString(), c.Zone);
    EXPECT_TRUE(Row(clocks.Json(), "name", "Far").value("time_zone").isNull()); // this machine's

    ASSERT_EQ(Zelctl({"time", "set", "Front", "Newer", "Spare"}).Status, 0);
    ASSERT_EQ(Zelctl({"settings", "dst", "Front", "Newer", "Spare"}).Status, 0);
    auto status = Zelctl({"status", "Front", "Newer", "Spare", "--format", "json"});
    ASSERT_EQ(status.Status, 0) << status.Err;
    for (const auto& c : cases) {
        const auto clockTime = server->Clock(c.ReaderId).Time().TotalSeconds();
        EXPECT_LE(std::abs(clockTime - zel::support::ClockZone::Now(c.Zone).TotalSeconds()), 2) << c.Clock;
        auto row = Row(status.Json(), "clock", c.Clock);
        EXPECT_LE(std::abs(row.value("difference_seconds").toInt()), 1) << c.Clock;
        EXPECT_EQ(row.value("dst").toString().toStdString(), c.DstAfter) << c.Clock;
    }

    // An unknown zone is refused with the reason, and nothing is stored.
    for (const std::vector<std::string>& refused :
         {std::vector<std::string>{"clocks", "set", "Front", "--time-zone", "Mars/Olympus_Mons"},
          {"clocks", "add", "Gate", "--reader-id", "5", "--channel", "Line A", "--time-zone", "america/chicago"}}) {
        auto outcome = Zelctl(refused);
        EXPECT_EQ(outcome.Status, 2) << outcome.Err;
        EXPECT_NE(outcome.Err.find("is not in this machine's time zone database"), std::string::npos) << outcome.Err;
    }
    clocks = Zelctl({"clocks", "--format", "json"});
    EXPECT_EQ(clocks.Json().size(), 5);
    EXPECT_EQ(Row(clocks.Json(), "name", "Front").value("time_zone").toString(), "America/Chicago");
    ASSERT_EQ(Zelctl({"clocks", "set", "Front", "--time-zone", ""}).Status, 0);
    EXPECT_TRUE(Row(Zelctl({"clocks", "--format", "json"}).Json(), "name", "Front").value("time_zone").isNull());
}

TEST_F(ZelctlTest, MenuSendPadsAShortFileAndRefusesEmptyOrLongOnes)
{
    auto write = [&](const char* name, std::size_t size) {
        const auto path = folder / name;
        std::ofstream out(path, std::ios::binary);
        for (std::size_t i = 0; i < size; ++i)
            out.put(static_cast<char>(i % 251 + 1));
        return path.string();
    };
    struct Case {
        const char* Name;
        std::size_t Size;
        int Status;
    };
    for (const Case& c : {Case{"ONE.BIN", 1, 0}, Case{"SHORT.BIN", 100, 0}, Case{"FULL.BIN", 4096, 0},
                          Case{"EMPTY.BIN", 0, 2}, Case{"LONG.BIN", 4097, 2}}) {
        const std::string file = write(c.Name, c.Size);
        const auto before = server->Clock(1).MenuProgram();
        auto dry = Zelctl({"menu", "send", "Front", file, "--dry-run"});
        EXPECT_EQ(dry.Status, c.Status) << c.Name << dry.Err;
        EXPECT_EQ(server->Clock(1).MenuProgram(), before) << c.Name << ": a dry run wrote";
        auto sent = Zelctl({"menu", "send", "Front", "Newer", file});
        ASSERT_EQ(sent.Status, c.Status) << c.Name << sent.Err;
        const auto menu = server->Clock(2).MenuProgram();
        if (c.Status) {
            EXPECT_NE(sent.Err.find(c.Name), std::string::npos) << sent.Err;
            EXPECT_EQ(server->Clock(1).MenuProgram(), before) << c.Name;
            continue;
        }
        for (std::size_t i = 0; i < menu.size(); ++i)
            ASSERT_EQ(menu[i], i < c.Size ? i % 251 + 1 : 0) << c.Name << " byte " << i;
        EXPECT_EQ(server->Clock(1).MenuProgram(), menu);
    }
    EXPECT_EQ(Zelctl({"menu", "send", "--all", (folder / "MISSING.BIN").string()}).Status, 2);
}

TEST_F(ZelctlTest, ReadsWhileAnotherProgramWritesTheSiteAndNeverWritesBesideIt)
{
    std::promise<void> opened, release;
    std::thread writer([&] { // the program, the site's one writer
        zel::data::DataSource data;
        data.OpenDatabase(site);
        opened.set_value();
        release.get_future().wait();
        data.CloseDatabase();
    });
    opened.get_future().wait();
    auto status = Zelctl({"status", "Front"});
    EXPECT_EQ(status.Status, 0) << status.Err;
    EXPECT_EQ(Zelctl({"users"}).Status, 0);
    auto import = Zelctl({"users", "import", "Front"});
    EXPECT_EQ(import.Status, 3);
    EXPECT_NE(import.Err.find(std::to_string(::getpid())), std::string::npos) << import.Err;
    release.set_value();
    writer.join();
    EXPECT_EQ(Zelctl({"users", "import", "Front"}).Status, 0);
}

// A whole site copied to a new file, and (with a PostgreSQL server at hand) to a server and back:
// the copies list the same users, clocks and channels; a destination that holds rows is refused.
TEST_F(ZelctlTest, SiteCopyMovesAWholeSiteAndRefusesToOverwrite)
{
    const std::string copy = (folder / "copy.mdb").string();
    auto copied = Zelctl({"site", "copy", "--from", site, "--to", copy, "--format", "json"});
    ASSERT_EQ(copied.Status, 0) << copied.Err;
    EXPECT_EQ(Row(copied.Json(), "table", "Users").value("rows").toInt(), 5);
    for (const char* list : {"users", "clocks", "channels"})
        EXPECT_EQ(Zelctl({"--site", copy, list, "--format", "json"}).Out, Zelctl({list, "--format", "json"}).Out)
            << list;
    auto again = Zelctl({"site", "copy", "--from", site, "--to", copy});
    EXPECT_EQ(again.Status, 3);
    EXPECT_NE(again.Err.find("copy.mdb"), std::string::npos) << again.Err;
    EXPECT_EQ(Zelctl({"site", "copy", "--from", site}).Status, 2);

    zel::test::PgCluster* cluster = zel::test::PgCluster::Shared();
    if (cluster == nullptr)
        GTEST_SKIP() << "the server half skipped: " << zel::test::PgCluster::Unavailable();
    const std::string uri = cluster->NewDatabase();
    auto up = Zelctl({"site", "copy", "--from", site, "--to", uri});
    ASSERT_EQ(up.Status, 0) << up.Err;
    const std::string back = (folder / "back.mdb").string();
    auto down = Zelctl({"site", "copy", "--from", uri, "--to", back});
    ASSERT_EQ(down.Status, 0) << down.Err;
    for (const char* list : {"users", "clocks", "channels"}) {
        EXPECT_EQ(Zelctl({"--site", uri, list, "--format", "json"}).Out, Zelctl({list, "--format", "json"}).Out)
            << list;
        EXPECT_EQ(Zelctl({"--site", back, list, "--format", "json"}).Out, Zelctl({list, "--format", "json"}).Out)
            << list;
    }
    EXPECT_EQ(Zelctl({"site", "copy", "--from", back, "--to", uri}).Status, 3); // the server holds rows now
}

} // namespace
