#include "scores/RestClient.h"

#include "core/Error.h"
#include "lang/Translations.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>

#include <QRegularExpression>

#include <cmath>
#include <optional>

namespace {

const QByteArray AcceptHeader("application/json, text/plain; q=0.9, text/html;q=0.8,");
const QByteArray AcceptCharsetHeader("UTF-8, *;q=0.8");

bool IsUnreserved(char AByte)
{
    return (AByte >= 'A' && AByte <= 'Z') || (AByte >= 'a' && AByte <= 'z') ||
           (AByte >= '0' && AByte <= '9') || AByte == '-' || AByte == '.' || AByte == '_' ||
           AByte == '~';
}

// The media type of a Content-Type without its parameters, in lower case.
QString MediaTypeOf(const QString &AContentType)
{
    return AContentType.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
}

QString CharsetOf(const QString &AContentType)
{
    const QStringList parts = AContentType.split(QLatin1Char(';'));
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString part = parts[i].trimmed();
        if (part.startsWith(QStringLiteral("charset="), Qt::CaseInsensitive)) {
            QString charset = part.mid(8).trimmed();
            if (charset.size() >= 2 && charset.startsWith(u'"') && charset.endsWith(u'"'))
                charset = charset.mid(1, charset.size() - 2);
            return charset;
        }
    }
    return {};
}

QString JsonText(const QJsonValue &AValue)
{
    switch (AValue.type()) {
    case QJsonValue::String:
        return AValue.toString();
    case QJsonValue::Double: {
        // Whole numbers print as digits; anything beyond 64 bits would not convert, so it
        // keeps the number's own notation.
        const double number = AValue.toDouble();
        if (std::abs(number) < 9223372036854775808.0 && number == std::trunc(number))
            return QString::number(static_cast<qint64>(number));
        return QString::number(number);
    }
    case QJsonValue::Bool:
        return AValue.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Object:
    case QJsonValue::Array:
        return QString::fromUtf8(
            QJsonDocument::fromVariant(AValue.toVariant()).toJson(QJsonDocument::Compact));
    default:
        return {};
    }
}

// A JSON text of any kind, scalars included, which QJsonDocument alone does not read.
std::optional<QJsonValue> ParseJsonValue(const QByteArray &AText)
{
    QJsonParseError error{};
    const QJsonDocument wrapped = QJsonDocument::fromJson('[' + AText + ']', &error);
    if (error.error != QJsonParseError::NoError || wrapped.array().size() != 1)
        return std::nullopt;
    return wrapped.array().first();
}

qsizetype SkipBlanks(const QByteArray &AText, qsizetype APos)
{
    while (APos < AText.size() && (AText[APos] == ' ' || AText[APos] == '\t' ||
                                   AText[APos] == '\n' || AText[APos] == '\r'))
        ++APos;
    return APos;
}

// The end of the JSON value that starts at APos: the first comma or closing brace outside any
// string, array or object.
qsizetype ValueEnd(const QByteArray &AText, qsizetype APos)
{
    int depth = 0;
    bool inString = false;
    for (; APos < AText.size(); ++APos) {
        const char c = AText[APos];
        if (inString) {
            if (c == '\\')
                ++APos;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if ((c == '}' || c == ']') && depth > 0) {
            --depth;
        } else if ((c == ',' || c == '}') && depth == 0) {
            break;
        }
    }
    return APos;
}

// The end of the JSON string whose opening quote stands at APos: the index of its closing quote.
qsizetype StringEnd(const QByteArray &AText, qsizetype APos)
{
    for (++APos; APos < AText.size(); ++APos) {
        if (AText[APos] == '\\')
            ++APos;
        else if (AText[APos] == '"')
            break;
    }
    return APos;
}

// The value of the first member named AKey of a valid JSON object. QJsonObject keeps the last
// of repeated names; the answer's first one is the one that counts.
QJsonValue FirstMember(const QByteArray &AObject, const QString &AKey)
{
    qsizetype pos = SkipBlanks(AObject, 0) + 1; // past the opening brace
    while (pos < AObject.size()) {
        pos = SkipBlanks(AObject, pos);
        if (pos >= AObject.size() || AObject[pos] != '"')
            break;
        const qsizetype nameEnd = StringEnd(AObject, pos);
        const std::optional<QJsonValue> name = ParseJsonValue(AObject.mid(pos, nameEnd + 1 - pos));
        // Past the colon that follows the name.
        const qsizetype valueStart = SkipBlanks(AObject, SkipBlanks(AObject, nameEnd + 1) + 1);
        const qsizetype valueEnd = ValueEnd(AObject, valueStart);
        if (name && name->toString() == AKey)
            return ParseJsonValue(AObject.mid(valueStart, valueEnd - valueStart))
                .value_or(QJsonValue());
        pos = valueEnd + 1;
    }
    return QJsonValue(QJsonValue::Undefined);
}

} // namespace

TRestClient::TRestClient(const QString &ABaseUrl)
    : FBaseUrl(ABaseUrl)
{}

QByteArray TRestClient::PercentEncode(const QString &AText)
{
    static const char Hex[] = "0123456789ABCDEF";
    QByteArray encoded;
    for (char byte : AText.toUtf8()) {
        if (IsUnreserved(byte)) {
            encoded += byte;
        } else {
            const auto value = static_cast<unsigned char>(byte);
            encoded += '%';
            encoded += Hex[value >> 4];
            encoded += Hex[value & 0xF];
        }
    }
    return encoded;
}

