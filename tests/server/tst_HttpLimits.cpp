#include "tests/common/TestMain.h"
#include "tests/server/RawConnection.h"
#include "tests/server/ServiceProcess.h"
#include "tests/server/TestDatabase.h"

#include <QCoreApplication>
#include <QTest>

#include <memory>
#include <thread>
#include <vector>

namespace {

// Short limits, so the slow cases end within a few seconds.
const QStringList Limits{QStringLiteral("--header-timeout"), QStringLiteral("1"),
                         QStringLiteral("--idle-timeout"), QStringLiteral("2")};
// Longer than any time-out above by far, so a service that holds a connection fails the test
// instead of passing it by luck.
constexpr int CloseWaitMs = 8000;

QByteArray Request(const QByteArray &AMethod, const QByteArray &ATarget,
                   const QByteArray &AHeaders = {}, const QByteArray &AVersion = "HTTP/1.1")
{
    return AMethod + ' ' + ATarget + ' ' + AVersion + "\r\nHost: 127.0.0.1\r\n" + AHeaders + "\r\n";
}

const QByteArray Top("/tambrel/rest/top");

} // namespace

// What the service does with requests of every shape a client on the open internet may send:
// each is answered or refused as HTTP says, the connection is closed when it must be, and
// nothing a client sends makes the service hold memory or connections without bound.
class TestHttpLimits : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void requestShapes_data();
    void requestShapes();
    void slowClientsAreCutOff_data();
    void slowClientsAreCutOff();
    void pipelinedAnswersComeInOrder();
    void connectionsAreLimited();
    void memoryStaysBounded();

private:
    void StartService(const QStringList &AExtra = {});
    int PlayerCount();

    TTestDatabase FDatabase;
    std::unique_ptr<TServiceProcess> FService;
};

void TestHttpLimits::init()
{
    QVERIFY(FDatabase.Reset());
}

void TestHttpLimits::cleanup()
{
    if (FService && FService->IsRunning()) {
        const int exitCode = FService->Stop();
        QVERIFY2(exitCode == 0,
                 qPrintable(QStringLiteral("exit code %1\n").arg(exitCode) + FService->Errors()));
    }
    FService.reset();
}

void TestHttpLimits::StartService(const QStringList &AExtra)
{
    FService = std::make_unique<TServiceProcess>();
    QVERIFY2(FService->Start(FDatabase.ServiceArguments() + Limits + AExtra),
             qPrintable(FService->Errors()));
}

int TestHttpLimits::PlayerCount()
{
    return FDatabase.Row(QStringLiteral("SELECT COUNT(*) FROM players")).value(0).toInt();
}

void TestHttpLimits::requestShapes_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status"); // 0: closed without an answer
    QTest::addColumn<bool>("closes");

    const QByteArray add("/tambrel/rest/add?name=shape&password=pw&score=5");
    QTest::newRow("kept alive") << Request("GET", Top) << 200 << false;
    QTest::newRow("HTTP/1.0") << Request("GET", Top, {}, "HTTP/1.0") << 200 << true;
    QTest::newRow("Connection: close")
        << Request("GET", Top, "Connection: close\r\n") << 200 << true;
    QTest::newRow("HEAD top") << Request("HEAD", Top) << 200 << false;
    QTest::newRow("HEAD health") << Request("HEAD", "/tambrel/rest/health") << 200 << false;
    QTest::newRow("POST top") << Request("POST", Top) << 405 << false;
    QTest::newRow("PUT health") << Request("PUT", "/tambrel/rest/health") << 405 << false;
    QTest::newRow("HEAD add") << Request("HEAD", add) << 405 << false;
    QTest::newRow("DELETE add") << Request("DELETE", add) << 405 << false;
    QTest::newRow("declared huge body")
        << Request("POST", add, "Content-Length: 100000000000\r\n") << 413 << true;
    QTest::newRow("small body") << Request("GET", Top, "Content-Length: 5\r\n") + "hello" << 413
                                << true;
    QTest::newRow("chunked body") << Request("POST", Top, "Transfer-Encoding: chunked\r\n") +
                                         "5\r\nhello\r\n0\r\n\r\n"
                                  << 413 << true;
    QTest::newRow("1 MB header") << Request("GET", Top,
                                            "X-Pad: " + QByteArray(1 << 20, 'a') + "\r\n")
                                 << 431 << true;
    QTest::newRow("100,000 headers")
        << Request("GET", Top, QByteArray("X-Pad: a\r\n").repeated(100000)) << 431 << true;
    QTest::newRow("1 MB URL") << Request("GET", Top + '?' + QByteArray(1 << 20, 'a')) << 414
                              << true;
    QTest::newRow("garbage") << QByteArray("HELLO\r\n\r\n") << 0 << true;
    QTest::newRow("TLS hello") << QByteArray::fromHex("16030100c4010000c00303") +
                                      QByteArray(64, '\0')
                               << 0 << true;
    QTest::newRow("websocket upgrade")
        << Request("GET", add,
                   "Upgrade: websocket\r\nConnection: Upgrade\r\n"
                   "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n")
        << 400 << true;
}

