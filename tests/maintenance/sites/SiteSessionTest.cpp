// Sites from the program: the session opens the site it is given, and switching leaves the open
// site whole (an unsaved entry asked about, the writer lock given up) and opens the other with
// every start-up check, or opens the one left again. Recent sites are remembered without
// passwords.
#include "SiteFixture.h"
#include "SitesTestSupport.h"

#include "MessageRecorder.h"
#include "RecentSites.h"
#include "SiteSession.h"
#include "editors/EditCommandBar.h"
#include "editors/UserListEditor.h"
#include "frmOpenSite.h"
#include "pages/frmMain.h"
#include "zel/data/DataSource.h"
#include "zel/data/IStore.h"
#include "zel/data/SiteErrors.h"
#include "zel/data/UserDescriptionList.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTest>

namespace zel::ui::test {
namespace {

// The name of the first user of the thread's open site.
std::string FirstUser()
{
    auto users = zel::data::DataSource().GetUserDescriptionList();
    return users->Count() > 0 ? users->Item(1)->Name() : std::string();
}

} // namespace

class SiteSessionTest : public QObject {
    Q_OBJECT

    // Each case: sites A (user Ann) and B (user Bea), the preferences in a file of the case.
    std::unique_ptr<QTemporaryDir> mDir;
    QString mA, mB;
    std::unique_ptr<RecentSites> mRecent;
    int mCreateAsked = 0;
    bool mCreate = false;
    int mReadOnlyAsked = 0;

    std::unique_ptr<SiteSession> NewSession()
    {
        return std::make_unique<SiteSession>(
            *mRecent,
            [this](const QString&, const QString&) {
                ++mCreateAsked;
                return mCreate;
            },
            [this](const zel::data::SiteWriteAccessError&) {
                ++mReadOnlyAsked;
                return true;
            });
    }

private slots:
    void init()
    {
        mDir = std::make_unique<QTemporaryDir>();
        mA = MakeSiteFile(*mDir, QStringLiteral("a.mdb"), {{"1", "Ann"}});
        mB = MakeSiteFile(*mDir, QStringLiteral("b.mdb"), {{"2", "Bea"}});
        mRecent = std::make_unique<RecentSites>(mDir->filePath(QStringLiteral("prefs.ini")));
        mCreateAsked = mReadOnlyAsked = 0;
        mCreate = false;
    }

    void cleanup() { SetSiteChooser({}); }

    void StartShowsTheWindowNamingTheSiteAndRemembersIt()
    {
        auto session = NewSession();
        QCOMPARE(session->Start(mA), StartupResult::Opened);
        QVERIFY(session->Window()->isVisible());
        QCOMPARE(session->Window()->windowTitle(), QStringLiteral("ZEL Maintenance - ") + mA);
        QCOMPARE(mRecent->Sites(), QStringList{mA});
        auto* recent = session->Window()->findChild<QAction*>(QStringLiteral("mnuFileRecent1"));
        QVERIFY(recent != nullptr);
        QCOMPARE(recent->data().toString(), mA);
        QCOMPARE(FirstUser(), "Ann");
    }

    void SwitchingLeavesTheFirstSiteAndOpensTheOther()
    {
        auto session = NewSession();
        QCOMPARE(session->Start(mA), StartupResult::Opened);
        zel::data::DataSource().GetUserDescriptionList()->Add("3", "Cy"); // saved at once
        QVERIFY(!OthersCanWrite(mA));

        QVERIFY(session->SwitchTo(mB));
        QCOMPARE(session->Site(), mB);
        QCOMPARE(FirstUser(), "Bea");
        QCOMPARE(session->Window()->windowTitle(), QStringLiteral("ZEL Maintenance - ") + mB);
        QCOMPARE(mRecent->Sites(), (QStringList{mB, mA}));
        // The site left has no writer any more, and holds what was saved.
        QVERIFY(OthersCanWrite(mA));
        QVERIFY(session->SwitchTo(mA));
        QCOMPARE(zel::data::DataSource().GetUserDescriptionList()->Count(), 2);
        QCOMPARE(mRecent->Sites(), (QStringList{mA, mB}));
    }

