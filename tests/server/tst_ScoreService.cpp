/*
 * Starts the tambrel-scores program as a separate process on a loopback port and checks its HTTP
 * routes end to end: submissions to add, the best score from top, and health. Before each test,
 * init empties the database. The test starts the service through StartService with any options it
 * needs and sends requests through THttpProbe, or through TRawConnection when it must use a chosen
 * loopback source address and extra headers. It then reads TTestDatabase directly to see what was
 * stored or left alone. cleanup stops a service that is still running and fails the test on a
 * nonzero exit code. Many tests read the service's stderr log after Stop to check request lines,
 * sign-in counts and outage messages. Some start a second process on the same database to check
 * that instances share players, the top and their limits.
 */
#include "server/InputRules.h"
#include "server/PasswordHasher.h"
#include "server/Schema.h"
#include "tests/common/TestMain.h"
#include "tests/server/HttpProbe.h"
#include "tests/server/RawConnection.h"
#include "tests/server/ServiceProcess.h"
#include "tests/server/TestDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <csignal>
#include <memory>

#include <sys/stat.h>

namespace {

// Fixed targets; the add target carries a query, so AddTarget builds it instead.
const QByteArray TopTarget("/tambrel/rest/top");
const QByteArray HealthTarget("/tambrel/rest/health");

// Only the value is percent-encoded, keeping just unreserved characters as they are; the keys
// passed here are plain ASCII and go out as UTF-8 without encoding.
QByteArray Pair(const QString &AKey, const QString &AValue)
{
    return AKey.toUtf8() + '=' + QUrl::toPercentEncoding(AValue);
}

// A query as the game sends it: every byte but the unreserved characters percent-encoded.
QByteArray AddQuery(const QString &AName, const QString &APassword, const QString &AScore,
                    const QString &AEmail = {})
{
    // The pairs go in the order name, password, score, and an e-mail pair is added only when
    // AEmail is non-empty, so an empty e-mail and no e-mail produce the same query.
    QByteArray query = Pair(QStringLiteral("name"), AName) + '&' +
                       Pair(QStringLiteral("password"), APassword) + '&' +
                       Pair(QStringLiteral("score"), AScore);
    if (!AEmail.isEmpty())
        query += '&' + Pair(QStringLiteral("email"), AEmail);
    return query;
}

QByteArray AddTarget(const QByteArray &AQuery)
{
    // The query is appended as it is, so tests can send hand-written queries with bad encoding,
    // repeated keys or raw bytes that AddQuery would have escaped.
    return "/tambrel/rest/add?" + AQuery;
}

QByteArray AddTarget(const QString &AName, const QString &APassword, int AScore,
                     const QString &AEmail = {})
{
    // QString::number writes a negative score as -N, which is how logKeepsSecrets sends a score
    // the service refuses.
    return AddTarget(AddQuery(AName, APassword, QString::number(AScore), AEmail));
}

} // namespace

// The real tambrel-scores program on a loopback port, against a SQLite file or, through
// with-postgres.sh, a PostgreSQL database.
class TestScoreService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void emptyTop();
    void registerSubmitAndTop();
    void badInputChangesNothing_data();
    void badInputChangesNothing();
    void acceptedInput_data();
    void acceptedInput();
    void wrongPasswordChangesNothing();
    void bestOnlyGrows();
    void emailIsOptionalAndUpdatable();
    void tieGoesToEarliestHolder();
    void submissionsAreRateLimited();
    void wrongPasswordsBlockTheName();
    void concurrentGuessesCheckAtMostTheLimit();
    void guesserElsewhereDoesNotLockOutTheOwner();
    void forwardedForFromTrustedProxiesOnly();
    void concurrentSubmissionsLoseNothing();
    void concurrentRegistrationHappensOnce();
    void twoInstancesShareOneDatabase();
    void instancesShareTheirLimits();
    void topIsAnsweredWhileHashing();
    void returningPlayersAreRecognised_data();
    void returningPlayersAreRecognised();
    void recognisedPasswordsKeepTheLimits();
    void changedHashForgetsThePassword();
    void topShowsANewBestAtOnce();
    void topShowsOtherInstancesChanges();
    void stopAnswersRequestsUnderWay();
    void clientLeavingDuringCheck();
    void logKeepsSecrets();
    void schemaIsCreatedAndKept();
    void newerSchemaIsRefused();
    void tablesInASchemaOfTheirOwn();
    void healthAnswers();
    void lookAlikeNamesShareAnAccount_data();
    void lookAlikeNamesShareAnAccount();
    void foldedNamesAreMigrated();
    void filesArePrivate();
    void hangUpIsNotFatal();
    void databaseOutage();
    void unknownRoutes_data();
    void unknownRoutes();
    void commandLine_data();
    void commandLine();

private:
    // The options for this test's database, with limits no test reaches unless AExtra lowers
    // them; StartService starts the program with them.
    QStringList ServiceArguments(const QStringList &AExtra = {}) const;
    void StartService(const QStringList &AExtra = {});
    THttpAnswer Get(const QByteArray &ATarget);
    THttpAnswer Add(const QString &AName, const QString &APassword, int AScore,
                    const QString &AEmail = {});
    // The status of a submission sent from AFrom, one of the loopback addresses.
    int AddFrom(const char *AFrom, const QString &AName, const QString &APassword, int AScore,
                const QByteArray &AHeaders = {});
    void VerifyTop(const QString &AName, int AValue);
    // The stored best and e-mail of AName; best -1 when there is no such account.
    int StoredBest(const QString &AName);
    QString StoredEmail(const QString &AName);
    int PlayerCount();
    // The counts of full password checks and of passwords recognised from memory, from the
    // line the service logs when it stops; {-1, -1} when there is none.
    QPair<int, int> SignIns();

    // FDatabase is emptied in init and also queried directly by tests; FService and FProbe are
    // replaced by StartService and released in cleanup.
    TTestDatabase FDatabase;
    std::unique_ptr<TServiceProcess> FService;
    std::unique_ptr<THttpProbe> FProbe;
};

void TestScoreService::initTestCase()
{
    // Tests call Verify and Hash in this process to check stored hashes and to make new ones, so
    // the hasher is set up once before any test.
    QVERIFY(TPasswordHasher::Initialize());
}

void TestScoreService::init()
{
    // Every test starts from an empty database, which lets PlayerCount and StoredBest be compared
    // with exact values.
    QVERIFY(FDatabase.Reset());
    // A failed test must not leave the service's role locked out or in another schema.
    if (FDatabase.IsPostgres()) {
        const QString role = FDatabase.ServiceRole();
        // databaseOutage sets the role NOLOGIN and tablesInASchemaOfTheirOwn changes its
        // search_path; both changes are undone here in case one of those tests stopped before
        // undoing them itself.
        QVERIFY(FDatabase.Execute(QStringLiteral("ALTER ROLE \"%1\" LOGIN").arg(role)));
        QVERIFY(FDatabase.Execute(QStringLiteral("ALTER ROLE \"%1\" RESET search_path").arg(role)));
    }
}

void TestScoreService::cleanup()
{
    FProbe.reset();
    // Tests that already stopped the service leave it not running, so only a live process is
    // stopped here; a nonzero exit code fails the test, with the service's stderr attached to the
    // message.
    if (FService && FService->IsRunning()) {
        const int exitCode = FService->Stop();
        QVERIFY2(exitCode == 0,
                 qPrintable(QStringLiteral("exit code %1\n").arg(exitCode) + FService->Errors()));
    }
    // Clearing the process here means each test starts without a service until it calls
    // StartService.
    FService.reset();
}

QStringList TestScoreService::ServiceArguments(const QStringList &AExtra) const
{
    // A million a minute with a burst of a million keeps the submission limiter out of tests that
    // don't set their own. AExtra comes after these, and tests such as submissionsAreRateLimited
    // depend on their later, lower values taking effect.
    const QStringList generous{QStringLiteral("--submissions-per-minute"),
                               QStringLiteral("1000000"), QStringLiteral("--submission-burst"),
                               QStringLiteral("1000000")};
    return FDatabase.ServiceArguments() + generous + AExtra;
}

void TestScoreService::StartService(const QStringList &AExtra)
{
    // A new process object replaces any earlier one; tests that start the service again, such as
    // schemaIsCreatedAndKept, stop the previous one first.
    FService = std::make_unique<TServiceProcess>();
    QVERIFY2(FService->Start(ServiceArguments(AExtra)), qPrintable(FService->Errors()));
    // The probe targets the port the started process reports, so it can only be made after Start.
    FProbe = std::make_unique<THttpProbe>(FService->Port());
}

THttpAnswer TestScoreService::Get(const QByteArray &ATarget)
{
    // Status 0 means no HTTP answer came back at all. The warning shows only the first 60 bytes of
    // the target, so long queries don't flood the output, and the answer is still returned for the
    // caller to check.
    const THttpAnswer answer = FProbe->Get(ATarget);
    if (answer.Status == 0)
        qWarning("no answer to %s: %s", ATarget.left(60).constData(), qPrintable(answer.Error));
    return answer;
}

THttpAnswer TestScoreService::Add(const QString &AName, const QString &APassword, int AScore,
                                  const QString &AEmail)
{
    return Get(AddTarget(AName, APassword, AScore, AEmail));
}

