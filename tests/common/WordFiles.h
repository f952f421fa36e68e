#pragma once

#include "words/WordList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>

// Word files for tests: the lists the game ships, placed beside the test programs as beside
// the game, and small ones written for a test.
namespace WordFiles {

// Resources/dictionary_XX.txt beside the running test program.
inline QString Shipped(const QString &ACode)
{
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral("Resources/dictionary_%1.txt").arg(ACode));
}

// Writes AContent to APath, replacing what was there; returns APath.
inline QString Write(const QString &APath, const QByteArray &AContent)
{
    QFile file(APath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(APath));
    file.write(AContent);
    return APath;
}

// One word a line, in UTF-8.
inline QString WriteWords(const QString &APath, const QStringList &AWords)
{
    return Write(APath, AWords.join(QLatin1Char('\n')).toUtf8());
}

// The texts of found words, in their order.
inline QStringList Texts(const TWordList &AWords)
{
    QStringList texts;
    for (const TFoundWord &word : AWords)
        texts << word.Text;
    return texts;
}

} // namespace WordFiles
