/*
 * Runs the high-score dialog: builds the generated form, fills it from the settings and performs
 * one synchronisation per click. The constructor fixes fonts, records every label's designed
 * geometry and font in FDesign and ends with FormCreate. Later text changes go through ShowFooter
 * and RefreshWebTop, which call FitLabels to refit the labels from those records. SyncBtnClick
 * sets FSyncing, which closeEvent also reads, and Synchronize passes the typed entries to
 * THighscoreSync before showing its outcome.
 */
#include "scores/HighscoresForm.h"

#include "core/Error.h"
#include "lang/Translations.h"
#include "scores/HighscoreSync.h"
#include "scores/RestClient.h"
#include "scores/Settings.h"
#include "ui_HighscoresForm.h"
#include "widgets/ErrorBox.h"
#include "widgets/Pictures.h"

#include <QCloseEvent>

#include <algorithm>

namespace {

void SetFont(QWidget *AWidget, int APixelSize, bool ABold)
{
    QFont font = AWidget->font();
    font.setPixelSize(APixelSize);
    font.setBold(ABold);
    AWidget->setFont(font);
}

// A font whose size is set in pixels, so that it can be made smaller step by step.
QFont PixelFont(const QLabel &ALabel)
{
    QFont font = ALabel.font();
    // QFont::pixelSize() is -1 when the size was given in points; QFontInfo supplies the pixel
    // size actually used, so FitLabel can step down one pixel at a time.
    if (font.pixelSize() <= 0)
        font.setPixelSize(QFontInfo(font).pixelSize());
    return font;
}

} // namespace

THighscoresForm::THighscoresForm(QWidget *AOwner)
    : QDialog(AOwner)
    , FUi(std::make_unique<Ui::HighscoresForm>())
    , FClient(std::make_unique<TRestClient>(ServiceBaseUrl()))
{
    FUi->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(759, 359);
    SetFont(FUi->Label3, 30, true);
    SetFont(FUi->Label1, 30, true);
    SetFont(FUi->WebTopNameLbl, 23, false);
    SetFont(FUi->WebTopScoreLbl, 23, false);
    SetFont(FUi->MyTopScoreLbl, 28, true);
    SetFont(FUi->Label2, 10, false);
    QPalette firebrick = FUi->MyTopScoreLbl->palette();
    firebrick.setColor(QPalette::WindowText, QColor(0xB2, 0x22, 0x22));
    FUi->MyTopScoreLbl->setPalette(firebrick);
    // Taken after the SetFont calls above, so these design fonts already carry their pixel sizes;
    // FitLabels does nothing until this hash is filled.
    for (QLabel *label : findChildren<QLabel *>())
        FDesign.insert(label, {label->geometry(), label->font()});
    const QPixmap chart = Pictures::Load(QStringLiteral(":/pictures/chart.png"));
    FUi->Image1->setPixmap(chart);
    FUi->Image2->setPixmap(chart);
    FUi->btnClose->hide();
    FUi->btnClose->setAutoDefault(false);
    // Names, scores and reasons come from outside: they are shown as text, never as markup.
    for (QLabel *label : {FUi->WebTopNameLbl, FUi->WebTopScoreLbl, FUi->MyTopScoreLbl, FUi->Label2})
        label->setTextFormat(Qt::PlainText);
    FUi->ServiceEdt->setPlaceholderText(DefaultHost());
    ShowFooter(Tr("Best results of all players, from the high-score service."));
    // The click runs inside TErrorBox::Guarded, which receives any Error that SyncBtnClick
    // rethrows after writing its failure footer.
    connect(FUi->SyncBtn, &QPushButton::clicked, this,
            [this] { TErrorBox::Guarded([this] { SyncBtnClick(); }); });
    connect(FUi->btnClose, &QPushButton::clicked, this, &QDialog::close);
    const QList<std::pair<QWidget *, QString>> names{
        {FUi->NameEdt, Tr("Your name")},
        {FUi->EmailEdt, Tr("Your email")},
        {FUi->PasswordEdt, Tr("Your password")},
        {FUi->SyncBtn, Tr("Synchronize")},
        {FUi->WebTopNameLbl, Tr("Best player")},
        {FUi->WebTopScoreLbl, Tr("Best result")},
        {FUi->MyTopScoreLbl, Tr("Your best result")},
        {FUi->Label2, Tr("Last synchronization")},
        {FUi->Image1, Tr("Best result")},
        {FUi->Image2, Tr("Your best result")},
        {FUi->ServiceEdt, Tr("Address of the high-score service")}};
    for (const auto &[widget, name] : names)
        widget->setAccessibleName(name);
    FUi->SyncBtn->setAccessibleDescription(
        Tr("Sends your best score to the high-score service and fetches its best result."));
    FUi->ServiceEdt->setAccessibleDescription(
        Tr("Host and port of the high-score service; empty for the usual one."));
    FormCreate();
}