int TestScoreService::AddFrom(const char *AFrom, const QString &AName, const QString &APassword,
                              int AScore, const QByteArray &AHeaders)
{
    // Used instead of the probe because it connects from the loopback address AFrom, so each
    // address acts as a separate client to the limiters and to the proxy rules.
    TRawConnection connection(FService->Port(), AFrom);
    // A hand-built HTTP/1.1 request: each header in AHeaders must end in CRLF, and the final CRLF
    // closes the header block.
    connection.Send("GET " + AddTarget(AName, APassword, AScore) +
                    " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + AHeaders + "\r\n");
    // Waits up to 60000 ms for one answer; if none came, value(0) gives 0, the same no-answer
    // status Get warns about.
    connection.ReadAnswers(1, 60000);
    return connection.Statuses().value(0);
}

void TestScoreService::VerifyTop(const QString &AName, int AValue)
{
    // The top route answers a JSON object with name and value; when the table is empty these are
    // an empty name and 0.
    const THttpAnswer top = Get(TopTarget);
    QCOMPARE(top.Status, 200);
    QCOMPARE(top.Json().value(QStringLiteral("name")).toString(), AName);
    QCOMPARE(top.Json().value(QStringLiteral("value")).toInt(), AValue);
}

int TestScoreService::StoredBest(const QString &AName)
{
    // The name is bound as a parameter. An empty result means no account has that exact stored
    // name, so it returns -1, which differs from a stored best of 0.
    const QVariantList row =
        FDatabase.Row(QStringLiteral("SELECT best FROM players WHERE name = ?"), {AName});
    return row.isEmpty() ? -1 : row.constFirst().toInt();
}

QString TestScoreService::StoredEmail(const QString &AName)
{
    // An empty result gives an invalid QVariant whose string is empty, so a missing account and an
    // empty e-mail read the same.
    return FDatabase.Row(QStringLiteral("SELECT email FROM players WHERE name = ?"), {AName})
        .value(0)
        .toString();
}

int TestScoreService::PlayerCount()
{
    return FDatabase.Row(QStringLiteral("SELECT COUNT(*) FROM players")).value(0).toInt();
}

QPair<int, int> TestScoreService::SignIns()
{
    // The service writes this line when it stops, so SignIns only finds it after FService->Stop().
    const QRegularExpression line(
        QStringLiteral("sign-ins: (\\d+) checked in full, (\\d+) recognised from memory"));
    // Only the first match in the collected stderr is used.
    const QRegularExpressionMatch match = line.match(FService->Errors());
    if (!match.hasMatch())
        return {-1, -1};
    return {match.captured(1).toInt(), match.captured(2).toInt()};
}

void TestScoreService::emptyTop()
{
    StartService();
    const THttpAnswer top = Get(TopTarget);
    QCOMPARE(top.Status, 200);
    QCOMPARE(top.ContentType, QByteArray("application/json"));
    // Compared byte for byte, with an empty table the answer holds an empty name and value 0.
    QCOMPARE(top.Body, QByteArray(R"({"name":"","value":0})"));
}

void TestScoreService::registerSubmitAndTop()
{
    StartService();
    // The password's space is sent percent-encoded, so the stored hash checked below must verify
    // against the decoded text.
    const THttpAnswer first = Add(QStringLiteral("alice"), QStringLiteral("pass word"), 10,
                                  QStringLiteral("alice@example.org"));
    QCOMPARE(first.Status, 200);
    QCOMPARE(first.ContentType, QByteArray("application/json"));
    // The answer holds exactly the name and the best now stored.
    QCOMPARE(first.Json(), (QJsonObject{{QStringLiteral("name"), QStringLiteral("alice")},
                                        {QStringLiteral("best"), 10}}));
    VerifyTop(QStringLiteral("alice"), 10);

    QCOMPARE(Add(QStringLiteral("bob"), QStringLiteral("secret"), 20).Status, 200);
    VerifyTop(QStringLiteral("bob"), 20);
    QCOMPARE(StoredEmail(QStringLiteral("alice")), QStringLiteral("alice@example.org"));

    // Only a salted argon2id hash is kept, never the password.
    const QByteArray hash =
        FDatabase
            .Row(QStringLiteral("SELECT password_hash FROM players WHERE name = ?"),
                 {QStringLiteral("alice")})
            .value(0)
            .toByteArray();
    // The stored value must be an argon2id encoded hash, must not contain the plain password, and
    // must verify in the hasher used by this test.
    QVERIFY(hash.startsWith("$argon2id$"));
    QVERIFY(!hash.contains("pass word"));
    QVERIFY(TPasswordHasher::Verify(hash, QStringLiteral("pass word")));
}

void TestScoreService::badInputChangesNothing_data()
{
    // Each row is a query sent as it is and a piece of text that the 400 error message must
    // contain.
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QString>("error");

    const QString right = QStringLiteral("right");
    // The helpers change one field at a time around a valid name and password, so only the field
    // under test is wrong.
    const auto alice = [&](const QString &AScore) {
        return AddQuery(QStringLiteral("alice"), right, AScore);
    };
    const auto named = [&](const QString &AName) {
        return AddQuery(AName, right, QStringLiteral("500"));
    };
    const QString required = QStringLiteral("is required");
    const QString control = QStringLiteral("contains a control character");
    const QString notUtf8 = QStringLiteral("is not valid UTF-8");
    const QString badScore = QStringLiteral("score must be a whole number from 0 to 2147483647");

    QTest::newRow("no name") << QByteArray("password=right&score=500") << required;
    QTest::newRow("empty name") << QByteArray("name=&password=right&score=500") << required;
    QTest::newRow("no password") << QByteArray("name=alice&score=500") << required;
    QTest::newRow("empty password") << QByteArray("name=alice&password=&score=500") << required;
    QTest::newRow("no score") << QByteArray("name=alice&password=right") << required;
    // Forty-one ASCII letters is one past the 40 allowed.
    QTest::newRow("name of 41") << named(QString(41, u'n')) << QStringLiteral("longer than 40");
    // Forty-one two-byte letters make 82 bytes; the acceptedInput row of 40 such letters shows the
    // limit counts characters, and this row shows 41 are still refused.
    QTest::newRow("name of 41 letters in 82 bytes")
        << named(QString(41, QChar(0xE9))) << QStringLiteral("longer than 40");
    // New names are used so these rows fail on length rather than on a password that doesn't match
    // an existing account.
    QTest::newRow("e-mail of 255")
        << AddQuery(QStringLiteral("newbie"), right, QStringLiteral("5"), QString(255, u'e'))
        << QStringLiteral("longer than 254");
    QTest::newRow("password of 129")
        << AddQuery(QStringLiteral("newbie"), QString(129, u'p'), QStringLiteral("5"))
        << QStringLiteral("longer than 128");
    // Control characters from several ranges, including format characters, all give the same
    // control-character message, in any of the four fields.
    QTest::newRow("NUL in name") << QByteArray("name=ali%00ce&password=right&score=500") << control;
    QTest::newRow("tab in name") << QByteArray("name=ali%09ce&password=right&score=500") << control;
    QTest::newRow("0x1F in password")
        << QByteArray("name=alice&password=rig%1Fht&score=500") << control;
    QTest::newRow("DEL in e-mail")
        << QByteArray("name=alice&password=right&score=500&email=a%7F@b") << control;
    QTest::newRow("C1 control in name")
        << QByteArray("name=ali%C2%85ce&password=right&score=500") << control;
    QTest::newRow("line separator in name")
        << QByteArray("name=ali%E2%80%A8ce&password=right&score=500") << control;
    QTest::newRow("right-to-left override in name")
        << QByteArray("name=%E2%80%AEalice&password=right&score=500") << control;
    QTest::newRow("name ending in a space")
        << QByteArray("name=alice%20&password=right&score=500") << QStringLiteral("with a space");
    // Invalid UTF-8 is refused whether it arrives percent-encoded or as raw bytes in the target.
    QTest::newRow("bytes that are not UTF-8")
        << QByteArray("name=ali%FFce&password=right&score=500") << notUtf8;
    QTest::newRow("overlong UTF-8")
        << QByteArray("name=ali%C0%AFce&password=right&score=500") << notUtf8;
    // The literal is split after the escape because c and e are hex digits and would otherwise
    // become part of the \x escape; the same applies to the next row.
    QTest::newRow("raw bytes that are not UTF-8") << QByteArray("name=ali\xFF"
                                                                "ce&password=right&score=500")
                                                  << notUtf8;
    QTest::newRow("raw overlong UTF-8") << QByteArray("name=ali\xC0\xAF"
                                                      "ce&password=right&score=500")
                                        << notUtf8;
    QTest::newRow("look-alike of another script")
        << QByteArray("name=%D0%90lice&password=right&score=500")
        << QStringLiteral("mixes scripts");
    QTest::newRow("invisible name")
        << QByteArray("name=%E3%85%A4&password=right&score=500") << QStringLiteral("invisible");
    QTest::newRow("no letter") << QByteArray("name=%E2%A0%80&password=right&score=500")
                               << QStringLiteral("a letter or a digit");
    // This invalid UTF-8 is in the password, so passwords are checked as strictly as names.
    QTest::newRow("UTF-8 of a surrogate")
        << QByteArray("name=alice&password=r%ED%A0%80&score=500") << notUtf8;
    // A score must be plain ASCII decimal digits within the signed 32-bit range: an empty value,
    // signs, exponents, hex, points, spaces and other scripts' digits all fail.
    QTest::newRow("score empty") << alice(QString()) << badScore;
    QTest::newRow("score -1") << alice(QStringLiteral("-1")) << badScore;
    QTest::newRow("score +5 encoded") << alice(QStringLiteral("+5")) << badScore;
    // A bare plus in a query is not turned into a space, so the parser sees +5 and refuses it for
    // its sign.
    QTest::newRow("score +5 bare") << QByteArray("name=alice&password=right&score=+5") << badScore;
    QTest::newRow("score 1e3") << alice(QStringLiteral("1e3")) << badScore;
    // 2147483648 is one past the highest accepted score; the twenty nines go past even 64 bits and
    // are refused too.
    QTest::newRow("score 2^31") << alice(QStringLiteral("2147483648")) << badScore;
    QTest::newRow("score 20 digits") << alice(QStringLiteral("99999999999999999999")) << badScore;
    QTest::newRow("score with a space before") << alice(QStringLiteral(" 5")) << badScore;
    QTest::newRow("score with a space after") << alice(QStringLiteral("5 ")) << badScore;
    QTest::newRow("score 0x10") << alice(QStringLiteral("0x10")) << badScore;
    QTest::newRow("score 1.0") << alice(QStringLiteral("1.0")) << badScore;
    QTest::newRow("score in Arabic digits") << alice(QStringLiteral("\u0663")) << badScore;
    // A repeated key is refused instead of one value being chosen.
    QTest::newRow("name given twice") << QByteArray("name=alice&name=bob&password=right&score=500")
                                      << QStringLiteral("more than once");
    // The padding alone is MaxQueryBytes long, so the whole query is over the limit whatever its
    // other fields.
    QTest::newRow("huge query") << alice(QStringLiteral("500")) +
                                       "&pad=" + QByteArray(TInputRules::MaxQueryBytes, 'x')
                                << QStringLiteral("query is longer than");
}

void TestScoreService::badInputChangesNothing()
{
    QFETCH(QByteArray, query);
    QFETCH(QString, error);
    StartService();
    // An account with a best of 100 and an e-mail is registered first, so the checks below can
    // show that neither changed.
    QCOMPARE(
        Add(QStringLiteral("alice"), QStringLiteral("right"), 100, QStringLiteral("a@example.org"))
            .Status,
        200);

    // Each query would raise alice's best or register someone, were it let through.
    const THttpAnswer answer = Get(AddTarget(query));
    // Bad input gets 400 with a JSON error, and the message is matched by substring, so each row
    // names the rule that must have fired.
    QCOMPARE(answer.Status, 400);
    QCOMPARE(answer.ContentType, QByteArray("application/json"));
    const QString message = answer.Json().value(QStringLiteral("error")).toString();
    QVERIFY2(message.contains(error), qPrintable(message));
    QCOMPARE(StoredBest(QStringLiteral("alice")), 100);
    QCOMPARE(StoredEmail(QStringLiteral("alice")), QStringLiteral("a@example.org"));
    // Still one player: no row registered a new name.
    QCOMPARE(PlayerCount(), 1);
}

void TestScoreService::acceptedInput_data()
{
    // Each row is a query that must be accepted, the name it is stored under, and the best it
    // leaves.
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("best");

    const QString pw = QStringLiteral("pw");
    const auto add = [&](const QString &AName, const QString &AScore) {
        return AddQuery(AName, pw, AScore);
    };
    const QString forty(40, u'n');
    const QString fortyLetters(40, QChar(0xE9));
    QString fortyEmoji;
    QString fortyHan; // letters outside the Basic Multilingual Plane, four UTF-8 bytes each
    for (int i = 0; i < 40; ++i) {
        // U+1F600 is four bytes in UTF-8 and two UTF-16 units, so fortyEmoji is 40 characters in
        // 80 units.
        fortyEmoji += QString::fromUcs4(U"\U0001F600", 1);
        // Adding i to U+20000 gives forty different supplementary letters, each a surrogate pair
        // in QString: 80 UTF-16 units that must count as 40.
        const char32_t letter = U'\U00020000' + char32_t(i);
        fortyHan += QString::fromUcs4(&letter, 1);
    }

    QTest::newRow("name of 40") << add(forty, QStringLiteral("1")) << forty << 1;
    QTest::newRow("name of 40 letters in 80 bytes")
        << add(fortyLetters, QStringLiteral("2")) << fortyLetters << 2;
    QTest::newRow("name of 40 letters in 80 UTF-16 units")
        << add(fortyHan, QStringLiteral("3")) << fortyHan << 3;
    // Password: 3 × 40 = 120 emoji plus left(16), which is 8 emoji, makes 128. E-mail: 6 × 40 =
    // 240 plus left(28), which is 14 emoji, makes 254. Every field is exactly at its character
    // limit, with four times as many bytes.
    QTest::newRow("every field at its longest in four-byte characters")
        << AddQuery(fortyHan, fortyEmoji.repeated(128 / 40) + fortyEmoji.left(2 * 8),
                    QStringLiteral("15"), fortyEmoji.repeated(6) + fortyEmoji.left(2 * 14))
        << fortyHan << 15;
    QTest::newRow("password of 128")
        << AddQuery(QStringLiteral("long password"), QString(128, u'p'), QStringLiteral("4"))
        << QStringLiteral("long password") << 4;
    QTest::newRow("e-mail of 254")
        << AddQuery(QStringLiteral("long mail"), pw, QStringLiteral("5"), QString(254, u'e'))
        << QStringLiteral("long mail") << 5;
    QTest::newRow("highest score") << add(QStringLiteral("max"), QStringLiteral("2147483647"))
                                   << QStringLiteral("max") << 2147483647;
    // Leading zeros are allowed, and the stored best is 7.
    QTest::newRow("score 007") << add(QStringLiteral("bond"), QStringLiteral("007"))
                               << QStringLiteral("bond") << 7;
    QTest::newRow("score 0") << add(QStringLiteral("zero"), QStringLiteral("0"))
                             << QStringLiteral("zero") << 0;
    // Leaving out the e-mail and sending it empty are both accepted.
    QTest::newRow("no e-mail") << QByteArray("name=nomail&password=pw&score=8")
                               << QStringLiteral("nomail") << 8;
    QTest::newRow("empty e-mail") << QByteArray("name=emptymail&password=pw&score=9&email=")
                                  << QStringLiteral("emptymail") << 9;
    // Unknown keys, the empty pair between && and a key with no = are all ignored.
    QTest::newRow("unknown parameters")
        << QByteArray("x=1&name=extra&lang=fr&password=pw&&score=10&flag")
        << QStringLiteral("extra") << 10;
    // The name contains &, +, = and %, which AddQuery percent-encodes, so they arrive as part of
    // the name.
    QTest::newRow("reserved characters")
        << add(QStringLiteral("Zo\u00EB & Co+1 = 100%"), QStringLiteral("11"))
        << QStringLiteral("Zo\u00EB & Co+1 = 100%") << 11;
    QTest::newRow("bare plus stays a plus")
        << QByteArray("name=a+b&password=pw&score=12") << QStringLiteral("a+b") << 12;
    // The answer, the stored row and the top all use the composed spelling, not the decomposed one
    // that was sent.
    QTest::newRow("decomposed letters are composed")
        << add(QStringLiteral("Zoe\u0308"), QStringLiteral("13")) << QStringLiteral("Zo\u00EB")
        << 13;
    QTest::newRow("Cyrillic") << add(QStringLiteral("\u0418\u0432\u0430\u043D"),
                                     QStringLiteral("14"))
                              << QStringLiteral("\u0418\u0432\u0430\u043D") << 14;
}

void TestScoreService::acceptedInput()
{
    QFETCH(QByteArray, query);
    QFETCH(QString, name);
    QFETCH(int, best);
    StartService();
    const THttpAnswer answer = Get(AddTarget(query));
    QCOMPARE(answer.Status, 200);
    QCOMPARE(answer.Json().value(QStringLiteral("name")).toString(), name);
    QCOMPARE(answer.Json().value(QStringLiteral("best")).toInteger(), best);
    // StoredBest looks up the expected name, so this also checks the exact spelling that was
    // stored.
    QCOMPARE(StoredBest(name), best);
    VerifyTop(name, best);
}

void TestScoreService::wrongPasswordChangesNothing()
{
    StartService();
    QCOMPARE(Add(QStringLiteral("carol"), QStringLiteral("right"), 50,
                 QStringLiteral("carol@example.org"))
                 .Status,
             200);
    // The wrong password comes with a higher score and a new e-mail, and neither may be applied.
    const THttpAnswer wrong = Add(QStringLiteral("carol"), QStringLiteral("wrong"), 99,
                                  QStringLiteral("thief@example.org"));
    QCOMPARE(wrong.Status, 403);
    QCOMPARE(wrong.ContentType, QByteArray("application/json"));
    QCOMPARE(wrong.Body, QByteArray(R"({"error":"wrong password for this name"})"));
    QCOMPARE(StoredBest(QStringLiteral("carol")), 50);
    QCOMPARE(StoredEmail(QStringLiteral("carol")), QStringLiteral("carol@example.org"));
    VerifyTop(QStringLiteral("carol"), 50);
}

void TestScoreService::bestOnlyGrows()
{
    StartService();
    const QString name = QStringLiteral("dave");
    const QString pw = QStringLiteral("pw");
    // A lower score still gets 200, but the answer reports the best that was kept, 50.
    QCOMPARE(Add(name, pw, 50).Json().value(QStringLiteral("best")).toInt(), 50);
    const THttpAnswer lower = Add(name, pw, 30);
    QCOMPARE(lower.Status, 200);
    QCOMPARE(lower.Json().value(QStringLiteral("best")).toInt(), 50);
    QCOMPARE(StoredBest(name), 50);
    QCOMPARE(Add(name, pw, 70).Json().value(QStringLiteral("best")).toInt(), 70);
    QCOMPARE(StoredBest(name), 70);
    VerifyTop(name, 70);
}

void TestScoreService::emailIsOptionalAndUpdatable()
{
    StartService();
    const QString name = QStringLiteral("erin");
    const QString pw = QStringLiteral("pw");
    QCOMPARE(Add(name, pw, 1).Status, 200);
    QCOMPARE(StoredEmail(name), QString());
    // The same score again still updates the e-mail, although the best stays 1.
    QCOMPARE(Add(name, pw, 1, QStringLiteral("first@example.org")).Status, 200);
    QCOMPARE(StoredEmail(name), QStringLiteral("first@example.org"));
    QCOMPARE(Add(name, pw, 2, QStringLiteral("second@example.org")).Status, 200);
    QCOMPARE(StoredEmail(name), QStringLiteral("second@example.org"));
    // A submission without one keeps the e-mail the player gave before.
    QCOMPARE(Add(name, pw, 3).Status, 200);
    QCOMPARE(StoredEmail(name), QStringLiteral("second@example.org"));
}

void TestScoreService::tieGoesToEarliestHolder()
{
    StartService();
    const QString alice = QStringLiteral("alice");
    const QString bob = QStringLiteral("bob");
    const QString pw = QStringLiteral("pw");
    QCOMPARE(Add(alice, pw, 100).Status, 200);
    QCOMPARE(Add(bob, pw, 100).Status, 200);
    // Both players have 100, and the top stays with the one who reached it first.
    VerifyTop(alice, 100);
    QCOMPARE(Add(bob, pw, 101).Status, 200);
    VerifyTop(bob, 101);
    QCOMPARE(Add(alice, pw, 101).Status, 200);
    // Matching 101 later does not take the top.
    VerifyTop(bob, 101);
    // Sending the same score again is no new achievement.
    QCOMPARE(Add(bob, pw, 101).Status, 200);
    // A lower score changes nothing either.
    QCOMPARE(Add(alice, pw, 100).Status, 200);
    VerifyTop(bob, 101);
}

void TestScoreService::submissionsAreRateLimited()
{
    // One token a minute with a burst of three: the probe sends from one address, so three
    // submissions pass and the fourth is refused.
    StartService({QStringLiteral("--submissions-per-minute"), QStringLiteral("1"),
                  QStringLiteral("--submission-burst"), QStringLiteral("3")});
    for (int i = 0; i < 3; ++i)
        QCOMPARE(Add(QStringLiteral("burst %1").arg(i), QStringLiteral("pw"), i).Status, 200);
    const THttpAnswer limited = Add(QStringLiteral("one too many"), QStringLiteral("pw"), 9);
    QCOMPARE(limited.Status, 429);
    QCOMPARE(limited.ContentType, QByteArray("application/json"));
    QVERIFY(!limited.Json().value(QStringLiteral("error")).toString().isEmpty());
    // The 429 carries a Retry-After of at least one second.
    QVERIFY(limited.RetryAfter.toInt() >= 1);
    // The refused submission did not register its name.
    QCOMPARE(StoredBest(QStringLiteral("one too many")), -1);
    // Reading is not limited.
    for (int i = 0; i < 30; ++i) {
        QCOMPARE(Get(TopTarget).Status, 200);
        QCOMPARE(Get(HealthTarget).Status, 200);
    }
}

void TestScoreService::wrongPasswordsBlockTheName()
{
    // Three wrong passwords sent from the probe's single address fill this limit.
    StartService({QStringLiteral("--max-failures"), QStringLiteral("3")});
    const QString name = QStringLiteral("frank");
    QCOMPARE(Add(name, QStringLiteral("right"), 10).Status, 200);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(Add(name, QStringLiteral("guess %1").arg(i), 20).Status, 403);
    // Now even the right password is not looked at.
    const THttpAnswer blocked = Add(name, QStringLiteral("right"), 30);
    // A blocked request gets 429, not 403, and its score of 30 is not stored.
    QCOMPARE(blocked.Status, 429);
    QVERIFY(blocked.RetryAfter.toInt() >= 1);
    QCOMPARE(StoredBest(name), 10);
    // Other names go on as before.
    QCOMPARE(Add(QStringLiteral("grace"), QStringLiteral("pw"), 5).Status, 200);
}

void TestScoreService::concurrentGuessesCheckAtMostTheLimit()
{
    StartService({QStringLiteral("--max-failures"), QStringLiteral("5")});
    const QString name = QStringLiteral("vault");
    QCOMPARE(Add(name, QStringLiteral("right"), 10).Status, 200);
    // Twelve guesses at once: as many checks run as five guesses one by one would get.
    QList<QByteArray> targets;
    for (int i = 0; i < 12; ++i)
        targets.append(AddTarget(name, QStringLiteral("guess %1").arg(i), 99));
    // All twelve are sent at once, so places taken by checks still running must hold the line:
    // five checks take the five places, and the other seven are refused with 429.
    const QList<THttpAnswer> answers = FProbe->GetAll(targets);
    const auto count = [&](int AStatus) {
        return std::count_if(answers.cbegin(), answers.cend(),
                             [&](const THttpAnswer &AAnswer) { return AAnswer.Status == AStatus; });
    };
    QCOMPARE(count(403), 5);
    QCOMPARE(count(429), 7);
    // The five recorded failures now block the next guess as well.
    QCOMPARE(Add(name, QStringLiteral("guess 12"), 99).Status, 429);
    QCOMPARE(StoredBest(name), 10);
}

void TestScoreService::guesserElsewhereDoesNotLockOutTheOwner()
{
    StartService({QStringLiteral("--max-failures"), QStringLiteral("3"),
                  QStringLiteral("--max-name-failures"), QStringLiteral("4")});
    const QString name = QStringLiteral("owner");
    const QString right = QStringLiteral("right");
    // AddFrom picks the source address, so each loopback address acts as a separate client.
    QCOMPARE(AddFrom("127.0.0.1", name, right, 10), 200);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(AddFrom("127.0.0.2", name, QStringLiteral("guess %1").arg(i), 99), 403);
    // The fourth guess from this address runs into its limit of three.
    QCOMPARE(AddFrom("127.0.0.2", name, QStringLiteral("guess 3"), 99), 429);
    // Even the right password is refused to the guesser's address...
    QCOMPARE(AddFrom("127.0.0.2", name, right, 99), 429);
    // ...but not to the owner's, nor to a new one once the name is past its ceiling: checks of
    // a name under attack are slowed, never refused.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(AddFrom("127.0.0.3", name, QStringLiteral("other %1").arg(i), 99), 403);
    QCOMPARE(AddFrom("127.0.0.1", name, right, 11), 200);
    QCOMPARE(AddFrom("127.0.0.4", name, right, 12), 200);
    // This address has made three wrong guesses of its own, so it is refused, even though the
    // owner and a new address were let through above.
    QCOMPARE(AddFrom("127.0.0.3", name, QStringLiteral("other 3"), 99), 429);
    // Both right submissions made after the name's ceiling was passed were stored: 11, then 12.
    QCOMPARE(StoredBest(name), 12);
}

void TestScoreService::forwardedForFromTrustedProxiesOnly()
{
    // One submission per client address.
    StartService({QStringLiteral("--submissions-per-minute"), QStringLiteral("1"),
                  QStringLiteral("--submission-burst"), QStringLiteral("1"),
                  QStringLiteral("--trusted-proxy"), QStringLiteral("127.0.0.2")});
    const QString pw = QStringLiteral("pw");
    // Builds one X-Forwarded-For header line ending in CRLF, as AddFrom expects.
    const auto forwarded = [](const char *AChain) {
        return "X-Forwarded-For: " + QByteArray(AChain) + "\r\n";
    };
    // Through the proxy, each client is counted on its own...
    QCOMPARE(AddFrom("127.0.0.2", QStringLiteral("p1"), pw, 1, forwarded("198.51.100.1")), 200);
    QCOMPARE(AddFrom("127.0.0.2", QStringLiteral("p2"), pw, 1, forwarded("198.51.100.2")), 200);
    // Through the trusted proxy each forwarded address has its own burst of one, so a second
    // submission from the same forwarded address gets 429.
    QCOMPARE(AddFrom("127.0.0.2", QStringLiteral("p3"), pw, 1, forwarded("198.51.100.1")), 429);
    // ...whatever the client itself put before the address the proxy added.
    QCOMPARE(
        AddFrom("127.0.0.2", QStringLiteral("p4"), pw, 1, forwarded("203.0.113.9, 198.51.100.2")),
        429);
    // Anyone else's header is ignored: the connection's own address counts.
    QCOMPARE(AddFrom("127.0.0.3", QStringLiteral("p5"), pw, 1, forwarded("198.51.100.3")), 200);
    // From a peer that is not trusted, the header is ignored, so both submissions share that
    // connection's single token.
    QCOMPARE(AddFrom("127.0.0.3", QStringLiteral("p6"), pw, 1, forwarded("198.51.100.4")), 429);
    QCOMPARE(FService->Stop(), 0);
    const QString log = FService->Errors();
    // The log is read once the process has stopped; a proxied request is logged as the client
    // address, via, then the proxy address.
    QVERIFY2(log.contains(QStringLiteral(" 198.51.100.1 via 127.0.0.2 GET /tambrel/rest/add 200")),
             qPrintable(log));
    QVERIFY2(log.contains(QStringLiteral(" 127.0.0.3 GET /tambrel/rest/add 429")), qPrintable(log));
}

void TestScoreService::concurrentSubmissionsLoseNothing()
{
    // Every check under way from one address counts against its failure limit until it ends.
    StartService({QStringLiteral("--max-failures"), QStringLiteral("1000")});
    QList<int> scores;
    for (int score = 1; score <= 20; ++score)
        scores.append(score);
    // Scores 1 to 20 with the first ten reversed: 10, 9, … 1, 11, … 20, so requests don't arrive
    // in rising order.
    std::reverse(scores.begin(), scores.begin() + 10);
    QList<QByteArray> targets;
    for (const int score : scores)
        targets.append(AddTarget(QStringLiteral("henry"), QStringLiteral("pw"), score));

    const QList<THttpAnswer> answers = FProbe->GetAll(targets);
    for (qsizetype i = 0; i < answers.size(); ++i) {
        QCOMPARE(answers[i].Status, 200);
        const int best = answers[i].Json().value(QStringLiteral("best")).toInt();
        // Each answer's best is at least the score it sent and at most 20; requests running at the
        // same time may have raised it further, but none lowers it.
        QVERIFY2(best >= scores[i] && best <= 20, qPrintable(QString::number(best)));
    }
    // No update was lost and the name was registered once, although the first requests raced to
    // create it.
    QCOMPARE(StoredBest(QStringLiteral("henry")), 20);
    QCOMPARE(PlayerCount(), 1);
    VerifyTop(QStringLiteral("henry"), 20);
}

void TestScoreService::concurrentRegistrationHappensOnce()
{
    // The high limit keeps the losing password's 403s from turning into 429s while the requests
    // run at once.
    StartService({QStringLiteral("--max-failures"), QStringLiteral("1000")});
    const QString name = QStringLiteral("iris");
    QList<QByteArray> targets;
    // Even indices send one password and odd indices the other, all for one new name.
    for (int i = 0; i < 20; ++i)
        targets.append(AddTarget(name, i % 2 ? QStringLiteral("odd") : QStringLiteral("even"), i));

    // Whichever password registered the name, the other is wrong for every one of its requests.
    const QList<THttpAnswer> answers = FProbe->GetAll(targets);
    const int winner = answers[0].Status == 200 ? 0 : 1;
    for (qsizetype i = 0; i < answers.size(); ++i)
        QCOMPARE(answers[i].Status, i % 2 == winner ? 200 : 403);
    QCOMPARE(PlayerCount(), 1);
    const QByteArray hash =
        FDatabase.Row(QStringLiteral("SELECT password_hash FROM players WHERE name = ?"), {name})
            .value(0)
            .toByteArray();
    QVERIFY(TPasswordHasher::Verify(hash, winner ? QStringLiteral("odd") : QStringLiteral("even")));
    // The best is the highest score of the winning parity: 18 for even (0 to 18), 19 for odd.
    QCOMPARE(StoredBest(name), winner ? 19 : 18);
}

void TestScoreService::twoInstancesShareOneDatabase()
{
    // Each check still running from one address takes a place in its failure limit, so the limit
    // is raised far above the twelve requests sent here.
    const QStringList failures{QStringLiteral("--max-failures"), QStringLiteral("1000")};
    StartService(failures);
    TServiceProcess second;
    QVERIFY2(second.Start(ServiceArguments(failures)), qPrintable(second.Errors()));
    THttpProbe secondProbe(second.Port());

    // One new name, its submissions split between the two programs, all at once.
    QList<int> first;
    QList<int> other;
    // Odd scores go to the first instance and even scores to the second; Send returns an id
    // without waiting for the answer.
    for (int score = 1; score <= 12; ++score) {
        const QByteArray target = AddTarget(QStringLiteral("twin"), QStringLiteral("pw"), score);
        if (score % 2)
            first.append(FProbe->Send(target));
        else
            other.append(secondProbe.Send(target));
    }
    // Waits until every request sent through each probe has been answered.
    QVERIFY(FProbe->WaitAll());
    QVERIFY(secondProbe.WaitAll());
    for (const int id : first)
        QCOMPARE(FProbe->Answer(id).Status, 200);
    for (const int id : other)
        QCOMPARE(secondProbe.Answer(id).Status, 200);
    QCOMPARE(PlayerCount(), 1);
    QCOMPARE(StoredBest(QStringLiteral("twin")), 12);
    // The second instance's top already sees the best of 12.
    QCOMPARE(secondProbe.Get(TopTarget).Json().value(QStringLiteral("value")).toInt(), 12);
    // cleanup only stops FService, so the second process is stopped here.
    QCOMPARE(second.Stop(), 0);
}

void TestScoreService::instancesShareTheirLimits()
{
    if (!FDatabase.IsPostgres())
        QSKIP("limits shared through PostgreSQL: run through with-postgres.sh");
    // A failure limit of 3 and a burst of 6 at one a minute, the same for both instances.
    const QStringList limits{QStringLiteral("--max-failures"),           QStringLiteral("3"),
                             QStringLiteral("--submissions-per-minute"), QStringLiteral("1"),
                             QStringLiteral("--submission-burst"),       QStringLiteral("6")};
    FService = std::make_unique<TServiceProcess>();
    // Started with only the database arguments and these limits, without ServiceArguments'
    // generous rates.
    QVERIFY2(FService->Start(FDatabase.ServiceArguments() + limits),
             qPrintable(FService->Errors()));
    FProbe = std::make_unique<THttpProbe>(FService->Port());
    auto second = std::make_unique<TServiceProcess>();
    QVERIFY2(second->Start(FDatabase.ServiceArguments() + limits), qPrintable(second->Errors()));
    THttpProbe secondProbe(second->Port());
    const QString name = QStringLiteral("shared");
    const auto add = [&](THttpProbe &AProbe, const char *APassword) {
        return AProbe.Get(AddTarget(name, QString::fromLatin1(APassword), 1)).Status;
    };

    // Three wrong passwords in all, whichever instance checks them, and the name is closed to
    // this address on both.
    QCOMPARE(add(*FProbe, "right"), 200);
    QCOMPARE(add(*FProbe, "guess 1"), 403);
    QCOMPARE(add(secondProbe, "guess 2"), 403);
    QCOMPARE(add(*FProbe, "guess 3"), 403);
    QCOMPARE(add(secondProbe, "guess 4"), 429);
    // The three 403s, split between the two instances, fill the shared limit of three, so further
    // guesses get 429 on either instance.
    QCOMPARE(add(*FProbe, "guess 5"), 429);
    // Six submissions from this address in all: the burst is spent on both.
    QCOMPARE(secondProbe.Get(AddTarget(QStringLiteral("other"), QStringLiteral("pw"), 1)).Status,
             429);

    // A restart forgets nothing.
    QCOMPARE(second->Stop(), 0);
    // A new process holds nothing in memory, so a 429 for the right password shows the limits were
    // read back from the database.
    second = std::make_unique<TServiceProcess>();
    QVERIFY2(second->Start(FDatabase.ServiceArguments() + limits), qPrintable(second->Errors()));
    THttpProbe restartedProbe(second->Port());
    QCOMPARE(restartedProbe.Get(AddTarget(name, QStringLiteral("right"), 2)).Status, 429);
    QCOMPARE(second->Stop(), 0);
    // Only the first right submission, with a best of 1, was stored.
    QCOMPARE(StoredBest(name), 1);
}

void TestScoreService::topIsAnsweredWhileHashing()
{
    // One hashing thread: five password hashes wait in line behind the first.
    StartService({QStringLiteral("--hash-threads"), QStringLiteral("1")});
    QList<int> adds;
    for (int i = 0; i < 6; ++i)
        adds.append(
            FProbe->Send(AddTarget(QStringLiteral("hasher %1").arg(i), QStringLiteral("pw"), i)));
    // Waits up to 60 s until one add has an answer, which shows hashing has begun, while the
    // others still wait in line for the single hashing thread.
    QVERIFY(QTest::qWaitFor(
        [&] {
            return std::any_of(adds.cbegin(), adds.cend(),
                               [&](int AId) { return FProbe->Answer(AId).Order >= 0; });
        },
        60000));

    // The top request is sent only now, so it arrives while later hashes are still queued.
    const int top = FProbe->Send(TopTarget);
    QVERIFY(FProbe->WaitAll());
    QCOMPARE(FProbe->Answer(top).Status, 200);
    int lastAdd = -1;
    for (const int id : adds) {
        QCOMPARE(FProbe->Answer(id).Status, 200);
        lastAdd = std::max(lastAdd, FProbe->Answer(id).Order);
    }
    // Order is the sequence in which answers arrived; top answering before the last add shows it
    // did not wait behind the hashing.
    QVERIFY2(FProbe->Answer(top).Order < lastAdd, "top waited for the password hashes");
}

void TestScoreService::returningPlayersAreRecognised_data()
{
    // Columns: the --password-memory value in seconds, a pause in milliseconds, and the counts
    // SignIns must report.
    QTest::addColumn<QString>("memorySeconds");
    QTest::addColumn<int>("pauseMs"); // before the second of the returning submissions
    QTest::addColumn<int>("fullChecks");
    QTest::addColumn<int>("recognised");
    // A registration hashes the password it stores, which then counts as verified.
    QTest::newRow("remembered") << QStringLiteral("900") << 0 << 0 << 3;
    // With one second of memory and a 1500 ms pause, the first returning submission is recognised,
    // the second is checked in full after expiry and remembered again, and the third is recognised
    // again: 1 full check and 2 recognised.
    QTest::newRow("expired") << QStringLiteral("1") << 1500 << 1 << 2;
    // A memory of 0 turns recognition off, so all three returning submissions are checked in full.
    QTest::newRow("never") << QStringLiteral("0") << 0 << 3 << 0;
}

void TestScoreService::returningPlayersAreRecognised()
{
    QFETCH(QString, memorySeconds);
    QFETCH(int, pauseMs);
    QFETCH(int, fullChecks);
    QFETCH(int, recognised);
    StartService({QStringLiteral("--password-memory"), memorySeconds});
    const QString name = QStringLiteral("returner");
    const QString password = QStringLiteral("same every time");
    QCOMPARE(Add(name, password, 10).Status, 200);
    const QList<int> scores{20, 15, 30};
    for (int i = 0; i < scores.size(); ++i) {
        if (i == 1)
            QTest::qWait(pauseMs);
        const THttpAnswer answer = Add(name, password, scores[i]);
        QCOMPARE(answer.Status, 200);
        // Each answer's best is the highest score sent so far: 20, 20, 30.
        QCOMPARE(answer.Json().value(QStringLiteral("best")).toInt(),
                 *std::max_element(scores.cbegin(), scores.cbegin() + i + 1));
    }
    QCOMPARE(StoredBest(name), 30);
    QCOMPARE(FService->Stop(), 0);
    // The counts add up to the three returning submissions; the registration is in neither count.
    QCOMPARE(SignIns(), qMakePair(fullChecks, recognised));
}

void TestScoreService::recognisedPasswordsKeepTheLimits()
{
    // A limit of two failures.
    StartService({QStringLiteral("--max-failures"), QStringLiteral("2")});
    const QString name = QStringLiteral("remembered");
    QCOMPARE(Add(name, QStringLiteral("right"), 10).Status, 200);
    // This second right password is the one recognised from memory.
    QCOMPARE(Add(name, QStringLiteral("right"), 11).Status, 200);
    // A wrong password after a recognised right one is checked in full, refused and counted.
    QCOMPARE(Add(name, QStringLiteral("wrong"), 50).Status, 403);
    // A password that differs only in case is also wrong, checked in full and counted.
    QCOMPARE(Add(name, QStringLiteral("Right"), 50).Status, 403);
    // The failures fill the limit: even the remembered right password is not looked at now.
    const THttpAnswer blocked = Add(name, QStringLiteral("right"), 60);
    QCOMPARE(blocked.Status, 429);
    QVERIFY(blocked.RetryAfter.toInt() >= 1);
    QCOMPARE(StoredBest(name), 11);
    QCOMPARE(FService->Stop(), 0);
    // Two full checks for the wrong passwords and one recognised; the blocked request is in
    // neither count.
    QCOMPARE(SignIns(), qMakePair(2, 1));
}

void TestScoreService::changedHashForgetsThePassword()
{
    StartService();
    const QString name = QStringLiteral("rehashed");
    QCOMPARE(Add(name, QStringLiteral("old"), 10).Status, 200);
    QCOMPARE(Add(name, QStringLiteral("old"), 11).Status, 200);
    // The stored hash is replaced behind the service's back, as an operator resetting a
    // player's password would: the remembered old password must not open the account.
    const std::optional<QByteArray> hash = TPasswordHasher::Hash(QStringLiteral("new"));
    QVERIFY(hash);
    QVERIFY(FDatabase.Execute(QStringLiteral("UPDATE players SET password_hash = ? WHERE name = ?"),
                              {QString::fromLatin1(*hash), name}));
    // The remembered old password now fails in a full check against the new hash.
    QCOMPARE(Add(name, QStringLiteral("old"), 12).Status, 403);
    QCOMPARE(Add(name, QStringLiteral("new"), 13).Status, 200);
    QCOMPARE(Add(name, QStringLiteral("new"), 14).Status, 200);
    QCOMPARE(StoredBest(name), 14);
    QCOMPARE(FService->Stop(), 0);
    // Full checks: the old password after the change and the first new one; recognised: the second
    // old and the second new.
    QCOMPARE(SignIns(), qMakePair(2, 2));
}

void TestScoreService::topShowsANewBestAtOnce()
{
    // Kept far longer than the test runs: only the service's own changes can refresh it.
    StartService({QStringLiteral("--top-max-age"), QStringLiteral("60000")});
    // Before any submission the top is an empty name with 0.
    VerifyTop(QString(), 0);
    QCOMPARE(Add(QStringLiteral("ann"), QStringLiteral("pw"), 10).Status, 200);
    VerifyTop(QStringLiteral("ann"), 10);
    QCOMPARE(Add(QStringLiteral("bob"), QStringLiteral("pw"), 20).Status, 200);
    VerifyTop(QStringLiteral("bob"), 20);
    // An equal best does not take the top from whoever reached it first.
    QCOMPARE(Add(QStringLiteral("ann"), QStringLiteral("pw"), 20).Status, 200);
    VerifyTop(QStringLiteral("bob"), 20);
    // A lower score from a player who is not on top leaves the top as it is.
    QCOMPARE(Add(QStringLiteral("ann"), QStringLiteral("pw"), 15).Status, 200);
    VerifyTop(QStringLiteral("bob"), 20);
    QCOMPARE(Add(QStringLiteral("ann"), QStringLiteral("pw"), 25).Status, 200);
    VerifyTop(QStringLiteral("ann"), 25);
    QCOMPARE(Get(TopTarget).Status, 200);
}

void TestScoreService::topShowsOtherInstancesChanges()
{
    StartService();
    TServiceProcess second;
    QVERIFY2(second.Start(ServiceArguments()), qPrintable(second.Errors()));
    THttpProbe secondProbe(second.Port());
    QCOMPARE(Add(QStringLiteral("local"), QStringLiteral("pw"), 10).Status, 200);
    VerifyTop(QStringLiteral("local"), 10);
    // Submitted through the second instance; the first can only learn of it from the database.
    QCOMPARE(secondProbe.Get(AddTarget(QStringLiteral("remote"), QStringLiteral("pw"), 20)).Status,
             200);
    // The first instance keeps its answer for at most a second (the default).
    QTRY_COMPARE_WITH_TIMEOUT(Get(TopTarget).Json().value(QStringLiteral("name")).toString(),
                              QStringLiteral("remote"), 10000);
    QCOMPARE(second.Stop(), 0);
}

void TestScoreService::stopAnswersRequestsUnderWay()
{
    // With one hashing thread, the four registrations are hashed one after another.
    StartService({QStringLiteral("--hash-threads"), QStringLiteral("1")});
    QList<int> adds;
    for (int i = 0; i < 4; ++i)
        adds.append(
            FProbe->Send(AddTarget(QStringLiteral("late %1").arg(i), QStringLiteral("pw"), i)));
    // Waits for the first answer, so the stop arrives while the other requests are queued or being
    // hashed.
    QVERIFY(FProbe->Wait(adds.constFirst()));
    QCOMPARE(FService->Stop(), 0);
    // Every request already accepted still gets a 200 after the stop has begun.
    QVERIFY(FProbe->WaitAll());
    for (const int id : adds)
        QCOMPARE(FProbe->Answer(id).Status, 200);
}

void TestScoreService::clientLeavingDuringCheck()
{
    StartService();
    // Nothing is read from this request's answer; success is judged from the database, the top and
    // the log.
    FProbe->Send(AddTarget(QStringLiteral("leaver"), QStringLiteral("pw"), 3), "GET", true);
    // Polls the database for up to 60 s, since no answer tells when the check ended.
    QVERIFY(QTest::qWaitFor([&] { return StoredBest(QStringLiteral("leaver")) == 3; }, 60000));
    VerifyTop(QStringLiteral("leaver"), 3);
    QCOMPARE(FService->Stop(), 0);
    QVERIFY2(FService->Errors().contains(QStringLiteral("GET /tambrel/rest/add 200")),
             qPrintable(FService->Errors()));
}

void TestScoreService::logKeepsSecrets()
{
    // A burst of four lets the first four add requests through the rate limiter, the refused 400
    // among them, so the fifth add gets 429.
    StartService({QStringLiteral("--submissions-per-minute"), QStringLiteral("1"),
                  QStringLiteral("--submission-burst"), QStringLiteral("4")});
    // Every secret carries the same marker, which the log must never show.
    const QString marker = QStringLiteral("Zq8Xk");
    QCOMPARE(Add(QStringLiteral("logger"), QStringLiteral("pw-Zq8Xk"), 10,
                 QStringLiteral("mail-Zq8Xk@example.org"))
                 .Status,
             200);
    QCOMPARE(Add(QStringLiteral("logger"), QStringLiteral("wrong-Zq8Xk"), 11,
                 QStringLiteral("other-Zq8Xk@example.org"))
                 .Status,
             403);
    QCOMPARE(Add(QStringLiteral("logger2"), QStringLiteral("bad-Zq8Xk"), -1,
                 QStringLiteral("bad-Zq8Xk@example.org"))
                 .Status,
             400);
    QCOMPARE(Add(QStringLiteral("logger3"), QStringLiteral("rate-Zq8Xk"), 1).Status, 200);
    QCOMPARE(Add(QStringLiteral("logger4"), QStringLiteral("limit-Zq8Xk"), 1).Status, 429);
    // An unknown path with secrets in both its path and its query, answered 404.
    QCOMPARE(Get("/tambrel/rest/Zq8Xk?password=path-Zq8Xk&email=x-Zq8Xk%40example.org").Status,
             404);
    // A password sent to the top route is ignored, but it must still not reach the log.
    QCOMPARE(Get("/tambrel/rest/top?password=top-Zq8Xk").Status, 200);
    QCOMPARE(Get(HealthTarget).Status, 200);
    QCOMPARE(FService->Stop(), 0);

    const QString log = FService->Errors();
    // The marker is looked for without regard to case.
    QVERIFY2(!log.contains(marker, Qt::CaseInsensitive), qPrintable(log));
    // No query mark, field name, @ sign or player name may appear anywhere in the log.
    QVERIFY2(!log.contains(u'?') && !log.contains(QStringLiteral("password")) &&
                 !log.contains(u'@') && !log.contains(QStringLiteral("logger")),
             qPrintable(log));
    // A request line is a UTC timestamp with milliseconds, the client address, the method, the
    // route path without its query (or (unknown route)), the status, and the time in ms with one
    // decimal.
    const QRegularExpression requestLine(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z 127\\.0\\.0\\.1 GET "
                       "(\\S+|\\(unknown route\\)) "
                       "(\\d{3}) \\d+\\.\\d ms$"));
    QStringList seen;
    for (const QString &line : log.split(u'\n', Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = requestLine.match(line);
        if (match.hasMatch())
            seen.append(match.captured(1) + u' ' + match.captured(2));
    }
    // Exactly these eight lines, in order: each request is logged once, and the unknown path only
    // by its placeholder.
    QCOMPARE(
        seen,
        (QStringList{
            QStringLiteral("/tambrel/rest/add 200"), QStringLiteral("/tambrel/rest/add 403"),
            QStringLiteral("/tambrel/rest/add 400"), QStringLiteral("/tambrel/rest/add 200"),
            QStringLiteral("/tambrel/rest/add 429"), QStringLiteral("(unknown route) 404"),
            QStringLiteral("/tambrel/rest/top 200"), QStringLiteral("/tambrel/rest/health 200")}));
}

void TestScoreService::schemaIsCreatedAndKept()
{
    // Returns the version together with the number of rows in schema_version, in one row.
    const QString version = QStringLiteral("SELECT version, (SELECT COUNT(*) FROM schema_version)"
                                           " FROM schema_version");
    StartService();
    QCOMPARE(FService->Stop(), 0);
    // After the first start there is one version row, at the latest version.
    QCOMPARE(FDatabase.Row(version), (QVariantList{TSchema::LatestVersion, 1}));
    QCOMPARE(PlayerCount(), 0);

    StartService();
    QCOMPARE(Add(QStringLiteral("keeper"), QStringLiteral("pw"), 42).Status, 200);
    QCOMPARE(FService->Stop(), 0);

    StartService();
    VerifyTop(QStringLiteral("keeper"), 42);
    QCOMPARE(Add(QStringLiteral("keeper"), QStringLiteral("pw"), 43).Status, 200);
    QCOMPARE(FService->Stop(), 0);
    // Later starts neither add version rows nor change the version.
    QCOMPARE(FDatabase.Row(version), (QVariantList{TSchema::LatestVersion, 1}));
    QCOMPARE(StoredBest(QStringLiteral("keeper")), 43);
}

void TestScoreService::newerSchemaIsRefused()
{
    StartService();
    QCOMPARE(FService->Stop(), 0);
    // Marks the database as made by a newer schema.
    QVERIFY(FDatabase.Execute(QStringLiteral("UPDATE schema_version SET version = ?"),
                              {TSchema::LatestVersion + 1}));
    TServiceProcess service;
    // Run waits for the process to end: exit code 1, the word newer in stderr and no listening
    // line on stdout show it refused before serving.
    QCOMPARE(service.Run(FDatabase.ServiceArguments() +
                         QStringList{QStringLiteral("--port"), QStringLiteral("0")}),
             1);
    QVERIFY2(service.Errors().contains(QStringLiteral("newer")), qPrintable(service.Errors()));
    QVERIFY(!service.Output().contains(QStringLiteral("listening")));
}

void TestScoreService::tablesInASchemaOfTheirOwn()
{
    if (!FDatabase.IsPostgres())
        QSKIP("PostgreSQL schemas: run through with-postgres.sh");
    const QString role = FDatabase.ServiceRole();
    // The service role owns a schema named scores; leftover tables and the sequence from earlier
    // runs are dropped there, and the role's search_path is pointed at it.
    QVERIFY(FDatabase.Execute(
        QStringLiteral("CREATE SCHEMA IF NOT EXISTS scores AUTHORIZATION \"%1\"").arg(role)));
    QVERIFY(FDatabase.Execute(
        QStringLiteral("DROP TABLE IF EXISTS scores.players, scores.schema_version")));
    QVERIFY(FDatabase.Execute(QStringLiteral("DROP SEQUENCE IF EXISTS scores.players_best_order")));
    QVERIFY(FDatabase.Execute(QStringLiteral(
        "DROP TABLE IF EXISTS scores.limit_buckets, scores.limit_checks, scores.limit_known")));
    QVERIFY(
        FDatabase.Execute(QStringLiteral("ALTER ROLE \"%1\" SET search_path = scores").arg(role)));
    // The second start must find the tables the first one made there.
    for (int start = 1; start <= 2; ++start) {
        StartService();
        QCOMPARE(Add(QStringLiteral("schemer"), QStringLiteral("pw"), start).Status, 200);
        VerifyTop(QStringLiteral("schemer"), start);
        QCOMPARE(FService->Stop(), 0);
    }
    // Two starts, two submissions: the single row in scores.players holds 2, so the second start
    // found and used the tables the first made.
    QCOMPARE(FDatabase.Row(QStringLiteral("SELECT best FROM scores.players")), QVariantList{2});
    // to_regclass gives NULL for a relation that doesn't exist, so nothing was created in public.
    QVERIFY(
        FDatabase.Row(QStringLiteral("SELECT to_regclass('public.players')")).value(0).isNull());
}

void TestScoreService::healthAnswers()
{
    StartService();
    const THttpAnswer health = Get(HealthTarget);
    QCOMPARE(health.Status, 200);
    QCOMPARE(health.ContentType, QByteArray("application/json"));
    QCOMPARE(health.Body, QByteArray(R"({"status":"ok"})"));
}

void TestScoreService::lookAlikeNamesShareAnAccount_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("status");
    // Names that differ only in case reach the same account, so its own password decides between
    // 403 and 200.
    QTest::newRow("capital, wrong password")
        << QStringLiteral("Owner") << QStringLiteral("guess") << 403;
    QTest::newRow("capitals, right password")
        << QStringLiteral("OWNER") << QStringLiteral("right") << 200;
    // Full-width letters also reach the same account.
    QTest::newRow("full-width, wrong password")
        << QStringLiteral("\uFF4F\uFF57\uFF4E\uFF45\uFF52") << QStringLiteral("guess") << 403;
    QTest::newRow("full-width, right password")
        << QStringLiteral("\uFF4F\uFF57\uFF4E\uFF45\uFF52") << QStringLiteral("right") << 200;
    // A Cyrillic capital O among Latin letters is refused as input with 400 instead of being
    // matched to the account.
    QTest::newRow("Cyrillic O") << QStringLiteral("\u041Ewner") << QStringLiteral("guess") << 400;
}

