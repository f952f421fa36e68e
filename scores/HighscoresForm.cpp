#include "scores/HighscoresForm.h"

#include "app/Application.h"
#include "core/Error.h"
#include "scores/IniFile.h"
#include "scores/RestClient.h"
#include "scores/Settings.h"
#include "ui_HighscoresForm.h"

#include <QCloseEvent>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

void SetFont(QWidget *AWidget, int APixelSize, bool ABold)
{
    QFont font = AWidget->font();
    font.setPixelSize(APixelSize);
    font.setBold(ABold);
    AWidget->setFont(font);
}

// One line on how the service took the submission, whose answer the synchronisation itself
// does not look at.
QString SubmissionOutcome(const TRestResponse &AAnswer)
{
    if (AAnswer.Status >= 200 && AAnswer.Status < 300)
        return QObject::tr("Your best score was sent and the top result is up to date.");
    QString reason;
    if (AAnswer.MediaType == QStringLiteral("application/json"))
        reason = QJsonDocument::fromJson(AAnswer.Body.toUtf8())
                     .object()
                     .value(QStringLiteral("error"))
                     .toString();
    if (reason.isEmpty())
        reason = AAnswer.StatusLine;
    return QObject::tr("The service did not take your score: %1. The top result is up to date.")
        .arg(reason);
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
    for (QLabel *label : {FUi->Label3, FUi->Label1})
        label->adjustSize();
    const QPixmap chart(QStringLiteral(":/pictures/chart.png"));
    FUi->Image1->setPixmap(chart);
    FUi->Image2->setPixmap(chart);
    FUi->btnClose->hide();
    FUi->btnClose->setAutoDefault(false);
    FUi->Label2->setText(tr("Best results of all players, from the high-score service."));
    connect(FUi->SyncBtn, &QPushButton::clicked, this,
            [this] { TApplication::Guarded([this] { SyncBtnClick(); }); });
    connect(FUi->btnClose, &QPushButton::clicked, this, &QDialog::close);
    const QList<std::pair<QWidget *, const char *>> names{{FUi->NameEdt, "Your name"},
                                                          {FUi->EmailEdt, "Your email"},
                                                          {FUi->PasswordEdt, "Your password"},
                                                          {FUi->SyncBtn, "Synchronize"},
                                                          {FUi->WebTopNameLbl, "Best player"},
                                                          {FUi->WebTopScoreLbl, "Best result"},
                                                          {FUi->MyTopScoreLbl, "Your best result"},
                                                          {FUi->Label2, "Last synchronization"},
                                                          {FUi->Image1, "Best result"},
                                                          {FUi->Image2, "Your best result"}};
    for (const auto &[widget, name] : names)
        widget->setAccessibleName(QLatin1String(name));
    FUi->SyncBtn->setAccessibleDescription(QStringLiteral(
        "Sends your best score to the high-score service and fetches its best result."));
    FormCreate();
}

THighscoresForm::~THighscoresForm() = default;

QString THighscoresForm::ServiceBaseUrl()
{
    QString host = TIniFile::Read(TSettings::StoreFileName())
                       .Value(QStringLiteral("service"), QStringLiteral("host"))
                       .value_or(QString())
                       .trimmed();
    if (host.isEmpty())
        host = QLatin1String(DefaultHost);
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

void THighscoresForm::FormCreate()
{
    RefreshWebTop();
    FUi->MyTopScoreLbl->setText(QString::number(Settings().Score()));
    FUi->MyTopScoreLbl->adjustSize();
    FUi->NameEdt->setText(Settings().Name());
    FUi->EmailEdt->setText(Settings().Email());
    FUi->PasswordEdt->setText(Settings().Password());
}

void THighscoresForm::RefreshWebTop()
{
    FUi->WebTopNameLbl->setText(Settings().WebTopName());
    FUi->WebTopScoreLbl->setText(QString::number(Settings().WebTopScore()));
    FUi->WebTopNameLbl->adjustSize();
    FUi->WebTopScoreLbl->adjustSize();
}

void THighscoresForm::SyncBtnClick()
{
    if (FSyncing)
        return;
    // No second synchronisation and no closing while this one runs.
    FSyncing = true;
    FUi->SyncBtn->setEnabled(false);
    FUi->Label2->setText(tr("Synchronizing..."));
    struct TDone
    {
        THighscoresForm &Form;
        ~TDone()
        {
            Form.FSyncing = false;
            Form.FUi->SyncBtn->setEnabled(true);
        }
    } done{*this};
    try {
        Synchronize();
    } catch (const Error &) {
        FUi->Label2->setText(tr("The last synchronization failed; nothing was stored."));
        throw;
    }
}

void THighscoresForm::Synchronize()
{
    const TRestClient::TParams params{
        {QStringLiteral("name"), FUi->NameEdt->text()},
        {QStringLiteral("email"), FUi->EmailEdt->text()},
        {QStringLiteral("password"), FUi->PasswordEdt->text()},
        {QStringLiteral("score"), QString::number(Settings().Score())}};
    const TRestResponse submission = FClient->Get(QStringLiteral("add"), params);
    const TRestResponse top = FClient->Get(QStringLiteral("top"));
    const QString name = TRestClient::ReadValue(top, QStringLiteral("name"));
    const QString value = TRestClient::ReadValue(top, QStringLiteral("value"));

    Settings().SetName(FUi->NameEdt->text());
    Settings().SetEmail(FUi->EmailEdt->text());
    Settings().SetPassword(FUi->PasswordEdt->text());
    Settings().SetWebTopName(name);
    bool ok = false;
    const int score = value.toInt(&ok);
    Settings().SetWebTopScore(ok ? score : 0);
    Settings().Save();
    RefreshWebTop();
    FUi->Label2->setText(SubmissionOutcome(submission));
}

void THighscoresForm::closeEvent(QCloseEvent *AEvent)
{
    if (FSyncing) {
        AEvent->ignore();
        return;
    }
    QDialog::closeEvent(AEvent);
}
