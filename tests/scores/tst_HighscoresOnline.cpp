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
    TServiceProcess FService;

    // One player at the window: details typed, best score set, one synchronisation.
    static QString Synchronize(const QString &AName, const QString &APassword, int AScore)
    {
        Settings().SetScore(AScore);
        THighscoresForm form(nullptr);
        form.show();
        for (const auto &[edit, text] :
             {std::pair{"NameEdt", AName},
              std::pair{"EmailEdt", AName + QStringLiteral("@example.org")},
              std::pair{"PasswordEdt", APassword}}) {
            auto *field = form.findChild<QLineEdit *>(QLatin1String(edit));
            field->clear();
            QTest::keyClicks(field, text);
        }
        QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("SyncBtn")), Qt::LeftButton);
        const QString footer = form.findChild<QLabel *>(QStringLiteral("Label2"))->text();
        form.close();
        return footer;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Ostrevan"));
        QCoreApplication::setApplicationName(QStringLiteral("Tambrel 3.0"));
        QVERIFY(FService.Start(
            {QStringLiteral("--database"), FData.filePath(QStringLiteral("scores.sqlite"))}));
        QDir().mkpath(TSettings::StoreFolder());
        TIniFile store;
        store.SetValue(QStringLiteral("service"), QStringLiteral("host"),
                       QStringLiteral("127.0.0.1:%1").arg(FService.Port()));
        store.Write(TSettings::StoreFileName());
        Settings().Load();
    }

    void cleanupTestCase() { QCOMPARE(FService.Stop(), 0); }

    void playersMeetAtTheService()
    {
        TDialogAnswerer answerer({});
        QVERIFY(Synchronize(QStringLiteral("Anna"), QStringLiteral("first secret"), 120)
                    .contains(QStringLiteral("was sent")));
        QCOMPARE(Settings().WebTopName(), QStringLiteral("Anna"));
        QCOMPARE(Settings().WebTopScore(), 120);

        QVERIFY(Synchronize(QStringLiteral("Boris"), QStringLiteral("other secret"), 300)
                    .contains(QStringLiteral("was sent")));
        QCOMPARE(Settings().WebTopName(), QStringLiteral("Boris"));
        QCOMPARE(Settings().WebTopScore(), 300);

        // Someone else under Anna's name is refused, and told so; the top result still comes.
        const QString refused = Synchronize(QStringLiteral("Anna"), QStringLiteral("guess"), 900);
        QVERIFY2(refused.contains(QStringLiteral("wrong password for this name")),
                 qPrintable(refused));
        QCOMPARE(Settings().WebTopName(), QStringLiteral("Boris"));
        QCOMPARE(Settings().WebTopScore(), 300);
        QVERIFY(answerer.MessageBoxes().isEmpty());

        // What the window stored is in the file, the password not in plain text.
        TSettings stored;
        stored.Load();
        QCOMPARE(stored.WebTopName(), QStringLiteral("Boris"));
        QCOMPARE(stored.Name(), QStringLiteral("Anna"));
        QCOMPARE(stored.Password(), QStringLiteral("guess"));
        QFile file(TSettings::StoreFileName());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains("guess"));
        // The service logs no password, no e-mail and no query.
        const QString log = FService.Errors();
        for (const QString &secret :
             {QStringLiteral("first secret"), QStringLiteral("first%20secret"),
              QStringLiteral("guess"), QStringLiteral("example.org"), QStringLiteral("password=")})
            QVERIFY2(!log.contains(secret), qPrintable(secret));
    }
};

TAMBREL_TEST_MAIN(TestHighscoresOnline, QApplication)
#include "tst_HighscoresOnline.moc"
