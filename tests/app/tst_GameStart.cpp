/*
 * Runs the game probe as a separate process with a chosen locale and a list of steps, then checks
 * the lines it prints on standard output. Run builds the child's environment and collects its exit
 * code and output lines. Install builds a folder holding a copy of the probe and a chosen subset
 * of word files, so that a missing file can be provoked. Each test slot passes its steps to Run
 * and compares the printed lines with expected interface texts, game lines or message-box texts.
 * The congratulation test gives its run a fresh settings folder through XDG_CONFIG_HOME.
 */
#include "tests/common/TestMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

// The game started in a process of its own, as a player starts it, and driven by the probe.
class TestGameStart : public QObject
{
    Q_OBJECT

    QTemporaryDir FDir;

    // What one probe run left behind: ExitCode stays -1 when the probe had to be killed and is -2
    // when it ended abnormally; Lines holds the non-empty lines of standard output.
    struct TRun
    {
        int ExitCode = -1;
        QStringList Lines;
    };

    // Runs the probe from AFolder (where it looks for its Resources) in the given locale.
    static TRun Run(const QString &AProgram, const QString &ALocale, const QStringList &ASteps)
    {
        QProcess probe;
        // Starting from this process's environment keeps PATH and the rest, including an
        // XDG_CONFIG_HOME that the congratulation test sets just before calling Run.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LANG"), ALocale);
        // LC_ALL overrides LANG and the other LC_ variables, so setting both fixes the locale
        // whatever the test runner's environment holds.
        environment.insert(QStringLiteral("LC_ALL"), ALocale);
        // The offscreen platform lets the probe create its windows with no display attached.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        probe.setProcessEnvironment(environment);
        probe.start(AProgram, ASteps);
        TRun run;
        // Two minutes at most; after a timeout the child is killed and reaped, its stderr is
        // logged, and run comes back with ExitCode -1 and no lines.
        if (!probe.waitForFinished(120000)) {
            probe.kill();
            probe.waitForFinished();
            qWarning("the probe did not finish: %s", probe.readAllStandardError().constData());
            return run;
        }
        // After a crash the exit code means nothing, so -2 keeps that case apart from any code the
        // probe returns itself.
        run.ExitCode = probe.exitStatus() == QProcess::NormalExit ? probe.exitCode() : -2;
        // SkipEmptyParts drops the empty piece after the final newline and any blank line, so
        // Lines.value(i) is the i-th non-empty line printed.
        run.Lines = QString::fromUtf8(probe.readAllStandardOutput())
                        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Standard error is logged only when the exit code is not 0, to explain the failure.
        if (run.ExitCode != 0)
            qInfo("probe stderr: %s", probe.readAllStandardError().constData());
        return run;
    }

    // The probe is expected beside the test executable, together with its Resources folder.
    static QString Probe()
    {
        return QCoreApplication::applicationDirPath() + QStringLiteral("/tambrel_probe");
    }

