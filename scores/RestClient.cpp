#include "scores/RestClient.h"

#include "core/Error.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>

#include <cmath>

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
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(AResponse.Body.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError)
            return {};
        if (!document.isObject())
            throw Error(
                QStringLiteral("The answer of the high-score service is not a JSON object."));
        return JsonText(document.object().value(AKey));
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
    response.StatusLine =
        QStringLiteral("%1 %2")
            .arg(response.Status)
            .arg(QString::fromLatin1(
                reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray()));
    const QString contentType = QString::fromLatin1(reply->rawHeader("Content-Type"));
    response.MediaType = MediaTypeOf(contentType);
    response.Body = DecodeBody(reply->readAll(), contentType);
    const QString errorText = reply->errorString();
    // Errors below 200 are the connection's (refused, closed, timed out) and above 300 the
    // protocol's; between them the answer's own status speaks.
    const int error = reply->error();
    const bool transportFailed =
        error != QNetworkReply::NoError && (error < 200 || (error >= 300 && error < 400));
    reply->deleteLater();

    if (tooLarge)
        throw Error(QStringLiteral(
            "REST request failed! The answer of the high-score service is too large."));
    if (response.Status == 0 || transportFailed)
        throw Error(QStringLiteral("REST request failed! ") + errorText);
    if (response.Status >= 500)
        throw Error(response.StatusLine.trimmed());
    return response;
}