void TestScoreService::lookAlikeNamesShareAnAccount()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(int, status);
    StartService();
    QCOMPARE(Add(QStringLiteral("owner"), QStringLiteral("right"), 10).Status, 200);
    const THttpAnswer answer = Add(name, password, 20);
    QCOMPARE(answer.Status, status);
    // Never a second account: a right password raises the one account, under its own name.
    QCOMPARE(PlayerCount(), 1);
    // A 200 raised the one account to 20; any other status left it at 10.
    QCOMPARE(StoredBest(QStringLiteral("owner")), status == 200 ? 20 : 10);
    // The answer gives the account's stored spelling, not the one that was sent.
    if (status == 200)
        QCOMPARE(answer.Json().value(QStringLiteral("name")).toString(), QStringLiteral("owner"));
}

void TestScoreService::foldedNamesAreMigrated()
{
    // A database of the first version, with two accounts that fold to one name.
    const bool postgres = FDatabase.IsPostgres();
    // Hand-built tables of schema version 1. On PostgreSQL a sequence is also made, starting at 3,
    // past the orders 1 and 2 given to the rows below.
    const QStringList statements{
        QStringLiteral("CREATE TABLE schema_version (version INTEGER NOT NULL)"),
        QStringLiteral("INSERT INTO schema_version (version) VALUES (1)"),
        postgres ? QStringLiteral("CREATE SEQUENCE players_best_order START 3") : QString(),
        QStringLiteral("CREATE TABLE players (name TEXT NOT NULL PRIMARY KEY,"
                       " email TEXT NOT NULL DEFAULT '', password_hash TEXT NOT NULL,"
                       " best INTEGER NOT NULL, best_order BIGINT NOT NULL,"
                       " best_at BIGINT NOT NULL, registered_at BIGINT NOT NULL)"),
    };
    // The SQLite branch leaves an empty statement, which is skipped.
    for (const QString &statement : statements)
        QVERIFY(statement.isEmpty() || FDatabase.Execute(statement));
    // best_order, best_at and registered_at all take AOrder, so the account with order 1 is the
    // older one.
    const auto insert = [&](const QString &AName, const QString &APassword, int AOrder) {
        return FDatabase.Execute(
            QStringLiteral("INSERT INTO players (name, password_hash, best, best_order, best_at,"
                           " registered_at) VALUES (?, ?, 1, ?, ?, ?)"),
            {AName, QString::fromLatin1(*TPasswordHasher::Hash(APassword)), AOrder, AOrder,
             AOrder});
    };
    QVERIFY(insert(QStringLiteral("Owner"), QStringLiteral("first"), 1));
    QVERIFY(insert(QStringLiteral("owner"), QStringLiteral("second"), 2));
    // Objects created by the test's own connection are given to the service role, since in
    // PostgreSQL only an owner may alter them during migration.
    if (postgres) {
        const QString role = FDatabase.ServiceRole();
        for (const char *object :
             {"TABLE schema_version", "TABLE players", "SEQUENCE players_best_order"})
            QVERIFY(FDatabase.Execute(
                QStringLiteral("ALTER %1 OWNER TO \"%2\"").arg(QString::fromLatin1(object), role)));
    }

    StartService();
    // A failed start is reported by QVERIFY2 inside StartService, which returns only from that
    // helper; this check ends the test before it uses a probe that was never made.
    if (QTest::currentTestFailed())
        return;
    // Both keep working under their exact names; other spellings go to the older account.
    QCOMPARE(Add(QStringLiteral("Owner"), QStringLiteral("first"), 5).Status, 200);
    QCOMPARE(Add(QStringLiteral("owner"), QStringLiteral("second"), 6).Status, 200);
    QCOMPARE(Add(QStringLiteral("OWNER"), QStringLiteral("first"), 7).Status, 200);
    // Another spelling reaches Owner, the older account, so only that account's password works.
    QCOMPARE(Add(QStringLiteral("OWNER"), QStringLiteral("second"), 8).Status, 403);
    QCOMPARE(StoredBest(QStringLiteral("Owner")), 7);
    QCOMPARE(StoredBest(QStringLiteral("owner")), 6);
    QCOMPARE(PlayerCount(), 2);
    QCOMPARE(FDatabase.Row(QStringLiteral("SELECT version FROM schema_version")),
             QVariantList{TSchema::LatestVersion});
    // The migration logs how many accounts share a folded name; here there is one.
    QVERIFY2(FService->Errors().contains(QStringLiteral("1 accounts share their folded name")),
             qPrintable(FService->Errors()));
}

