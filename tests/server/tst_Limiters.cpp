/*
 * Drives TRateLimiter and TFailureLimiter with millisecond timestamps that each call passes in, so
 * every refill, expiry and retry-after is checked at an exact instant. It also checks how
 * TClientAddress::Key turns a host address into a limiter key. The rate-limiter slots follow one
 * key's tokens through taking, refilling, capping and pruning. The failure-limiter slots follow
 * failures and reserved places through a sliding window. Each slot builds its own limiter, so no
 * state passes between tests.
 */
#include "server/ClientAddress.h"
#include "server/FailureLimiter.h"
#include "server/RateLimiter.h"
#include "tests/common/TestMain.h"

#include <QCoreApplication>
#include <QTest>

// The token bucket per client address and the wrong-password window per name, on a clock the
// test moves by hand.
class TestLimiters : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void burstThenRefill();
    void refillStopsAtTheBurst();
    void keysAreIndependent();
    void retryAfterTellsTheWait_data();
    void retryAfterTellsTheWait();
    void fullBucketsArePruned();
    void failuresBlockWithinTheWindow();
    void oldFailuresLeaveTheWindow();
    void failureRetryAfter();
    void failuresArePruned();
    void checksUnderWayCount();
    void clientKeys_data();
    void clientKeys();
};

void TestLimiters::burstThenRefill()
{
    // The bucket starts full, so ten takes at time 0 succeed before any refill; refills come every
    // 60000 / 30 = 2000 ms.
    TRateLimiter limiter(30, 10); // a token every 2 s
    for (int i = 0; i < 10; ++i)
        QVERIFY(limiter.TryTake(QStringLiteral("a"), 0));
    QVERIFY(!limiter.TryTake(QStringLiteral("a"), 0));
    // At 1999 ms less than one whole token has come back, so a partial token cannot be taken.
    QVERIFY(!limiter.TryTake(QStringLiteral("a"), 1999));
    // Exactly 2000 ms gives back one token; this take spends it, and the next take at the same
    // instant finds the bucket empty.
    QVERIFY(limiter.TryTake(QStringLiteral("a"), 2000));
    QVERIFY(!limiter.TryTake(QStringLiteral("a"), 2000));
    // Refused requests take nothing: after 4 s two tokens are back, not fewer.
    QVERIFY(limiter.TryTake(QStringLiteral("a"), 6000));
    QVERIFY(limiter.TryTake(QStringLiteral("a"), 6000));
    // The refill is 4000 / 2000 = 2 tokens, both taken above, so a third take is refused.
    QVERIFY(!limiter.TryTake(QStringLiteral("a"), 6000));
}

void TestLimiters::refillStopsAtTheBurst()
{
    // Sixty a minute refills one token a second, and the burst of 3 caps the bucket.
    TRateLimiter limiter(60, 3);
    QVERIFY(limiter.TryTake(QStringLiteral("a"), 0));
    // Uncapped, an hour would add 3600 tokens; only three takes succeed, so the refill stops at
    // the burst.
    const qint64 hourLater = 3600 * 1000;
    for (int i = 0; i < 3; ++i)
        QVERIFY(limiter.TryTake(QStringLiteral("a"), hourLater));
    QVERIFY(!limiter.TryTake(QStringLiteral("a"), hourLater));
}

void TestLimiters::keysAreIndependent()
{
    // With one token a minute and a burst of one, a single take drains a key, so the second
    // address's success shows that each key has its own bucket.
    TRateLimiter limiter(1, 1);
    QVERIFY(limiter.TryTake(QStringLiteral("10.0.0.1"), 0));
    QVERIFY(!limiter.TryTake(QStringLiteral("10.0.0.1"), 0));
    QVERIFY(limiter.TryTake(QStringLiteral("10.0.0.2"), 0));
}

