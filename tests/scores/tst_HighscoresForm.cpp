/*
 * Tests the high-score window against a local scripted HTTP server that records every request it
 * gets. Before each test, init empties the settings store and resets the global Settings(), so no
 * test sees state left by another. A test queues canned answers on the server in the order the
 * window sends its requests: the score submission ("add") first, then the top result ("top"). It
 * then points the service host at the server through UseService, opens the form and clicks
 * Synchronize. Afterwards it checks the recorded request lines, the form's labels and edits found
 * by object name, the message boxes caught by the dialog answerer, and the store reloaded from
 * disk.
 */
#include "lang/Translations.h"
#include "scores/HighscoresForm.h"
#include "scores/IniFile.h"
#include "scores/RestClient.h"
#include "scores/Settings.h"
#include "tests/common/DialogAnswerer.h"
#include "tests/common/ScriptedHttpServer.h"
#include "tests/common/TestMain.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using Server = TScriptedHttpServer;

// The high-score window synchronising with a scripted service that records every request.
class TestHighscoresForm : public QObject
{
    Q_OBJECT

    std::unique_ptr<TDialogAnswerer> FAnswerer;

    // Writes the host into the store file's [service] section and into the in-memory Settings().
    // The file is read first, so other keys already in it are kept. The folder is created first
    // because init deletes it before each test.
    static void UseService(const QString &AHost)
    {
        QDir().mkpath(TSettings::StoreFolder());
        TIniFile store = TIniFile::Read(TSettings::StoreFileName());
        store.SetValue(QStringLiteral("service"), QStringLiteral("host"), AHost);
        store.Write(TSettings::StoreFileName());
        Settings().SetServiceHost(AHost);
    }

    // Key file in the store folder; the password tests move it aside so that a fresh Load reports
    // the password as unreadable.
    static QString KeyFile() { return TSettings::StoreFolder() + QStringLiteral("/secret.key"); }

    // Looks for a label first and then a line edit, so one helper reads both kinds of field by
    // object name.
    static QString Text(QWidget &AForm, const char *AName)
    {
        if (auto *label = AForm.findChild<QLabel *>(QLatin1String(AName)))
            return label->text();
        return AForm.findChild<QLineEdit *>(QLatin1String(AName))->text();
    }

    // Clears the edit before typing so the text replaces what the form put there instead of being
    // appended. keyClicks sends real key events, so the form sees the input as typed by the
    // player.
    static void Type(QWidget &AForm, const char *AName, const QString &AText)
    {
        auto *edit = AForm.findChild<QLineEdit *>(QLatin1String(AName));
        edit->clear();
        QTest::keyClicks(edit, AText);
    }

    // The checks after each call read the results right after the click returns, with no waiting.
    static void Synchronize(QWidget &AForm)
    {
        QTest::mouseClick(AForm.findChild<QPushButton *>(QStringLiteral("SyncBtn")),
                          Qt::LeftButton);
    }

