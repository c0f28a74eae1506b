#include "TestRegistry.h"

#include "MessageRecorder.h"
#include "MissingDatabaseDialog.h"
#include "modMain.h"
#include "zel/Error.h"
#include "zel/data/SiteErrors.h"
#include "zel/support/MessagePump.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

namespace zel::ui::test {
namespace {

struct Question {
    int Count = 0;
    QString FileName;
    QString Folder;
};

// The site database is opened once per thread, so every start-up runs on a thread of its own.
StartupResult StartIn(const QString& folder, bool create, Question& question)
{
    StartupResult result = StartupResult::Failed;
    std::thread thread([&] {
        result = OpenSiteDatabase(folder, nullptr, [&](const QString& fileName, const QString& where) {
            ++question.Count;
            question.FileName = fileName;
            question.Folder = where;
            return create;
        });
    });
    thread.join();
    return result;
}

} // namespace

class StartupTest : public QObject {
    Q_OBJECT

private slots:
    void MissingFileAndQuitCreatesNothing()
    {
        QTemporaryDir dir;
        MessageRecorder messages;
        Question question;
        QCOMPARE(StartIn(dir.path(), false, question), StartupResult::Quit);
        QCOMPARE(question.Count, 1);
        QCOMPARE(question.FileName, QStringLiteral("zel.mdb"));
        QCOMPARE(question.Folder, dir.path());
        QVERIFY(!QFileInfo::exists(dir.filePath("zel.mdb")));
        QCOMPARE(messages.Count(), 0);
    }

    void MissingFileAndCreateOpensNewDatabase()
    {
        QTemporaryDir dir;
        MessageRecorder messages;
        Question question;
        QCOMPARE(StartIn(dir.path(), true, question), StartupResult::Opened);
        QCOMPARE(question.Count, 1);
        QVERIFY(QFileInfo::exists(dir.filePath("zel.mdb")));
        QCOMPARE(DatabasePath(), dir.filePath("zel.mdb"));
        QCOMPARE(messages.Count(), 0);

        // A second start finds the file and asks nothing.
        Question again;
        QCOMPARE(StartIn(dir.path(), false, again), StartupResult::Opened);
        QCOMPARE(again.Count, 0);
    }

    void FileThatIsNoSiteDatabaseIsReported()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath("zel.mdb"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("this is not a database, just some text that is long enough to have a header");
        file.close();
        MessageRecorder messages;
        Question question;
        QCOMPARE(StartIn(dir.path(), true, question), StartupResult::Failed);
        QCOMPARE(question.Count, 0);
        QCOMPARE(messages.Count(), 1);
        QVERIFY2(messages.Last().text.startsWith(QStringLiteral("Run-time error '3343':\n\n")),
                 qPrintable(messages.Last().text));
        QCOMPARE(messages.Last().icon, MsgIcon::Critical);
        QCOMPARE(messages.Last().title, AppTitle());
    }

    void CreateInMissingFolderIsReported()
    {
        QTemporaryDir dir;
        MessageRecorder messages;
        Question question;
        QCOMPARE(StartIn(dir.filePath("no/such/folder"), true, question), StartupResult::Failed);
        QCOMPARE(question.Count, 1);
        QCOMPARE(messages.Count(), 1);
        QVERIFY(messages.Last().text.startsWith(QStringLiteral("Run-time error '")));
    }

    void ServerSiteThatFailsIsReportedWithoutItsPassword()
    {
        // Nothing listens on port 1. A server site is never created nor offered read-only.
        const QString uri = QStringLiteral("postgresql://u:hunter2@127.0.0.1:1/x");
        MessageRecorder messages;
        int asked = 0;
        StartupResult result = StartupResult::Opened;
        std::thread thread([&] {
            result = OpenSite(
                uri, nullptr,
                [&](const QString&, const QString&) {
                    ++asked;
                    return true;
                },
                [&](const zel::data::SiteWriteAccessError&) {
                    ++asked;
                    return true;
                });
        });
        thread.join();
        QCOMPARE(result, StartupResult::Failed);
        QCOMPARE(asked, 0);
        QCOMPARE(messages.Count(), 1);
        const QString text = messages.Last().text;
        QVERIFY2(text.startsWith(QStringLiteral("Run-time error '")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("\"postgresql://u:****@127.0.0.1:1/x\"")), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("hunter2")), qPrintable(text));
        QCOMPARE(messages.Last().icon, MsgIcon::Critical);
    }

