#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// The one exception type of the game. Failures travel as exceptions carrying a message meant for
// the player; the application's error handler shows that message as it stands.
class Error : public std::exception
{
public:
    explicit Error(const QString &AMessage);

    const QString &Message() const noexcept { return FMessage; }
    const char *what() const noexcept override { return FUtf8.constData(); }

private:
    QString FMessage;
    QByteArray FUtf8; // kept so what() can hand out a pointer that lives as long as the error
};
