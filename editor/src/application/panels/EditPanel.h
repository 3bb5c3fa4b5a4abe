#pragma once

// The bar above the storyboard: split at the play position, rotate, remove,
// automatic enhancement and the settings of the selected clips. Each button
// becomes a request to the owner of the story or of a part.

#include "Selection/PartSelectionBase.h"
#include "Story/View.h"

#include <QWidget>

class Ui_EditPanel;

class EditPanel : public QWidget, public Story::View, public PartSelectionBase
{
    Q_OBJECT
public:
    explicit EditPanel(QWidget* parent = nullptr);
    ~EditPanel() override;

    void setStory(const Story::Object* story);
    void updateView();
    Ui_EditPanel* form() const { return ui; }

signals:
    void settingsRequested();

public slots:
    void splitCurrent();
    void rotateSelected();
    void deleteSelected();
    void magicEnhanceSelected();

protected:
    using Story::View::partChanged;
    void partAdded(const Story::Part* part) override;
    void partRemoved(const Story::Part* part) override;
    void partChanged(const Story::Part* part, const Story::Part* old) override;
    void splitAvailableChanged(const Story::Object* story) override;
    void selectionChanged() override;
    void changeEvent(QEvent* event) override;

private:
    bool isSelected(const Story::Part* part) const { return state.selected.count(part) != 0; }
    static bool isEnhanced(const Story::Part* part);

    Ui_EditPanel* ui;
    const Story::Object* story = nullptr;
};