void TestLimiters::retryAfterTellsTheWait_data()
{
    // Each row empties a one-token bucket at 0, then asks at now how many whole seconds remain
    // until a token is back.
    QTest::addColumn<int>("perMinute");
    QTest::addColumn<qint64>("now");
    QTest::addColumn<int>("seconds");
    QTest::newRow("one a minute, at once") << 1 << qint64(0) << 60;
    // At 59500 ms, 500 ms of the 60000 ms refill remain; this rounds up to 1, not down to 0.
    QTest::newRow("one a minute, 59.5 s on") << 1 << qint64(59500) << 1;
    QTest::newRow("one a minute, 30 s on") << 1 << qint64(30000) << 30;
    QTest::newRow("thirty a minute") << 30 << qint64(0) << 2;
    // Six thousand a minute means 10 ms per token, which is still reported as 1 second.
    QTest::newRow("fast rates round up to 1") << 6000 << qint64(0) << 1;
}

void TestLimiters::retryAfterTellsTheWait()
{
    QFETCH(int, perMinute);
    QFETCH(qint64, now);
    QFETCH(int, seconds);
    TRateLimiter limiter(perMinute, 1);
    QVERIFY(limiter.TryTake(QStringLiteral("a"), 0));
    QVERIFY(!limiter.TryTake(QStringLiteral("a"), now));
    QCOMPARE(limiter.RetryAfterSeconds(QStringLiteral("a"), now), seconds);
}

void TestLimiters::fullBucketsArePruned()
{
    // One token a second and a burst of 2: after these takes, key a holds 1 token and key b holds
    // none.
    TRateLimiter limiter(60, 2);
    QVERIFY(limiter.TryTake(QStringLiteral("a"), 0));
    QVERIFY(limiter.TryTake(QStringLiteral("b"), 0));
    QVERIFY(limiter.TryTake(QStringLiteral("b"), 0));
    QCOMPARE(limiter.KeyCount(), 2);
    limiter.Prune(1000); // a is full again, b holds one token
    // At 1000 ms, a has 1 + 1 = 2 tokens, which is full, so it is dropped; b has 0 + 1 and stays.
    QCOMPARE(limiter.KeyCount(), 1);
    // By 2000 ms b has regained both tokens and is dropped too.
    limiter.Prune(2000);
    QCOMPARE(limiter.KeyCount(), 0);
    // A pruned key starts again with a full bucket.
    QVERIFY(limiter.TryTake(QStringLiteral("b"), 2000));
    QVERIFY(limiter.TryTake(QStringLiteral("b"), 2000));
    QVERIFY(!limiter.TryTake(QStringLiteral("b"), 2000));
}

void TestLimiters::failuresBlockWithinTheWindow()
{
    // At most three failures per name within 900000 ms.
    TFailureLimiter limiter(3, 900 * 1000);
    const QString name = QStringLiteral("alice");
    QVERIFY(!limiter.IsBlocked(name, 0));
    limiter.AddFailure(name, 0);
    limiter.AddFailure(name, 1000);
    QVERIFY(!limiter.IsBlocked(name, 2000));
    limiter.AddFailure(name, 2000);
    QVERIFY(limiter.IsBlocked(name, 2000));
    // At 899 s the oldest failure, at 0, is still inside the 900 s window, so all three still
    // count.
    QVERIFY(limiter.IsBlocked(name, 899 * 1000));
    QVERIFY(!limiter.IsBlocked(QStringLiteral("bob"), 2000));
}

void TestLimiters::oldFailuresLeaveTheWindow()
{
    // A limit of 2 failures within 10000 ms.
    TFailureLimiter limiter(2, 10 * 1000);
    const QString name = QStringLiteral("alice");
    limiter.AddFailure(name, 0);
    limiter.AddFailure(name, 5000);
    QVERIFY(limiter.IsBlocked(name, 9999));
    QVERIFY(!limiter.IsBlocked(name, 10000)); // the first has left the window
    limiter.AddFailure(name, 10000);
    // The failures at 5000 and 10000 block again; at 15000 the one at 5000 has reached the
    // window's length and no longer counts.
    QVERIFY(limiter.IsBlocked(name, 14999));
    QVERIFY(!limiter.IsBlocked(name, 15000));
}

