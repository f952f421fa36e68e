/*
 * Tests how TSettings keeps the player's name, email, password, best score and web top entry in an
 * INI store under the config folder, driving it through Load and Save and then inspecting the file
 * with TIniFile and TPasswordVault. init clears the store folder before each test, so every case
 * starts with nothing stored. Some cases run a separate probe program with a chosen environment,
 * so that a save and a later load happen in different processes while the secret service or the
 * key file is made absent in between. Which password branch is checked depends on
 * TAMBREL_EXPECT_SECRET_SERVICE.
 */
#include "core/Error.h"
#include "scores/PasswordVault.h"
#include "scores/Settings.h"
#include "tests/common/ErrorOf.h"
#include "tests/common/TestMain.h"

#include "scores/IniFile.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <sys/stat.h>

// Runs twice: once with a real secret service answering (TAMBREL_EXPECT_SECRET_SERVICE=1) and
// once with none, where the password is sealed with the user's key file.
class TestSettings : public QObject
{
    Q_OBJECT

    static bool SecretServiceExpected() { return qgetenv("TAMBREL_EXPECT_SECRET_SERVICE") == "1"; }

    // Reads a whole file, giving an empty array when it cannot be opened, so a missing file reads
    // as empty rather than stopping the test here.
    static QByteArray FileBytes(const QString &APath)
    {
        QFile file(APath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static void WriteFile(const QString &APath, const QByteArray &AContent)
    {
        // Creates the parent folders first, because tests write the store before anything has made
        // its folder.
        QDir().mkpath(QFileInfo(APath).absolutePath());
        QFile file(APath);
        // Aborts the whole run on failure, since every later check in the test would depend on
        // this file.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write %s", qPrintable(APath));
        file.write(AContent);
    }

    // What the settings probe printed: password, best score, "readable" or "unreadable".
    static QStringList Probe(const QStringList &AArgs, const QProcessEnvironment &AEnvironment)
    {
        QProcess probe;
        probe.setProcessEnvironment(AEnvironment);
        // Lets the probe's diagnostics reach the test log while only its standard output is
        // parsed.
        probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        probe.start(QCoreApplication::applicationDirPath() +
                        QStringLiteral("/tambrel_settings_probe"),
                    AArgs);
        // A timeout or a nonzero exit yields a one-item list that none of the expected lists
        // equals, so the comparison fails and shows it.
        if (!probe.waitForFinished(60000) || probe.exitCode() != 0)
            return {QStringLiteral("probe failed")};
        // The probe's output ends with a newline, so splitting leaves an empty last item; that is
        // why the expected lists below end with QString().
        return QString::fromUtf8(probe.readAllStandardOutput()).split(QLatin1Char('\n'));
    }

private Q_SLOTS:
    void init()
    {
        // Each test starts from no stored settings, under the game's own names.
        QCoreApplication::setOrganizationName(QStringLiteral("Ostrevan"));
        QCoreApplication::setApplicationName(QStringLiteral("Tambrel 3.0"));
        // StoreFolder is derived from the names just set, so they must be set before the folder is
        // removed.
        QDir(TSettings::StoreFolder()).removeRecursively();
    }

    void storeLivesInTheConfigFolder()
    {
        // StorePath joins the organization and application names with a slash.
        QCOMPARE(TSettings::StorePath(), QStringLiteral("Ostrevan/Tambrel 3.0"));
        // The expected folder is taken from XDG_CONFIG_HOME as this process sees it, followed by
        // the store path and Preferences.ini.
        QCOMPARE(TSettings::StoreFileName(),
                 QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) +
                     QStringLiteral("/Ostrevan/Tambrel 3.0/Preferences.ini"));
        QCoreApplication::setOrganizationName(QString());
        // An empty organization drops both the first part and the slash.
        QCOMPARE(TSettings::StorePath(), QStringLiteral("Tambrel 3.0"));
        QCoreApplication::setApplicationName(QString());
        // With no application name either, the path falls back to the test executable's name.
        QCOMPARE(TSettings::StorePath(), QStringLiteral("tst_Settings"));
        QCoreApplication::setOrganizationName(QStringLiteral("Ostrevan"));
        QCOMPARE(TSettings::StorePath(), QStringLiteral("Ostrevan/tst_Settings"));
    }

    void firstRun()
    {
        TSettings settings;
        QCOMPARE(settings.WebTopName(), QString()); // not loaded yet
        settings.Load();
        QCOMPARE(settings.Name(), QString());
        QCOMPARE(settings.Email(), QString());
        QCOMPARE(settings.Password(), QString());
        QCOMPARE(settings.Score(), 0);
        QCOMPARE(settings.WebTopName(), QStringLiteral("???"));
        QCOMPARE(settings.WebTopScore(), 0);
        // Load creates the store folder even though there is no file to read.
        QVERIFY(QDir(TSettings::StoreFolder()).exists());
        QVERIFY(!QFile::exists(TSettings::StoreFileName())); // loading writes nothing
    }

    void saveAndLoadEveryValue()
    {
        TSettings settings;
        // Non-Latin letters, quotes, a comma and an equals sign check that the name is quoted
        // correctly in the file.
        settings.SetName(QStringLiteral("Анна, \"Player\" = 1"));
        settings.SetEmail(QStringLiteral("anna@example.org"));
        settings.SetPassword(QStringLiteral("s3cret pässwörd"));
        settings.SetScore(1234);
        settings.SetWebTopName(QString());
        settings.SetWebTopScore(4711);
        settings.Save();

        TSettings loaded;
        loaded.Load();
        QCOMPARE(loaded.Name(), settings.Name());
        QCOMPARE(loaded.Email(), settings.Email());
        QCOMPARE(loaded.Password(), settings.Password());
        QCOMPARE(loaded.Score(), 1234);
        QCOMPARE(loaded.WebTopName(), QString()); // stored empty, not "???"
        QCOMPARE(loaded.WebTopScore(), 4711);

        const QByteArray file = FileBytes(TSettings::StoreFileName());
        QVERIFY(file.contains("[user]"));
        QVERIFY(file.contains("score=1234"));
        // The password must not appear in the file in plain text, neither as its value nor under
        // the plain key.
        QVERIFY(!file.contains(QStringLiteral("s3cret").toUtf8()));
        QVERIFY(!file.contains("password="));
        const TIniFile store = TIniFile::Read(TSettings::StoreFileName());
        const QString keyFile = TSettings::StoreFolder() + QStringLiteral("/secret.key");
        // With a secret service the password lives in the keychain, and neither a sealed copy nor
        // a key file is written; without one, a sealed copy goes into the user section and the key
        // file is created.
        if (SecretServiceExpected()) {
            QCOMPARE(TPasswordVault::Location(store), QStringLiteral("keychain"));
            QVERIFY(!store.Value(QStringLiteral("user"), QStringLiteral("password_sealed")));
            QVERIFY(!QFile::exists(keyFile));
        } else {
            QCOMPARE(TPasswordVault::Location(store), QStringLiteral("file"));
            QVERIFY(store.Value(QStringLiteral("user"), QStringLiteral("password_sealed")));
            struct stat info
            {};
            QCOMPARE(::stat(QFile::encodeName(keyFile).constData(), &info), 0);
            // The key file must be readable and writable by its owner only.
            QCOMPARE(info.st_mode & 0777, 0600u);
        }
    }

    // Each row writes the same text as both the user's and the top score, and both must parse to
    // the expected number; text that is not an int, including a value too large for one, reads as
    // 0.
    void scoresStoredAsText_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("score");
        QTest::newRow("a number") << QByteArray("1234") << 1234;
        QTest::newRow("not a number") << QByteArray("12ab") << 0;
        QTest::newRow("negative") << QByteArray("-7") << -7;
        QTest::newRow("empty") << QByteArray("") << 0;
        QTest::newRow("too large") << QByteArray("99999999999") << 0;
    }

