#include "zel/data/SiteName.h"
#include "zel/data/DataErrors.h"

#include <gtest/gtest.h>

#include <functional>

using namespace zel::data;

namespace {

long ErrorNumberOf(const std::function<void()>& work)
{
    try {
        work();
    } catch (const zel::Error& e) {
        return e.Number();
    }
    return 0;
}

} // namespace

TEST(SiteName, TellsServerUrisFromFiles)
{
    EXPECT_TRUE(IsServerSite("postgresql://u@host/zel"));
    EXPECT_TRUE(IsServerSite("postgres://host"));
    EXPECT_TRUE(IsServerSite("PostgreSQL://host/zel"));
    EXPECT_TRUE(IsServerSite("POSTGRES://host"));
    EXPECT_FALSE(IsServerSite("zel.mdb"));
    EXPECT_FALSE(IsServerSite("/srv/site/zel.mdb"));
    EXPECT_FALSE(IsServerSite("postgresql:/host"));
    EXPECT_FALSE(IsServerSite("mysql://u@host/zel"));
    EXPECT_FALSE(IsServerSite("./postgresql://x"));
    EXPECT_FALSE(IsServerSite(""));
}

TEST(SiteName, MasksThePasswordOfTheUserPart)
{
    EXPECT_EQ(MaskedSite("postgresql://u:hunter2@127.0.0.1:1/x"), "postgresql://u:****@127.0.0.1:1/x");
    EXPECT_EQ(MaskedSite("postgres://admin:s3cret@db1:5432,db2:5433/zel?sslmode=require"),
              "postgres://admin:****@db1:5432,db2:5433/zel?sslmode=require");
    EXPECT_EQ(MaskedSite("POSTGRESQL://u:pw@h"), "POSTGRESQL://u:****@h");
    // An empty password still says one was written.
    EXPECT_EQ(MaskedSite("postgresql://u:@h/zel"), "postgresql://u:****@h/zel");
}

TEST(SiteName, MasksPasswordsHoldingSeparators)
{
    EXPECT_EQ(MaskedSite("postgresql://u:p@ss@host/zel"), "postgresql://u:****@host/zel");
    EXPECT_EQ(MaskedSite("postgresql://u:a:b:c@host/zel"), "postgresql://u:****@host/zel");
    EXPECT_EQ(MaskedSite("postgresql://u:p%40ss%3Aw@host/zel"), "postgresql://u:****@host/zel");
    EXPECT_EQ(MaskedSite("postgresql://u:pa/ss@host/zel"), "postgresql://u:****@host/zel");
    EXPECT_EQ(MaskedSite("postgresql://u:pa?ss@host/zel"), "postgresql://u:****@host/zel");
    EXPECT_EQ(MaskedSite("postgresql://u:p@s/s@host"), "postgresql://u:****@host");
}

TEST(SiteName, KeepsUrisWithoutPassword)
{
    EXPECT_EQ(MaskedSite("postgresql://host/zel"), "postgresql://host/zel");
    EXPECT_EQ(MaskedSite("postgresql://u@host:5432/zel"), "postgresql://u@host:5432/zel");
    EXPECT_EQ(MaskedSite("postgresql://us%40er@host/zel"), "postgresql://us%40er@host/zel");
    EXPECT_EQ(MaskedSite("postgresql://"), "postgresql://");
    EXPECT_EQ(MaskedSite("postgresql:///zel?host=/run/postgresql"), "postgresql:///zel?host=/run/postgresql");
    // An '@' in the query is no user part.
    EXPECT_EQ(MaskedSite("postgresql://host/zel?application_name=a:b@c"),
              "postgresql://host/zel?application_name=a:b@c");
}

TEST(SiteName, MasksAPasswordOfTheQuery)
{
    EXPECT_EQ(MaskedSite("postgresql://u@host/zel?password=hunter2"), "postgresql://u@host/zel?password=****");
    EXPECT_EQ(MaskedSite("postgresql://host/zel?sslmode=require&password=x%26y&connect_timeout=5"),
              "postgresql://host/zel?sslmode=require&password=****&connect_timeout=5");
    EXPECT_EQ(MaskedSite("postgresql://host/zel?PASSWORD=abc"), "postgresql://host/zel?PASSWORD=****");
    EXPECT_EQ(MaskedSite("postgresql://host/zel?pass%77ord=abc"), "postgresql://host/zel?pass%77ord=****");
    // An unencoded '&' in the password: the rest up to the next "key=value" is masked too.
    EXPECT_EQ(MaskedSite("postgresql://host/zel?password=a&b&c&sslmode=disable"),
              "postgresql://host/zel?password=****&sslmode=disable");
    EXPECT_EQ(MaskedSite("postgresql://u:one@host/zel?password=two"), "postgresql://u:****@host/zel?password=****");
    EXPECT_EQ(MaskedSite("postgresql://host/zel?passwordless=1"), "postgresql://host/zel?passwordless=1");
}