THighscoresForm::~THighscoresForm() = default;

QString THighscoresForm::DefaultHost()
{
    return QStringLiteral(TAMBREL_DEFAULT_SERVICE_HOST);
}

QString THighscoresForm::ServiceBaseUrl()
{
    return ServiceBaseUrl(Settings().ServiceHost());
}

QString THighscoresForm::ServiceBaseUrl(const QString &AHost)
{
    QString host = AHost.trimmed();
    if (host.isEmpty())
        host = DefaultHost();
    QString scheme = QStringLiteral("http://");
    for (const QString &prefix : {QStringLiteral("https://"), QStringLiteral("http://")})
        if (host.startsWith(prefix, Qt::CaseInsensitive)) {
            scheme = prefix;
            host = host.mid(prefix.size());
            break;
        }
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    return scheme + host + QStringLiteral("/tambrel/rest");
}

void THighscoresForm::ShowFooter(const QString &AText)
{
    FUi->Label2->setText(AText);
    FUi->Label2->setToolTip(AText);
    FitLabels();
}

void THighscoresForm::FormCreate()
{
    RefreshWebTop();
    FUi->MyTopScoreLbl->setText(QString::number(Settings().Score()));
    FitLabels();
    FUi->NameEdt->setText(Settings().Name());
    FUi->EmailEdt->setText(Settings().Email());
    // When the stored password could not be read, the footer below tells the player, and
    // Synchronize leaves the stored one alone until this field is edited.
    FUi->PasswordEdt->setText(Settings().Password());
    FUi->ServiceEdt->setText(Settings().ServiceHost());
    if (Settings().PasswordUnreadable())
        ShowFooter(Tr("Your password could not be read from its store; type it again to "
                      "synchronize."));
}

void THighscoresForm::RefreshWebTop()
{
    FUi->WebTopNameLbl->setText(Settings().WebTopName());
    FUi->WebTopScoreLbl->setText(QString::number(Settings().WebTopScore()));
    FitLabels();
}

void THighscoresForm::showEvent(QShowEvent *AEvent)
{
    // The texts are in the interface language once the window is shown.
    FitLabels();
    QDialog::showEvent(AEvent);
}

void THighscoresForm::FitLabels()
{
    if (FDesign.isEmpty())
        return;
    // The left column's labels may reach to 8 px left of the name edit; the labels above the edits
    // may reach the edits' own right edge.
    const int editsLeft = FUi->NameEdt->x() - 8;
    const int editsRight = FUi->NameEdt->geometry().right();
    const int footerTop = FUi->Label2->y();
    // Headings shrink to fit beside the edits; the service's values keep their size and are
    // cut, as a name of forty wide letters must be.
    FitLabel(*FUi->Label3, {editsLeft, FUi->WebTopNameLbl->y()}, true);
    // Each Bottom is the top of the widget below, so FitLabel lifts a label whose new font is
    // taller than that gap.
    FitLabel(*FUi->WebTopNameLbl, {editsLeft, FUi->WebTopScoreLbl->y()}, false);
    FitLabel(*FUi->WebTopScoreLbl, {editsLeft, FUi->Label1->y()}, false);
    FitLabel(*FUi->Label1, {editsLeft, FUi->MyTopScoreLbl->y()}, true);
    FitLabel(*FUi->MyTopScoreLbl, {editsLeft, footerTop}, false);
    FitLabel(*FUi->Label4, {editsRight, FUi->NameEdt->y()}, true);
    FitLabel(*FUi->Label5, {editsRight, FUi->EmailEdt->y()}, true);
    FitLabel(*FUi->Label6, {editsRight, FUi->PasswordEdt->y()}, true);
    // The service label ends no later than 160 px left of the edits' right edge; with the 7 px
    // gap, the address field keeps at least 160 + 1 - 7 = 154 px.
    FitLabel(*FUi->ServiceLbl, {editsRight - 160, footerTop}, true);
    // The address field takes the rest of its line, beside its label.
    const int serviceLeft = FUi->ServiceLbl->geometry().right() + 7;
    FUi->ServiceEdt->setGeometry(serviceLeft, FUi->ServiceEdt->y(), editsRight + 1 - serviceLeft,
                                 FUi->ServiceEdt->height());
    // Centres the label on the field, replacing the y FitLabel chose: a field 26 px high and a
    // label 20 px high put the label 3 px below the field's top.
    FUi->ServiceLbl->move(FUi->ServiceLbl->x(),
                          FUi->ServiceEdt->y() +
                              (FUi->ServiceEdt->height() - FUi->ServiceLbl->height()) / 2);
    // The footer keeps its line and its right edge; a long text gets a smaller font.
    QFont footer = FDesign.value(FUi->Label2).second;
    const int footerSize = footer.pixelSize();
    // Label2's design font is 10 px, so 10, 9 and 8 px are tried in turn; when none fits, the loop
    // leaves the font at 8 px and the text is cut.
    for (int size = footerSize; size >= 8; --size) {
        footer.setPixelSize(size);
        if (QFontMetrics(footer).horizontalAdvance(FUi->Label2->text()) <= FUi->Label2->width())
            break;
    }
    FUi->Label2->setFont(footer);
}