void TestScoreService::filesArePrivate()
{
    if (FDatabase.IsPostgres())
        QSKIP("the files of a SQLite database");
    QTemporaryDir home;
    // Two folder levels that don't exist yet, so the service has to create them.
    const QString folder = home.filePath(QStringLiteral("new/scores"));
    const QString path = folder + QStringLiteral("/scores.sqlite");
    // The permission bits of a path, or -1 if stat fails.
    const auto mode = [](const QString &APath) {
        struct stat status = {};
        return ::stat(QFile::encodeName(APath).constData(), &status) == 0
                   ? int(status.st_mode & 0777)
                   : -1;
    };
    const QStringList arguments{QStringLiteral("--database"), path};
    // Whatever the umask of whoever starts it.
    const mode_t umask = ::umask(022);
    FService = std::make_unique<TServiceProcess>();
    const bool started = FService->Start(arguments);
    ::umask(umask);
    QVERIFY2(started, qPrintable(FService->Errors()));
    FProbe = std::make_unique<THttpProbe>(FService->Port());
    QCOMPARE(Add(QStringLiteral("private"), QStringLiteral("pw"), 1).Status, 200);
    QCOMPARE(mode(folder), 0700);
    // The test expects the database file and its -wal and -shm files to exist after a write, each
    // at 0600.
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QCOMPARE(mode(path + suffix), 0600);
    QCOMPARE(FService->Stop(), 0);

    // A database an older version left readable by all is closed to others at the next start.
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ReadGroup | QFileDevice::ReadOther));
    FService = std::make_unique<TServiceProcess>();
    QVERIFY2(FService->Start(arguments), qPrintable(FService->Errors()));
    // The restart narrows the 0644 file back to 0600.
    QCOMPARE(mode(path), 0600);
    QCOMPARE(FService->Stop(), 0);
}