    void AnUnsavedEntryIsAskedAboutFirst()
    {
        auto session = NewSession();
        QCOMPARE(session->Start(mA), StartupResult::Opened);
        session->Window()->ListBar_ItemClick(1);
        auto* editor = session->Window()->findChild<UserListEditor*>();
        editor->CommandBar()->findChild<QPushButton*>(QStringLiteral("cmdAdd"))->click();
        QVERIFY(session->Window()->HasPendingEdits());

        MessageRecorder messages;
        messages.QueueAnswer(MsgResult::No);
        QVERIFY(!session->SwitchTo(mB));
        QCOMPARE(messages.Count(), 1);
        QCOMPARE(messages.Last().title, QStringLiteral("Open Site"));
        QCOMPARE(messages.Last().defaultButton, MsgResult::No);
        QCOMPARE(session->Site(), mA);
        QCOMPARE(editor->EditMode(), 1); // still adding

        messages.QueueAnswer(MsgResult::Yes);
        QVERIFY(session->SwitchTo(mB));
        QCOMPARE(session->Site(), mB);
    }

    void ASiteThatCannotBeOpenedBringsTheOneLeftBack()
    {
        auto session = NewSession();
        QCOMPARE(session->Start(mA), StartupResult::Opened);
        const QString junk = mDir->filePath(QStringLiteral("junk.mdb"));
        WriteBytes(junk, "not a site database at all");
        MessageRecorder messages;
        QVERIFY(!session->SwitchTo(junk));
        QCOMPARE(messages.Count(), 1);
        QCOMPARE(messages.Last().icon, MsgIcon::Critical);
        QVERIFY2(messages.Last().text.contains(QStringLiteral("3343")), qPrintable(messages.Last().text));
        QCOMPARE(session->Site(), mA);
        QVERIFY(session->Window() != nullptr);
        QCOMPARE(FirstUser(), "Ann");

        // A missing file: asked about while the open site stays (its window too); Cancel keeps
        // it, Create makes the file.
        const QString missing = mDir->filePath(QStringLiteral("new.mdb"));
        const frmMain* before = session->Window();
        QVERIFY(!session->SwitchTo(missing));
        QCOMPARE(mCreateAsked, 1);
        QCOMPARE(session->Site(), mA);
        QCOMPARE(session->Window(), before);
        mCreate = true;
        QVERIFY(session->SwitchTo(missing));
        QCOMPARE(session->Site(), missing);
        QCOMPARE(mRecent->Sites(), (QStringList{missing, mA}));
    }

    void ASiteAnotherProgramWritesOpensReadOnlyWhenChosen()
    {
        const OtherWriter other(mB);
        QVERIFY(other.Holding());
        auto session = NewSession();
        QCOMPARE(session->Start(mA), StartupResult::Opened);
        QVERIFY(session->SwitchTo(mB));
        QCOMPARE(mReadOnlyAsked, 1);
        QVERIFY(zel::data::DataSource().IsReadOnly());
        QCOMPARE(session->Window()->windowTitle(), QStringLiteral("ZEL Maintenance (read-only) - ") + mB);
    }

    void NewSiteMakesAnEmptySiteAndRefusesAnExistingFile()
    {
        auto session = NewSession();
        QCOMPARE(session->Start(mA), StartupResult::Opened);
        const QString fresh = mDir->filePath(QStringLiteral("fresh.mdb"));
        QVERIFY(session->SwitchTo(fresh, true));
        QCOMPARE(session->Site(), fresh);
        QCOMPARE(zel::data::DataSource().GetUserDescriptionList()->Count(), 0);
        QCOMPARE(mCreateAsked, 0);

        MessageRecorder messages;
        QVERIFY(!session->SwitchTo(mB, true));
        QCOMPARE(messages.Count(), 1);
        QCOMPARE(messages.Last().title, QStringLiteral("New Site"));
        QVERIFY(messages.Last().text.startsWith(QStringLiteral("The new site database \"") + mB));
        QCOMPARE(session->Site(), fresh);
    }

