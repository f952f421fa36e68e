#pragma once

#include <QString>
#include <QVariantList>

class QSqlError;
class QSqlQuery;

// The one way the service runs a statement: prepared, its values bound, and an error told by
// the driver's words and the database's code, never by the statement's values (names, e-mails).
namespace Sql {

QString ErrorText(const QSqlError &AError);
// Prepares AStatement on AQuery, binds AValues in order and runs it; on failure AError says why.
bool Exec(QSqlQuery &AQuery, const QString &AStatement, const QVariantList &AValues,
          QString &AError);

} // namespace Sql
