#include "lang/SelectLanguage.h"
#include "tests/common/TestMain.h"

#include <QApplication>
#include <QGraphicsEffect>

// The language dialog's glow: one name at a time, under the pointer or reached by a key.
class TestSelectLanguage : public QObject
{
    Q_OBJECT

    static QStringList Glowing(const TSelectLanguageFrm &ADialog)
    {
        QStringList glowing;
        for (const char *name : {"lblEnglish", "lblFrench", "lblRussian"})
            if (ADialog.findChild<QWidget *>(QLatin1String(name))->graphicsEffect()->isEnabled())
                glowing << QLatin1String(name);
        return glowing;
    }

    static void Send(TSelectLanguageFrm &ADialog, const char *AName, QEvent::Type AType)
    {
        QEvent event(AType);
        QApplication::sendEvent(ADialog.findChild<QWidget *>(QLatin1String(AName)), &event);
    }

private Q_SLOTS:
    void oneNameGlowsAtATime()
    {
        QWidget owner;
        TSelectLanguageFrm dialog(&owner);
        dialog.show();
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        // As it opens the first name has the focus, and nothing glows.
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("lblEnglish"));
        QCOMPARE(Glowing(dialog), QStringList());

        Send(dialog, "lblRussian", QEvent::Enter);
        QCOMPARE(Glowing(dialog), QStringList{QStringLiteral("lblRussian")});
        // Tab moves the focus to the next name: the keyboard's name glows, the pointer's not.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("lblFrench"));
        QCOMPARE(Glowing(dialog), QStringList{QStringLiteral("lblFrench")});
        Send(dialog, "lblRussian", QEvent::Leave);
        QCOMPARE(Glowing(dialog), QStringList{QStringLiteral("lblFrench")});
        // The pointer over another name takes the glow while it stays there.
        Send(dialog, "lblEnglish", QEvent::Enter);
        QCOMPARE(Glowing(dialog), QStringList{QStringLiteral("lblEnglish")});
        Send(dialog, "lblEnglish", QEvent::Leave);
        QCOMPARE(Glowing(dialog), QStringList{QStringLiteral("lblFrench")});
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("lblRussian"));
        QCOMPARE(Glowing(dialog), QStringList{QStringLiteral("lblRussian")});
        // Focus that leaves the names takes the keyboard's glow with it.
        QApplication::focusWidget()->clearFocus();
        QCOMPARE(Glowing(dialog), QStringList());
    }
};

TAMBREL_TEST_MAIN(TestSelectLanguage, QApplication)
#include "tst_SelectLanguage.moc"
