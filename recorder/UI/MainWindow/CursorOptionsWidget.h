// The capture panel's pop-up for the cursor effects of the next recording:
// cursor shown, highlight circle (size, colour, preview), click highlight
// colours and the click sound with the user's own sound files. It keeps its
// own copy of the values and reports every user change by a signal.
#pragma once

#include <QColor>
#include <QFrame>
#include <QString>
#include <QStringList>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QSlider;
class QToolButton;

namespace Zolvex {
namespace Pindrel {

class ClickSoundComboBox;
class ColorButton;
class CursorHighlightPreviewWidget;

// Each getter below returns a member, set by a setter or by a Check* slot, never read from a
// widget.
class CursorOptionsWidget : public QFrame
{
    Q_OBJECT

public:
    static const QColor defaultCursorHighlightColor;
    static const QColor defaultLeftClicksHighlightColor;
    static const QColor defaultRightClicksHighlightColor;
    // The data of the list's "Add sound..." entry.
    static const QString fileNameToAdd;

    // The parent is the window the pop-up sits over; hideEvent repaints it.
    explicit CursorOptionsWidget(QWidget* parent);

    bool IsCursorEnabled() const { return m_showCursor; }
    void SetCursorEnabled(bool enabled);
    bool IsCursorHighlightEnabled() const { return m_highlightCursor; }
    // Emits CursorHighlightChanged when the box's state changes; the colour setters below emit
    // nothing.
    void SetCursorHighlightEnabled(bool enabled);
    QColor GetCursorHighlightColor() const { return m_cursorHighlightColor; }
    void SetCursorHighlightColor(QColor color);
    int GetCursorHighlightSize() const { return m_cursorHighlightSize; }
    // The slider takes 6 to 80; see the source for values outside that range.
    void SetCursorHighlightSize(int size);
    bool IsClicksHighlightEnabled() const { return m_highlightClicks; }
    void SetClicksHighlightEnabled(bool enabled);
    QColor GetLeftClicksHighlightColor() const { return m_leftColor; }
    void SetLeftClicksHighlightColor(QColor color);
    QColor GetRightClicksHighlightColor() const { return m_rightColor; }
    void SetRightClicksHighlightColor(QColor color);
    bool IsUseClickSoundsEnabled() const { return m_useClickSounds; }
    void SetUseClickSounds(bool enabled);
    QString GetCustomClickDownSound() const { return m_customSound; }
    // Selected only when an entry in the list carries the path.
    void SetCustomClickDownSound(const QString& path);
    QStringList GetCustomClickDownSoundList() const { return m_customSounds; }
    // Rebuilds the list and selects the current custom sound in it.
    void SetCustomClickDownSoundList(const QStringList& paths);
    // Resets the sound list to a single Default entry and empties the selected sound; the stored
    // file list stays.
    void Retranslate();

    // How the add-sound dialog asks for a file; tests answer it themselves.
    typedef QString (*FileChooser)(QWidget* parent, const QString& caption, const QString& folder,
                                   const QString& filter);
    // Passing null puts the QFileDialog chooser back; the chooser is shared by every instance.
    static void SetFileChooser(FileChooser chooser);

signals:
    void CursorEnabledChanged(bool enabled);
    void CursorHighlightChanged(bool enabled);
    void CursorHighlightSizeChanged(int size);
    void CursorHighlightColorChanged(QColor color);
    void ClicksHighlightChanged(bool enabled);
    void LeftClicksHighlightColorChanged(QColor color);
    void RightClicksHighlightColorChanged(QColor color);
    void UseClickSoundsChanged(bool enabled);
    // Carries the whole file list and the selected path, which is empty for Default.
    void CustomClickDownSoundsChanged(QStringList fileNames, QString selected);
    // Only forwarded from the reset button; the pop-up itself changes no value.
    void ResetToDefaultsRequested();
    void Shown();

protected:
    void showEvent(QShowEvent* event) override;
    // Repaints the parent after the base class hides the pop-up.
    void hideEvent(QHideEvent* event) override;

private slots:
    void CheckCursorEnabled();
    void CheckCursorHighlight();
    void CheckCursorHighlightSize();
    void CheckCursorHighlightColor();
    void CheckClicksHighlight();
    void CheckLeftClicksHighlightColor();
    void CheckRightClicksHighlightColor();
    void CheckUseClickSounds();
    // Takes the path by value; the path "fileNameToAdd" is refused.
    void SelectCustomClickDownSound(QString fileName);
    void AddCustomClickDownSound();
    void RemoveCustomClickDownSound();
    void FillCustomClickDownSoundsComboBox();
    void OnClickDownSoundComboBoxChanged(int index);

private:
    void BuildForm();
    // Selects the list entry matching m_customSound, without signals.
    void UpdateClickDownSoundSelection();

    // The form.
    QLabel* m_titleLabel;
    QToolButton* m_closeButton;
    QCheckBox* m_cursorEnabledCheckBox;
    QFrame* m_cursorHighlightFrame;
    QCheckBox* m_cursorHighlightCheckBox;
    QLabel* m_sizeLabel;
    QSlider* m_sizeSlider;
    ColorButton* m_cursorHighlightColorButton;
    CursorHighlightPreviewWidget* m_preview;
    QFrame* m_clicksHighlightFrame;
    QCheckBox* m_clicksHighlightCheckBox;
    ColorButton* m_leftColorButton;
    ColorButton* m_rightColorButton;
    QFrame* m_clickSoundsFrame;
    QCheckBox* m_clickSoundsCheckBox;
    ClickSoundComboBox* m_soundComboBox;
    QPushButton* m_removeSoundButton;
    QPushButton* m_resetButton;

    // These defaults are pushed into the checkboxes by the constructor.
    bool m_showCursor = false;
    bool m_highlightCursor = false;
    QColor m_cursorHighlightColor;
    // Matches the slider's starting value of 60.
    int m_cursorHighlightSize = 60;
    bool m_highlightClicks = false;
    QColor m_leftColor;
    QColor m_rightColor;
    bool m_useClickSounds = false;
    // Empty means the Default sound.
    QString m_customSound;
    // Full paths in list order; the list shows only their file names.
    QStringList m_customSounds;
    // The entry restored when the add-sound dialog is cancelled; 0 is Default.
    int m_lastSelectedIndex = 0;
    // Folder of the last chosen sound file; empty until a file is chosen.
    QString m_lastFolder;
};

} // namespace Pindrel
} // namespace Zolvex