    void scoresStoredAsText()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, score);
        WriteFile(TSettings::StoreFileName(),
                  "[user]\nscore=" + text + "\n[top]\nscore=" + text + "\n");
        TSettings settings;
        settings.Load();
        QCOMPARE(settings.Score(), score);
        QCOMPARE(settings.WebTopScore(), score);
    }

    void plainPasswordOfAnEarlierVersion()
    {
        // Here the password sits in plain text under password=, as an earlier store kept it.
        WriteFile(TSettings::StoreFileName(), "[user]\nname=Old\npassword=legacy-pw\n");
        TSettings settings;
        settings.Load();
        QCOMPARE(settings.Password(), QStringLiteral("legacy-pw"));
        // Saving moves the password into the vault and drops the plain copy, while the name is
        // kept.
        settings.Save();
        QVERIFY(!FileBytes(TSettings::StoreFileName()).contains("legacy-pw"));
        TSettings again;
        again.Load();
        QCOMPARE(again.Password(), QStringLiteral("legacy-pw"));
        QCOMPARE(again.Name(), QStringLiteral("Old"));
    }

    void damagedFileIsKeptAside()
    {
        // The "[top" line lacks its closing bracket, so reading reports damage, yet the lines
        // before it still load.
        const QByteArray damaged("[user]\nname=Bob\nscore=12\n[top\nname=x\n");
        WriteFile(TSettings::StoreFileName(), damaged);
        TSettings settings;
        settings.Load();
        QCOMPARE(settings.Name(), QStringLiteral("Bob"));
        QCOMPARE(settings.Score(), 12);
        settings.SetScore(50);
        // The repair is news for the player, not a failure of the save.
        QString error;
        // The check expects ErrorOf's "no error" result, so Save must not raise; it returns the
        // repair message instead.
        QCOMPARE(ErrorOf([&] { error = settings.Save(); }), QStringLiteral("no error"));
        QVERIFY2(error.contains(QStringLiteral("could not be read in full")), qPrintable(error));

        // The damaged original is kept exactly once, beside the store, under a name starting with
        // Preferences.ini.damaged-, and the message names that file.
        const QStringList aside =
            QDir(TSettings::StoreFolder()).entryList({QStringLiteral("Preferences.ini.damaged-*")});
        QCOMPARE(aside.size(), 1);
        QVERIFY(error.contains(aside.first()));
        // The copy kept aside must equal the damaged bytes exactly.
        QCOMPARE(FileBytes(TSettings::StoreFolder() + QLatin1Char('/') + aside.first()), damaged);
        TSettings loaded;
        loaded.Load();
        QCOMPARE(loaded.Name(), QStringLiteral("Bob"));
        QCOMPARE(loaded.Score(), 50);
        // The store written after the repair has no damaged lines left.
        QVERIFY(TIniFile::Read(TSettings::StoreFileName()).DamagedLines().isEmpty());
    }

    void unwritableStore()
    {
        // Even root cannot make a folder where a file stands, or write a file over a folder.
        TSettings settings;
        settings.SetScore(3);
        // A folder at the file's path makes Save fail; either its read step or its write step may
        // report it, so both messages are accepted.
        QDir().mkpath(TSettings::StoreFileName());
        const QString error = ErrorOf([&] { settings.Save(); });
        QVERIFY2(error.startsWith(QStringLiteral("Cannot write the settings file \"%1\".")
                                      .arg(TSettings::StoreFileName())) ||
                     error.startsWith(QStringLiteral("Cannot read the settings file \"%1\".")
                                          .arg(TSettings::StoreFileName())),
                 qPrintable(error));

        QDir(TSettings::StoreFolder()).removeRecursively();
        // A plain file where the store folder belongs makes creating the folder fail.
        WriteFile(TSettings::StoreFolder(), "in the way");
        QCOMPARE(ErrorOf([&] { settings.Save(); }),
                 QStringLiteral("Cannot create the settings folder \"%1\".")
                     .arg(TSettings::StoreFolder()));
        // Removed so that later tests find no file at the folder's path.
        QFile::remove(TSettings::StoreFolder());
    }

    // Each row holds characters that INI syntax treats specially, and each text must come back
    // unchanged in both the user and the top section, with no damaged lines.
    void textsSurviveTheFile_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("blanks at both ends") << QStringLiteral("  spaced  ");
        QTest::newRow("quotes") << QStringLiteral("\"quoted\"");
        QTest::newRow("equals and brackets") << QStringLiteral("a=b [c]");
        // The last pair is a backslash followed by n, not a line break, so escaping must keep it
        // apart from a real newline.
        QTest::newRow("backslashes") << QStringLiteral("C:\\games\\n");
        QTest::newRow("line breaks") << QStringLiteral("one\ntwo\r\nthree");
        QTest::newRow("comment signs") << QStringLiteral("; # not a comment");
    }

    void textsSurviveTheFile()
    {
        QFETCH(QString, text);
        TSettings settings;
        settings.SetName(text);
        settings.SetWebTopName(text);
        settings.Save();
        TSettings loaded;
        loaded.Load();
        QCOMPARE(loaded.Name(), text);
        QCOMPARE(loaded.WebTopName(), text);
        QVERIFY(TIniFile::Read(TSettings::StoreFileName()).DamagedLines().isEmpty());
    }

    void keyStartingWithAByteOrderMarkSurvives()
    {
        // Reading drops one byte order mark at the start of the file; a key of the nameless
        // section that starts with one must still come back.
        for (const QByteArray &content :
             {QByteArray("; note\n\xEF\xBB\xBFk=1\n"),
              QByteArray("; note\n\xEF\xBB\xBF=1\n[user]\nname=Anna\n")}) {
            WriteFile(TSettings::StoreFileName(), content);
            // A round trip through Write must leave the content and the damage report unchanged,
            // which fails if the key's leading mark ends up at the very start of the file and is
            // dropped on the second read.
            const TIniFile first = TIniFile::Read(TSettings::StoreFileName());
            first.Write(TSettings::StoreFileName());
            const TIniFile second = TIniFile::Read(TSettings::StoreFileName());
            QCOMPARE(second.DamagedLines(), first.DamagedLines());
            QCOMPARE(second.ToBytes(), first.ToBytes());
        }
    }

    void otherSectionsAreKept()
    {
        // A hand-written comment and a section that TSettings does not use must survive a save
        // that changes only the score.
        WriteFile(TSettings::StoreFileName(),
                  "; written by hand\n[service]\nhost=scores.example:8080\n[user]\nscore=5\n");
        TSettings settings;
        settings.Load();
        settings.SetScore(6);
        settings.Save();
        const TIniFile store = TIniFile::Read(TSettings::StoreFileName());
        QCOMPARE(store.Value(QStringLiteral("service"), QStringLiteral("host")),
                 QStringLiteral("scores.example:8080"));
        QCOMPARE(store.Value(QStringLiteral("user"), QStringLiteral("score")), QStringLiteral("6"));
    }

    // A password whose store does not answer for a while is unknown, not empty: a save in
    // between keeps it, and the store answers with it again once it is back.
    void passwordOutlivesAnAbsentStore_data()
    {
        // The keychain row is added only when a secret service is expected; the two key-file rows
        // always run.
        QTest::addColumn<QString>("absence");
        if (SecretServiceExpected())
            QTest::newRow("secret service away") << QStringLiteral("no session bus");
        QTest::newRow("key file moved away") << QStringLiteral("key file missing");
        QTest::newRow("key file damaged") << QStringLiteral("key file damaged");
    }

    void passwordOutlivesAnAbsentStore()
    {
        QFETCH(QString, absence);
        const QProcessEnvironment inherited = QProcessEnvironment::systemEnvironment();
        QProcessEnvironment withoutBus = inherited;
        // A "disabled:" bus address cuts the probe off from the session bus, so it cannot reach a
        // secret service.
        withoutBus.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
        const bool keychain = absence == QStringLiteral("no session bus");
        // present is the environment in which the store can be reached: the inherited one for the
        // keychain row, and the one without a bus for the key-file rows, so those use the key file
        // even where a secret service exists.
        const QProcessEnvironment present = keychain ? inherited : withoutBus;
        const QString keyFile = TSettings::StoreFolder() + QStringLiteral("/secret.key");
        const QString keyAside = keyFile + QStringLiteral(".aside");

        // The probe saves the password and prints it back, together with the score 0 and
        // "readable".
        QCOMPARE(Probe({QStringLiteral("save-password"), QStringLiteral("s3cret pw")}, present),
                 (QStringList{QStringLiteral("s3cret pw"), QStringLiteral("0"),
                              QStringLiteral("readable"), QString()}));
        const QString location =
            TPasswordVault::Location(TIniFile::Read(TSettings::StoreFileName()));
        QCOMPARE(location, keychain ? QStringLiteral("keychain") : QStringLiteral("file"));

        if (absence == QStringLiteral("key file missing")) {
            QVERIFY(QFile::rename(keyFile, keyAside));
        } else if (absence == QStringLiteral("key file damaged")) {
            // The key is copied aside before it is overwritten with bytes too short to be a key,
            // so it can be put back later.
            QVERIFY(QFile::copy(keyFile, keyAside));
            WriteFile(keyFile, "short");
        }
        // A new best at a game end while the store is away.
        QCOMPARE(Probe({QStringLiteral("save-score"), QStringLiteral("321")}, withoutBus),
                 (QStringList{QString(), QStringLiteral("321"), QStringLiteral("unreadable"),
                              QString()}));
        // A save while the store is away reports the password as unreadable and empty, yet keeps
        // the stored location, so the sealed or keychain entry is not dropped.
        QCOMPARE(TPasswordVault::Location(TIniFile::Read(TSettings::StoreFileName())), location);

        if (!keychain) {
            // The short file is removed first, because QFile::rename does not overwrite an
            // existing file.
            QFile::remove(keyFile);
            QVERIFY(QFile::rename(keyAside, keyFile));
        }
        // Back in the environment where the store can be reached, the old password returns
        // alongside the score saved in between.
        QCOMPARE(Probe({QStringLiteral("show")}, present),
                 (QStringList{QStringLiteral("s3cret pw"), QStringLiteral("321"),
                              QStringLiteral("readable"), QString()}));
    }

    void typedPasswordReplacesAnUnreadableOne()
    {
        TSettings settings;
        settings.SetPassword(QStringLiteral("old"));
        settings.Save();
        const QString keyFile = TSettings::StoreFolder() + QStringLiteral("/secret.key");
        // Only a key file can be removed to make the password unreadable; with a keychain none
        // exists, so the unreadable state is expected only when the password was sealed.
        const bool sealed = QFile::exists(keyFile);
        if (sealed)
            QVERIFY(QFile::remove(keyFile));
        TSettings loaded;
        loaded.Load();
        QCOMPARE(loaded.PasswordUnreadable(), sealed);
        // Typing a new password clears the unreadable state, so Save stores the new one instead of
        // keeping the old entry.
        loaded.SetPassword(QStringLiteral("new"));
        QVERIFY(!loaded.PasswordUnreadable());
        loaded.Save();
        TSettings again;
        again.Load();
        QCOMPARE(again.Password(), QStringLiteral("new"));
        QVERIFY(!again.PasswordUnreadable());
    }

    // A load that fails leaves the stored password alone at a later save, when the file can
    // be read again.
    void failedLoadKeepsThePassword()
    {
        TSettings settings;
        settings.SetName(QStringLiteral("Anna"));
        settings.SetPassword(QStringLiteral("kept"));
        settings.Save();
        const QString file = TSettings::StoreFileName();
        QVERIFY(QFile::rename(file, file + QStringLiteral(".away")));
        // A folder at the file's path makes Load fail with a read error, while the real file stays
        // safe under another name.
        QVERIFY(QDir().mkdir(file)); // exists, and cannot be read as a file
        TSettings loaded;
        QVERIFY(ErrorOf([&] { loaded.Load(); }).startsWith(QStringLiteral("Cannot read")));
        // A failed load marks the password unreadable, so the later Save keeps the stored password
        // instead of writing an empty one.
        QVERIFY(loaded.PasswordUnreadable());
        QVERIFY(QDir().rmdir(file));
        QVERIFY(QFile::rename(file + QStringLiteral(".away"), file));
        loaded.SetScore(9);
        loaded.Save();
        TSettings again;
        again.Load();
        QCOMPARE(again.Password(), QStringLiteral("kept"));
        QCOMPARE(again.Score(), 9);
    }

    // The program's one object: made without loading what is stored, and every use of it
    // reaches the same values and the same store.
    void theOneSettingsObject()
    {
        WriteFile(TSettings::StoreFileName(), "[user]\nname=Stored\n[top]\nname=Top\n");
        // Settings() returns one shared object that has not loaded the file, so its values start
        // empty.
        QCOMPARE(Settings().Name(), QString());
        QCOMPARE(Settings().WebTopName(), QString());
        // A value set through one call is seen through the next, so every call reaches the same
        // object.
        Settings().SetScore(77);
        QCOMPARE(Settings().Score(), 77);
        Settings().Load();
        QCOMPARE(Settings().Name(), QStringLiteral("Stored"));
        Settings().SetScore(78);
        // Saving through the shared object writes the same store that a fresh TSettings reads.
        Settings().Save();
        TSettings stored;
        stored.Load();
        QCOMPARE(stored.Score(), 78);
        QCOMPARE(stored.Name(), QStringLiteral("Stored"));
    }
};

// Builds main around a QCoreApplication, which the application names and the probe's path rely on.
TAMBREL_TEST_MAIN(TestSettings, QCoreApplication)
#include "tst_Settings.moc"
