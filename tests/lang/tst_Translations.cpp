/*
 * Checks the interface translations, the filter that translates widget texts, and the language
 * selection dialog. Every test drives the process-wide TTranslations singleton by setting its
 * interface language first. cleanup puts the language back to "en" after each test. Data-driven
 * tests pair a _data function, which declares columns and adds rows, with a test of the same name
 * that fetches one row per run.
 */
#include "lang/SelectLanguage.h"
#include "lang/TranslationFilter.h"
#include "lang/Translations.h"
#include "tests/common/TestMain.h"

#include <QApplication>
#include <QGraphicsEffect>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QVBoxLayout>

class TestTranslations : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls cleanup after every test function and after every data row. Without it, a
    // language set by one test, such as "fr" in languageDialog, would still be in force in the
    // tests that follow.
    void cleanup() { TTranslations::Instance().SetInterfaceLanguage(QStringLiteral("en")); }

    // Only the exact lower-case codes "ru", "fr" and "en" keep their own value. Every other name
    // falls back to "en", including "de", the upper-case "RU", the prefix "r" and a null QString.
    void interfaceLanguageRule_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("language");
        QTest::newRow("Russian") << QStringLiteral("ru") << QStringLiteral("ru");
        QTest::newRow("French") << QStringLiteral("fr") << QStringLiteral("fr");
        QTest::newRow("English") << QStringLiteral("en") << QStringLiteral("en");
        QTest::newRow("German") << QStringLiteral("de") << QStringLiteral("en");
        QTest::newRow("upper case is another name") << QStringLiteral("RU") << QStringLiteral("en");
        QTest::newRow("a part of a name") << QStringLiteral("r") << QStringLiteral("en");
        QTest::newRow("none") << QString() << QStringLiteral("en");
    }

    // InterfaceLanguageFor is static, so this test maps a name to a code without changing the
    // singleton's current language.
    void interfaceLanguageRule()
    {
        QFETCH(QString, name);
        QFETCH(QString, language);
        QCOMPARE(TTranslations::InterfaceLanguageFor(name), language);
    }

    void theCLocaleIsEnglish()
    {
        // Tests run with LC_ALL=C.UTF-8.
        QCOMPARE(TTranslations::SystemLanguageName(), QStringLiteral("en"));
    }

    // Each table entry gives three rows. "Undo", for example, gives "ru: Undo" expecting
    // "Отменить", "fr: Undo" expecting "Annuler", and "en: Undo" expecting "Undo" unchanged.
    void tables_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        // Each tuple holds UTF-8 literals in the order key, Russian text, French text.
        const QList<std::tuple<const char *, const char *, const char *>> table{
            {"Unknown", "Неизвестен", "Inconnu"},
            {"Your password:", "Ваш пароль:", "Votre mot de passe :"},
            {"Your email:", "Ваш email:", "Votre email :"},
            {"Your name:", "Ваше имя:", "Votre nom :"},
            {"Undo", "Отменить", "Annuler"},
            {"Close", "Закрыть", "Fermer"},
            {"Best Result", "Ваш лучший результат", "Meilleur score"},
            {"New game", "Новая игра", "Nouvelle partie"},
            {"Synchronize", "Синхронизировать", "Synchroniser"},
            {"Your Best Result", "Ваш лучший результат", "Votre meilleur score"},
            {"Select Language", "Выберите язык", "Choisir langage"},
            {"Starting new game...", "Начинаем игру...", "Démarrer une nouvelle partie..."},
        };
        for (const auto &[key, ru, fr] : table) {
            // Row names are built from the key, so they stay unique even where two keys share a
            // translation. "Best Result" and "Your Best Result", for example, have the same
            // Russian text.
            QTest::addRow("ru: %s", key)
                << QStringLiteral("ru") << QString::fromUtf8(key) << QString::fromUtf8(ru);
            QTest::addRow("fr: %s", key)
                << QStringLiteral("fr") << QString::fromUtf8(key) << QString::fromUtf8(fr);
            QTest::addRow("en: %s", key)
                << QStringLiteral("en") << QString::fromUtf8(key) << QString::fromUtf8(key);
        }
        // Captions and language names are no keys; keys match whole texts, case and all.
        for (const char *language : {"ru", "fr"}) {
            // "Undo " with a trailing space and "undo" in lower case differ from the key "Undo"
            // only by whitespace or case. They must come back unchanged, which shows that a key
            // matches only the whole text.
            for (const char *text :
                 {"New Game", "Top Results", "English", "Русский", "Undo ", "undo"})
                QTest::addRow("%s: %s", language, text)
                    << QString::fromLatin1(language) << QString::fromUtf8(text)
                    << QString::fromUtf8(text);
        }
    }

    // For a text that is no key, Translate is expected to return its argument as it is. The
    // negative rows of tables_data depend on this.
    void tables()
    {
        QFETCH(QString, language);
        QFETCH(QString, key);
        QFETCH(QString, text);
        TTranslations::Instance().SetInterfaceLanguage(language);
        QCOMPARE(TTranslations::Instance().Translate(key), text);
    }

    // Every text of the table exists in all three languages, with the same placeholders, and
    // no translation is left in English by mistake.
    void everyKeyInEveryLanguage()
    {
        const QHash<QString, QStringList> keys = TTranslations::Instance().Keys();
        // Exactly three languages must be present, and the loop below asks for each of them by
        // code.
        QCOMPARE(keys.size(), 3);
        QSet<QString> all;
        for (const QStringList &language : keys)
            for (const QString &key : language)
                all.insert(key);
        // The lower bound keeps an empty or cut-down table from passing every check below without
        // checking anything.
        QVERIFY(all.size() > 60);
        TTranslations &translations = TTranslations::Instance();
        // Matches a per cent sign followed by a digit or by "d", such as "%1" or "%d". It is
        // static, so it is compiled once for all keys.
        static const QRegularExpression placeholder(QStringLiteral("%[0-9d]"));
        // For each key, the placeholders found in each language are sorted and joined, so a
        // translation may change their order. "%2 … %1" and "%1 … %2" both become "%1,%2".
        for (const QString &key : all) {
            QStringList placeholders;
            for (const QString &language :
                 {QStringLiteral("en"), QStringLiteral("fr"), QStringLiteral("ru")}) {
                // The key must be in each language's own list, not only in the union built above.
                QVERIFY2(keys.value(language).contains(key),
                         qPrintable(language + QStringLiteral(": ") + key));
                // Message reads from the current interface language, so the language is switched
                // before each lookup.
                translations.SetInterfaceLanguage(language);
                QStringList found;
                for (const QRegularExpressionMatch &match :
                     placeholder.globalMatch(translations.Message(key)))
                    found << match.captured();
                found.sort();
                placeholders << found.join(u',');
            }
            // The loop ran in the order en, fr, ru, so index 0 is English, 1 is French and 2 is
            // Russian.
            QCOMPARE(placeholders.at(1), placeholders.at(0));
            QCOMPARE(placeholders.at(2), placeholders.at(0));
        }
        // A Russian text in Latin letters alone was not translated.
        translations.SetInterfaceLanguage(QStringLiteral("ru"));
        // Every Russian message must contain at least one Cyrillic letter. A text made only of
        // Latin letters fails this check.
        static const QRegularExpression cyrillic(QStringLiteral("\\p{Cyrillic}"));
        for (const QString &key : all)
            QVERIFY2(translations.Message(key).contains(cyrillic), qPrintable(key));
    }

    void bestResultMessage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("message");
        QTest::newRow("en") << QStringLiteral("en")
                            << QStringLiteral("Congratulations! 37 is your best result!");
        QTest::newRow("ru") << QStringLiteral("ru")
                            << QStringLiteral("Вы набрали 37 очков! Это ваш лучший результат!");
        QTest::newRow("fr") << QStringLiteral("fr")
                            << QStringLiteral("Félicitation ! 37 est votre meilleur score !");
    }

    void bestResultMessage()
    {
        QFETCH(QString, language);
        QFETCH(QString, message);
        TTranslations::Instance().SetInterfaceLanguage(language);
        // The score 37 must appear inside each language's sentence, at the place that language
        // puts it.
        QCOMPARE(TTranslations::Instance().BestResultMessage(37), message);
        // In English no window text is translated, yet the message has its English text.
        QCOMPARE(TTranslations::Instance().Translate(QStringLiteral("BestResult!")) ==
                     QStringLiteral("BestResult!"),
                 language == QStringLiteral("en"));
    }

    void textsAreTranslatedWhenFirstShown()
    {
        // The language is set before the filter is installed and before the window is first shown.
        TTranslations::Instance().SetInterfaceLanguage(QStringLiteral("ru"));
        TTranslationFilter::Install();
        QWidget window;
        // "New Game" with a capital G is a caption and not a key, so the title is expected to stay
        // in English.
        window.setWindowTitle(QStringLiteral("New Game"));
        auto *layout = new QVBoxLayout(&window);
        auto *label = new QLabel(QStringLiteral("Your name:"));
        auto *button = new QPushButton(QStringLiteral("New game"));
        // This label has a pixmap and no text. It checks that the filter leaves a picture label
        // with its picture.
        auto *picture = new QLabel;
        QPixmap pixmap(8, 8);
        pixmap.fill(Qt::red);
        picture->setPixmap(pixmap);
        // "Winner" is not in the table, so its text must come through unchanged.
        auto *other = new QLabel(QStringLiteral("Winner"));
        for (QWidget *widget : std::initializer_list<QWidget *>{label, button, picture, other})
            layout->addWidget(widget);
        // Set by the program before the first show: translated as well.
        label->setText(QStringLiteral("Close"));
        // Translation happens on this call, so every comparison below it sees the result of the
        // first show.
        window.show();
        QCOMPARE(label->text(), QStringLiteral("Закрыть"));
        QCOMPARE(button->text(), QStringLiteral("Новая игра"));
        QCOMPARE(other->text(), QStringLiteral("Winner"));
        QVERIFY(!picture->pixmap().isNull());
        QCOMPARE(window.windowTitle(), QStringLiteral("New Game"));
        // Only the first show translates: a text set later stays as it is.
        label->setText(QStringLiteral("Undo"));
        // Hiding and showing the window again proves that a second show does not translate "Undo",
        // although "Undo" is a key.
        window.hide();
        window.show();
        QCOMPARE(label->text(), QStringLiteral("Undo"));
    }

    // The interface is French, so the dialog's texts are expected in French. The language names
    // and the window title are expected as they are.
    void languageDialog()
    {
        TTranslations::Instance().SetInterfaceLanguage(QStringLiteral("fr"));
        TTranslationFilter::Install();
        QWidget owner;
        TSelectLanguageFrm dialog(&owner);
        // The dialog reports upper-case codes, unlike the lower-case interface codes, and it holds
        // "EN" before any choice is made.
        QCOMPARE(dialog.Lang(), QStringLiteral("EN"));
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("New Game"));
        // The size is fixed at 290 by 282 once the dialog is shown.
        QCOMPARE(dialog.size(), QSize(290, 282));
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("Label1"))->text(),
                 QStringLiteral("Choisir langage"));
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("lblFrench"))->text(),
                 QStringLiteral("Français"));
        auto *notice = dialog.findChild<QLabel *>(QStringLiteral("lblStartingNewGame"));
        // The "starting new game" notice is hidden until a language is chosen.
        QVERIFY(!notice->isVisible());

        // The glow follows the pointer over a name.
        auto *russian = dialog.findChild<QLabel *>(QStringLiteral("lblRussian"));
        // Each name label already has a graphics effect, which stays disabled until the pointer
        // enters.
        QVERIFY(!russian->graphicsEffect()->isEnabled());
        // Enter and Leave are sent straight to the label, so no real pointer movement or window
        // position is needed.
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(russian, &enter);
        QVERIFY(russian->graphicsEffect()->isEnabled());
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(russian, &leave);
        QVERIFY(!russian->graphicsEffect()->isEnabled());

        // Image3 is the Russian flag, as everyChoiceGivesItsCode also shows. The click lands at
        // (5, 5) inside it.
        QTest::mouseClick(dialog.findChild<QWidget *>(QStringLiteral("Image3")), Qt::LeftButton, {},
                          QPoint(5, 5));
        QCOMPARE(dialog.Lang(), QStringLiteral("RU"));
        // Choosing a language also closes the dialog as accepted.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The notice appears in the interface language still in force, which is French, not in the
        // language just chosen.
        QCOMPARE(notice->text(), QStringLiteral("Démarrer une nouvelle partie..."));
        QVERIFY(!notice->isHidden());
    }

    // No language is set here, so the "en" left by cleanup applies. The dialog has no owner.
    void choosingByKeyboard()
    {
        TSelectLanguageFrm dialog(nullptr);
        dialog.show();
        dialog.activateWindow();
        // Keyboard focus needs an active window. The wait is bounded, so the test fails rather
        // than hangs if the window never becomes active.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        // Focus starts on the English label, and focus alone does not turn its glow on.
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("lblEnglish"));
        QVERIFY(!QApplication::focusWidget()->graphicsEffect()->isEnabled());
        // Tab moves the focus to the French label, and Space chooses it, just as a click would.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("lblFrench"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(dialog.Lang(), QStringLiteral("FR"));
    }

    // Each name label and each flag gives its own code. Image1, Image2 and Image3 are the British,
    // French and Russian flags.
    void everyChoiceGivesItsCode_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("code");
        QTest::newRow("English") << QStringLiteral("lblEnglish") << QStringLiteral("EN");
        QTest::newRow("French") << QStringLiteral("lblFrench") << QStringLiteral("FR");
        QTest::newRow("Russian") << QStringLiteral("lblRussian") << QStringLiteral("RU");
        QTest::newRow("British flag") << QStringLiteral("Image1") << QStringLiteral("EN");
        QTest::newRow("French flag") << QStringLiteral("Image2") << QStringLiteral("FR");
        QTest::newRow("Russian flag") << QStringLiteral("Image3") << QStringLiteral("RU");
    }

    void everyChoiceGivesItsCode()
    {
        QFETCH(QString, choice);
        QFETCH(QString, code);
        TSelectLanguageFrm dialog(nullptr);
        dialog.show();
        // The click at (5, 5) requires each choice widget to be at least 6 pixels wide and high.
        QTest::mouseClick(dialog.findChild<QWidget *>(choice), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(dialog.Lang(), code);
    }
};

// The tests create widgets, so they need a QApplication rather than a QCoreApplication.
TAMBREL_TEST_MAIN(TestTranslations, QApplication)
#include "tst_Translations.moc"