void TestHttpLimits::requestShapes()
{
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    QFETCH(bool, closes);
    StartService();
    TRawConnection connection(FService->Port());
    QVERIFY(connection.IsConnected());
    if (request.startsWith("HEAD"))
        connection.ExpectNoBodies();
    connection.Send(request);
    if (closes)
        connection.ReadUntilClosed(CloseWaitMs);
    else
        connection.ReadAnswers(1, CloseWaitMs);
    // Nothing more comes, and the connection stays open for the next request.
    connection.ReadUntilClosed(closes ? 0 : 300);
    QCOMPARE(connection.FirstStatus(), status);
    QCOMPARE(connection.IsClosed(), closes);
    QCOMPARE(connection.Statuses().size(), status == 0 ? 0 : 1);
    if (request.startsWith("HEAD"))
        QVERIFY2(connection.Received().endsWith("\r\n\r\n"), connection.Received().constData());
    // A refused or upgraded request runs no route: nothing is stored.
    QCOMPARE(PlayerCount(), 0);
    // The service goes on serving.
    TRawConnection next(FService->Port());
    next.Send(Request("GET", Top));
    next.ReadAnswers(1, CloseWaitMs);
    QCOMPARE(next.Statuses(), QList<int>{200});
}

void TestHttpLimits::slowClientsAreCutOff_data()
{
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QByteArray>("drip"); // sent again and again, 100 ms apart
    QTest::newRow("idle") << QByteArray() << QByteArray();
    QTest::newRow("slow headers") << QByteArray("GET /tambrel/rest/top HTTP/1.1\r\n")
                                  << QByteArray("X-Slow: a\r\n");
    QTest::newRow("slow request line") << QByteArray("GET /tambrel/rest/t") << QByteArray("o");
    QTest::newRow("idle after an answer") << Request("GET", Top) << QByteArray();
}

void TestHttpLimits::slowClientsAreCutOff()
{
    QFETCH(QByteArray, start);
    QFETCH(QByteArray, drip);
    StartService();
    TRawConnection connection(FService->Port());
    QVERIFY(connection.Send(start));
    // Every byte keeps an idle time-out away; only the time the whole head may take ends it.
    QElapsedTimer timer;
    timer.start();
    while (!connection.IsClosed() && timer.elapsed() < CloseWaitMs) {
        if (!drip.isEmpty() && !connection.Send(drip))
            break;
        connection.ReadUntilClosed(100);
    }
    connection.ReadUntilClosed(100);
    QVERIFY2(connection.IsClosed(), "the connection was held");
    QCOMPARE(connection.Statuses().size(), start.endsWith("\r\n\r\n") ? 1 : 0);
}