    // Returns an empty array when the store cannot be opened; tests compare these bytes to prove
    // that nothing was written.
    static QByteArray StoreBytes()
    {
        QFile file(TSettings::StoreFileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private Q_SLOTS:
    // Qt Test runs this before every test function. Deleting the store folder and replacing
    // Settings() with a default TSettings before Load means each test starts from an empty store.
    // A fresh answerer per test makes MessageBoxes() count only that test's boxes.
    void init()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Ostrevan"));
        QCoreApplication::setApplicationName(QStringLiteral("Tambrel 3.0"));
        QDir(TSettings::StoreFolder()).removeRecursively();
        Settings() = TSettings();
        Settings().Load();
        FAnswerer = std::make_unique<TDialogAnswerer>(QStringList{});
    }

    // Several tests switch the process-wide interface language, so it is put back to English after
    // each one.
    void cleanup() { TTranslations::Instance().SetInterfaceLanguage(QStringLiteral("en")); }

    void firstOpening()
    {
        THighscoresForm form(nullptr);
        form.show();
        QCOMPARE(form.windowTitle(), QStringLiteral("Top Results"));
        QCOMPARE(form.size(), QSize(759, 359));
        QCOMPARE(form.minimumSize(), form.maximumSize());
        QCOMPARE(Text(form, "WebTopNameLbl"), QStringLiteral("???"));
        QCOMPARE(Text(form, "WebTopScoreLbl"), QStringLiteral("0"));
        QCOMPARE(Text(form, "MyTopScoreLbl"), QStringLiteral("0"));
        for (const char *edit : {"NameEdt", "EmailEdt", "PasswordEdt"})
            QCOMPARE(Text(form, edit), QString());
        for (QLabel *label : form.findChildren<QLabel *>())
            QVERIFY2(label->text() != QStringLiteral("Unknown"), qPrintable(label->objectName()));
        QCOMPARE(form.findChild<QLineEdit *>(QStringLiteral("PasswordEdt"))->echoMode(),
                 QLineEdit::Password);
        QVERIFY(!form.findChild<QPushButton *>(QStringLiteral("btnClose"))->isVisible());
        for (const char *name : {"Rectangle1", "Label1", "Label2", "Label3", "Label4", "Label5",
                                 "Label6", "Image1", "Image2", "SyncBtn"})
            QVERIFY2(form.findChild<QWidget *>(QLatin1String(name)), name);
        // Keyboard focus runs e-mail, name, password, Synchronize.
        form.activateWindow();
        // The checks below read QApplication::focusWidget(), which only follows Tab presses once
        // the window is active.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.findChild<QWidget *>(QStringLiteral("EmailEdt"))->setFocus();
        QStringList order{QApplication::focusWidget()->objectName()};
        // Three Tab presses from the e-mail edit give four names: the start and each stop after
        // it.
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            order << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(order, (QStringList{QStringLiteral("EmailEdt"), QStringLiteral("NameEdt"),
                                     QStringLiteral("PasswordEdt"), QStringLiteral("SyncBtn")}));
    }

    void serviceAddress_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("url");
        QTest::newRow("default") << QString()
                                 << QStringLiteral("http://127.0.0.1:8471/tambrel/rest");
        QTest::newRow("a host") << QStringLiteral("scores.example.org")
                                << QStringLiteral("http://scores.example.org/tambrel/rest");
        QTest::newRow("https kept")
            << QStringLiteral("https://scores.example.org:8443")
            << QStringLiteral("https://scores.example.org:8443/tambrel/rest");
    }

    void serviceAddress()
    {
        QFETCH(QString, host);
        QFETCH(QString, url);
        // UseService is skipped for the empty row so that the default address really comes from
        // untouched settings.
        if (!host.isEmpty())
            UseService(host);
        QCOMPARE(THighscoresForm::ServiceBaseUrl(), url);
    }

