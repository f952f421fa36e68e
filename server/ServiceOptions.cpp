/*
 * Turns the command line into a TServiceOptions. TParser declares every option with its help text
 * and default, and FromArguments parses the arguments, deals with help and stray arguments, then
 * fills a fresh options object through ReadAddress, ReadDatabase and ReadLimits in that order.
 * Each reader stops at the first bad value and leaves a one-line message in AMessage. AExitCode
 * stays 2 for every failure and becomes 0 only for help or success.
 */
#include "server/ServiceOptions.h"

#include <QCommandLineParser>
#include <QStandardPaths>

namespace {

// The text --help prints above the option list; the TParser constructor attaches it with
// setApplicationDescription.
const QString Description = QStringLiteral(
    "The online high-score service of Tambrel.\n"
    "\n"
    "Routes (GET; top and health also HEAD):\n"
    "  /tambrel/rest/add?name=..&email=..&password=..&score=..   submit a score\n"
    "  /tambrel/rest/top                                          the best score and its holder\n"
    "  /tambrel/rest/health                                       200 when the database answers\n"
    "\n"
    "The database is a SQLite file unless --postgres is given. For PostgreSQL, leave the\n"
    "password out of the command line, where other users can see it: libpq reads it from\n"
    "PGPASSWORD or from ~/.pgpass (or the file PGPASSFILE names).");

// Keeps the parser and its option objects together, so the readers below look values up by the
// very QCommandLineOption that was registered. Defaults are strings that ReadNumber parses like
// user input, so a default outside its range would be refused in the same way.
struct TParser
{
    QCommandLineParser Parser;
    QCommandLineOption Address{QStringLiteral("address"),
                               QStringLiteral("The address to listen on (default 127.0.0.1)."),
                               QStringLiteral("address"), QStringLiteral("127.0.0.1")};
    // The default text comes from TServiceOptions::DefaultPort, so the struct's default and the
    // parser's default are the same number.
    QCommandLineOption Port{QStringLiteral("port"),
                            QStringLiteral("The port to listen on (default 8471); 0 picks a free "
                                           "one, printed in the line 'listening on ...'."),
                            QStringLiteral("port"), QString::number(TServiceOptions::DefaultPort)};
    // No default value here: ReadDatabase uses isSet to tell an absent option from a given one,
    // and only then falls back to DefaultDatabasePath.
    QCommandLineOption Database{
        QStringLiteral("database"),
        QStringLiteral("The SQLite file (default $XDG_DATA_HOME/tambrel-scores/scores.sqlite)."),
        QStringLiteral("path")};
    // Also without a default, because giving the option at all is what selects PostgreSQL.
    QCommandLineOption Postgres{
        QStringLiteral("postgres"),
        QStringLiteral("Use PostgreSQL instead of SQLite, with a libpq connection string such as "
                       "\"host=127.0.0.1 port=5432 dbname=scores user=scores\". Several instances "
                       "may share one database."),
        QStringLiteral("conninfo")};
    // Read as a whole number and stored in the double SubmissionsPerMinute, so a fractional rate
    // such as 1.5 fails toInt and is refused.
    QCommandLineOption Rate{QStringLiteral("submissions-per-minute"),
                            QStringLiteral("Submissions one client address may make per minute, "
                                           "on average (default 30)."),
                            QStringLiteral("n"), QStringLiteral("30")};
    QCommandLineOption Burst{QStringLiteral("submission-burst"),
                             QStringLiteral("Submissions one client address may make at once "
                                            "(default 10)."),
                             QStringLiteral("n"), QStringLiteral("10")};
    QCommandLineOption Failures{QStringLiteral("max-failures"),
                                QStringLiteral("Wrong passwords for one name from one client "
                                               "address within the failure window before that "
                                               "name is refused to that address (default 5)."),
                                QStringLiteral("n"), QStringLiteral("5")};
    QCommandLineOption NameFailures{
        QStringLiteral("max-name-failures"),
        QStringLiteral("Wrong passwords for one name from all addresses within the failure "
                       "window before its checks are slowed, one a second, for addresses that "
                       "have not given its right password before (default 50)."),
        QStringLiteral("n"), QStringLiteral("50")};
    QCommandLineOption Window{QStringLiteral("failure-window"),
                              QStringLiteral("The failure window in seconds (default 900)."),
                              QStringLiteral("seconds"), QStringLiteral("900")};
    // "0" passes through unchanged as HashThreads 0, which TServiceOptions takes as one thread per
    // core.
    QCommandLineOption Threads{QStringLiteral("hash-threads"),
                               QStringLiteral("Threads for password checks (default: one per "
                                              "processor core)."),
                               QStringLiteral("n"), QStringLiteral("0")};
    QCommandLineOption Memory{
        QStringLiteral("password-memory"),
        QStringLiteral("Seconds a password verified in full is recognised again without a new "
                       "hash, from a keyed MAC held in memory only (default 900; 0: never)."),
        QStringLiteral("seconds"), QStringLiteral("900")};
    QCommandLineOption TopAge{
        QStringLiteral("top-max-age"),
        QStringLiteral("Milliseconds the best score is answered from memory; this instance's own "
                       "changes of the best show at once, other instances' within this time "
                       "(default 1000; 0: read the database every time)."),
        QStringLiteral("ms"), QStringLiteral("1000")};
    QCommandLineOption Pending{QStringLiteral("max-pending"),
                               QStringLiteral("Submissions that may wait for a password check "
                                              "before more are refused with 503 (default 64)."),
                               QStringLiteral("n"), QStringLiteral("64")};
    // Has no default and may repeat; ReadAddress walks values() to get every occurrence.
    QCommandLineOption Proxy{
        QStringLiteral("trusted-proxy"),
        QStringLiteral("The address of a reverse proxy in front of the service (may be given "
                       "more than once): the client address is taken from the X-Forwarded-For "
                       "header of its requests, and from no one else's."),
        QStringLiteral("address")};
    QCommandLineOption Connections{
        QStringLiteral("max-connections"),
        QStringLiteral("Connections held at once, in all (default 4000; fewer when the limit of "
                       "open files is lower)."),
        QStringLiteral("n"), QStringLiteral("4000")};
    QCommandLineOption PerAddress{
        QStringLiteral("max-connections-per-address"),
        QStringLiteral("Connections held at once from one client address, an IPv6 /64 counting "
                       "as one (default 32)."),
        QStringLiteral("n"), QStringLiteral("32")};
    QCommandLineOption Head{QStringLiteral("max-request-head"),
                            QStringLiteral("Bytes a request line and its headers may take "
                                           "(default 8192)."),
                            QStringLiteral("bytes"), QStringLiteral("8192")};
    QCommandLineOption Body{QStringLiteral("max-body"),
                            QStringLiteral("Bytes of request body read before 413 (default 0: "
                                           "the routes take none)."),
                            QStringLiteral("bytes"), QStringLiteral("0")};
    QCommandLineOption Idle{QStringLiteral("idle-timeout"),
                            QStringLiteral("Seconds a connection may stay silent (default 30)."),
                            QStringLiteral("seconds"), QStringLiteral("30")};
    QCommandLineOption HeaderTime{
        QStringLiteral("header-timeout"),
        QStringLiteral("Seconds a request may take to send its headers (default 10)."),
        QStringLiteral("seconds"), QStringLiteral("10")};