void TestHttpLimits::pipelinedAnswersComeInOrder()
{
    StartService({QStringLiteral("--max-failures"), QStringLiteral("100")});
    const QByteArray add("/tambrel/rest/add?name=piper&score=");
    TRawConnection connection(FService->Port());
    // A refused submission between two accepted ones, and reads that need no password check,
    // all in one write: each answer must be the one for its request.
    connection.Send(Request("GET", add + "10&password=right") +
                    Request("GET", add + "99&password=wrong") + Request("GET", Top) +
                    Request("GET", "/tambrel/rest/health") +
                    Request("GET", add + "20&password=right") + Request("GET", Top) +
                    Request("GET", "/nowhere"));
    connection.ReadAnswers(7, 60000);
    QCOMPARE(connection.Statuses(), (QList<int>{200, 403, 200, 200, 200, 200, 404}));
    QCOMPARE(connection.Body(2), QByteArray(R"({"name":"piper","value":10})"));
    QCOMPARE(connection.Body(5), QByteArray(R"({"name":"piper","value":20})"));
}

void TestHttpLimits::connectionsAreLimited()
{
    StartService({QStringLiteral("--max-connections-per-address"), QStringLiteral("3"),
                  QStringLiteral("--max-connections"), QStringLiteral("5"),
                  QStringLiteral("--idle-timeout"), QStringLiteral("60"),
                  QStringLiteral("--header-timeout"), QStringLiteral("60")});
    const auto served = [&](const char *AFrom) {
        TRawConnection connection(FService->Port(), AFrom);
        connection.Send(Request("GET", Top));
        connection.ReadAnswers(1, CloseWaitMs);
        return connection.Statuses() == QList<int>{200};
    };
    std::vector<std::unique_ptr<TRawConnection>> held;
    for (int i = 0; i < 3; ++i)
        held.push_back(std::make_unique<TRawConnection>(FService->Port(), "127.0.0.2"));
    // The fourth from one address is refused; another address is still served.
    QVERIFY(!served("127.0.0.2"));
    QVERIFY(served("127.0.0.3"));
    held.push_back(std::make_unique<TRawConnection>(FService->Port(), "127.0.0.3"));
    held.push_back(std::make_unique<TRawConnection>(FService->Port(), "127.0.0.3"));
    // Five in all: a third address is refused too, until one connection ends.
    QTest::qWait(200);
    QVERIFY(!served("127.0.0.4"));
    held.pop_back();
    QVERIFY(QTest::qWaitFor([&] { return served("127.0.0.4"); }, CloseWaitMs));
}

void TestHttpLimits::memoryStaysBounded()
{
    StartService();
    TRawConnection warmUp(FService->Port());
    warmUp.Send(Request("GET", Top));
    warmUp.ReadAnswers(1, CloseWaitMs);
    const qint64 before = FService->ResidentKiB();
    QVERIFY(before > 0);

    // Bodies, heads and half-sent heads from many clients at once: 8 x 32 MiB of body alone.
    const QByteArray chunk(1 << 20, 'b');
    std::vector<std::thread> clients;
    for (int i = 0; i < 8; ++i) {
        clients.emplace_back([&, i] {
            TRawConnection connection(FService->Port(), i % 2 ? "127.0.0.5" : "127.0.0.6");
            connection.Send(Request("POST", "/tambrel/rest/add",
                                    "Content-Length: " + QByteArray::number(32 << 20) + "\r\n"));
            for (int sent = 0; sent < 32 && connection.Send(chunk); ++sent) {
            }
            connection.ReadUntilClosed(CloseWaitMs);
        });
    }
    std::vector<std::unique_ptr<TRawConnection>> halfHeads;
    for (int i = 0; i < 30; ++i) {
        halfHeads.push_back(std::make_unique<TRawConnection>(FService->Port(), "127.0.0.7"));
        halfHeads.back()->Send("GET " + Top + "?" + QByteArray(7000, 'q'));
    }
    for (std::thread &client : clients)
        client.join();
    const qint64 after = FService->ResidentKiB();
    qInfo("resident memory: %lld KiB before, %lld KiB after", before, after);
    QVERIFY2(after - before < 64 * 1024,
             qPrintable(QStringLiteral("grew by %1 KiB").arg(after - before)));
}

TAMBREL_TEST_MAIN(TestHttpLimits, QCoreApplication)

#include "tst_HttpLimits.moc"