    void TheFileMenuOpensSitesThroughTheSession()
    {
        auto session = NewSession();
        QCOMPARE(session->Start(mA), StartupResult::Opened);
        frmOpenSite::Purpose asked = frmOpenSite::Purpose::New;
        SetSiteChooser([&](QWidget*, frmOpenSite::Purpose purpose) {
            asked = purpose;
            return mB;
        });
        session->Window()->findChild<QAction*>(QStringLiteral("mnuFileOpenSite"))->trigger();
        QCOMPARE(asked, frmOpenSite::Purpose::Open);
        QCoreApplication::processEvents(); // the switch comes once the menu's handler has returned
        QCOMPARE(session->Site(), mB);

        // The recent sites: B (open now), then A.
        auto* previous = session->Window()->findChild<QAction*>(QStringLiteral("mnuFileRecent2"));
        QCOMPARE(previous->data().toString(), mA);
        previous->trigger();
        QCoreApplication::processEvents();
        QCOMPARE(session->Site(), mA);
    }

    void TheSiteOpenedLastIsTakenOnlyWhenNoneIsGiven()
    {
        const QByteArray saved = qgetenv("ZEL_SITE");
        qunsetenv("ZEL_SITE");
        const QString remembered = QStringLiteral("/srv/zel/last.mdb");
        QCOMPARE(ChosenSite({QStringLiteral("ZelMaintenance")}, remembered), remembered);
        QCOMPARE(ChosenSite({QStringLiteral("ZelMaintenance")}, {}), QStringLiteral("zel.mdb"));
        QCOMPARE(ChosenSite({QStringLiteral("ZelMaintenance"), QStringLiteral("--site=given.mdb")}, remembered),
                 QStringLiteral("given.mdb"));
        qputenv("ZEL_SITE", "from-environment.mdb");
        QCOMPARE(ChosenSite({QStringLiteral("ZelMaintenance")}, remembered), QStringLiteral("from-environment.mdb"));
        if (saved.isNull())
            qunsetenv("ZEL_SITE");
        else
            qputenv("ZEL_SITE", saved);
    }

    void RecentSitesKeepNoPasswordAndTheNewestEight()
    {
        const struct {
            const char* Given;
            const char* Kept;
        } uris[] = {
            {"postgresql://ann:s3cret@db.example.org:5432/zel", "postgresql://ann@db.example.org:5432/zel"},
            {"postgres://ann@db/zel?sslmode=require&password=s3cret", "postgres://ann@db/zel?sslmode=require"},
            {"postgresql://ann:p%40ss@db/zel?password=x", "postgresql://ann@db/zel"},
            {"postgresql://db/zel?service=north", "postgresql://db/zel?service=north"},
            {"/srv/zel/user:name@host.mdb", "/srv/zel/user:name@host.mdb"},
        };
        for (const auto& uri : uris)
            QCOMPARE(RecentSites::WithoutPassword(QString::fromLatin1(uri.Given)), QString::fromLatin1(uri.Kept));

        const QString file = mDir->filePath(QStringLiteral("recent.ini"));
        {
            RecentSites recent(file);
            for (int i = 1; i <= 9; ++i)
                recent.Remember(QStringLiteral("/srv/site%1.mdb").arg(i));
            recent.Remember(QStringLiteral("/srv/site5.mdb"));
            recent.Remember(QStringLiteral("postgresql://ann:s3cret@db/zel"));
        }
        RecentSites again(file);
        QCOMPARE(again.Sites(),
                 (QStringList{"postgresql://ann@db/zel", "/srv/site5.mdb", "/srv/site9.mdb", "/srv/site8.mdb",
                              "/srv/site7.mdb", "/srv/site6.mdb", "/srv/site4.mdb", "/srv/site3.mdb"}));
        QCOMPARE(again.Last(), QStringLiteral("postgresql://ann@db/zel"));
        QFile stored(file);
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QVERIFY(!stored.readAll().contains("s3cret"));
    }
};

ZEL_REGISTER_SITE_TEST(SiteSessionTest);

} // namespace zel::ui::test

#include "SiteSessionTest.moc"
