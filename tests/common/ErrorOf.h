#pragma once

#include "core/Error.h"

#include <QString>

// Runs AAction and returns the message of the game error it raised, or "no error".
template<typename F>
QString ErrorOf(F &&AAction)
{
    try {
        AAction();
    } catch (const Error &error) {
        return error.Message();
    }
    return QStringLiteral("no error");
}