    // Each row gives the answer to the add request, the answer to the top request, the top name
    // and score expected afterwards, and a fragment of the footer. The value is taken from a JSON
    // number or a numeric string, and "12a" gives 0 while the name is still taken. A form-encoded
    // body is accepted as text/html but not as text/plain. Invalid JSON leaves an empty name and
    // 0.
    void synchronisation_data()
    {
        QTest::addColumn<QByteArray>("addAnswer");
        QTest::addColumn<QByteArray>("topAnswer");
        QTest::addColumn<QString>("topName");
        QTest::addColumn<int>("topScore");
        QTest::addColumn<QString>("footer");

        // Reused as the add answer in the successful rows; its best of 120 matches the score the
        // test sets.
        const QByteArray ok =
            Server::Response(200, "application/json", R"({"name":"Player1","best":120})");
        QTest::newRow("JSON with a number")
            << ok << Server::Response(200, "application/json", R"({"name":"Winner","value":4711})")
            << QStringLiteral("Winner") << 4711 << QStringLiteral("Your best score was sent");
        QTest::newRow("JSON with a string")
            << ok
            << Server::Response(200, "application/json", R"({"name":"Winner","value":"4711"})")
            << QStringLiteral("Winner") << 4711 << QStringLiteral("Your best score was sent");
        QTest::newRow("a score that is no number")
            << ok << Server::Response(200, "application/json", R"({"name":"Winner","value":"12a"})")
            << QStringLiteral("Winner") << 0 << QStringLiteral("Your best score was sent");
        QTest::newRow("HTML") << ok << Server::Response(200, "text/html", "name=Winner&value=4711")
                              << QStringLiteral("Winner") << 4711
                              << QStringLiteral("Your best score was sent");
        QTest::newRow("plain text")
            << ok << Server::Response(200, "text/plain", "name=Winner&value=4711") << QString() << 0
            << QStringLiteral("Your best score was sent");
        QTest::newRow("invalid JSON")
            << ok << Server::Response(200, "application/json", "{\"name\":") << QString() << 0
            << QStringLiteral("Your best score was sent");
        // For a refused submission the footer quotes the JSON "error" of the add answer. When
        // there is none, as with 407 or 404 in text/plain, it quotes the HTTP status line instead.
        // In both cases the top result is still read.
        QTest::newRow("submission refused, top read")
            << Server::Response(403, "application/json",
                                R"({"error":"wrong password for this name"})")
            << Server::Response(200, "application/json", R"({"name":"Winner","value":9})")
            << QStringLiteral("Winner") << 9
            << QStringLiteral("did not take your score: wrong password for this name");
        QTest::newRow("empty password refused, top read")
            << Server::Response(400, "application/json", R"({"error":"password is required"})")
            << Server::Response(200, "application/json", R"({"name":"Winner","value":9})")
            << QStringLiteral("Winner") << 9
            << QStringLiteral("did not take your score: password is required.");
        QTest::newRow("proxy authentication asked, top read")
            << Server::Response(407, "text/plain", "who are you")
            << Server::Response(200, "application/json", R"({"name":"Winner","value":9})")
            << QStringLiteral("Winner") << 9
            << QStringLiteral("did not take your score: HTTP/1.1 407 Proxy Authentication");
        QTest::newRow("a teapot, top read")
            << Server::Response(418, "application/json", R"({"error":"I brew tea"})")
            << Server::Response(200, "application/json", R"({"name":"Winner","value":9})")
            << QStringLiteral("Winner") << 9
            << QStringLiteral("did not take your score: I brew tea.");
        // When both requests are refused the top name stays empty and the score 0, and the footer
        // names the add request's reason.
        QTest::newRow("top refused too")
            << Server::Response(429, "application/json", R"({"error":"slow down"})")
            << Server::Response(429, "application/json", R"({"error":"slow down"})") << QString()
            << 0 << QStringLiteral("did not take your score: slow down.");
        QTest::newRow("submission not found, top read")
            << Server::Response(404, "text/plain", "nothing here")
            << Server::Response(200, "application/json", R"({"name":"Winner","value":9})")
            << QStringLiteral("Winner") << 9
            << QStringLiteral("did not take your score: HTTP/1.1 404 Not Found");
    }

