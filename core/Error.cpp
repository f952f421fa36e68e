/*
 * Encodes the message to UTF-8 once, here, for what().
 */
#include "core/Error.h"

Error::Error(const QString &AMessage)
    : FMessage(AMessage)
    , FUtf8(AMessage.toUtf8())
{}
