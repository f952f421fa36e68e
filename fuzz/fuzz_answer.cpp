// The answer reader: what the high-score service (or anything posing as it) sends back. The
// first line of the input is the Content-Type header, the rest the body, both as they arrive.
// Decoding never fails; reading "name" and "value" may only raise the one error for a JSON
// answer that is not an object.

#include "core/Error.h"
#include "fuzz/FuzzSupport.h"
#include "scores/RestClient.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void Read(const TRestResponse &AResponse, const QString &AKey)
{
    QString value;
    try {
        value = TRestClient::ReadValue(AResponse, AKey);
    } catch (const Error &error) {
        if (error.Message() != QStringLiteral("The answer of the high-score service is not a "
                                              "JSON object."))
            Finding("unexpected error", error.Message());
        if (AResponse.MediaType != QStringLiteral("application/json"))
            Finding("an answer that is not JSON raised", AResponse.MediaType);
        return;
    }
    // A form-encoded answer gives a piece of its own body, up to the next pair; an empty value
    // may also mean the key is not there.
    if (AResponse.MediaType == QStringLiteral("text/html")) {
        if (!value.isEmpty() && !AResponse.Body.contains(AKey + QLatin1Char('=') + value))
            Finding("a value that is not in the body", value);
        if (value.contains(QLatin1Char('&')))
            Finding("a value that runs into the next pair", value);
    } else if (AResponse.MediaType != QStringLiteral("application/json") && !value.isEmpty()) {
        Finding("a value read from an answer of another type", AResponse.MediaType);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *AData, std::size_t ASize)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(AData),
                                                     static_cast<qsizetype>(ASize));
    const qsizetype lineEnd = input.indexOf('\n');
    const QByteArray header = lineEnd < 0 ? input : input.left(lineEnd);
    const QByteArray body = lineEnd < 0 ? QByteArray() : input.mid(lineEnd + 1);

    // As the client takes them from the reply: header bytes as Latin-1, the media type without
    // its parameters in lower case.
    const QString contentType = QString::fromLatin1(header);
    TRestResponse response;
    response.Status = 200;
    response.MediaType = contentType.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    response.Body = TRestClient::DecodeBody(body, contentType);

    Read(response, QStringLiteral("name"));
    Read(response, QStringLiteral("value"));
    return 0;
}