    void synchronisation()
    {
        QFETCH(QByteArray, addAnswer);
        QFETCH(QByteArray, topAnswer);
        QFETCH(QString, topName);
        QFETCH(int, topScore);
        QFETCH(QString, footer);
        // Queued in the order the form sends them: add first, then top.
        Server server;
        server.Answer(addAnswer);
        server.Answer(topAnswer);
        UseService(QStringLiteral("127.0.0.1:%1").arg(server.Port()));
        // This 120 shows up in the add query as score=120.
        Settings().SetScore(120);

        THighscoresForm form(nullptr);
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        Type(form, "NameEdt", QStringLiteral("Player1"));
        // The focus is put on the button before the click so the check below proves that the click
        // leaves it there.
        form.findChild<QPushButton *>(QStringLiteral("SyncBtn"))->setFocus();
        Synchronize(form);
        // The button that was pressed keeps the focus, for the next press of Space.
        QCOMPARE(QApplication::focusWidget(), form.findChild<QWidget *>(QStringLiteral("SyncBtn")));
        // The add request carries the typed name, the empty e-mail and password, and the score.
        // The top request has no query.
        QCOMPARE(server.RequestLines(),
                 (QList<QByteArray>{
                     "GET /tambrel/rest/add?name=Player1&email=&password=&score=120 HTTP/1.1",
                     "GET /tambrel/rest/top HTTP/1.1"}));
        // No row opens a message box, not even a refusal; the reason only goes to the footer.
        QVERIFY(FAnswerer->MessageBoxes().isEmpty());
        QCOMPARE(Settings().WebTopName(), topName);
        QCOMPARE(Settings().WebTopScore(), topScore);
        QCOMPARE(Settings().Name(), QStringLiteral("Player1"));
        QCOMPARE(Settings().Score(), 120); // only sent, never changed here
        QCOMPARE(Text(form, "WebTopNameLbl"), topName);
        QCOMPARE(Text(form, "WebTopScoreLbl"), QString::number(topScore));
        QVERIFY2(Text(form, "Label2").contains(footer), qPrintable(Text(form, "Label2")));
        // A separate TSettings loaded from disk proves the results were saved and not only held in
        // memory.
        TSettings stored;
        stored.Load();
        QCOMPARE(stored.WebTopName(), topName);
        QCOMPARE(stored.WebTopScore(), topScore);
        QCOMPARE(stored.Name(), QStringLiteral("Player1"));
    }

    // "requests" is how many requests the server must have seen; "message" is the start of the one
    // expected message box. A 500 on add stops before top, so 1 request. A top that is a JSON
    // array rather than an object comes after an add that succeeded, so 2 requests. The cut-off
    // answer promises 50 bytes of content but closes after 4.
    void failedSynchronisationStoresNothing_data()
    {
        QTest::addColumn<QList<QByteArray>>("answers");
        QTest::addColumn<int>("requests");
        QTest::addColumn<QString>("message");
        QTest::newRow("server error on the submission")
            << QList<QByteArray>{Server::Response(500, "text/plain", "boom")} << 1
            << QStringLiteral("HTTP/1.1 500 Internal Server Error");
        QTest::newRow("a top that is no JSON object")
            << QList<QByteArray>{Server::Response(200, "application/json", "{}"),
                                 Server::Response(200, "application/json", "[1,2]")}
            << 2 << QStringLiteral("The answer of the high-score service is not a JSON object.");
        QTest::newRow("a service that never answers")
            << QList<QByteArray>{Server::Silence} << 1 << QStringLiteral("REST request failed! ");
        QTest::newRow("an answer that breaks off")
            << QList<QByteArray>{Server::ThenClose(
                   "HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\n{\"na")}
            << 1 << QStringLiteral("REST request failed! ");
        QTest::newRow("an answer that never ends")
            << QList<QByteArray>{Server::Response(200, "application/json", "{}"), Server::Endless}
            << 2
            << QStringLiteral(
                   "REST request failed! The answer of the high-score service is too large.");
    }