    // Registers all options at once. addHelpOption supplies the help options that FromArguments
    // later checks by name, since TParser holds no option object for them.
    TParser()
    {
        Parser.setApplicationDescription(Description);
        Parser.addHelpOption();
        Parser.addOptions({Address,    Port,     Database,     Postgres, Rate,
                           Burst,      Failures, NameFailures, Window,   Threads,
                           Memory,     TopAge,   Pending,      Proxy,    Connections,
                           PerAddress, Head,     Body,         Idle,     HeaderTime});
    }
};

// The value of AOption as a whole number from AMin to AMax; false with AError set otherwise.
bool ReadNumber(const QCommandLineParser &AParser, const QCommandLineOption &AOption, int AMin,
                int AMax, int &AValue, QString &AError)
{
    // toInt fails on empty, non-numeric or int-overflowing text, and the range test catches the
    // rest. For example, --port 70000 parses as 70000 but exceeds 65535, so AError becomes "--port
    // must be a whole number from 0 to 65535". AValue is written even when the check fails, so
    // callers must ignore it on false.
    bool ok = false;
    AValue = AParser.value(AOption).toInt(&ok);
    if (ok && AValue >= AMin && AValue <= AMax)
        return true;
    AError = QStringLiteral("--%1 must be a whole number from %2 to %3")
                 .arg(AOption.names().constFirst())
                 .arg(AMin)
                 .arg(AMax);
    return false;
}

bool ReadDatabase(const TParser &AParser, TServiceOptions &AOptions, QString &AError)
{
    const QCommandLineParser &parser = AParser.Parser;
    // Checked before either branch, so giving both options is an error rather than one of them
    // silently winning.
    if (parser.isSet(AParser.Postgres) && parser.isSet(AParser.Database)) {
        AError = QStringLiteral("--database and --postgres exclude each other");
        return false;
    }
    if (parser.isSet(AParser.Postgres)) {
        // Parse yields nothing on bad text and sets AError; the prefix names the option the
        // message is about.
        AOptions.Postgres = TConnectionInfo::Parse(parser.value(AParser.Postgres), AError);
        if (!AOptions.Postgres)
            AError = QStringLiteral("--postgres: ") + AError;
        return AOptions.Postgres.has_value();
    }
    // DefaultDatabasePath is empty when no writable data location exists. An explicit --database
    // "" is also empty, and both cases are refused below.
    AOptions.DatabasePath = parser.isSet(AParser.Database) ? parser.value(AParser.Database)
                                                           : TServiceOptions::DefaultDatabasePath();
    if (AOptions.DatabasePath.isEmpty()) {
        AError = QStringLiteral("--database must name a file");
        return false;
    }
    return true;
}

bool ReadLimits(const TParser &AParser, TServiceOptions &AOptions, QString &AError)
{
    const QCommandLineParser &parser = AParser.Parser;
    // The upper bound for count-like limits, kept well inside int so that ReadNumber's range test
    // is meaningful.
    constexpr int Many = 1000000000;
    int rate = 0;
    // The || chain stops at the first failing option, so AError describes only that one. Failed
    // readers may already have written into AOptions, but FromArguments drops the whole object on
    // false. Ranges worth noting: the window is 1 to 604800 seconds (seven days), password memory
    // is 0 to 86400, top age is 0 to 60000 ms, and the request head is 1 KiB to 1 MiB.
    if (!ReadNumber(parser, AParser.Rate, 1, Many, rate, AError) ||
        !ReadNumber(parser, AParser.Burst, 1, Many, AOptions.SubmissionBurst, AError) ||
        !ReadNumber(parser, AParser.Failures, 1, Many, AOptions.MaxFailures, AError) ||
        !ReadNumber(parser, AParser.NameFailures, 1, Many, AOptions.MaxNameFailures, AError) ||
        !ReadNumber(parser, AParser.Window, 1, 7 * 24 * 3600, AOptions.FailureWindowSeconds,
                    AError) ||
        !ReadNumber(parser, AParser.Threads, 0, 256, AOptions.HashThreads, AError) ||
        !ReadNumber(parser, AParser.Memory, 0, 24 * 3600, AOptions.PasswordMemorySeconds, AError) ||
        !ReadNumber(parser, AParser.TopAge, 0, 60 * 1000, AOptions.TopMaxAgeMs, AError) ||
        !ReadNumber(parser, AParser.Pending, 1, 100000, AOptions.MaxPending, AError) ||
        !ReadNumber(parser, AParser.Connections, 1, 1000000, AOptions.MaxConnections, AError) ||
        !ReadNumber(parser, AParser.PerAddress, 1, 1000000, AOptions.MaxConnectionsPerAddress,
                    AError) ||
        !ReadNumber(parser, AParser.Head, 1024, 1024 * 1024, AOptions.MaxRequestHeadBytes,
                    AError) ||
        !ReadNumber(parser, AParser.Body, 0, 1024 * 1024, AOptions.MaxBodyBytes, AError) ||
        !ReadNumber(parser, AParser.Idle, 1, 3600, AOptions.IdleTimeoutSeconds, AError) ||
        !ReadNumber(parser, AParser.HeaderTime, 1, 3600, AOptions.HeaderTimeoutSeconds, AError))
        return false;
    // The rate becomes a double only after every check has passed.
    AOptions.SubmissionsPerMinute = rate;
    return true;
}

bool ReadAddress(const TParser &AParser, TServiceOptions &AOptions, QString &AError)
{
    const QCommandLineParser &parser = AParser.Parser;
    // setAddress accepts only literal IPv4 or IPv6 text, so a host name such as "localhost" is
    // refused.
    if (!AOptions.Address.setAddress(parser.value(AParser.Address))) {
        AError = QStringLiteral("--address must be an IP address");
        return false;
    }
    // Port 0 is within range on purpose: it asks for any free port.
    int port = 0;
    if (!ReadNumber(parser, AParser.Port, 0, 65535, port, AError))
        return false;
    AOptions.Port = static_cast<quint16>(port);
    // Each proxy is validated on its own, and the first bad one stops the read. Proxies appended
    // before it are discarded along with the options.
    for (const QString &text : parser.values(AParser.Proxy)) {
        QHostAddress proxy;
        if (!proxy.setAddress(text)) {
            AError = QStringLiteral("--trusted-proxy must be an IP address");
            return false;
        }
        AOptions.TrustedProxies.append(proxy);
    }
    return true;
}

} // namespace

