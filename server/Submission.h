#pragma once

#include <QString>

// One score submission as it passed the input rules: decoded, checked and normalised.
struct TSubmission
{
    QString Name;
    QString Key;   // the name folded: one account per key
    QString Email; // empty when the player gave none
    QString Password;
    qint32 Score = 0;
};