    void failedSynchronisationStoresNothing()
    {
        QFETCH(QList<QByteArray>, answers);
        QFETCH(int, requests);
        QFETCH(QString, message);
        // The player's state is saved before the service host is set, giving the baseline
        // "before".
        Settings().SetName(QStringLiteral("Stored"));
        Settings().SetWebTopName(QStringLiteral("Champion"));
        Settings().SetWebTopScore(77);
        Settings().Save();
        const QByteArray before = StoreBytes();
        Server server;
        for (const QByteArray &answer : answers)
            server.Answer(answer);
        UseService(QStringLiteral("127.0.0.1:%1").arg(server.Port()));
        // Second baseline: the store after UseService wrote the host. A failed synchronisation
        // must leave exactly these bytes.
        const QByteArray withHost = StoreBytes();

        {
            THighscoresForm form(nullptr);
            // A short timeout keeps the silent-service row quick.
            form.Client().SetTimeout(std::chrono::milliseconds(300));
            form.show();
            Type(form, "NameEdt", QStringLiteral("Typed"));
            Type(form, "EmailEdt", QStringLiteral("typed@example.org"));
            Synchronize(form);
            QCOMPARE(server.Requests().size(), requests);
            QCOMPARE(FAnswerer->MessageBoxes().size(), 1);
            QVERIFY2(FAnswerer->MessageBoxes().first().startsWith(message),
                     qPrintable(FAnswerer->MessageBoxes().first()));
            // What was typed stays in the edits but reaches neither Settings() nor the store.
            QCOMPARE(Text(form, "NameEdt"), QStringLiteral("Typed"));
            QCOMPARE(Text(form, "WebTopNameLbl"), QStringLiteral("Champion"));
            QCOMPARE(Settings().Name(), QStringLiteral("Stored"));
            QCOMPARE(StoreBytes(), withHost);
            // The button is usable again after the failure, so the player can retry.
            QVERIFY(form.findChild<QPushButton *>(QStringLiteral("SyncBtn"))->isEnabled());
            // The form is closed inside this scope and destroyed before the store is read again
            // below.
            form.close();
        }
        // Apart from the service address this test set, the failed synchronisation left the
        // store byte for byte as the player had it.
        TIniFile left = TIniFile::Read(TSettings::StoreFileName());
        // Removing the key written by UseService must give back exactly the bytes saved before it.
        left.Remove(QStringLiteral("service"), QStringLiteral("host"));
        QCOMPARE(left.ToBytes(), before);
        // Reopened, it shows what was stored before.
        THighscoresForm again(nullptr);
        QCOMPARE(Text(again, "WebTopNameLbl"), QStringLiteral("Champion"));
        QCOMPARE(Text(again, "WebTopScoreLbl"), QStringLiteral("77"));
        QCOMPARE(Text(again, "NameEdt"), QStringLiteral("Stored"));
    }

    // Names, scores and reasons from the service are text: markup in them shows as typed.
    void outsideTextIsPlainText()
    {
        // Both the refusal reason and the top name and value carry HTML tags, which must appear
        // literally.
        Server server;
        server.Answer(
            Server::Response(403, "application/json", R"({"error":"<b>no</b> <img src=x>"})"));
        server.Answer(Server::Response(
            200, "application/json",
            R"({"name":"a<b>c</b><img src=/usr/share/pixmaps/x.png>","value":"<i>7</i>"})"));
        UseService(QStringLiteral("127.0.0.1:%1").arg(server.Port()));
        THighscoresForm form(nullptr);
        form.show();
        Synchronize(form);
        QCOMPARE(Text(form, "WebTopNameLbl"),
                 QStringLiteral("a<b>c</b><img src=/usr/share/pixmaps/x.png>"));
        QVERIFY(Text(form, "Label2").contains(QStringLiteral("<b>no</b> <img src=x>")));
        // Each label the service's text can reach uses Qt::PlainText, so QLabel never treats that
        // text as rich text.
        for (const char *name : {"WebTopNameLbl", "WebTopScoreLbl", "MyTopScoreLbl", "Label2"})
            QCOMPARE(form.findChild<QLabel *>(QLatin1String(name))->textFormat(), Qt::PlainText);
    }