void TestScoreService::hangUpIsNotFatal()
{
    StartService();
    // By default SIGHUP ends a process; here the service must log it and keep answering.
    QVERIFY(FService->Signal(SIGHUP));
    QVERIFY(QTest::qWaitFor([&] { return FService->Errors().contains(QStringLiteral("SIGHUP")); },
                            10000));
    QVERIFY(FService->IsRunning());
    QCOMPARE(Get(TopTarget).Status, 200);
}

void TestScoreService::databaseOutage()
{
    if (!FDatabase.IsPostgres())
        QSKIP("needs a database server to take away: run through with-postgres.sh");
    StartService();
    QCOMPARE(Add(QStringLiteral("ann"), QStringLiteral("pw"), 5).Status, 200);
    QCOMPARE(Get(HealthTarget).Status, 200);

    // The service's role may no longer log in, and its connections are cut.
    const QString role = FDatabase.ServiceRole();
    // NOLOGIN stops new connections, and pg_terminate_backend cuts the role's existing ones.
    QVERIFY(FDatabase.Execute(QStringLiteral("ALTER ROLE \"%1\" NOLOGIN").arg(role)));
    QVERIFY(FDatabase.Execute(
        QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = ?"),
        {role}));
    const THttpAnswer health = Get(HealthTarget);
    // Health reports 503 with status unavailable, and top and add are refused with 503 as well.
    QCOMPARE(health.Status, 503);
    QCOMPARE(health.Json().value(QStringLiteral("status")).toString(),
             QStringLiteral("unavailable"));
    QCOMPARE(Get(TopTarget).Status, 503);
    QCOMPARE(Add(QStringLiteral("ann"), QStringLiteral("pw"), 6).Status, 503);

    // Back again: the service reconnects by itself.
    QVERIFY(FDatabase.Execute(QStringLiteral("ALTER ROLE \"%1\" LOGIN").arg(role)));
    // The first health check after LOGIN is restored already succeeds, so reconnecting happens
    // while a request is being handled.
    QCOMPARE(Get(HealthTarget).Status, 200);
    VerifyTop(QStringLiteral("ann"), 5);
    // The score of 6 refused during the outage is accepted now.
    QCOMPARE(Add(QStringLiteral("ann"), QStringLiteral("pw"), 6).Status, 200);

    // The outage is logged when it begins and when it ends, not at every request.
    const QString log = FService->Errors();
    QCOMPARE(log.count(QStringLiteral("database unavailable:")), 1);
    QCOMPARE(log.count(QStringLiteral("database available again after")), 1);
    // Only one line contains error:, so the requests made during the outage did not each log one.
    QCOMPARE(log.count(QStringLiteral("error:")), 1);
}

