#pragma once

#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>

// Runs a Qt Test class with a throw-away home folder and the offscreen platform, so no test
// reads or writes the real user's settings or needs a display.
#define TAMBREL_TEST_MAIN(TestObject, AppType)                                                     \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        QTemporaryDir home;                                                                        \
        if (!home.isValid())                                                                       \
            return 2;                                                                              \
        const QByteArray homePath = home.path().toLocal8Bit();                                     \
        setenv("HOME", homePath.constData(), 1);                                                   \
        setenv("XDG_CONFIG_HOME", (homePath + "/.config").constData(), 1);                         \
        setenv("XDG_DATA_HOME", (homePath + "/.local/share").constData(), 1);                      \
        setenv("XDG_CACHE_HOME", (homePath + "/.cache").constData(), 1);                           \
        setenv("XDG_RUNTIME_DIR", homePath.constData(), 1);                                        \
        setenv("QT_QPA_PLATFORM", "offscreen", 1);                                                 \
        AppType app(argc, argv);                                                                   \
        TestObject test;                                                                           \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
