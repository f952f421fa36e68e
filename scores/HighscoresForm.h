#pragma once

#include <QDialog>
#include <QFont>
#include <QHash>
#include <QRect>

#include <memory>

class QLabel;
class TRestClient;

namespace Ui {
class HighscoresForm;
}

// The high-score window: the player's best score and the service's top result, the player's
// details for the service, and a synchronisation that submits the best score and fetches the
// top result. It keeps nothing of its own: it shows the settings and stores into them.
class THighscoresForm : public QDialog
{
    Q_OBJECT

public:
    // The service's address when the player has set none; the build chooses it.
    static QString DefaultHost();

    explicit THighscoresForm(QWidget *AOwner);
    ~THighscoresForm() override;

    // "http://" + AHost + "/tambrel/rest", the build's default host for an empty one; a host
    // that names https keeps it.
    static QString ServiceBaseUrl(const QString &AHost);
    // The base URL of the host stored in the settings.
    static QString ServiceBaseUrl();
    TRestClient &Client() { return *FClient; }

    void FormCreate();
    void RefreshWebTop();
    void SyncBtnClick();

protected:
    void closeEvent(QCloseEvent *AEvent) override;
    void showEvent(QShowEvent *AEvent) override;

private:
    // Where a label may reach: its right edge, and the top of what stands below it.
    struct TRoom
    {
        int Right;
        int Bottom;
    };

    void Synchronize();
    void ShowFooter(const QString &AText);
    // Gives each label the room its text needs in the interface language, without moving the
    // edits and the button.
    void FitLabels();
    void FitLabel(QLabel &ALabel, const TRoom &ARoom, bool AShrink);

    std::unique_ptr<Ui::HighscoresForm> FUi;
    std::unique_ptr<TRestClient> FClient;
    bool FSyncing = false;
    // Each label's place and font as designed, which fitting starts from every time.
    QHash<const QLabel *, std::pair<QRect, QFont>> FDesign;
};
