#pragma once

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class SelectLanguageFrm;
}

// The dialog before every new game: the player picks the game language by its name or flag.
// Closed without a choice it answers English.
class TSelectLanguageFrm : public QDialog
{
    Q_OBJECT

public:
    explicit TSelectLanguageFrm(QWidget *AOwner);
    ~TSelectLanguageFrm() override;

    // "EN", "FR" or "RU".
    QString Lang() const { return FLang; }

    void FormCreate();
    void LanguageLblClick(QObject *ASender);

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    // One name glows at a time: the one under the pointer, else the one a key moved the focus to.
    void UpdateGlow();

    std::unique_ptr<Ui::SelectLanguageFrm> FUi;
    QString FLang;
    QWidget *FHovered = nullptr;
    QWidget *FKeyFocused = nullptr;
};