    // A password that its store could not give is not sent as empty and not overwritten; the
    // footer asks for it.
    void unreadablePasswordIsKeptUntilTyped()
    {
        // An empty string from Save means success. Moving the key file aside makes the next Load
        // report the password as unreadable.
        Settings().SetPassword(QStringLiteral("s3cret"));
        QCOMPARE(Settings().Save(), QString());
        QVERIFY(QFile::rename(KeyFile(), KeyFile() + QStringLiteral(".aside")));
        Settings() = TSettings();
        Settings().Load();
        QVERIFY(Settings().PasswordUnreadable());
        Server server;
        // The top answer is tied to its path; the queued answers go to the other requests in
        // order.
        server.AnswerPath("/tambrel/rest/top",
                          Server::Response(200, "application/json", R"({"name":"W","value":5})"));
        server.Answer(
            Server::Response(400, "application/json", R"({"error":"password is required"})"));
        server.Answer(Server::Response(200, "application/json", R"({"best":0})"));
        UseService(QStringLiteral("127.0.0.1:%1").arg(server.Port()));
        {
            THighscoresForm form(nullptr);
            form.show();
            QVERIFY2(Text(form, "Label2").contains(QStringLiteral("could not be read")),
                     qPrintable(Text(form, "Label2")));
            QCOMPARE(Text(form, "PasswordEdt"), QString());
            Synchronize(form);
            // The refused submission opens no box, and the footer still asks for the password
            // after the synchronisation.
            QVERIFY(FAnswerer->MessageBoxes().isEmpty());
            QCOMPARE(Settings().WebTopName(), QStringLiteral("W"));
            QVERIFY2(Text(form, "Label2").contains(QStringLiteral("could not be read")),
                     qPrintable(Text(form, "Label2")));
        }
        // Any key file the synchronisation's save created is removed before the original is put
        // back. Loading with the original key then proves that "s3cret" was not overwritten, while
        // the new top result was saved.
        QFile::remove(KeyFile());
        QVERIFY(QFile::rename(KeyFile() + QStringLiteral(".aside"), KeyFile()));
        TSettings stored;
        stored.Load();
        QCOMPARE(stored.Password(), QStringLiteral("s3cret"));
        QCOMPARE(stored.WebTopName(), QStringLiteral("W"));

        // Typed again, the new password replaces the stored one.
        QVERIFY(QFile::rename(KeyFile(), KeyFile() + QStringLiteral(".aside")));
        // The key is set aside again so the password is unreadable once more. Typing a password
        // then sending it must replace the stored one and make it readable.
        Settings() = TSettings();
        Settings().Load();
        {
            THighscoresForm form(nullptr);
            form.show();
            Type(form, "PasswordEdt", QStringLiteral("typed"));
            Synchronize(form);
        }
        TSettings replaced;
        replaced.Load();
        QCOMPARE(replaced.Password(), QStringLiteral("typed"));
        QVERIFY(!replaced.PasswordUnreadable());
    }

