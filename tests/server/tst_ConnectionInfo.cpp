/*
 * Checks that TConnectionInfo reads libpq key=value strings. Parse must fill host, port, database,
 * user and password, and keep every other key as an option in the order it appeared. It must also
 * refuse malformed text with an error that names the problem. ApplyTo must copy the fields onto a
 * QSqlDatabase, and Describe must leave the password out. QtTest runs each _data slot first to
 * build the rows that its test slot then fetches.
 */
#include "server/ConnectionInfo.h"
#include "tests/common/TestMain.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QTest>

// Reading libpq connection strings for --postgres.
class TestConnectionInfo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parse_data();
    void parse();
    void refuse_data();
    void refuse();
    void applyTo();
    void describeLeavesOutThePassword();
};

using TOptions = QList<std::pair<QString, QString>>;
// The declaration lets addColumn, QFETCH and QTEST carry the list of key and value pairs as a
// column type.
Q_DECLARE_METATYPE(TOptions)

void TestConnectionInfo::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<TOptions>("options");
    QTest::newRow("all") << QStringLiteral("host=db port=5433 dbname=scores user=u password=p")
                         << QStringLiteral("db") << 5433 << QStringLiteral("scores")
                         << QStringLiteral("u") << QStringLiteral("p") << TOptions{};
    // Empty text is accepted: every text field stays empty and the port is -1, which here stands
    // for "not given".
    QTest::newRow("empty: libpq's defaults")
        << QString() << QString() << -1 << QString() << QString() << QString() << TOptions{};
    QTest::newRow("spaces around =")
        << QStringLiteral("  host = db   dbname =x ") << QStringLiteral("db") << -1
        << QStringLiteral("x") << QString() << QString() << TOptions{};
    // Single quotes let a value hold spaces, and a backslash escapes a quote or a backslash.
    // user='' gives an empty user, as if the key were absent.
    QTest::newRow("quoted with escapes")
        << QStringLiteral(R"(password='it\'s a \\ secret' user='')") << QString() << -1 << QString()
        << QString() << QStringLiteral(R"(it's a \ secret)") << TOptions{};
    // Keys without a field of their own go to Options in the order they were written. A socket
    // path as host is kept as it is.
    QTest::newRow("other keys pass on")
        << QStringLiteral("sslmode=require connect_timeout=3 host=/run/pg")
        << QStringLiteral("/run/pg") << -1 << QString() << QString() << QString()
        << TOptions{{QStringLiteral("sslmode"), QStringLiteral("require")},
                    {QStringLiteral("connect_timeout"), QStringLiteral("3")}};
}

void TestConnectionInfo::parse()
{
    QFETCH(QString, text);
    QString error;
    const std::optional<TConnectionInfo> info = TConnectionInfo::Parse(text, error);
    // A refused row stops here, so info is never dereferenced while empty.
    QVERIFY2(info, qPrintable(error));
    QTEST(info->Host, "host");
    QTEST(info->Port, "port");
    QTEST(info->Database, "database");
    QTEST(info->User, "user");
    QTEST(info->Password, "password");
    QTEST(info->Options, "options");
}

void TestConnectionInfo::refuse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    // Each row checks only that the error contains this fragment, not the whole message.
    QTest::newRow("no =") << QStringLiteral("host") << QStringLiteral("key=value");
    QTest::newRow("no key") << QStringLiteral("=x") << QStringLiteral("key=value");
    QTest::newRow("unterminated quote")
        << QStringLiteral("password='abc") << QStringLiteral("unterminated");
    QTest::newRow("port not a number") << QStringLiteral("port=abc") << QStringLiteral("port");
    // A port of 0 is refused just like one that is not a number.
    QTest::newRow("port 0") << QStringLiteral("port=0") << QStringLiteral("port");
    // ApplyTo joins the options with ';' in connectOptions, as the applyTo case expects, so a ';'
    // inside a value would split it.
    QTest::newRow("semicolon in an option") << QStringLiteral("options=a;b") << QStringLiteral(";");
    QTest::newRow("URI form") << QStringLiteral("postgresql://u@h/db")
                              << QStringLiteral("key=value");
}

void TestConnectionInfo::refuse()
{
    QFETCH(QString, text);
    QFETCH(QString, error);
    QString found;
    QVERIFY(!TConnectionInfo::Parse(text, found));
    QVERIFY2(found.contains(error), qPrintable(found));
}

// The connection is added but never opened, so this case needs no running server.
void TestConnectionInfo::applyTo()
{
    QString error;
    const std::optional<TConnectionInfo> info = TConnectionInfo::Parse(
        QStringLiteral("host=h port=7 dbname=d user=u password=p application_name='a b'"), error);
    QVERIFY(info);
    {
        QSqlDatabase database =
            QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("apply"));
        info->ApplyTo(database);
        QCOMPARE(database.hostName(), QStringLiteral("h"));
        QCOMPARE(database.port(), 7);
        QCOMPARE(database.databaseName(), QStringLiteral("d"));
        QCOMPARE(database.userName(), QStringLiteral("u"));
        QCOMPARE(database.password(), QStringLiteral("p"));
        // application_name keeps its quotes, and connect_timeout=5 is added even though the text
        // never gives it.
        QCOMPARE(database.connectOptions(),
                 QStringLiteral("application_name='a b';connect_timeout=5"));
    }
    // The inner block has already destroyed the handle, so removing the connection here raises no
    // in-use warning.
    QSqlDatabase::removeDatabase(QStringLiteral("apply"));
}

void TestConnectionInfo::describeLeavesOutThePassword()
{
    QString error;
    const std::optional<TConnectionInfo> info =
        TConnectionInfo::Parse(QStringLiteral("host=h user=u password=hunter2"), error);
    QVERIFY(info);
    // The other keys keep their order, and only the password is left out.
    QCOMPARE(info->Describe(), QStringLiteral("host=h user=u"));
}

TAMBREL_TEST_MAIN(TestConnectionInfo, QCoreApplication)

#include "tst_ConnectionInfo.moc"
