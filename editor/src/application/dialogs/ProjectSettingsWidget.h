#pragma once

// Shows and edits a story's project settings: frame size, resize method,
// sample rate and channel layout. Edits stay in the controls until apply(),
// which sends the story's picture and sound settings to their owner.

#include "Media/View.h"
#include "Story/View.h"

#include <Zolvex/Conf/FormatCodec>

#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

class Ui_ProjectSettingsWidget;

class ProjectSettingsWidget : public QWidget,
                              public Story::View,
                              public Media::View<Media::Video>,
                              public Media::View<Media::Audio>
{
    Q_OBJECT
public:
    explicit ProjectSettingsWidget(QWidget* parent);
    ~ProjectSettingsWidget() override;

    void setStory(const Story::Object* story);
    void displaySettings();
    // Shows the values, makes the size the keep-ratio reference, and applies.
    void setSettings(QPair<int, int> size, Media::Video::ResizeMode mode, int sampleRate,
                     Zolvex::Conf::ChannelLayout layout);

    void selectResolution(int width, int height);
    void selectResizeMode(Media::Video::ResizeMode mode);
    void selectSampleRate(int rate);
    void selectChannleLayout(Zolvex::Conf::ChannelLayout layout);

    // The story shown, when it is still observed.
    const Story::Object* observedStory() const { return story && storyIsObserved(story) ? story : nullptr; }
    Ui_ProjectSettingsWidget* form() const { return ui; }

signals:
    void geometryChanged(QPair<int, int> size);

public slots:
    void apply();

private slots:
    void displayResolution(int index);
    void widthEdited();
    void heightEdited();
    void showResizeTooltip();
    void updateKeepAspectRatioTooltip();

protected:
    void changeEvent(QEvent* event) override;

private:
    void fillSettings();
    int fixedWidth(int value) const;
    int fixedHeight(int value) const;
    // The other side of a size kept in the reference's proportion; the typed
    // side alone while there is no reference to scale by.
    int scaled(int value, int numerator, int denominator, int fallback) const;

    Ui_ProjectSettingsWidget* ui;
    QList<QPair<QString, QPair<int, int>>> resolutions;
    QList<QPair<QString, Media::Video::ResizeMode>> resizeModes;
    QList<QPair<QString, int>> sampleRates;
    QList<QPair<QString, Zolvex::Conf::ChannelLayout>> channelLayouts;
    int customIndex = -1;
    int ratioWidth = 0;
    int ratioHeight = 0;
    const Story::Object* story = nullptr;
};
