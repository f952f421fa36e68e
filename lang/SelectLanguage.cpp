#include "lang/SelectLanguage.h"

#include "lang/Translations.h"

#include "ui_SelectLanguageFrm.h"
#include "widgets/Pictures.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QGraphicsDropShadowEffect>

namespace {

// Game language codes by the tag of the clicked name or flag.
const char *const LanguageCodes[] = {"EN", "FR", "RU"};

QGraphicsDropShadowEffect *Glow(QWidget *AParent, const char *AName)
{
    auto *glow = new QGraphicsDropShadowEffect(AParent);
    glow->setObjectName(QLatin1String(AName));
    glow->setOffset(0, 0);
    glow->setBlurRadius(12);
    glow->setColor(QColor(0xFF, 0xD7, 0x00, qRound(0.9 * 255)));
    glow->setEnabled(false);
    AParent->setGraphicsEffect(glow);
    return glow;
}

} // namespace

TSelectLanguageFrm::TSelectLanguageFrm(QWidget *AOwner)
    : QDialog(AOwner)
    , FUi(std::make_unique<Ui::SelectLanguageFrm>())
{
    FUi->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(290, 282);

    QFont nameFont = FUi->lblEnglish->font();
    nameFont.setPixelSize(32);
    Glow(FUi->lblEnglish, "GlowEffect2");
    Glow(FUi->lblFrench, "GlowEffect1");
    Glow(FUi->lblRussian, "GlowEffect3");
    for (TImage *name : {FUi->lblEnglish, FUi->lblFrench, FUi->lblRussian}) {
        name->setFont(nameFont);
        name->adjustSize();
        // The glow follows the pointer, and the keyboard focus once a key moved it.
        name->installEventFilter(this);
        name->setFocusPolicy(Qt::StrongFocus);
    }
    FUi->lblEnglish->setFocus();
    FUi->Image1->setPixmap(Pictures::Load(QStringLiteral(":/pictures/flag_en.png")));
    FUi->Image2->setPixmap(Pictures::Load(QStringLiteral(":/pictures/flag_fr.png")));
    FUi->Image3->setPixmap(Pictures::Load(QStringLiteral(":/pictures/flag_ru.png")));
    for (TImage *choice :
         {FUi->lblEnglish, FUi->lblFrench, FUi->lblRussian, FUi->Image1, FUi->Image2, FUi->Image3})
        connect(choice, &TImage::clicked, this, [this, choice] { LanguageLblClick(choice); });
    const QList<std::pair<QWidget *, const char *>> names{
        {FUi->lblEnglish, "English"},
        {FUi->lblFrench, "French"},
        {FUi->lblRussian, "Russian"},
        {FUi->Image1, "English, flag of the United Kingdom"},
        {FUi->Image2, "French, flag of France"},
        {FUi->Image3, "Russian, flag of Russia"}};
    for (const auto &[widget, name] : names) {
        // The language names have no entry: they stand on screen as they are, and so are read.
        widget->setAccessibleName(Tr(name));
        widget->setAccessibleDescription(Tr("Starts a game in this language."));
    }
    FUi->Label1->setAccessibleName(Tr("Select Language"));
    FormCreate();
}

TSelectLanguageFrm::~TSelectLanguageFrm() = default;

void TSelectLanguageFrm::FormCreate()
{
    FLang = QStringLiteral("EN");
}

void TSelectLanguageFrm::LanguageLblClick(QObject *ASender)
{
    FUi->lblStartingNewGame->show();
    FUi->lblStartingNewGame->adjustSize();
    // Paint the notice now: loading the word list takes a moment.
    QCoreApplication::processEvents();
    const int tag = ASender->property("Tag").toInt();
    if (tag >= 0 && tag < int(std::size(LanguageCodes)))
        FLang = QLatin1String(LanguageCodes[tag]);
    accept();
}

bool TSelectLanguageFrm::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    auto *name = qobject_cast<QWidget *>(AWatched);
    switch (AEvent->type()) {
    case QEvent::Enter:
        FHovered = name;
        UpdateGlow();
        break;
    case QEvent::Leave:
        if (FHovered == name)
            FHovered = nullptr;
        UpdateGlow();
        break;
    case QEvent::FocusIn: {
        // The focus the dialog gives its first name as it opens shows nothing; Tab does. (A
        // dialog that opens announces its focus as if by Tab, before the name has it.)
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(AEvent)->reason();
        if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) &&
            name->hasFocus()) {
            FKeyFocused = name;
            // The keyboard takes over until the pointer enters a name again.
            FHovered = nullptr;
            UpdateGlow();
        }
        break;
    }
    case QEvent::FocusOut:
        if (FKeyFocused == name)
            FKeyFocused = nullptr;
        UpdateGlow();
        break;
    default:
        break;
    }
    return QDialog::eventFilter(AWatched, AEvent);
}

void TSelectLanguageFrm::UpdateGlow()
{
    QWidget *glowing = FHovered ? FHovered : FKeyFocused;
    for (QWidget *name : {FUi->lblEnglish, FUi->lblFrench, FUi->lblRussian})
        name->graphicsEffect()->setEnabled(name == glowing);
}