void TestScoreService::unknownRoutes_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<int>("status");
    const int missing = 404;
    // Routes match exactly and by case: the root, the bare prefix, a longer name, a trailing
    // slash, upper case and another parent path all get 404.
    QTest::newRow("root") << QByteArray("GET") << QByteArray("/") << missing;
    QTest::newRow("prefix") << QByteArray("GET") << QByteArray("/tambrel/rest") << missing;
    QTest::newRow("longer name") << QByteArray("GET") << QByteArray("/tambrel/rest/topx")
                                 << missing;
    QTest::newRow("trailing slash")
        << QByteArray("GET") << QByteArray("/tambrel/rest/top/") << missing;
    QTest::newRow("upper case") << QByteArray("GET") << QByteArray("/TAMBREL/rest/top") << missing;
    QTest::newRow("under another path")
        << QByteArray("GET") << QByteArray("/x/tambrel/rest/top") << missing;
    // A known path with another method gets 405; on an unknown path the method makes no
    // difference.
    QTest::newRow("POST on a route")
        << QByteArray("POST") << QByteArray("/tambrel/rest/top") << 405;
    QTest::newRow("DELETE on a route")
        << QByteArray("DELETE") << QByteArray("/tambrel/rest/add?name=a") << 405;
    QTest::newRow("POST elsewhere")
        << QByteArray("POST") << QByteArray("/tambrel/rest/x") << missing;
}