// On Linux, GenericDataLocation is $XDG_DATA_HOME or ~/.local/share. When it is empty, the empty
// result makes ReadDatabase fail. No directory is created here.
QString TServiceOptions::DefaultDatabasePath()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return data.isEmpty() ? QString() : data + QStringLiteral("/tambrel-scores/scores.sqlite");
}

std::optional<TServiceOptions> TServiceOptions::FromArguments(const QStringList &AArguments,
                                                              QString &AMessage, int &AExitCode)
{
    TParser parser;
    // Set first so that every early return below reports a usage error; it becomes 0 only for help
    // and success.
    AExitCode = 2;
    // parse, unlike process, does not exit on its own, so unknown options and missing values come
    // back through AMessage.
    if (!parser.Parser.parse(AArguments)) {
        AMessage = parser.Parser.errorText();
        return std::nullopt;
    }
    // Help ends the program with exit code 0 before any value is validated, so --help works even
    // alongside bad options.
    if (parser.Parser.isSet(QStringLiteral("help")) ||
        parser.Parser.isSet(QStringLiteral("help-all"))) {
        AMessage = parser.Parser.helpText();
        AExitCode = 0;
        return std::nullopt;
    }
    // No positional arguments are declared, so any one is an error; only the first is named.
    if (!parser.Parser.positionalArguments().isEmpty()) {
        AMessage = QStringLiteral("unexpected argument: ") +
                   parser.Parser.positionalArguments().constFirst();
        return std::nullopt;
    }
    TServiceOptions options;
    // Address, then database, then limits: when several are wrong, only the first failing group's
    // message is returned.
    if (!ReadAddress(parser, options, AMessage) || !ReadDatabase(parser, options, AMessage) ||
        !ReadLimits(parser, options, AMessage))
        return std::nullopt;
    AExitCode = 0;
    return options;
}