void TestLimiters::failureRetryAfter()
{
    TFailureLimiter limiter(2, 60 * 1000);
    const QString name = QStringLiteral("alice");
    limiter.AddFailure(name, 0);
    limiter.AddFailure(name, 30000);
    // The block lasts until the failure at 0 leaves at 60000; at 30000 that is 30000 ms away, or
    // 30 s.
    QCOMPARE(limiter.RetryAfterSeconds(name, 30000), 30);
    // At 59001, 999 ms remain, which rounds up to 1 s.
    QCOMPARE(limiter.RetryAfterSeconds(name, 59001), 1);
}

void TestLimiters::failuresArePruned()
{
    TFailureLimiter limiter(5, 1000);
    limiter.AddFailure(QStringLiteral("a"), 0);
    limiter.AddFailure(QStringLiteral("b"), 500);
    limiter.Prune(1000);
    // At 1000 a's failure at 0 has left the 1000 ms window but b's at 500 has not, so one key is
    // left.
    QCOMPARE(limiter.KeyCount(), 1);
    limiter.Prune(1500);
    QCOMPARE(limiter.KeyCount(), 0);
}

void TestLimiters::checksUnderWayCount()
{
    TFailureLimiter limiter(3, 60 * 1000);
    const QString key = QStringLiteral("alice");
    // Three guesses at once take every place; a fourth is refused before any check ends.
    for (int i = 0; i < 3; ++i)
        QVERIFY(limiter.TryReserve(key, 0));
    QVERIFY(!limiter.TryReserve(key, 0));
    // Reserved places count toward the limit just as failures do, so three reservations block the
    // name.
    QVERIFY(limiter.IsBlocked(key, 0));
    QCOMPARE(limiter.RetryAfterSeconds(key, 0), 1);
    // A right password gives its place back; a wrong one keeps it as a failure.
    limiter.Release(key);
    QVERIFY(limiter.TryReserve(key, 100));
    limiter.Release(key);
    // The place released just before is replaced by a failure timed at 200; two reservations plus
    // this failure fill the limit of three again.
    limiter.AddFailure(key, 200);
    QVERIFY(!limiter.TryReserve(key, 300));
    // Once the failure has left the window, the two checks still under way hold their places.
    const qint64 later = 10 * 60 * 1000;
    // Ten minutes is far past the 60 s window, so Prune drops the failure; the key must survive,
    // because two reservations are still held.
    limiter.Prune(later);
    QVERIFY(limiter.TryReserve(key, later));
    // Two held places plus the one just taken reach the limit of three.
    QVERIFY(!limiter.TryReserve(key, later));
}

void TestLimiters::clientKeys_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("key");
    // An IPv4 address is its own key, and its IPv4-mapped IPv6 form gets the same key, so one
    // client counts once however it connects.
    QTest::newRow("IPv4") << QStringLiteral("192.0.2.7") << QStringLiteral("192.0.2.7");
    QTest::newRow("IPv4 over IPv6")
        << QStringLiteral("::ffff:192.0.2.7") << QStringLiteral("192.0.2.7");
    // Native IPv6 addresses are keyed by their first 64 bits, written as the prefix with ::/64, so
    // every address in one /64 shares one key.
    QTest::newRow("IPv6") << QStringLiteral("2001:db8:1:2:3:4:5:6")
                          << QStringLiteral("2001:db8:1:2::/64");
    QTest::newRow("IPv6, same /64") << QStringLiteral("2001:db8:1:2:ffff:ffff:ffff:ffff")
                                    << QStringLiteral("2001:db8:1:2::/64");
    QTest::newRow("IPv6, next /64")
        << QStringLiteral("2001:db8:1:3::1") << QStringLiteral("2001:db8:1:3::/64");
    // Loopback ::1 has a zero first 64 bits, so its key is ::/64.
    QTest::newRow("IPv6 loopback") << QStringLiteral("::1") << QStringLiteral("::/64");
}

void TestLimiters::clientKeys()
{
    QFETCH(QString, address);
    QFETCH(QString, key);
    QCOMPARE(TClientAddress::Key(QHostAddress(address)), key);
}

TAMBREL_TEST_MAIN(TestLimiters, QCoreApplication)

#include "tst_Limiters.moc"
