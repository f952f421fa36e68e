/*
 * Two helpers over Qt SQL. ErrorText joins the driver's message with its native code. Exec
 * prepares a statement, binds AValues positionally in list order, executes it, and fills AError
 * from whichever step failed.
 */
#include "server/Sql.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

QString Sql::ErrorText(const QSqlError &AError)
{
    return QStringLiteral("%1 (code %2)").arg(AError.driverText(), AError.nativeErrorCode());
}

bool Sql::Exec(QSqlQuery &AQuery, const QString &AStatement, const QVariantList &AValues,
               QString &AError)
{
    if (!AQuery.prepare(AStatement)) {
        AError = ErrorText(AQuery.lastError());
        return false;
    }
    for (const QVariant &value : AValues)
        AQuery.addBindValue(value);
    if (!AQuery.exec()) {
        AError = ErrorText(AQuery.lastError());
        return false;
    }
    return true;
}