    void SiteComesFromTheOptionThenTheEnvironment()
    {
        const QByteArray saved = qgetenv("ZEL_SITE");
        const bool had = qEnvironmentVariableIsSet("ZEL_SITE");
        qputenv("ZEL_SITE", "from-environment.mdb");
        QCOMPARE(ChosenSite({QStringLiteral("ZelMaintenance"), QStringLiteral("--site"), QStringLiteral("a.mdb")}),
                 QStringLiteral("a.mdb"));
        QCOMPARE(ChosenSite({QStringLiteral("ZelMaintenance"), QStringLiteral("--site=postgresql://h/zel")}),
                 QStringLiteral("postgresql://h/zel"));
        QCOMPARE(ChosenSite({QStringLiteral("ZelMaintenance")}), QStringLiteral("from-environment.mdb"));
        qunsetenv("ZEL_SITE");
        QCOMPARE(ChosenSite({QStringLiteral("ZelMaintenance")}), QStringLiteral("zel.mdb"));
        long number = 0;
        try {
            ChosenSite({QStringLiteral("ZelMaintenance"), QStringLiteral("--site")});
        } catch (const zel::Error& e) {
            number = e.Number();
        }
        QCOMPARE(number, 5L);
        if (had)
            qputenv("ZEL_SITE", saved);
    }

    void MessagePumpRunsPendingEvents()
    {
        bool ran = false;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&] { ran = true; }, Qt::QueuedConnection);
        zel::support::PumpMessages(); // the library's default does nothing
        QVERIFY(!ran);
        InstallMessagePump();
        zel::support::PumpMessages();
        QVERIFY(ran);
        zel::support::SetMessagePump({});
    }

    void ErrorTextCarriesNumberAndDescription()
    {
        QCOMPARE(StartupErrorText(53, QStringLiteral("File not found")),
                 QStringLiteral("Run-time error '53':\n\nFile not found"));
        QCOMPARE(StartupErrorText(-2147467259L, QStringLiteral("x")),
                 QStringLiteral("Run-time error '-2147467259':\n\nx"));
    }
};

class MissingDatabaseDialogTest : public QObject {
    Q_OBJECT

private slots:
    void SaysWhichFileInWhichFolder()
    {
        MissingDatabaseDialog dialog(QStringLiteral("zel.mdb"), QStringLiteral("/srv/site"));
        auto* message = dialog.findChild<QLabel*>(QStringLiteral("lblMessage"));
        QVERIFY(message != nullptr);
        QVERIFY(message->text().contains(QStringLiteral("\"zel.mdb\"")));
        QVERIFY(message->text().contains(QStringLiteral("\"/srv/site\"")));
    }

    void CreateAcceptsAndQuitRejects()
    {
        for (const char* button : {"cmdCreate", "cmdQuit"}) {
            MissingDatabaseDialog dialog(QStringLiteral("zel.mdb"), QStringLiteral("/tmp"));
            dialog.open();
            auto* cmd = dialog.findChild<QPushButton*>(QString::fromLatin1(button));
            QVERIFY(cmd != nullptr);
            QTest::mouseClick(cmd, Qt::LeftButton);
            QCOMPARE(dialog.result(), QString::fromLatin1(button) == QStringLiteral("cmdCreate")
                                          ? int(QDialog::Accepted)
                                          : int(QDialog::Rejected));
        }
    }

    void QuitIsTheDefault()
    {
        MissingDatabaseDialog dialog(QStringLiteral("zel.mdb"), QStringLiteral("/tmp"));
        QVERIFY(dialog.findChild<QPushButton*>(QStringLiteral("cmdQuit"))->isDefault());
        // Enter quits: the focus starts on Quit, not on Create.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.focusWidget(), dialog.findChild<QPushButton*>(QStringLiteral("cmdQuit")));
    }
};

ZEL_REGISTER_TEST(StartupTest);
ZEL_REGISTER_TEST(MissingDatabaseDialogTest);

} // namespace zel::ui::test

#include "StartupTest.moc"
