/*
 * Builds the cursor-effects pop-up in code and keeps its own copy of every value, so the getters
 * never read the widgets. Each checkbox, the size slider and each colour button feeds a Check*
 * slot, which copies the widget's state into a member, enables the controls that depend on it and
 * emits the matching signal. Setters write the member and the widget. The click-sound list is
 * rebuilt from m_customSounds as Default, the user's files, a separator and an "Add sound..."
 * entry, and the entry whose path equals m_customSound is selected. Picking the add entry opens a
 * file chooser held in a replaceable function pointer that all instances share.
 */
#include "UI/MainWindow/CursorOptionsWidget.h"

#include "UI/MainWindow/ClickSoundComboBox.h"
#include "UI/MainWindow/ColorButton.h"
#include "UI/MainWindow/CursorHighlightPreviewWidget.h"
#include "Utils/SignalBlocker.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

namespace Zolvex {
namespace Pindrel {

namespace {

// Item data role holding each sound entry's path: an empty string for Default, fileNameToAdd for
// the add entry, and no data for the separator.
const int kSoundRole = Qt::UserRole + 1;

// Used unless SetFileChooser installs another chooser; returns an empty string when the dialog is
// cancelled.
QString DefaultFileChooser(QWidget* parent, const QString& caption, const QString& folder, const QString& filter)
{
    return QFileDialog::getOpenFileName(parent, caption, folder, filter, nullptr, QFileDialog::Options());
}

// One pointer for the whole program, shared by every CursorOptionsWidget; AddCustomClickDownSound
// calls through it.
CursorOptionsWidget::FileChooser g_fileChooser = &DefaultFileChooser;

// Translation context for the sound list's entries and the file dialog texts.
QString Tr(const char* text) { return QCoreApplication::translate("Zolvex::Pindrel::CursorOptionsWidget", text); }
// Separate, unqualified context for the form's labels set in Retranslate.
QString FormTr(const char* text) { return QCoreApplication::translate("CursorOptionsWidget", text); }

} // namespace

// Alpha 200 of 255 leaves the highlight circle partly see-through; the click colours are opaque.
const QColor CursorOptionsWidget::defaultCursorHighlightColor(154, 189, 222, 200);
const QColor CursorOptionsWidget::defaultLeftClicksHighlightColor(255, 0, 0, 255);
const QColor CursorOptionsWidget::defaultRightClicksHighlightColor(0, 0, 255, 255);
// Stored as the add entry's data, so OnClickDownSoundComboBoxChanged and
// SelectCustomClickDownSound can tell it apart from a sound path.
const QString CursorOptionsWidget::fileNameToAdd = QStringLiteral("/* ADD SOUND */");

void CursorOptionsWidget::SetFileChooser(FileChooser chooser)
{
    // A null chooser puts the QFileDialog chooser back.
    g_fileChooser = chooser ? chooser : &DefaultFileChooser;
}

CursorOptionsWidget::CursorOptionsWidget(QWidget* parent)
    : QFrame(parent),
      m_cursorHighlightColor(defaultCursorHighlightColor),
      m_leftColor(defaultLeftClicksHighlightColor),
      m_rightColor(defaultRightClicksHighlightColor)
{
    // Must come first: every member pointer used below is created here.
    BuildForm();
    setAttribute(Qt::WA_TranslucentBackground);

    m_cursorHighlightColorButton->setFixedSize(25, 25);
    m_cursorHighlightColorButton->SetColorRect(QRect(4, 4, 16, 16));
    m_cursorHighlightColorButton->SetAlphaEnabled(true);

    // The box starts with the member's default of false, so setChecked does not toggle and the
    // slot would not run; the explicit call below brings the frames' enabled state and the member
    // in line. The same pattern repeats for the other three boxes.
    m_cursorEnabledCheckBox->setChecked(m_showCursor);
    connect(m_cursorEnabledCheckBox, &QCheckBox::toggled, this, &CursorOptionsWidget::CheckCursorEnabled);
    CheckCursorEnabled();
    m_cursorHighlightCheckBox->setChecked(m_highlightCursor);
    connect(m_cursorHighlightCheckBox, &QCheckBox::toggled, this, &CursorOptionsWidget::CheckCursorHighlight);
    CheckCursorHighlight();
    m_clicksHighlightCheckBox->setChecked(m_highlightClicks);
    connect(m_clicksHighlightCheckBox, &QCheckBox::toggled, this, &CursorOptionsWidget::CheckClicksHighlight);
    CheckClicksHighlight();
    m_clickSoundsCheckBox->setChecked(m_useClickSounds);
    connect(m_clickSoundsCheckBox, &QCheckBox::toggled, this, &CursorOptionsWidget::CheckUseClickSounds);
    CheckUseClickSounds();

    // The slider is connected only after its first value is set, so the preview's diameter is set
    // by hand here instead of through CheckCursorHighlightSize.
    m_sizeSlider->setRange(6, 80);
    m_sizeSlider->setValue(60);
    m_preview->SetDiameter(60);
    connect(m_sizeSlider, &QSlider::valueChanged, this, &CursorOptionsWidget::CheckCursorHighlightSize);

    m_cursorHighlightColorButton->SetColor(m_cursorHighlightColor);
    m_leftColorButton->SetColor(m_leftColor);
    m_rightColorButton->SetColor(m_rightColor);
    m_preview->SetColor(m_cursorHighlightColor);
    connect(m_cursorHighlightColorButton, &ColorButton::ColorChanged, this,
            &CursorOptionsWidget::CheckCursorHighlightColor);
    connect(m_leftColorButton, &ColorButton::ColorChanged, this, &CursorOptionsWidget::CheckLeftClicksHighlightColor);
    connect(m_rightColorButton, &ColorButton::ColorChanged, this,
            &CursorOptionsWidget::CheckRightClicksHighlightColor);
    // Shows this pop-up again whenever any of the three colour dialogs closes.
    for (ColorButton* button : {m_cursorHighlightColorButton, m_leftColorButton, m_rightColorButton})
        connect(button, &ColorButton::ColorDialogClosed, this, &QWidget::show);

    // Connected before the first fill, but FillCustomClickDownSoundsComboBox blocks the list's
    // signals, so building the list never opens the file chooser.
    connect(m_soundComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CursorOptionsWidget::OnClickDownSoundComboBoxChanged);
    connect(m_removeSoundButton, &QPushButton::clicked, this, &CursorOptionsWidget::RemoveCustomClickDownSound);
    connect(m_resetButton, &QPushButton::clicked, this, &CursorOptionsWidget::ResetToDefaultsRequested);
    connect(m_closeButton, &QToolButton::clicked, this, &QWidget::hide);

    // Replaces the single Default entry left by Retranslate with the full list and selects the
    // entry matching m_customSound.
    FillCustomClickDownSoundsComboBox();
}

// Every widget is created with a parent from this pop-up's tree, so Qt deletes them with it;
// object names are what style sheets address.
void CursorOptionsWidget::BuildForm()
{
    setObjectName("CursorOptionsWidget");
    resize(320, 383);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* frame = new QFrame(this);
    frame->setObjectName("cursorOptionsFrame");
    outer->addWidget(frame);
    auto* stack = new QVBoxLayout(frame);

    auto* titleRow = new QHBoxLayout();
    m_titleLabel = new QLabel(frame);
    m_titleLabel->setObjectName("CursorOptionsLabel");
    m_closeButton = new QToolButton(frame);
    m_closeButton->setObjectName("closeButton");
    m_closeButton->setFocusPolicy(Qt::NoFocus);
    titleRow->addWidget(m_titleLabel, 1);
    titleRow->addWidget(m_closeButton);
    stack->addLayout(titleRow);

    m_cursorEnabledCheckBox = new QCheckBox(frame);
    m_cursorEnabledCheckBox->setObjectName("cursorEnabledCheckBox");
    stack->addWidget(m_cursorEnabledCheckBox);

    m_cursorHighlightFrame = new QFrame(frame);
    m_cursorHighlightFrame->setObjectName("cursorHighlightFrame");
    auto* highlightRow = new QHBoxLayout(m_cursorHighlightFrame);
    auto* highlightGrid = new QGridLayout();
    m_cursorHighlightCheckBox = new QCheckBox(m_cursorHighlightFrame);
    m_cursorHighlightCheckBox->setObjectName("cursorHighlightCheckBox");
    highlightGrid->addWidget(m_cursorHighlightCheckBox, 0, 0, 1, 2);
    m_sizeLabel = new QLabel(m_cursorHighlightFrame);
    m_sizeLabel->setObjectName("cursorHighlightSizeLabel");
    highlightGrid->addWidget(m_sizeLabel, 1, 0);
    m_sizeSlider = new QSlider(Qt::Horizontal, m_cursorHighlightFrame);
    m_sizeSlider->setObjectName("cursorHighlightSizeSlider");
    highlightGrid->addWidget(m_sizeSlider, 1, 1);
    m_cursorHighlightColorButton = new ColorButton(m_cursorHighlightFrame);
    m_cursorHighlightColorButton->setObjectName("cursorHighlightColorButton");
    highlightGrid->addWidget(m_cursorHighlightColorButton, 2, 0);
    highlightRow->addLayout(highlightGrid, 1);
    m_preview = new CursorHighlightPreviewWidget(m_cursorHighlightFrame);
    m_preview->setObjectName("cursorHighlightPreview");
    highlightRow->addWidget(m_preview);
    stack->addWidget(m_cursorHighlightFrame);

    m_clicksHighlightFrame = new QFrame(frame);
    m_clicksHighlightFrame->setObjectName("clicksHighlightFrame");
    auto* clicksRow = new QHBoxLayout(m_clicksHighlightFrame);
    m_clicksHighlightCheckBox = new QCheckBox(m_clicksHighlightFrame);
    m_clicksHighlightCheckBox->setObjectName("clicksHighlightCheckBox");
    m_leftColorButton = new ColorButton(m_clicksHighlightFrame);
    m_leftColorButton->setObjectName("leftClicksHighlightColorButton");
    m_leftColorButton->setMinimumSize(60, 28);
    m_rightColorButton = new ColorButton(m_clicksHighlightFrame);
    m_rightColorButton->setObjectName("rightClicksHighlightColorButton");
    m_rightColorButton->setMinimumSize(60, 28);
    clicksRow->addWidget(m_clicksHighlightCheckBox, 1);
    clicksRow->addWidget(m_leftColorButton);
    clicksRow->addWidget(m_rightColorButton);
    stack->addWidget(m_clicksHighlightFrame);

    m_clickSoundsFrame = new QFrame(frame);
    m_clickSoundsFrame->setObjectName("clickSoundsFrame");
    auto* soundsGrid = new QGridLayout(m_clickSoundsFrame);
    m_clickSoundsCheckBox = new QCheckBox(m_clickSoundsFrame);
    m_clickSoundsCheckBox->setObjectName("clickSoundsCheckBox");
    soundsGrid->addWidget(m_clickSoundsCheckBox, 0, 0, 1, 2);
    m_soundComboBox = new ClickSoundComboBox(m_clickSoundsFrame);
    m_soundComboBox->setObjectName("clickDownSoundComboBox");
    soundsGrid->addWidget(m_soundComboBox, 1, 0);
    m_removeSoundButton = new QPushButton(m_clickSoundsFrame);
    m_removeSoundButton->setObjectName("clickDownSoundRemoveButton");
    soundsGrid->addWidget(m_removeSoundButton, 1, 1);
    stack->addWidget(m_clickSoundsFrame);

    m_resetButton = new QPushButton(frame);
    m_resetButton->setObjectName("resetToDefaultsButton");
    stack->addWidget(m_resetButton);

    // Retranslate refills the list; with its signals blocked, clearing and adding items cannot
    // reach OnClickDownSoundComboBoxChanged.
    SignalBlocker blocker(m_soundComboBox, true);
    Retranslate();
}

void CursorOptionsWidget::Retranslate()
{
    // Blocks this pop-up's own signals and the list's for the whole call, so nothing set here
    // reaches a slot or an outside receiver.
    SignalBlocker blocker(this, true);
    SignalBlocker soundBlocker(m_soundComboBox, true);
    m_titleLabel->setText(FormTr("Cursor options"));
    m_cursorEnabledCheckBox->setText(FormTr("Show cursor"));
    m_cursorHighlightCheckBox->setText(FormTr("Highlight cursor"));
    m_sizeLabel->setText(FormTr("Size"));
    m_clicksHighlightCheckBox->setText(FormTr("Hightlight clicks"));
    m_clickSoundsCheckBox->setText(FormTr("Mouse click sound"));
    m_removeSoundButton->setToolTip(FormTr("Remove the selected sound from the list"));
    m_removeSoundButton->setText(QStringLiteral("-"));
    m_resetButton->setText(FormTr("Reset to defaults"));
    // The form's own list: one entry, which the next fill replaces.
    m_soundComboBox->clear();
    m_soundComboBox->addItem(FormTr("Default"));
    m_soundComboBox->setCurrentIndex(0);
    // Leaves the selection state matching the lone Default entry; m_customSounds is kept, so a
    // later fill brings the user's files back.
    m_customSound.clear();
}

// ---- value access ----

void CursorOptionsWidget::SetCursorEnabled(bool enabled) { m_cursorEnabledCheckBox->setChecked(enabled); }

// setChecked toggles only when the state differs; then CheckCursorHighlight runs and emits
// CursorHighlightChanged. Setting the current state does nothing.
void CursorOptionsWidget::SetCursorHighlightEnabled(bool enabled) { m_cursorHighlightCheckBox->setChecked(enabled); }

// Stores without emitting CursorHighlightColorChanged. The button's signals are blocked while its
// colour changes, because its ColorChanged would run CheckCursorHighlightColor, which calls this
// setter again.
void CursorOptionsWidget::SetCursorHighlightColor(QColor color)
{
    m_cursorHighlightColor = color;
    {
        SignalBlocker blocker(m_cursorHighlightColorButton, true);
        m_cursorHighlightColorButton->SetColor(color);
    }
    m_preview->SetColor(color);
}

// The slider clamps to 6..80 and, when its value changes, CheckCursorHighlightSize rewrites the
// member. For example, 100 from a slider at 60 ends as 80; 100 from a slider already at 80 leaves
// the member at 100.
void CursorOptionsWidget::SetCursorHighlightSize(int size)
{
    m_cursorHighlightSize = size;
    m_sizeSlider->setValue(size);
}

// The member is written first; if the box's state changes, CheckClicksHighlight runs and emits
// ClicksHighlightChanged.
void CursorOptionsWidget::SetClicksHighlightEnabled(bool enabled)
{
    m_highlightClicks = enabled;
    m_clicksHighlightCheckBox->setChecked(enabled);
}

// The blocker lasts to the end of the function and keeps the button's ColorChanged from
// re-entering CheckLeftClicksHighlightColor. The right-click setter below works the same way.
void CursorOptionsWidget::SetLeftClicksHighlightColor(QColor color)
{
    m_leftColor = color;
    SignalBlocker blocker(m_leftColorButton, true);
    m_leftColorButton->SetColor(color);
}

void CursorOptionsWidget::SetRightClicksHighlightColor(QColor color)
{
    m_rightColor = color;
    SignalBlocker blocker(m_rightColorButton, true);
    m_rightColorButton->SetColor(color);
}

void CursorOptionsWidget::SetUseClickSounds(bool enabled)
{
    m_useClickSounds = enabled;
    m_clickSoundsCheckBox->setChecked(enabled);
}

// The path is not added to the list. If no entry carries it, the current entry and
// m_lastSelectedIndex stay as they were; a later SetCustomClickDownSoundList selects it, so the
// two setters can come in either order.
void CursorOptionsWidget::SetCustomClickDownSound(const QString& path)
{
    m_customSound = path;
    UpdateClickDownSoundSelection();
}

// Rebuilds the list and selects m_customSound in it; emits nothing.
void CursorOptionsWidget::SetCustomClickDownSoundList(const QStringList& paths)
{
    m_customSounds = paths;
    FillCustomClickDownSoundsComboBox();
}

// ---- check operations ----

void CursorOptionsWidget::CheckCursorEnabled()
{
    // Disabling a frame also disables every child in it, so the highlight, click and sound
    // controls follow this box whatever their own boxes say.
    m_showCursor = m_cursorEnabledCheckBox->isChecked();
    m_cursorHighlightFrame->setEnabled(m_showCursor);
    m_clicksHighlightFrame->setEnabled(m_showCursor);
    m_clickSoundsFrame->setEnabled(m_showCursor);
    emit CursorEnabledChanged(m_showCursor);
}

void CursorOptionsWidget::CheckCursorHighlight()
{
    m_highlightCursor = m_cursorHighlightCheckBox->isChecked();
    // All four controls sit inside m_cursorHighlightFrame and are enabled only when the cursor is
    // shown as well.
    m_cursorHighlightColorButton->setEnabled(m_highlightCursor);
    m_sizeLabel->setEnabled(m_highlightCursor);
    m_sizeSlider->setEnabled(m_highlightCursor);
    m_preview->setEnabled(m_highlightCursor);
    emit CursorHighlightChanged(m_highlightCursor);
}

void CursorOptionsWidget::CheckClicksHighlight()
{
    m_highlightClicks = m_clicksHighlightCheckBox->isChecked();
    m_leftColorButton->setEnabled(m_highlightClicks);
    m_rightColorButton->setEnabled(m_highlightClicks);
    emit ClicksHighlightChanged(m_highlightClicks);
}

void CursorOptionsWidget::CheckUseClickSounds()
{
    m_useClickSounds = m_clickSoundsCheckBox->isChecked();
    // The list and its remove button follow the box; the rest of the sound frame stays as
    // CheckCursorEnabled left it.
    m_soundComboBox->setEnabled(m_useClickSounds);
    m_removeSoundButton->setEnabled(m_useClickSounds);
    emit UseClickSoundsChanged(m_useClickSounds);
}

void CursorOptionsWidget::CheckCursorHighlightSize()
{
    // Runs on every slider value change, from a drag or from SetCursorHighlightSize.
    m_cursorHighlightSize = m_sizeSlider->value();
    m_preview->SetDiameter(m_cursorHighlightSize);
    emit CursorHighlightSizeChanged(m_cursorHighlightSize);
}

void CursorOptionsWidget::CheckCursorHighlightColor()
{
    // The setter blocks the button's signals while storing and repaints the preview; the signal
    // then reports the stored colour.
    SetCursorHighlightColor(m_cursorHighlightColorButton->GetColor());
    emit CursorHighlightColorChanged(m_cursorHighlightColor);
}

void CursorOptionsWidget::CheckLeftClicksHighlightColor()
{
    SetLeftClicksHighlightColor(m_leftColorButton->GetColor());
    emit LeftClicksHighlightColorChanged(m_leftColor);
}

void CursorOptionsWidget::CheckRightClicksHighlightColor()
{
    SetRightClicksHighlightColor(m_rightColorButton->GetColor());
    emit RightClicksHighlightColorChanged(m_rightColor);
}

// ---- click sounds ----

void CursorOptionsWidget::FillCustomClickDownSoundsComboBox()
{
    // Blocked so that clearing and inserting items, which moves the current index, never reaches
    // OnClickDownSoundComboBoxChanged and cannot open the file chooser.
    SignalBlocker blocker(m_soundComboBox, true);
    m_soundComboBox->clear();
    m_soundComboBox->insertItem(0, Tr("Default"));
    m_soundComboBox->setItemData(0, QString(), kSoundRole);
    // Names are measured with the drop-down view's font, where they are shown, and with the
    // pop-up's font if the list has no view.
    const QFontMetrics metrics = m_soundComboBox->view() ? m_soundComboBox->view()->fontMetrics() : fontMetrics();
    int position = 1;
    for (const QString& path : m_customSounds) {
        // Only the file name is shown, cut at the right to 400 pixels; the full path goes into
        // kSoundRole. Two files give Default at 0, the files at 1 and 2, the separator at 3 and
        // "Add sound..." at 4.
        const QString name = metrics.elidedText(QFileInfo(path).fileName(), Qt::ElideRight, 400);
        m_soundComboBox->insertItem(position, name);
        m_soundComboBox->setItemData(position, path, kSoundRole);
        ++position;
    }
    // The separator gets no kSoundRole data; UpdateClickDownSoundSelection skips it by that.
    m_soundComboBox->insertSeparator(position++);
    m_soundComboBox->insertItem(position, Tr("Add sound..."));
    m_soundComboBox->setItemData(position, fileNameToAdd, kSoundRole);
    UpdateClickDownSoundSelection();
}

void CursorOptionsWidget::UpdateClickDownSoundSelection()
{
    SignalBlocker blocker(m_soundComboBox, true);
    // Selects the first entry whose path equals m_customSound; with no match the current entry,
    // m_lastSelectedIndex and the remove button stay unchanged.
    for (int i = 0; i < m_soundComboBox->count(); ++i) {
        const QVariant data = m_soundComboBox->itemData(i, kSoundRole);
        // Index 0 is tested even without data, so the bare Default entry Retranslate adds still
        // matches an empty sound.
        if (!data.isValid() && i != 0)
            continue; // the separator
        const QString text = data.toString();
        // An empty path (Default) matches only an empty m_customSound; any other entry needs the
        // exact path string.
        if (text.isEmpty() ? m_customSound.isEmpty() : text == m_customSound) {
            m_lastSelectedIndex = i;
            m_soundComboBox->setCurrentIndex(i);
            // The remove button is hidden for Default and shown for a user file.
            m_removeSoundButton->setVisible(!text.isEmpty());
            return;
        }
    }
}

void CursorOptionsWidget::OnClickDownSoundComboBoxChanged(int index)
{
    // Guards against -1, which the list reports once it is empty.
    if (index < 0 || index >= m_soundComboBox->count())
        return;
    const QString data = m_soundComboBox->itemData(index, kSoundRole).toString();
    if (data == fileNameToAdd)
        AddCustomClickDownSound();
    else
        SelectCustomClickDownSound(data);
}

// Three cases: a path already in the list is selected again; a new non-empty path is appended and
// the list rebuilt, which selects it; an empty path selects Default. The signal goes out only when
// the selected path changes, so choosing the current entry emits nothing.
void CursorOptionsWidget::SelectCustomClickDownSound(QString fileName)
{
    if (fileName == fileNameToAdd)
        return;
    const QString previous = m_customSound;
    m_customSound = fileName;
    if (m_customSounds.contains(fileName)) {
        UpdateClickDownSoundSelection();
    } else if (!fileName.isEmpty()) {
        m_customSounds.append(fileName);
        FillCustomClickDownSoundsComboBox();
    } else {
        UpdateClickDownSoundSelection();
    }
    if (m_customSound != previous)
        emit CustomClickDownSoundsChanged(m_customSounds, m_customSound);
}

void CursorOptionsWidget::AddCustomClickDownSound()
{
    // Starts in the folder of the last chosen file, or in the home folder the first time.
    const QString folder = m_lastFolder.isEmpty() ? QDir::home().absolutePath() : m_lastFolder;
    const QString path =
        g_fileChooser(this, Tr("Select a click down sound file"), folder,
                      Tr("Sounds (*.wav *.wave *.mp3 *.aiff *.aif *.aifc *.au *.snd);; WAV (*.wav *.wave);; "
                         "MP3 (*.mp3);; AIFF (*.aiff *.aif *.aifc);; AU (*.au *.snd)"));
    // A cancelled dialog returns an empty path; the list then goes back, without signals, to the
    // entry selected before "Add sound..." was picked, and the remove button follows it.
    if (!path.isEmpty()) {
        m_lastFolder = QFileInfo(path).absolutePath();
        SelectCustomClickDownSound(path);
    } else {
        SignalBlocker blocker(m_soundComboBox, true);
        m_soundComboBox->setCurrentIndex(m_lastSelectedIndex);
        m_removeSoundButton->setVisible(m_lastSelectedIndex != 0);
    }
    // Brings the pop-up back after the file dialog.
    show();
}

void CursorOptionsWidget::RemoveCustomClickDownSound()
{
    const QString data = m_soundComboBox->currentData(kSoundRole).toString();
    // Default and the add entry cannot be removed.
    if (data.isEmpty() || data == fileNameToAdd)
        return;
    // Only the first equal path is taken out, and the selection falls back to Default.
    m_customSounds.removeOne(data);
    if (!m_customSound.isNull())
        m_customSound = QString();
    // Emitted before the rebuild; the rebuild then selects Default, since m_customSound is now
    // empty.
    emit CustomClickDownSoundsChanged(m_customSounds, m_customSound);
    FillCustomClickDownSoundsComboBox();
}

void CursorOptionsWidget::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    // Emitted after the base class has handled the show, each time the pop-up is shown.
    emit Shown();
}

void CursorOptionsWidget::hideEvent(QHideEvent* event)
{
    QFrame::hideEvent(event);
    // Schedules a repaint of the parent widget the pop-up lay over.
    if (parentWidget())
        parentWidget()->update();
}

} // namespace Pindrel
} // namespace Zolvex