void THighscoresForm::FitLabel(QLabel &ALabel, const TRoom &ARoom, bool AShrink)
{
    // Resetting to the design font before measuring lets a label grow back after a shorter text,
    // as well as shrink.
    const auto &[design, designFont] = FDesign.value(&ALabel);
    ALabel.setFont(designFont);
    QFont font = PixelFont(ALabel);
    // Right is inclusive, hence the + 1: a label designed at x 16 with Right 215 has 200 px.
    const int room = ARoom.Right + 1 - design.x();
    // Shrinking stops at two thirds of the design size, 30 px giving 20 px; a text still too wide
    // keeps that size and has its width capped below.
    const int smallest = font.pixelSize() * 2 / 3;
    while (AShrink && font.pixelSize() > smallest &&
           QFontMetrics(font).horizontalAdvance(ALabel.text()) > room)
        font.setPixelSize(font.pixelSize() - 1);
    ALabel.setFont(font);
    const QFontMetrics metrics(font);
    const int width = std::min(metrics.horizontalAdvance(ALabel.text()) + 1, room);
    const int height = metrics.height();
    // A label taller than the room above its field moves up rather than under the field.
    ALabel.setGeometry(design.x(), std::min(design.y(), ARoom.Bottom - height), width, height);
}

void THighscoresForm::SyncBtnClick()
{
    // A click arriving while a synchronisation runs returns at once.
    if (FSyncing)
        return;
    // Disabling the button passes the focus on; it comes back once the button is enabled.
    const bool buttonFocused = FUi->SyncBtn->hasFocus();
    // No second synchronisation and no closing while this one runs.
    FSyncing = true;
    FUi->SyncBtn->setEnabled(false);
    ShowFooter(Tr("Synchronizing..."));
    // Its destructor runs on leaving SyncBtnClick, by return or by the rethrown Error, so the flag
    // is cleared and the button re-enabled after the failure footer is written.
    struct TDone
    {
        THighscoresForm &Form;
        bool Refocus;
        ~TDone()
        {
            Form.FSyncing = false;
            Form.FUi->SyncBtn->setEnabled(true);
            if (Refocus)
                Form.FUi->SyncBtn->setFocus();
        }
    } done{*this, buttonFocused};
    try {
        Synchronize();
    } catch (const Error &) {
        ShowFooter(Tr("The last synchronization failed; nothing was stored."));
        throw;
    }
}

void THighscoresForm::Synchronize()
{
    // The address as typed is used for this request before Run stores it; ServiceBaseUrl maps an
    // empty field to the default host.
    FClient->SetBaseUrl(ServiceBaseUrl(FUi->ServiceEdt->text()));
    THighscoreSync::TEntries entries;
    entries.Name = FUi->NameEdt->text();
    entries.Email = FUi->EmailEdt->text();
    // QLineEdit::setText in FormCreate clears isModified, so only the player's own typing marks
    // the password as typed.
    entries.Password = FUi->PasswordEdt->text();
    // A password that could not be read stays stored until the player types one.
    entries.PasswordTyped = !Settings().PasswordUnreadable() || FUi->PasswordEdt->isModified();
    entries.ServiceHost = FUi->ServiceEdt->text();
    // RefreshWebTop then reads the top result from Settings(), where Run has stored it; a failing
    // Run raises first and leaves labels and footer to SyncBtnClick.
    const THighscoreSync::TOutcome outcome = THighscoreSync(*FClient).Run(entries);
    RefreshWebTop();
    ShowFooter(outcome.Footer);
    // Everything was stored; the player still learns that the file had to be repaired.
    if (!outcome.Notice.isEmpty())
        TErrorBox::ShowNotice(this, outcome.Notice);
}

void THighscoresForm::closeEvent(QCloseEvent *AEvent)
{
    // Ignoring the close event keeps the window open while a synchronisation runs; TDone in
    // SyncBtnClick clears the flag.
    if (FSyncing) {
        AEvent->ignore();
        return;
    }
    QDialog::closeEvent(AEvent);
}