    // A settings file with a damaged line is repaired by the save of a synchronisation: the
    // player learns it, and the window shows what was stored.
    void damagedFileAtASync()
    {
        // The store is written by hand with one line that is neither a section nor key=value, and
        // the host set in the file. Only Load is called here, not UseService.
        Server server;
        server.Answer(Server::Response(200, "application/json", R"({"best":3})"));
        server.Answer(Server::Response(200, "application/json", R"({"name":"Top","value":99})"));
        QDir().mkpath(TSettings::StoreFolder());
        QFile file(TSettings::StoreFileName());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[user]\nname=Bob\nthis line is damaged\n[service]\nhost=127.0.0.1:" +
                   QByteArray::number(server.Port()) + "\n");
        file.close();
        Settings().Load();
        THighscoresForm form(nullptr);
        form.show();
        Synchronize(form);
        // Exactly one box tells the player the file was only partly read. The labels and footer
        // still show a successful synchronisation, and the reloaded store keeps Bob.
        QCOMPARE(FAnswerer->MessageBoxes().size(), 1);
        QVERIFY2(
            FAnswerer->MessageBoxes().first().contains(QStringLiteral("could not be read in full")),
            qPrintable(FAnswerer->MessageBoxes().first()));
        QCOMPARE(Text(form, "WebTopNameLbl"), QStringLiteral("Top"));
        QCOMPARE(Text(form, "WebTopScoreLbl"), QStringLiteral("99"));
        QVERIFY2(Text(form, "Label2").contains(QStringLiteral("Your best score was sent")),
                 qPrintable(Text(form, "Label2")));
        TSettings stored;
        stored.Load();
        QCOMPARE(stored.WebTopName(), QStringLiteral("Top"));
        QCOMPARE(stored.Name(), QStringLiteral("Bob"));
    }

    // The player sees the service's address and can point the game at another one.
    void serviceAddressChangedInTheWindow()
    {
        // The first server gets no answers; its zero requests below prove that the address typed
        // in the window was used instead.
        Server first;
        Server second;
        second.Answer(Server::Response(200, "application/json", R"({"best":0})"));
        second.Answer(Server::Response(200, "application/json", R"({"name":"Two","value":2})"));
        UseService(QStringLiteral("127.0.0.1:%1").arg(first.Port()));
        THighscoresForm form(nullptr);
        form.show();
        QCOMPARE(Text(form, "ServiceEdt"), QStringLiteral("127.0.0.1:%1").arg(first.Port()));
        Type(form, "ServiceEdt", QStringLiteral("127.0.0.1:%1").arg(second.Port()));
        Synchronize(form);
        QCOMPARE(first.Requests().size(), 0);
        QCOMPARE(second.Requests().size(), 2);
        // The typed address is also written to the store's [service] section.
        QCOMPARE(TIniFile::Read(TSettings::StoreFileName())
                     .Value(QStringLiteral("service"), QStringLiteral("host")),
                 QStringLiteral("127.0.0.1:%1").arg(second.Port()));
    }

    // The footer, the service's reasons and the accessible names in the player's language.
    void textsInThePlayersLanguage_data()
    {
        // The server always sends the English reason, and each row expects that reason in the
        // row's language, so the form translates known service reasons.
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("footer");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("nameEdit");
        QTest::newRow("en") << QStringLiteral("en")
                            << QStringLiteral("Best results of all players, from the high-score "
                                              "service.")
                            << QStringLiteral("wrong password for this name")
                            << QStringLiteral("Your name");
        QTest::newRow("fr") << QStringLiteral("fr")
                            << QStringLiteral("Meilleurs scores de tous les joueurs, depuis le "
                                              "service des scores.")
                            << QStringLiteral("mot de passe incorrect pour ce nom")
                            << QStringLiteral("Votre nom");
        QTest::newRow("ru") << QStringLiteral("ru")
                            << QStringLiteral("Лучшие результаты всех игроков с сервера рекордов.")
                            << QStringLiteral("неверный пароль для этого имени")
                            << QStringLiteral("Ваше имя");
    }

    void textsInThePlayersLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, footer);
        QFETCH(QString, reason);
        QFETCH(QString, nameEdit);
        // The language is set before the form is built so its texts are created in that language.
        TTranslations::Instance().SetInterfaceLanguage(language);
        Server server;
        server.Answer(Server::Response(403, "application/json",
                                       R"({"error":"wrong password for this name"})"));
        server.Answer(Server::Response(200, "application/json", R"({"name":"W","value":1})"));
        UseService(QStringLiteral("127.0.0.1:%1").arg(server.Port()));
        THighscoresForm form(nullptr);
        form.show();
        QCOMPARE(Text(form, "Label2"), footer);
        QCOMPARE(form.findChild<QLineEdit *>(QStringLiteral("NameEdt"))->accessibleName(),
                 nameEdit);
        Synchronize(form);
        QVERIFY2(Text(form, "Label2").contains(reason), qPrintable(Text(form, "Label2")));
        // Tr translates into the language set above, so the whole footer must match the translated
        // template filled with the translated reason.
        QCOMPARE(Text(form, "Label2"), Tr("The service did not take your score: %1. The top "
                                          "result is up to date.")
                                           .arg(reason));
    }

    // Every text has the room it needs in every interface language: no label runs under
    // another control, and no text is cut.
    void labelsFitInEveryLanguage_data()
    {
        // One row per interface language the form is checked in.
        QTest::addColumn<QString>("language");
        for (const char *language : {"en", "fr", "ru"})
            QTest::newRow(language) << QString::fromLatin1(language);
    }

    void labelsFitInEveryLanguage()
    {
        QFETCH(QString, language);
        TTranslations::Instance().SetInterfaceLanguage(language);
        // A six-digit score makes MyTopScoreLbl as wide as a large result.
        Settings().SetScore(123456);
        THighscoresForm form(nullptr);
        form.show();
        // Waiting until the window is exposed lets layout and fonts settle before sizes are
        // measured.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Collects the visible direct children of Rectangle1, leaving out Qt's internal "qt_"
        // widgets. Requiring at least 15 keeps the overlap check from passing on an empty list.
        QList<QWidget *> controls;
        for (QWidget *widget : form.findChildren<QWidget *>())
            if (widget->isVisible() && widget->objectName() != QStringLiteral("Rectangle1") &&
                !widget->objectName().startsWith(QStringLiteral("qt_")) &&
                widget->parentWidget() == form.findChild<QWidget *>(QStringLiteral("Rectangle1")))
                controls << widget;
        QVERIFY(controls.size() >= 15);
        // Each visible label with text must fit its width and height in its own font, lie inside
        // the form, and cross no other collected control.
        for (QLabel *label : form.findChildren<QLabel *>()) {
            if (!label->isVisible() || label->text().isEmpty())
                continue;
            const QString name = label->objectName();
            const QFontMetrics metrics(label->font());
            QVERIFY2(metrics.horizontalAdvance(label->text()) <= label->width(),
                     qPrintable(name + QStringLiteral(": ") + label->text()));
            QVERIFY2(metrics.height() <= label->height(), qPrintable(name));
            QVERIFY2(form.rect().contains(label->geometry()), qPrintable(name));
            for (QWidget *other : controls)
                if (other != label)
                    QVERIFY2(!label->geometry().intersects(other->geometry()),
                             qPrintable(name + QStringLiteral(" overlaps ") + other->objectName()));
        }
        // The edits and the button stay where they were designed.
        QCOMPARE(form.findChild<QWidget *>(QStringLiteral("NameEdt"))->geometry(),
                 QRect(424, 40, 322, 32));
        QCOMPARE(form.findChild<QWidget *>(QStringLiteral("EmailEdt"))->geometry(),
                 QRect(424, 116, 322, 32));
        QCOMPARE(form.findChild<QWidget *>(QStringLiteral("PasswordEdt"))->geometry(),
                 QRect(424, 188, 322, 32));
        QCOMPARE(form.findChild<QWidget *>(QStringLiteral("SyncBtn"))->geometry(),
                 QRect(537, 237, 201, 65));
    }

    // A name typed and then closed without synchronising is neither kept in Settings() nor written
    // to the store.
    void nothingSavedOnClosing()
    {
        Settings().SetName(QStringLiteral("Kept"));
        Settings().Save();
        const QByteArray before = StoreBytes();
        {
            THighscoresForm form(nullptr);
            form.show();
            Type(form, "NameEdt", QStringLiteral("Changed"));
            form.close();
        }
        QCOMPARE(Settings().Name(), QStringLiteral("Kept"));
        QCOMPARE(StoreBytes(), before);
    }
};

// The test class runs under a QApplication because the tests create widgets.
TAMBREL_TEST_MAIN(TestHighscoresForm, QApplication)
#include "tst_HighscoresForm.moc"
