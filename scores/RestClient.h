#pragma once

#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QString>

#include <chrono>
#include <utility>

// The answer to one request: its status, its media type without parameters, and its body
// decoded by the character set the answer names.
struct TRestResponse
{
    int Status = 0;
    // "HTTP/1.1 500 Internal Server Error"
    QString StatusLine;
    QString MediaType;
    QString Body;
};

// A small synchronous HTTP client for the high-score service. Requests run one at a time; while
// one runs the windows keep painting but take no input. Cookies that answers set are kept and
// sent with the later requests of the same client.
class TRestClient
{
public:
    using TParams = QList<std::pair<QString, QString>>;

    static constexpr std::chrono::milliseconds DefaultTimeout{30000};
    // Answers of the service are a few bytes; anything near this size is not one of them.
    static constexpr qint64 MaxBodyBytes = 1 << 20;

    explicit TRestClient(const QString &ABaseUrl);

    QString BaseUrl() const { return FBaseUrl; }
    void SetBaseUrl(const QString &ABaseUrl) { FBaseUrl = ABaseUrl; }
    // The longest wait for a connection or for more data; tests shorten it.
    void SetTimeout(std::chrono::milliseconds ATimeout) { FTimeout = ATimeout; }

    // GET base URL + "/" + resource + the query. Raises "REST request failed! ..." when no
    // answer comes and the status line for answers of 500 and above; answers from 400 to 499
    // are returned like any other. No text it raises carries the password of the query.
    TRestResponse Get(const QString &AResource, const TParams &AParams = {});

    // name=value pairs joined by "&", every byte but the unreserved characters as %XX.
    static QByteArray QueryString(const TParams &AParams);
    static QByteArray PercentEncode(const QString &AText);
    // The body decoded by the charset parameter of AContentType; without one a text type is
    // ISO-8859-1 (an XML text type US-ASCII) and any other type UTF-8.
    static QString DecodeBody(const QByteArray &ABody, const QString &AContentType);
    // "name" or "value" read from an answer by its media type; empty when not found. A JSON
    // answer that is no object raises.
    static QString ReadValue(const TRestResponse &AResponse, const QString &AKey);
    // The reason a JSON error answer gives in its "error" member; empty when it gives none.
    static QString ErrorReason(const TRestResponse &AResponse);
    // The text with the value of every "password=" parameter replaced, for showing or logging.
    static QString HidePassword(QString AText);
    // Whether Qt's error code for a reply means that no answer came.
    static bool TransportFailed(QNetworkReply::NetworkError AError);

private:
    QString FBaseUrl;
    std::chrono::milliseconds FTimeout = DefaultTimeout;
    QNetworkAccessManager FManager;
};
