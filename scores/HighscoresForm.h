#pragma once

#include <QDialog>

#include <memory>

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
    static constexpr const char *DefaultHost = "127.0.0.1:8471";

    explicit THighscoresForm(QWidget *AOwner);
    ~THighscoresForm() override;

    // "http://" + the host setting + "/tambrel/rest"; a setting that names https keeps it.
    static QString ServiceBaseUrl();
    TRestClient &Client() { return *FClient; }

    void FormCreate();
    void RefreshWebTop();
    void SyncBtnClick();

protected:
    void closeEvent(QCloseEvent *AEvent) override;

private:
    void Synchronize();

    std::unique_ptr<Ui::HighscoresForm> FUi;
    std::unique_ptr<TRestClient> FClient;
    bool FSyncing = false;
};