    // A folder with a copy of the probe and only the named word files beside it.
    QString Install(const QString &AName, const QStringList &ALanguages)
    {
        // mkpath creates both the named folder under the temporary directory and its Resources
        // subfolder.
        QDir folder(FDir.filePath(AName));
        folder.mkpath(QStringLiteral("Resources"));
        const QString program = folder.filePath(QStringLiteral("tambrel_probe"));
        // QFile::copy does not overwrite an existing target, so each test passes its own AName.
        QFile::copy(Probe(), program);
        // Only the listed languages get a dictionary file; any other language the probe is asked
        // for finds its file missing.
        for (const QString &language : ALanguages) {
            const QString file = QStringLiteral("Resources/dictionary_%1.txt").arg(language);
            QFile::copy(QCoreApplication::applicationDirPath() + QLatin1Char('/') + file,
                        folder.filePath(file));
        }
        return program;
    }

private Q_SLOTS:
    // One row per locale. German expects the same English texts as the C locale, and buttons are
    // joined with '|' as the probe prints them.
    void interfaceLanguageFollowsTheLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("buttons");
        QTest::newRow("Russian") << QStringLiteral("ru_RU.UTF-8") << QStringLiteral("Выберите язык")
                                 << QStringLiteral("Начинаем игру...")
                                 << QStringLiteral("Новая игра|Отменить");
        QTest::newRow("French") << QStringLiteral("fr_FR.UTF-8")
                                << QStringLiteral("Choisir langage")
                                << QStringLiteral("Démarrer une nouvelle partie...")
                                << QStringLiteral("Nouvelle partie|Annuler");
        QTest::newRow("German") << QStringLiteral("de_DE.UTF-8")
                                << QStringLiteral("Select Language")
                                << QStringLiteral("Starting new game...")
                                << QStringLiteral("New game|Undo");
        QTest::newRow("C") << QStringLiteral("C") << QStringLiteral("Select Language")
                           << QStringLiteral("Starting new game...")
                           << QStringLiteral("New game|Undo");
    }

    void interfaceLanguageFollowsTheLocale()
    {
        QFETCH(QString, locale);
        QFETCH(QString, heading);
        QFETCH(QString, notice);
        QFETCH(QString, buttons);
        // Whatever the interface language, the player can still choose an English game.
        const TRun run = Run(Probe(), locale, {QStringLiteral("lblEnglish")});
        QCOMPARE(run.ExitCode, 0);
        // value() returns an empty string past the end, so a probe that printed too few lines
        // fails the comparison instead of asserting.
        QCOMPARE(run.Lines.value(0), QStringLiteral("dialog: New Game|") + heading);
        QCOMPARE(run.Lines.value(1), QStringLiteral("notice: ") + notice);
        QCOMPARE(run.Lines.value(2), QStringLiteral("buttons: ") + buttons);
        // Only the start and end of the game line are compared; the part between is left
        // unchecked.
        QVERIFY2(run.Lines.value(3).startsWith(
                     QStringLiteral("game: dictionary=74104 first=aah letters=9 ")),
                 qPrintable(run.Lines.value(3)));
        QVERIFY(run.Lines.value(3).endsWith(QStringLiteral("score=0000")));
    }

    void missingWordFileAtTheFirstGameEndsTheProgram()
    {
        // Only the English file is installed while the step picks Russian, so the very first game
        // cannot load its words and the probe must exit with code 1.
        const QString program = Install(QStringLiteral("nowords"), {QStringLiteral("EN")});
        const TRun run = Run(program, QStringLiteral("C"), {QStringLiteral("lblRussian")});
        QCOMPARE(run.ExitCode, 1);
        // The path in the message is absolute, built from the folder of the installed copy.
        const QString expected =
            QStringLiteral("messagebox: Cannot open file \"%1\". No such file or directory")
                .arg(QFileInfo(program).absolutePath() +
                     QStringLiteral("/Resources/dictionary_RU.txt"));
        QVERIFY2(run.Lines.contains(expected), qPrintable(run.Lines.join(QLatin1Char('\n'))));
    }

    void missingWordFileAtALaterGameKeepsTheOldGame()
    {
        // Only English is installed, and the expected message names the French file, so the new
        // game's load fails while the first game loaded its words.
        const QString program = Install(QStringLiteral("enonly"), {QStringLiteral("EN")});
        const TRun run =
            Run(program, QStringLiteral("C"),
                {QStringLiteral("Image1"), QStringLiteral("new"), QStringLiteral("Image2")});
        // Exit code 0: unlike a failure at the first game, a failed later load leaves the program
        // running.
        QCOMPARE(run.ExitCode, 0);
        const QString lines = run.Lines.join(QLatin1Char('\n'));
        QVERIFY2(
            run.Lines.contains(
                QStringLiteral("messagebox: Cannot open file \"%1\". No such file or directory")
                    .arg(QFileInfo(program).absolutePath() +
                         QStringLiteral("/Resources/dictionary_FR.txt"))),
            qPrintable(lines));
        // The English game stays, with its word list.
        QVERIFY2(run.Lines.last().startsWith(
                     QStringLiteral("game: dictionary=74104 first=aah letters=9 ")),
                 qPrintable(lines));
    }

    void congratulationInTheInterfaceLanguage_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("message");
        QTest::newRow("Russian") << QStringLiteral("ru_RU.UTF-8")
                                 << QStringLiteral("Вы набрали 1 очков! Это ваш лучший результат!");
        QTest::newRow("German") << QStringLiteral("de_DE.UTF-8")
                                << QStringLiteral("Congratulations! 1 is your best result!");
    }

    void congratulationInTheInterfaceLanguage()
    {
        QFETCH(QString, locale);
        QFETCH(QString, message);
        // Each run keeps its settings in a home of its own, so the best score starts at 0.
        QTemporaryDir home;
        // The variable is set in this process so that Run's copy of the system environment hands
        // it to the probe, and it is put back straight after.
        const QByteArray configHome = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
        // Choosing Russian, clearing, then a new game and Russian again: the clear must have
        // scored one point, printed as 0001, and a best-score message in the interface language
        // must follow.
        const TRun run = Run(Probe(), locale,
                             {QStringLiteral("lblRussian"), QStringLiteral("clear"),
                              QStringLiteral("new"), QStringLiteral("lblRussian")});
        qputenv("XDG_CONFIG_HOME", configHome);
        QCOMPARE(run.ExitCode, 0);
        QVERIFY2(run.Lines.contains(QStringLiteral("score: 0001")),
                 qPrintable(run.Lines.join(QLatin1Char('\n'))));
        QVERIFY2(run.Lines.contains(QStringLiteral("messagebox: ") + message),
                 qPrintable(run.Lines.join(QLatin1Char('\n'))));
    }

    void closingTheDialogStartsAnEnglishGame()
    {
        // The close step shuts the language dialog without choosing a language.
        const TRun run = Run(Probe(), QStringLiteral("C"), {QStringLiteral("close")});
        QCOMPARE(run.ExitCode, 0);
        QVERIFY2(run.Lines.last().startsWith(QStringLiteral("game: dictionary=74104 first=aah")),
                 qPrintable(run.Lines.join(QLatin1Char('\n'))));
    }
};

// QCoreApplication is enough since this test opens no widgets itself; all windows live in the
// probe.
TAMBREL_TEST_MAIN(TestGameStart, QCoreApplication)
#include "tst_GameStart.moc"