QByteArray TRestClient::QueryString(const TParams &AParams)
{
    QByteArray query;
    for (const auto &[name, value] : AParams) {
        if (!query.isEmpty())
            query += '&';
        query += PercentEncode(name) + '=' + PercentEncode(value);
    }
    return query;
}

QString TRestClient::DecodeBody(const QByteArray &ABody, const QString &AContentType)
{
    QString charset = CharsetOf(AContentType);
    if (charset.isEmpty()) {
        const QString mediaType = MediaTypeOf(AContentType);
        if (mediaType == QStringLiteral("text/xml"))
            charset = QStringLiteral("US-ASCII");
        else if (mediaType.startsWith(QStringLiteral("text/")))
            charset = QStringLiteral("ISO-8859-1");
        else
            charset = QStringLiteral("UTF-8");
    }
    if (charset.compare(QStringLiteral("US-ASCII"), Qt::CaseInsensitive) == 0)
        charset = QStringLiteral("ISO-8859-1");
    QStringDecoder decoder(charset.toLatin1().constData());
    // A character set this platform cannot decode is read as UTF-8 rather than dropped.
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringConverter::Utf8);
    return decoder.decode(ABody);
}

QString TRestClient::ReadValue(const TRestResponse &AResponse, const QString &AKey)
{
    if (AResponse.MediaType == QStringLiteral("application/json")) {
        const QByteArray body = AResponse.Body.toUtf8();
        const std::optional<QJsonValue> document = ParseJsonValue(body);
        if (!document)
            return {};
        if (!document->isObject())
            throw Error(Tr("The answer of the high-score service is not a JSON object."));
        return JsonText(FirstMember(body, AKey));
    }
    if (AResponse.MediaType == QStringLiteral("text/html")) {
        const QString marker = AKey + QLatin1Char('=');
        const qsizetype start = AResponse.Body.indexOf(marker);
        if (start < 0)
            return {};
        const qsizetype from = start + marker.size();
        const qsizetype end = AResponse.Body.indexOf(QLatin1Char('&'), from);
        return AResponse.Body.mid(from, end < 0 ? -1 : end - from);
    }
    return {};
}

TRestResponse TRestClient::Get(const QString &AResource, const TParams &AParams)
{
    QByteArray url = FBaseUrl.toUtf8() + '/' + PercentEncode(AResource);
    if (!AParams.isEmpty())
        url += '?' + QueryString(AParams);
    // The query is already encoded; strict parsing keeps it byte for byte.
    QNetworkRequest request(QUrl::fromEncoded(url, QUrl::StrictMode));
    request.setRawHeader("Accept", AcceptHeader);
    request.setRawHeader("Accept-Charset", AcceptCharsetHeader);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(static_cast<int>(FTimeout.count()));

    QNetworkReply *reply = FManager.get(request);
    bool tooLarge = false;
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [&tooLarge, reply](qint64 AReceived, qint64) {
                         if (AReceived > MaxBodyBytes && !tooLarge) {
                             tooLarge = true;
                             reply->abort();
                         }
                     });
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    TRestResponse response;
    response.Status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Qt keeps no status line; it is rebuilt from the version the answer came with.
    const bool http2 = reply->attribute(QNetworkRequest::Http2WasUsedAttribute).toBool();
    response.StatusLine =
        QStringLiteral("%1 %2 %3")
            .arg(http2 ? QStringLiteral("HTTP/2") : QStringLiteral("HTTP/1.1"))
            .arg(response.Status)
            .arg(QString::fromLatin1(
                reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray()))
            .trimmed();
    const QString contentType = QString::fromLatin1(reply->rawHeader("Content-Type"));
    response.MediaType = MediaTypeOf(contentType);
    response.Body = DecodeBody(reply->readAll(), contentType);
    const QString errorText = HidePassword(reply->errorString());
    const QNetworkReply::NetworkError error = reply->error();
    reply->deleteLater();

    if (tooLarge)
        throw Error(QStringLiteral("REST request failed! ") +
                    Tr("The answer of the high-score service is too large."));
    if (response.Status == 0 || TransportFailed(error))
        throw Error(QStringLiteral("REST request failed! ") + errorText);
    if (response.Status >= 500)
        throw Error(HidePassword(response.StatusLine));
    return response;
}

bool TRestClient::TransportFailed(QNetworkReply::NetworkError AError)
{
    // Qt also reports an answer's own 4xx and 5xx status as an error code of its own (400 as an
    // invalid operation, 407 as a proxy error, 418 as unknown content); those are answers. Only
    // the connection's errors, and a protocol the answer broke, mean no answer came.
    switch (AError) {
    case QNetworkReply::NoError:
        return false;
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolFailure:
        return true;
    default:
        return AError < QNetworkReply::ProxyConnectionRefusedError;
    }
}

QString TRestClient::HidePassword(QString AText)
{
    static const QRegularExpression password(QStringLiteral("(password=)[^&\\s#]*"),
                                             QRegularExpression::CaseInsensitiveOption);
    return AText.replace(password, QStringLiteral("\\1\u2026"));
}

QString TRestClient::ErrorReason(const TRestResponse &AResponse)
{
    if (AResponse.MediaType != QStringLiteral("application/json"))
        return {};
    const QByteArray body = AResponse.Body.toUtf8();
    const std::optional<QJsonValue> document = ParseJsonValue(body);
    if (!document || !document->isObject())
        return {};
    return HidePassword(JsonText(FirstMember(body, QStringLiteral("error"))));
}
