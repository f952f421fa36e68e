#pragma once

// What the harnesses share: reporting a finding, and files for readers that take a path.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

// Reports a finding under the harness's own name and aborts, so libFuzzer keeps the input.
[[noreturn]] inline void Finding(const char *AWhat, const QString &ADetail)
{
    std::fprintf(stderr, "%s: %s: %s\n", program_invocation_short_name, AWhat, qPrintable(ADetail));
    std::abort();
}

// One folder for the whole run: a folder per input would cost more than the read.
inline const QTemporaryDir &WorkDir()
{
    static const QTemporaryDir dir;
    if (!dir.isValid())
        Finding("setup", QStringLiteral("cannot create a temporary folder"));
    return dir;
}

// Writes AContent to the file AName in the run's folder; its path.
inline QString WriteFile(const QString &AName, const QByteArray &AContent)
{
    const QString path = WorkDir().filePath(AName);
    // A new file rather than a truncated one: ext4 flushes a truncated file to disk on close,
    // which would cost more than everything else an input does.
    QFile::remove(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(AContent) != AContent.size())
        Finding("setup", QStringLiteral("cannot write ") + path);
    return path;
}
