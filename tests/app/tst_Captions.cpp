// The captions a player reads in the title bars, as a real X server holds them: each window's
// _NET_WM_NAME read back with xprop, so whatever the platform plugin adds to a title shows.
// Runs under xvfb-run, alone or with a window manager (TAMBREL_EXPECT_WM=1).

#include "app/Application.h"
#include "app/MainForm.h"
#include "board/BoardController.h"
#include "game/GameFlow.h"
#include "lang/SelectLanguage.h"
#include "scores/HighscoresForm.h"
#include "scores/Settings.h"
#include "widgets/ErrorBox.h"
#include "words/Dictionary.h"

#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdlib>

namespace {

const QString MainCaption = QStringLiteral("Tambrel 3.0 by Ostrevan");

// The named properties of an X window as xprop prints them; a missing one is absent.
QMap<QString, QString> XProperties(WId AWindow, const QStringList &ANames)
{
    QProcess xprop;
    xprop.start(
        QStringLiteral("xprop"),
        QStringList{QStringLiteral("-id"), QString::number(AWindow), QStringLiteral("-notype")} +
            ANames);
    QMap<QString, QString> values;
    if (!xprop.waitForFinished(10000) || xprop.exitCode() != 0) {
        qWarning("xprop failed: %s", xprop.readAllStandardError().constData());
        return values;
    }
    // NAME = "text" for strings, NAME = a, b for numbers, "NAME:  not found." when absent.
    static const QRegularExpression line(QStringLiteral("^([A-Z_]+)(?:\\(\\w+\\))? = (.*)$"));
    for (const QString &text :
         QString::fromUtf8(xprop.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = line.match(text);
        if (!match.hasMatch())
            continue;
        QString value = match.captured(2);
        if (value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2)
                        .replace(QStringLiteral("\\\""), QStringLiteral("\""));
        values.insert(match.captured(1), value);
    }
    return values;
}

struct TSeen
{
    QString Window;
    QString NetWmName;
    QString WmName;
    QString VisibleName;
};

} // namespace

class TestCaptions : public QObject
{
    Q_OBJECT

    QList<TSeen> FSeen;

    // What the X server holds for a window that is on the screen.
    void Record(const QString &AWindow, QWidget *AWidget)
    {
        if (!QTest::qWaitForWindowExposed(AWidget, 10000))
            qWarning("%s was not exposed", qPrintable(AWindow));
        const QMap<QString, QString> values = XProperties(
            AWidget->winId(), {QStringLiteral("_NET_WM_NAME"), QStringLiteral("WM_NAME"),
                               QStringLiteral("_NET_WM_VISIBLE_NAME")});
        FSeen << TSeen{AWindow, values.value(QStringLiteral("_NET_WM_NAME"), QStringLiteral("-")),
                       values.value(QStringLiteral("WM_NAME"), QStringLiteral("-")),
                       values.value(QStringLiteral("_NET_WM_VISIBLE_NAME"))};
    }

    const TSeen *Seen(const QString &AWindow) const
    {
        for (const TSeen &seen : FSeen)
            if (seen.Window == AWindow)
                return &seen;
        return nullptr;
    }

private Q_SLOTS:
    void everyWindowCarriesItsExactCaption()
    {
        QVERIFY2(qEnvironmentVariableIsSet("DISPLAY"), "needs an X server (xvfb-run)");
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));

        // Each modal window is read, then answered as a player would.
        QTimer answerer;
        connect(&answerer, &QTimer::timeout, this, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible() || modal->property("seen").toBool())
                return;
            modal->setProperty("seen", true);
            if (auto *dialog = qobject_cast<TSelectLanguageFrm *>(modal)) {
                Record(QStringLiteral("language dialog"), dialog);
                QTest::mouseClick(dialog->findChild<QWidget *>(QStringLiteral("lblEnglish")),
                                  Qt::LeftButton, {}, QPoint(5, 5));
            } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                Record(box->icon() == QMessageBox::Critical ? QStringLiteral("error box")
                                                            : QStringLiteral("congratulation"),
                       box);
                box->accept();
            } else if (auto *highscores = qobject_cast<THighscoresForm *>(modal)) {
                Record(QStringLiteral("high-score window"), highscores);
                highscores->close();
            }
        });
        answerer.start(20);

        TMainForm form;
        form.show();
        QVERIFY(QTest::qWaitFor([&] { return form.Dictionary() && form.Dictionary()->Count() > 0; },
                                30000));
        Record(QStringLiteral("main window"), &form);

        QTest::mouseClick(form.findChild<QWidget *>(QStringLiteral("Image2")), Qt::LeftButton);
        TErrorBox::ShowError(QStringLiteral("The word list could not be read."));
        // One point ("so" cleared), then the window closes with a congratulation.
        TBoardController &board = *form.Board();
        board.ClearAll();
        board.SetLetter(0, 0, QLatin1Char('s'));
        board.SetLetter(1, 0, QLatin1Char('o'));
        form.GameFlow()->StartFromBoard();
        QTest::mouseClick(form.findChild<QWidget *>(QStringLiteral("ClearBtn")), Qt::LeftButton);
        QCOMPARE(form.GameFlow()->Score(), 1);
        const QMap<QString, QString> mainWindow =
            XProperties(form.winId(), {QStringLiteral("_NET_WM_ICON"), QStringLiteral("WM_CLASS"),
                                       QStringLiteral("_NET_FRAME_EXTENTS")});
        form.close();

        const QList<std::pair<QString, QString>> expected{
            {QStringLiteral("language dialog"), QStringLiteral("New Game")},
            {QStringLiteral("main window"), MainCaption},
            {QStringLiteral("high-score window"), QStringLiteral("Top Results")},
            {QStringLiteral("error box"), MainCaption},
            {QStringLiteral("congratulation"), MainCaption}};
        QStringList seen;
        for (const TSeen &window : FSeen)
            seen << window.Window + QStringLiteral(": ") + window.NetWmName;
        for (const auto &[window, caption] : expected) {
            const TSeen *read = Seen(window);
            QVERIFY2(read, qPrintable(window + QStringLiteral(" not seen; seen: ") +
                                      seen.join(QStringLiteral("; "))));
            QCOMPARE(read->NetWmName, caption);
            QCOMPARE(read->WmName, caption);
            // A window manager that shows another text than the window's name says so here.
            if (!read->VisibleName.isEmpty())
                QCOMPARE(read->VisibleName, caption);
        }
        // The desktop finds the game's icon and entry.
        QVERIFY(mainWindow.contains(QStringLiteral("_NET_WM_ICON")));
        if (qEnvironmentVariableIntValue("TAMBREL_EXPECT_WM") == 1)
            QVERIFY2(mainWindow.contains(QStringLiteral("_NET_FRAME_EXTENTS")),
                     "no window manager framed the window");
    }
};

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    const QByteArray homePath = home.path().toLocal8Bit();
    setenv("HOME", homePath.constData(), 1);
    setenv("XDG_CONFIG_HOME", (homePath + "/.config").constData(), 1);
    setenv("XDG_DATA_HOME", (homePath + "/.local/share").constData(), 1);
    setenv("XDG_CACHE_HOME", (homePath + "/.cache").constData(), 1);
    setenv("XDG_RUNTIME_DIR", homePath.constData(), 1);
    // The real X server, whatever the rest of the tests use.
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    // The names the game sets before its application, as at start-up.
    QCoreApplication::setOrganizationName(QStringLiteral("Ostrevan"));
    QCoreApplication::setApplicationName(QStringLiteral("Tambrel 3.0"));
    TApplication app(argc, argv);
    Settings();
    TestCaptions test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_Captions.moc"
