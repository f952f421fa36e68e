/*
 * Checks TRestClient, the HTTP client of the high-score service, against TScriptedHttpServer, a
 * local server that answers with queued responses and records each request line and header. The
 * tests cover what goes on the wire (query order, percent-encoding, Accept headers) and cookies
 * kept per client across redirects. They also cover how statuses, time-outs, refused connections
 * and faulty answers become errors, and check that no error text shows the password. The static
 * helpers DecodeBody, ReadValue and ErrorReason are also tested alone on hand-built TRestResponse
 * values. ErrorOf runs a call and returns the text of the error it raised, or "no error" when none
 * was raised.
 */
#include "core/Error.h"
#include "scores/RestClient.h"
#include "tests/common/ErrorOf.h"
#include "tests/common/ScriptedHttpServer.h"
#include "tests/common/TestMain.h"

#include <QCoreApplication>
#include <QTcpServer>

class TestRestClient : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The two queued answers serve the two requests in order.
    void requestsAsOnTheWire()
    {
        TScriptedHttpServer server;
        server.Answer(TScriptedHttpServer::Response(200, "application/json", "{}"));
        server.Answer(TScriptedHttpServer::Response(200, "application/json", "{}"));
        TRestClient client(server.BaseUrl());
        // Parameters keep their given order, and empty values still appear as "email=", as the
        // expected request line shows.
        client.Get(QStringLiteral("add"), {{QStringLiteral("name"), QStringLiteral("Player1")},
                                           {QStringLiteral("email"), QString()},
                                           {QStringLiteral("password"), QString()},
                                           {QStringLiteral("score"), QStringLiteral("120")}});
        client.Get(QStringLiteral("top"));
        // The base URL's path, "/tambrel/rest", prefixes each resource name.
        QCOMPARE(server.RequestLines(),
                 (QList<QByteArray>{
                     "GET /tambrel/rest/add?name=Player1&email=&password=&score=120 HTTP/1.1",
                     "GET /tambrel/rest/top HTTP/1.1"}));
        // Both requests, at indexes 0 and 1, must carry the same Accept and Accept-Charset
        // headers.
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(server.Header(i, "Accept"),
                     QByteArray("application/json, text/plain; q=0.9, text/html;q=0.8,"));
            QCOMPARE(server.Header(i, "Accept-Charset"), QByteArray("UTF-8, *;q=0.8"));
        }
    }

    // Values go out as UTF-8 bytes, with every byte outside A–Z, a–z, 0–9 and "-._~" escaped as
    // %XX. "+" becomes %2B so it cannot be read as a space, and "%" itself becomes %25. Worked
    // example: "é" is U+00E9, UTF-8 C3 A9, giving "%C3%A9".
    void percentEncoding_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("wire");
        QTest::newRow("at sign") << QStringLiteral("me@example.org")
                                 << QByteArray("me%40example.org");
        QTest::newRow("space") << QStringLiteral("Anna Maria") << QByteArray("Anna%20Maria");
        QTest::newRow("e acute") << QStringLiteral("José") << QByteArray("Jos%C3%A9");
        QTest::newRow("unreserved kept")
            << QStringLiteral("AZaz09-._~") << QByteArray("AZaz09-._~");
        QTest::newRow("delimiters escaped")
            << QStringLiteral("a&b=c+d/e?f#g%h") << QByteArray("a%26b%3Dc%2Bd%2Fe%3Ff%23g%25h");
        QTest::newRow("Cyrillic") << QStringLiteral("Ёж") << QByteArray("%D0%81%D0%B6");
        // Inside QString this character is a surrogate pair, but it must go out as one four-byte
        // UTF-8 sequence, not as two separately encoded halves.
        QTest::newRow("four-byte character")
            << QStringLiteral("\U0001F600") << QByteArray("%F0%9F%98%80");
    }

    void percentEncoding()
    {
        QFETCH(QString, value);
        QFETCH(QByteArray, wire);
        // The static encoder is checked directly first and then through a real request, so URL
        // handling on the way cannot re-escape "%" or undo an escape.
        QCOMPARE(TRestClient::PercentEncode(value), wire);
        // And nothing on the way re-encodes or normalises it.
        TScriptedHttpServer server;
        server.Answer(TScriptedHttpServer::Response(200, "application/json", "{}"));
        TRestClient client(server.BaseUrl());
        client.Get(QStringLiteral("add"), {{QStringLiteral("name"), value},
                                           {QStringLiteral("score"), QStringLiteral("1")}});
        QCOMPARE(server.RequestLines().value(0),
                 "GET /tambrel/rest/add?name=" + wire + "&score=1 HTTP/1.1");
    }

    void cookiesCarriedAfterARedirect()
    {
        TScriptedHttpServer server;
        // The first answer redirects and sets a session cookie; the client must follow the
        // Location and send that cookie on the redirected request.
        server.AnswerPath("/tambrel/rest/add?name=x",
                          TScriptedHttpServer::Response(302, "text/plain", "moved",
                                                        "Location: /tambrel/rest/add2\r\n"
                                                        "Set-Cookie: session=abc; Path=/\r\n"));
        server.AnswerPath("/tambrel/rest/add2",
                          TScriptedHttpServer::Response(200, "application/json", "{}",
                                                        "Set-Cookie: seen=1; Path=/\r\n"));
        server.AnswerPath("/tambrel/rest/top",
                          TScriptedHttpServer::Response(200, "application/json",
                                                        R"({"name":"Winner","value":5})"));
        TRestClient client(server.BaseUrl());
        client.Get(QStringLiteral("add"), {{QStringLiteral("name"), QStringLiteral("x")}});
        const int redirected = server.IndexOf("/tambrel/rest/add2");
        // Index 0 is the original request, so the redirected one must come later.
        QVERIFY2(redirected > 0, server.RequestLines().join('\n').constData());
        QCOMPARE(server.Header(redirected, "Cookie"), QByteArray("session=abc"));

        const TRestResponse top = client.Get(QStringLiteral("top"));
        const QByteArray cookies = server.Header(server.IndexOf("/tambrel/rest/top"), "Cookie");
        // The cookie set by the redirected answer is kept as well, so "top" carries both cookies.
        QVERIFY2(cookies.contains("session=abc") && cookies.contains("seen=1"),
                 cookies.constData());
        QCOMPARE(TRestClient::ReadValue(top, QStringLiteral("name")), QStringLiteral("Winner"));
        // Another client, as another window, starts without them.
        TRestClient other(server.BaseUrl());
        // The other client's request is the next one recorded, at index "before"; an empty Cookie
        // header there shows that each client keeps its own cookies.
        const int before = int(server.Requests().size());
        other.Get(QStringLiteral("top"));
        QCOMPARE(server.Header(before, "Cookie"), QByteArray());
    }

    void failures()
    {
        TScriptedHttpServer server;
        server.Answer(TScriptedHttpServer::Response(500, "text/plain", "boom"));
        server.Answer(
            TScriptedHttpServer::Response(404, "application/json", R"({"error":"unknown"})"));
        // Silence never answers, so the third request can only end by its time-out.
        server.Answer(TScriptedHttpServer::Silence);
        TRestClient client(server.BaseUrl());
        // A 5xx status raises an error whose text is the status line.
        QCOMPARE(ErrorOf([&] { client.Get(QStringLiteral("add")); }),
                 QStringLiteral("HTTP/1.1 500 Internal Server Error"));
        TRestResponse notFound;
        // A 404 is not an error: the response comes back with its status and media type for the
        // caller to read.
        QCOMPARE(ErrorOf([&] { notFound = client.Get(QStringLiteral("add")); }),
                 QStringLiteral("no error"));
        QCOMPARE(notFound.Status, 404);
        QCOMPARE(notFound.MediaType, QStringLiteral("application/json"));
        // The short limit keeps the silent case quick; the message starts with "REST request
        // failed! " and is followed by the cause.
        client.SetTimeout(std::chrono::milliseconds(300));
        const QString silent = ErrorOf([&] { client.Get(QStringLiteral("top")); });
        QVERIFY2(silent.startsWith(QStringLiteral("REST request failed! ")), qPrintable(silent));

        // A port where nobody listens.
        QTcpServer probe;
        // Listening on port 0 gets a free port from the system, and closing at once leaves a port
        // where connections are refused.
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 port = probe.serverPort();
        probe.close();
        TRestClient refused(QStringLiteral("http://127.0.0.1:%1/tambrel/rest").arg(port));
        const QString error = ErrorOf([&] { refused.Get(QStringLiteral("top")); });
        QVERIFY2(error.startsWith(QStringLiteral("REST request failed! ")) &&
                     error.contains(QStringLiteral("refused")),
                 qPrintable(error));
    }

    // Every answer from 400 to 499 is an answer the caller reads, whatever error code Qt files
    // it under; from 500 on, the status line is the error.
    void everyStatus_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        for (int status : {400, 401, 403, 404, 407, 418, 422, 429})
            QTest::addRow("%d", status) << status << QStringLiteral("no error");
        QTest::newRow("500") << 500 << QStringLiteral("HTTP/1.1 500 Internal Server Error");
        QTest::newRow("503") << 503 << QStringLiteral("HTTP/1.1 503 Service Unavailable");
    }

    void everyStatus()
    {
        QFETCH(int, status);
        QFETCH(QString, error);
        TScriptedHttpServer server;
        // The body repeats "error", and ErrorReason must return the first one, "why not".
        server.Answer(TScriptedHttpServer::Response(status, "application/json",
                                                    R"({"error":"why not","error":"second"})"));
        TRestClient client(server.BaseUrl());
        TRestResponse answer;
        QCOMPARE(ErrorOf([&] { answer = client.Get(QStringLiteral("add")); }), error);
        // For 5xx statuses the call raised an error, so answer stays default-built and is not
        // checked.
        if (status < 500) {
            QCOMPARE(answer.Status, status);
            QCOMPARE(TRestClient::ErrorReason(answer), QStringLiteral("why not"));
        }
    }

    // Whatever way a submission fails, the text the player sees never holds the password.
    void noTextShowsThePassword_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("timeout");
        // An empty answer marks the refused row: the test body then points the client at a closed
        // port instead of the scripted server.
        QTest::newRow("refused") << QByteArray() << 5000;
        // Only the silent row gets a short limit, 300 ms, so that it ends by time-out quickly.
        QTest::newRow("time-out") << TScriptedHttpServer::Silence << 300;
        QTest::newRow("broken answer")
            << TScriptedHttpServer::ThenClose("HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\n{")
            << 5000;
        QTest::newRow("garbage") << TScriptedHttpServer::ThenClose("NOT HTTP AT ALL\r\n\r\n")
                                 << 5000;
        QTest::newRow("4xx") << TScriptedHttpServer::Response(400, "text/html", "Bad") << 5000;
        QTest::newRow("5xx") << TScriptedHttpServer::Response(500, "text/html", "Bad") << 5000;
        // The Location holds the password in its query and points at port 1, so the error from
        // following it could quote that URL.
        QTest::newRow("redirect to nowhere")
            << TScriptedHttpServer::Response(302, "text/plain", "",
                                             "Location: http://127.0.0.1:1/x?password=Zq9\r\n")
            << 5000;
    }

    void noTextShowsThePassword()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, timeout);
        const QString password = QStringLiteral("Zq9-unmistakable");
        TScriptedHttpServer server;
        QString baseUrl = server.BaseUrl();
        // The probe is destroyed at the end of this block, which closes it, so nothing listens on
        // the port when the client connects.
        if (answer.isEmpty()) {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            baseUrl = QStringLiteral("http://127.0.0.1:%1/tambrel/rest").arg(probe.serverPort());
        } else {
            server.Answer(answer);
        }
        TRestClient client(baseUrl);
        client.SetTimeout(std::chrono::milliseconds(timeout));
        TRestResponse response;
        const QString error = ErrorOf([&] {
            response =
                client.Get(QStringLiteral("add"), {{QStringLiteral("name"), QStringLiteral("Ann")},
                                                   {QStringLiteral("password"), password}});
        });
        QVERIFY2(!error.contains(QStringLiteral("Zq9")), qPrintable(error));
        // After a failure the response is still default-built, and its error reason must not hold
        // the password either.
        QVERIFY(!TRestClient::ErrorReason(response).contains(QStringLiteral("Zq9")));
        // HidePassword replaces each value after "password=", up to the next "&" or the end, with
        // an ellipsis, in free text too: both "Zq9%20x" and the trailing "y" become "…".
        QCOMPARE(TRestClient::HidePassword(
                     QStringLiteral("http://h/add?name=a&password=Zq9%20x&score=1 and password=y")),
                 QStringLiteral("http://h/add?name=a&password=\u2026&score=1 and password=\u2026"));
    }

    void faultyServers_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("error");
        // Content-Length promises 100 bytes but the server closes after a few, so the truncated
        // body must fail rather than be read; only the common prefix is compared, since the cause
        // text follows it.
        QTest::newRow("closes in the middle of the body")
            << TScriptedHttpServer::ThenClose(
                   QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                              "Content-Length: 100\r\n\r\n{\"name\":\"Win"))
            << QStringLiteral("REST request failed! ");
        // The endless body must be stopped by a size limit of the client, with its own message,
        // rather than read forever.
        QTest::newRow("a body that never ends")
            << TScriptedHttpServer::Endless
            << QStringLiteral(
                   "REST request failed! The answer of the high-score service is too large.");
    }

    void faultyServers()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, error);
        TScriptedHttpServer server;
        server.Answer(answer);
        TRestClient client(server.BaseUrl());
        // The five-second limit means the endless row must be ended by the size limit, as its
        // expected message demands, not by the time-out.
        client.SetTimeout(std::chrono::milliseconds(5000));
        const QString message = ErrorOf([&] { client.Get(QStringLiteral("top")); });
        QVERIFY2(message.startsWith(error), qPrintable(message));
    }

    void invalidUtf8IsReplacedNotFatal()
    {
        TScriptedHttpServer server;
        // "\xC3\x28" starts a two-byte UTF-8 sequence with a byte that cannot continue it, and
        // "\xFF" never occurs in UTF-8. Both must become U+FFFD while the rest of the answer stays
        // readable.
        server.Answer(TScriptedHttpServer::Response(200, "application/json; charset=utf-8",
                                                    "{\"name\":\"W\xC3\x28in\xFF\",\"value\":3}"));
        TRestClient client(server.BaseUrl());
        const TRestResponse top = client.Get(QStringLiteral("top"));
        QCOMPARE(TRestClient::ReadValue(top, QStringLiteral("value")), QStringLiteral("3"));
        QVERIFY(TRestClient::ReadValue(top, QStringLiteral("name"))
                    .contains(QChar(QChar::ReplacementCharacter)));
    }

    void readingAnswers_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        // JSON numbers come back as text, so 4711 becomes "4711".
        QTest::newRow("JSON with a number")
            << QByteArray("application/json") << QByteArray(R"({"name":"Winner","value":4711})")
            << QStringLiteral("Winner") << QStringLiteral("4711");
        QTest::newRow("JSON with a string") << QByteArray("application/json; charset=utf-8")
                                            << QByteArray(R"({"value":"4711","name":"Winner"})")
                                            << QStringLiteral("Winner") << QStringLiteral("4711");
        // These names differ from "name" and "value" only by case, so nothing is found.
        QTest::newRow("JSON member names are exact")
            << QByteArray("application/json") << QByteArray(R"({"Name":"x","VALUE":1})")
            << QString() << QString();
        QTest::newRow("JSON media type ignores case")
            << QByteArray("Application/JSON") << QByteArray(R"({"name":"Ann","value":"12a"})")
            << QStringLiteral("Ann") << QStringLiteral("12a");
        // 1e300 does not fit a 64-bit integer; it is read as a double and written back as
        // "1e+300".
        QTest::newRow("JSON number beyond 64 bits")
            << QByteArray("application/json") << QByteArray(R"({"name":"Anna","value":1e300})")
            << QStringLiteral("Anna") << QStringLiteral("1e+300");
        QTest::newRow("invalid JSON")
            << QByteArray("application/json") << QByteArray("{name:") << QString() << QString();
        // text/html bodies are read as "key=value" pairs joined by "&".
        QTest::newRow("HTML pairs")
            << QByteArray("text/html") << QByteArray("name=Winner&value=4711")
            << QStringLiteral("Winner") << QStringLiteral("4711");
        // Without a charset, a text/html body is read as Latin-1, so byte E9 gives "é".
        QTest::newRow("HTML in Latin-1 by default")
            << QByteArray("text/html") << QByteArray("name=Jos\xE9&value=1")
            << QStringLiteral("José") << QStringLiteral("1");
        QTest::newRow("HTML with its charset")
            << QByteArray("text/html; charset=UTF-8") << QByteArray("value=7&name=Jos\xC3\xA9")
            << QStringLiteral("José") << QStringLiteral("7");
        // Only the JSON and HTML media types are read; text/plain and a missing type give empty
        // values even for readable bodies.
        QTest::newRow("plain text")
            << QByteArray("text/plain") << QByteArray("name=Winner&value=4711") << QString()
            << QString();
        QTest::newRow("no content type")
            << QByteArray() << QByteArray(R"({"name":"Winner"})") << QString() << QString();
    }

    void readingAnswers()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, name);
        QFETCH(QString, value);
        TRestResponse response;
        // The media type is taken from the header as the part before ";", trimmed and lower-cased,
        // so "Application/JSON" becomes "application/json".
        response.MediaType =
            QString::fromLatin1(contentType).section(QLatin1Char(';'), 0, 0).trimmed().toLower();
        // DecodeBody gets the whole header, so it can see a charset parameter.
        response.Body = TRestClient::DecodeBody(body, QString::fromLatin1(contentType));
        QCOMPARE(TRestClient::ReadValue(response, QStringLiteral("name")), name);
        QCOMPARE(TRestClient::ReadValue(response, QStringLiteral("value")), value);
    }

    // Valid JSON of any other kind than an object is an error; what is no JSON at all gives
    // nothing; of repeated members the first counts.
    void jsonBodies_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("error");
        const QString noObject =
            QStringLiteral("The answer of the high-score service is not a JSON object.");
        // Spaces around the object and around ":" are allowed.
        QTest::newRow("object") << QByteArray(R"( {"name" : "Ann", "value":1} )")
                                << QStringLiteral("Ann") << QStringLiteral("no error");
        QTest::newRow("array") << QByteArray("[1, 2]") << QString() << noObject;
        QTest::newRow("number") << QByteArray("4711") << QString() << noObject;
        QTest::newRow("string") << QByteArray(R"("x")") << QString() << noObject;
        QTest::newRow("true") << QByteArray("true") << QString() << noObject;
        // JSON null is valid JSON but not an object, so it raises the error as well.
        QTest::newRow("null") << QByteArray(" null ") << QString() << noObject;
        // The nested "name" inside "value" is not a top-level member; of the two top-level ones,
        // the first, "First", counts.
        QTest::newRow("repeated member, first wins")
            << QByteArray(R"({"name":"First","value":{"name":"inner"},"name":"Last"})")
            << QStringLiteral("First") << QStringLiteral("no error");
        QTest::newRow("escaped names and commas in strings")
            << QByteArray("{\"na\\\"me\":\"x,}\",\"n\\u0061me\":\"Esc\",\"name\":\"Plain\"}")
            << QStringLiteral("Esc") << QStringLiteral("no error");
        // This body and the next two are not JSON at all, so no error is raised and the value read
        // is empty.
        QTest::newRow("invalid JSON")
            << QByteArray("{\"name\":") << QString() << QStringLiteral("no error");
        QTest::newRow("two values")
            << QByteArray("1, 2") << QString() << QStringLiteral("no error");
        QTest::newRow("empty") << QByteArray() << QString() << QStringLiteral("no error");
    }

    void jsonBodies()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, name);
        QFETCH(QString, error);
        TRestResponse response;
        response.MediaType = QStringLiteral("application/json");
        // MediaType is set directly, so ReadValue takes its JSON path without any header.
        response.Body = QString::fromUtf8(body);
        QString read;
        QCOMPARE(ErrorOf([&] { read = TRestClient::ReadValue(response, QStringLiteral("name")); }),
                 error);
        QCOMPARE(read, name);
    }
};

// QCoreApplication suffices, as no widgets are built.
TAMBREL_TEST_MAIN(TestRestClient, QCoreApplication)
#include "tst_RestClient.moc"
