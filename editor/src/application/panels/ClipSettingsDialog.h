#pragma once

// Edits the volume, picture duration, speed and automatic corrections of
// several clips at once. Edits are sent about 100 ms after they are made,
// inside one document transaction that OK commits and Cancel rolls back.

#include "State/Object.h"
#include "Story/View.h"
#include "libraries/logic/Scheduler.h"

#include <QDialog>
#include <QList>
#include <QSet>
#include <QTime>

class QAbstractButton;
class Ui_ClipSettingsDialog;

class ClipSettingsDialog : public QDialog, public Story::Details::PartViewBase, public State::View<Story::Object>
{
    Q_OBJECT
public:
    ClipSettingsDialog(QList<const Story::Part*> parts, QWidget* parent = nullptr);
    ~ClipSettingsDialog() override;

    void updateView();
    void applySettings();

    static int speedToValue(double speed);
    static double valueToSpeed(int value);
    // "X 1.00" for the speed of a slider value.
    static QString speedText(int value);

    Ui_ClipSettingsDialog* form() const { return ui; }
    bool isApplyPending() const { return applyScheduler.isPending(); }

public slots:
    int exec() override;
    void accept() override;
    void reject() override;

private slots:
    void setVolume(int value);
    void toggleMagicEnhance(bool on);
    void toggleAutoContrast(bool on);
    void toggleAutoSaturation(bool on);
    void toggleAutoWhiteBalance(bool on);
    void setDuration(QTime time);
    void setSpeed(int value);
    void buttonClicked(QAbstractButton* button);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QList<const Story::Part*> clips() const;
    const Story::Object* transactionStory() const;
    void publishTransaction(int kind);
    void recordEdit(QWidget* control);
    void toggled(QWidget* box);

    Ui_ClipSettingsDialog* ui;
    QSet<QWidget*> changedControls;
    Scheduler<ClipSettingsDialog> applyScheduler;
    const Story::Object* story = nullptr;
};
