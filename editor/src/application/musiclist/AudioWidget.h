#pragma once

// One row of the music list: name, trimmed length, play/pause, the time
// slider while previewed, the two trim buttons, volume and remove. It reads
// everything from the model's roles and sends every action back as a
// request signal.

#include <QPersistentModelIndex>
#include <QVariant>
#include <QWidget>

class Ui_AudioWidget;
class ZSliderThumb;

class AudioWidget : public QWidget
{
    Q_OBJECT
public:
    AudioWidget(const QModelIndex& index, QWidget* parent = nullptr);
    ~AudioWidget() override;

    void updateView();
    Ui_AudioWidget* form() const { return ui; }

signals:
    void removeRequested(QModelIndex index);
    void changeRequested(QModelIndex index, int role, QVariant value);

private slots:
    void remove();
    void togglePlaying();
    void setVolume(int value);
    void showVolumeTooltip(int value);
    void setPosition(qint64 time);
    void toogleLeftBorder(int state);
    void toogleRightBorder(int state);

protected:
    void changeEvent(QEvent* event) override;

private:
    void checkBordersValidity();
    void showRange();

    Ui_AudioWidget* ui;
    QPersistentModelIndex index;
    bool updatingPosition = false;
    bool updatingVolume = false;
    ZSliderThumb* leftThumb = nullptr;
    ZSliderThumb* rightThumb = nullptr;
};