void TestScoreService::unknownRoutes()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, target);
    QFETCH(int, status);
    StartService();
    // The second argument to Get is the method.
    const THttpAnswer answer = FProbe->Get(target, method);
    QCOMPARE(answer.Status, status);
    QCOMPARE(answer.ContentType, QByteArray("application/json"));
    QCOMPARE(answer.Body, status == 404 ? QByteArray(R"({"error":"not found"})")
                                        : QByteArray(R"({"error":"method not allowed"})"));
    // No row in this table writes anything, not even the DELETE sent to add.
    QCOMPARE(PlayerCount(), 0);
}

void TestScoreService::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    const auto list = [](const char *AText) {
        return QString::fromUtf8(AText).split(u' ', Qt::SkipEmptyParts);
    };
    // Help text goes to stdout with exit code 0; usage errors exit with 2 and print to stderr,
    // which commandLine reads to match.
    QTest::newRow("help") << list("--help") << 0 << QStringLiteral("--postgres <conninfo>");
    QTest::newRow("help-all") << list("--help-all") << 0 << QStringLiteral("--max-failures <n>");
    QTest::newRow("unknown option") << list("--fast") << 2 << QStringLiteral("fast");
    // 65536 is one past the highest port.
    QTest::newRow("port too high") << list("--port 65536") << 2 << QStringLiteral("--port");
    QTest::newRow("port not a number") << list("--port x") << 2 << QStringLiteral("--port");
    QTest::newRow("no address") << list("--address nowhere") << 2 << QStringLiteral("--address");
    QTest::newRow("rate 0") << list("--submissions-per-minute 0") << 2
                            << QStringLiteral("--submissions-per-minute");
    QTest::newRow("both databases")
        << list("--database a.sqlite --postgres dbname=x") << 2 << QStringLiteral("exclude");
    // The conninfo's quote is never closed, so it can't be parsed.
    QTest::newRow("unreadable conninfo")
        << QStringList{QStringLiteral("--postgres"), QStringLiteral("host='x")} << 2
        << QStringLiteral("--postgres");
    QTest::newRow("password memory negative")
        << list("--password-memory -1") << 2 << QStringLiteral("--password-memory");
    // 60001 is one past the longest top age, 60000, which topShowsANewBestAtOnce uses.
    QTest::newRow("top age too long")
        << list("--top-max-age 60001") << 2 << QStringLiteral("--top-max-age");
    QTest::newRow("stray argument") << list("now") << 2 << QStringLiteral("now");
}

void TestScoreService::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    TServiceProcess service;
    // Run waits for the process to exit and returns its exit code.
    QCOMPARE(service.Run(arguments), exitCode);
    const QString text = exitCode == 0 ? service.Output() : service.Errors();
    QVERIFY2(text.contains(message), qPrintable(text));
}

TAMBREL_TEST_MAIN(TestScoreService, QCoreApplication)

#include "tst_ScoreService.moc"
