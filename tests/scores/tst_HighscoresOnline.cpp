/*
 * Drives the high-score window and its synchronisation against a real score service, started as a
 * separate process with a fresh database in a temporary directory. initTestCase must run first. It
 * starts the service and writes the service's address into the settings store, which the shared
 * Settings() object then loads. Synchronize fills in the window's fields, presses the sync button
 * and returns the footer text. The checks then read back what the window left in Settings() and in
 * the store file. exchangeWithoutAWindow runs THighscoreSync directly against the same service, so
 * the players registered by the earlier test are still there.
 */
#include "lang/Translations.h"
#include "scores/HighscoreSync.h"
#include "scores/HighscoresForm.h"
#include "scores/IniFile.h"
#include "scores/Settings.h"
#include "tests/common/DialogAnswerer.h"
#include "tests/common/TestMain.h"
#include "tests/server/ServiceProcess.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// The high-score window against the real service, started for the test on a free port.
class TestHighscoresOnline : public QObject
{
    Q_OBJECT

    QTemporaryDir FData;
    // Lives for the whole test case, so every test function talks to the same service and the same
    // database.
    TServiceProcess FService;

    // One player at the window: details typed, best score set, one synchronisation.
    static QString Synchronize(const QString &AName, const QString &APassword, int AScore)
    {
        // The score is stored in the shared settings before the window is built; the checks show
        // that the score set here is the one read back as the web top score.
        Settings().SetScore(AScore);
        THighscoresForm form(nullptr);
        form.show();
        for (const auto &[edit, text] :
             {std::pair{"NameEdt", AName},
              std::pair{"EmailEdt", AName + QStringLiteral("@example.org")},
              std::pair{"PasswordEdt", APassword}}) {
            auto *field = form.findChild<QLineEdit *>(QLatin1String(edit));
            // A field can already hold details stored by an earlier synchronisation; clearing it
            // keeps keyClicks from appending to them.
            field->clear();
            QTest::keyClicks(field, text);
        }
        QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("SyncBtn")), Qt::LeftButton);
        // The click runs the whole synchronisation before returning, so the footer already holds
        // its outcome here.
        const QString footer = form.findChild<QLabel *>(QStringLiteral("Label2"))->text();
        form.close();
        return footer;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // These names are set before any settings store path is asked for below.
        QCoreApplication::setOrganizationName(QStringLiteral("Ostrevan"));
        QCoreApplication::setApplicationName(QStringLiteral("Tambrel 3.0"));
        // The database file lives in the fresh temporary directory, so each run starts with no
        // registered players.
        QVERIFY(FService.Start(
            {QStringLiteral("--database"), FData.filePath(QStringLiteral("scores.sqlite"))}));
        QDir().mkpath(TSettings::StoreFolder());
        TIniFile store;
        store.SetValue(QStringLiteral("service"), QStringLiteral("host"),
                       QStringLiteral("127.0.0.1:%1").arg(FService.Port()));
        store.Write(TSettings::StoreFileName());
        Settings().Load();
    }

    // Stop yields the service's exit code, and zero is required.
    void cleanupTestCase() { QCOMPARE(FService.Stop(), 0); }

    void playersMeetAtTheService()
    {
        // Kept for the whole test, so any message box shown during the three synchronisations is
        // recorded; the last checks require none.
        TDialogAnswerer answerer({});
        QVERIFY(Synchronize(QStringLiteral("Anna"), QStringLiteral("first secret"), 120)
                    .contains(QStringLiteral("was sent")));
        QCOMPARE(Settings().WebTopName(), QStringLiteral("Anna"));
        QCOMPARE(Settings().WebTopScore(), 120);

        QVERIFY(Synchronize(QStringLiteral("Boris"), QStringLiteral("other secret"), 300)
                    .contains(QStringLiteral("was sent")));
        // Boris's higher score replaces Anna's as the service's top result.
        QCOMPARE(Settings().WebTopName(), QStringLiteral("Boris"));
        QCOMPARE(Settings().WebTopScore(), 300);

        // Someone else under Anna's name is refused, and told so; the top result still comes.
        const QString refused = Synchronize(QStringLiteral("Anna"), QStringLiteral("guess"), 900);
        QVERIFY2(refused.contains(QStringLiteral("wrong password for this name")),
                 qPrintable(refused));
        // The wrong password keeps the 900 out, so the top result is still Boris with 300.
        QCOMPARE(Settings().WebTopName(), QStringLiteral("Boris"));
        QCOMPARE(Settings().WebTopScore(), 300);
        QVERIFY(answerer.MessageBoxes().isEmpty());

        // What the window stored is in the file, the password not in plain text.
        TSettings stored;
        // A second TSettings object reads the file anew, so these checks see what was written, not
        // what is held in memory; the window keeps the refused name and password too.
        stored.Load();
        QCOMPARE(stored.WebTopName(), QStringLiteral("Boris"));
        QCOMPARE(stored.Name(), QStringLiteral("Anna"));
        QCOMPARE(stored.Password(), QStringLiteral("guess"));
        QFile file(TSettings::StoreFileName());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The raw bytes are searched, so the check fails if "guess" appears anywhere in the file.
        QVERIFY(!file.readAll().contains("guess"));
        // The service logs no password, no e-mail and no query.
        const QString log = FService.Errors();
        for (const QString &secret :
             {QStringLiteral("first secret"), QStringLiteral("first%20secret"),
              QStringLiteral("guess"), QStringLiteral("example.org"), QStringLiteral("password=")})
            QVERIFY2(!log.contains(secret), qPrintable(secret));
    }

    // The exchange alone, as a player's first tries meet the real service: every refusal
    // completes the synchronisation and is told in the player's language.
    void exchangeWithoutAWindow_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("footer");
        QTest::newRow("empty password")
            << QStringLiteral("en") << QStringLiteral("Newcomer") << QString()
            << QStringLiteral("The service did not take your score: password is required.");
        QTest::newRow("empty password, Russian")
            << QStringLiteral("ru") << QStringLiteral("Newcomer") << QString()
            << QStringLiteral("Сервер не принял ваш результат: нужно указать пароль.");
        QTest::newRow("empty name, French")
            << QStringLiteral("fr") << QString() << QStringLiteral("pw")
            << QStringLiteral("Le service n'a pas accepté votre score : le nom est obligatoire.");
        QTest::newRow("first submission registers")
            << QStringLiteral("en") << QStringLiteral("Clara") << QStringLiteral("pw")
            << QStringLiteral("Your best score was sent");
    }

    void exchangeWithoutAWindow()
    {
        QFETCH(QString, language);
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, footer);
        // Footers are translated when the exchange runs. English is restored before the checks,
        // because a failing check returns early and would otherwise leave later rows in another
        // language.
        TTranslations::Instance().SetInterfaceLanguage(language);
        Settings().SetScore(50);
        TRestClient client(THighscoresForm::ServiceBaseUrl());
        THighscoreSync::TEntries entries;
        entries.Name = name;
        entries.Password = password;
        entries.ServiceHost = Settings().ServiceHost();
        const THighscoreSync::TOutcome outcome = THighscoreSync(client).Run(entries);
        TTranslations::Instance().SetInterfaceLanguage(QStringLiteral("en"));
        // Only the start of each footer is compared, so the registration row need not match the
        // rest of its text.
        QVERIFY2(outcome.Footer.startsWith(footer), qPrintable(outcome.Footer));
        // A refusal is reported in the footer only, never as a notice.
        QCOMPARE(outcome.Notice, QString());
        // The entered name is stored even when the service refuses it, an empty name included.
        QCOMPARE(Settings().Name(), name);
        // The top result is still fetched after a refusal; the players in the shared database keep
        // it from being empty.
        QVERIFY(!Settings().WebTopName().isEmpty());
    }
};

// QApplication rather than QCoreApplication, as the test builds widgets.
TAMBREL_TEST_MAIN(TestHighscoresOnline, QApplication)
#include "tst_HighscoresOnline.moc"