TEST(SiteName, KeepsFilePaths)
{
    EXPECT_EQ(MaskedSite("zel.mdb"), "zel.mdb");
    EXPECT_EQ(MaskedSite("/srv/u:secret@host/zel.mdb"), "/srv/u:secret@host/zel.mdb");
    EXPECT_EQ(MaskedSite("site?password=x.mdb"), "site?password=x.mdb");
    EXPECT_EQ(MaskedSite(""), "");
}

TEST(SiteName, MasksTheSiteAndItsPasswordInMessages)
{
    const std::string site = "postgresql://u:p%40ssw0rd@host/zel";
    EXPECT_EQ(MaskSiteIn("cannot open '" + site + "': refused", site),
              "cannot open 'postgresql://u:****@host/zel': refused");
    EXPECT_EQ(MaskSiteIn("password p%40ssw0rd or p@ssw0rd refused", site), "password **** or **** refused");
    // Short passwords are not hunted in free text; the site itself still is.
    EXPECT_EQ(MaskSiteIn("a postgresql://u:a@h b", "postgresql://u:a@h"), "a postgresql://u:****@h b");
    EXPECT_EQ(MaskSiteIn("zel.mdb: not a site", "zel.mdb"), "zel.mdb: not a site");
}

TEST(SiteName, MasksEveryUriInAText)
{
    EXPECT_EQ(MaskSitesIn("unknown option '--sitee=postgresql://u:pw@h/x'"),
              "unknown option '--sitee=postgresql://u:****@h/x'");
    EXPECT_EQ(MaskSitesIn("from POSTGRES://a:b@h to postgresql://c:d@h/z?password=e\nend"),
              "from POSTGRES://a:****@h to postgresql://c:****@h/z?password=****\nend");
    EXPECT_EQ(MaskSitesIn("mypostgresql://a:b@h"), "mypostgresql://a:b@h");
    EXPECT_EQ(MaskSitesIn("no site here"), "no site here");
    EXPECT_EQ(MaskSiteIn("other postgresql://x:secret@h", "zel.mdb"), "other postgresql://x:****@h");
}

TEST(SiteName, TakesTheSiteFromTheOptionThenTheEnvironment)
{
    EXPECT_EQ(ChooseSite(std::string_view("a.mdb"), "b.mdb"), "a.mdb");
    EXPECT_EQ(ChooseSite(std::string_view(), "b.mdb"), "b.mdb");
    EXPECT_EQ(ChooseSite(std::string_view(), ""), DefaultDatabaseFileName);
    EXPECT_EQ(ChooseSite(std::string_view(), nullptr), "zel.mdb");

    using Args = std::vector<std::string>;
    EXPECT_EQ(ChooseSite(Args{"--site", "postgresql://h/zel"}, "b.mdb"), "postgresql://h/zel");
    EXPECT_EQ(ChooseSite(Args{"-platform", "offscreen", "--site=x.mdb"}, "b.mdb"), "x.mdb");
    EXPECT_EQ(ChooseSite(Args{"-platform", "offscreen"}, "b.mdb"), "b.mdb");
    EXPECT_EQ(ChooseSite(Args{}, nullptr), "zel.mdb");
    EXPECT_EQ(ChooseSite(Args{"--", "--site", "x.mdb"}, nullptr), "zel.mdb");
}

TEST(SiteName, RefusesASiteOptionWithoutValueOrTwice)
{
    EXPECT_EQ(ErrorNumberOf([] { SiteOption({"--site"}); }), errc::InvalidArgument);
    EXPECT_EQ(ErrorNumberOf([] { SiteOption({"--site="}); }), errc::InvalidArgument);
    EXPECT_EQ(ErrorNumberOf([] { SiteOption({"--site", "--other"}); }), errc::InvalidArgument);
    EXPECT_EQ(ErrorNumberOf([] { SiteOption({"--site", "a", "--site=b"}); }), errc::InvalidArgument);
    EXPECT_FALSE(SiteOption({"--sites", "a"}).has_value());
}
