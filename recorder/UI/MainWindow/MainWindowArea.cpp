// The capture-area half of the panel: the frame presets, the size boxes and
// keeping the panel's area, the saved area and the frame windows in step.
#include "UI/MainWindow/MainWindow.h"

#include "Settings/Capture/CaptureSourceProvidersController.h"
#include "Settings/IGeneralSettingsController.h"
#include "Settings/IUserSettingsController.h"
#include "Tracking/StatisticsHandler.h"
#include "UI/Area/AreaScreens.h"
#include "UI/Area/SelectAreaManager.h"
#include "UI/MainWindow/MainWindowForm.h"

#include <Zolvex/Util/MacWindowHelpers.h>

#include <QComboBox>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStandardItemModel>

#include <algorithm>

namespace Zolvex {
namespace Pindrel {

namespace {

// Besides being the fallback when nothing was saved, this size replaces the saved area whenever
// the screen layout differs from the one stored with it.
const QSize defaultAreaSize(640, 480);
// Item-data roles on the preset list. Header rows carry neither role, so a row without
// SCREEN_TYPE_ROLE is treated as a title. The Custom row carries a type but no rect.
const int AREA_RECT_ROLE = Qt::UserRole + 1;
const int SCREEN_TYPE_ROLE = Qt::UserRole + 2;
// Smallest side FillPresetComboBox restores, so a saved 10 x 4 area comes back as 16 x 16.
const int MIN_SIDE = 16;

} // namespace

SelectAreaManager* MainWindow::Areas() const
{
    return m_controller ? m_controller->GetSelectAreaManager() : nullptr;
}

QRect MainWindow::LoadSelectedArea() const
{
    const QRect r = Settings()->GetUserCaptureSelectedArea();
    // A null rect means nothing was stored. Otherwise the rect is normalized, so a rect stored
    // with swapped corners still has a positive width and height.
    if (r.isNull())
        return QRect(TopLeftPointForSize(defaultAreaSize), defaultAreaSize);
    return r.normalized();
}

void MainWindow::SaveSelectedArea(const QRect& area)
{
    Settings()->SetUserCaptureSelectedArea(area);
    // The screen list is stored beside the area so that FillPresetComboBox can tell, on a later
    // start, that the monitors changed and the area must fall back to the default.
    Settings()->SetLastDesktopScreens(GetDesktopScreens());
}

QList<QRect> MainWindow::GetDesktopScreens() const
{
    const QVector<QRect> screens = AreaScreens::Geometries();
    const int primary = AreaScreens::Primary();
    QList<QRect> result;
    // The primary screen comes first and the rest follow in their own order. FillPresetComboBox
    // compares this list with the saved one, so a different primary screen alone counts as a
    // layout change.
    if (primary >= 0 && primary < screens.size())
        result.append(screens[primary]);
    for (int i = 0; i < screens.size(); ++i)
        if (i != primary)
            result.append(screens[i]);
    return result;
}

QPoint MainWindow::TopLeftPointForSize(const QSize& size) const
{
    const QVector<QRect> screens = AreaScreens::Geometries();
    const int primary = AreaScreens::Primary();
    const QRect g = primary >= 0 && primary < screens.size() ? screens[primary] : QRect();
    if (!g.isNull())
        return QPoint(g.left() + (g.width() - size.width()) / 2, g.top() + (g.height() - size.height()) / 2);
    const QRect d = AreaScreens::Union().boundingRect();
    // With no primary screen, the size is centred in the size of the screens' bounding box,
    // measured from (0,0) rather than from the box's own corner.
    return QPoint((d.width() - size.width()) / 2, (d.height() - size.height()) / 2);
}

Provider MainWindow::BuildProviderByArea(QRect area) const
{
    Provider p;
    p.type = DEVICE_TYPE_MONITOR;
    SelectAreaManager* areas = Areas();
    // The monitor id is filled in only when the area manager and its providers controller both
    // exist; otherwise it keeps the Provider's default.
    if (areas && areas->GetCaptureSourceProvidersController())
        p.id = areas->GetCaptureSourceProvidersController()->GetCurrentDeviceByType(DEVICE_TYPE_MONITOR);
    // The same type value that the Custom row and GetScreenTypeIdAndWindowSize use when no preset
    // is chosen.
    p.screenType = 3;
    p.rect = area;
    return p;
}

std::tuple<int, int, int> MainWindow::GetScreenTypeIdAndWindowSize() const
{
    const int index = m_ui->presetComboBox->currentIndex();
    // With no row chosen the type is 3, and a chosen row without a type gives 0. Width and height
    // always come from the spin boxes.
    int type = 3;
    if (index >= 0) {
        const QVariant v = m_ui->presetComboBox->itemData(index, SCREEN_TYPE_ROLE);
        type = v.isValid() ? v.toInt() : 0;
    }
    return std::make_tuple(type, m_ui->widthSpinBox->value(), m_ui->heightSpinBox->value());
}

QPoint MainWindow::CalculateWindowPosition(const QRect& area) const
{
    const QSize size = frameGeometry().size();
    const int W = size.width(), H = size.height();
    SelectAreaManager* areas = Areas();
    const QRect d = areas ? areas->GetDesktopRect() : AreaScreens::Union().boundingRect();
    const QVector<QRect> screens = AreaScreens::Geometries();
    // A candidate fits only when the whole panel lies inside a single screen, so a spot that
    // straddles two monitors is rejected.
    auto fits = [&](const QPoint& p) {
        for (const QRect& s : screens)
            if (s.contains(QRect(p, size)))
                return true;
        return false;
    };
    // Candidates are tried in a fixed order: below, right, left, above. For example, an area at
    // (100,100) of size 640x480 (right 739, bottom 579) and a 300x200 panel give (440,587) below.
    // The bounds checks use the desktop's width and height rather than its right and bottom edges.
    const QPoint below(std::max(area.right() - W + 1, d.left()), area.bottom() + 8);
    if (fits(below) && below.y() + H <= d.height())
        return below;
    const QPoint right(area.right() + 8, area.bottom() - H + 1);
    if (fits(right) && right.x() + W <= d.width())
        return right;
    const QPoint left(area.left() - W - 7, area.bottom() - H + 1);
    if (fits(left) && left.x() >= 0)
        return left;
    const QPoint above(area.right() - W + 1, area.top() - H - 7);
    if (fits(above) && above.y() > 0)
        return above;
    // Fallback inside the area's bottom-right corner. With the numbers above this gives (433,373).
    return QPoint(area.right() - W - 6, area.bottom() - H - 6);
}

void MainWindow::SetSelectedArea(const QRect& area)
{
    // Blocked so that choosing a row here does not run OnCapturePresetChanged, which would call
    // back into this method.
    QSignalBlocker blocker(m_ui->presetComboBox);
    const QRect old = m_selectedArea;
    m_selectedArea = area;
    SaveSelectedArea(area);
    if (SelectAreaManager* areas = Areas())
        areas->NotifySelectedAreaChanged(this, area);
    m_provider->SetProvider(BuildProviderByArea(area));

    QComboBox* list = m_ui->presetComboBox;
    const QString custom = tr("Custom");
    const int customRow = list->findData(custom, Qt::DisplayRole);
    // Size presets are stored centred on the primary screen, so a second lookup with the area
    // re-centred lets a 1280x720 area placed anywhere match the 1280x720 row.
    int row = list->findData(area, AREA_RECT_ROLE);
    if (row < 0)
        row = list->findData(QRect(TopLeftPointForSize(area.size()), area.size()), AREA_RECT_ROLE);
    if (row >= 0) {
        // A matching preset removes the Custom row and the separator just above it. The check
        // customRow > 0 keeps that row above from being out of range.
        if (customRow > 0) {
            list->removeItem(customRow);
            list->removeItem(customRow - 1);
            // A Custom row made while the list was being filled lies above.
            if (customRow < row)
                row -= 2;
        }
        list->setCurrentIndex(row);
    } else {
        if (customRow < 0) {
            // Custom is added only once, behind a separator, with type 3 but no rect.
            list->insertSeparator(list->count());
            list->addItem(custom);
            list->setItemData(list->count() - 1, 3, SCREEN_TYPE_ROLE);
        }
        list->setCurrentIndex(list->findData(custom, Qt::DisplayRole));
    }
    UpdateSelectedAreaSpinBoxes(area.size());
    // The panel follows the area only when it moved at the same size, as in a drag. A resize
    // leaves the panel where it is.
    if (old != area && old.size() == area.size())
        move(CalculateWindowPosition(area));
    list->setMaxVisibleItems(list->count());
}

void MainWindow::UpdateSelectedAreaSpinBoxes(QSize size)
{
    // Blocked so that writing the boxes does not reach OnSpinBoxValueChanged and resize the area
    // again.
    QSignalBlocker w(m_ui->widthSpinBox);
    QSignalBlocker h(m_ui->heightSpinBox);
    m_ui->widthSpinBox->setValue(size.width());
    m_ui->heightSpinBox->setValue(size.height());
}

void MainWindow::UpdateSelectedAreaSpinBoxesLimits()
{
    SelectAreaManager* areas = Areas();
    // The maxima are the bounding box of all screens, so a size may span several monitors.
    const QRect b = (areas ? areas->GetUnionScreensRegion() : AreaScreens::Union()).boundingRect();
    m_ui->widthSpinBox->setMaximum(b.width());
    m_ui->heightSpinBox->setMaximum(b.height());
}

void MainWindow::FillPresetComboBox()
{
    SelectAreaManager* areas = Areas();
    // Nothing is built until the controller has an area manager.
    if (!areas)
        return;
    const QList<QRect> screens = GetDesktopScreens();
    if (screens != Settings()->GetLastDesktopScreens())
        SaveSelectedArea(QRect(TopLeftPointForSize(defaultAreaSize), defaultAreaSize));
    const QRect area = LoadSelectedArea();
    const int w = std::max(area.width(), MIN_SIDE), h = std::max(area.height(), MIN_SIDE);
    QComboBox* list = m_ui->presetComboBox;
    // A row chosen before the rebuild is reused as a row number in the new list, unless a preset
    // of the saved size replaces it below.
    int remembered = list->currentIndex() > 0 ? list->currentIndex() : -1;

    // Rows come and go while the list is built: no row is chosen meanwhile.
    QSignalBlocker building(list);
    list->clear();
    auto* model = qobject_cast<QStandardItemModel*>(list->model());
    auto header = [&](const QString& text) {
        list->addItem(text);
        // Titles are disabled so they cannot be picked from the popup. This happens only when the
        // list uses a QStandardItemModel.
        if (model)
            model->item(list->count() - 1)->setEnabled(false);
    };
    const Provider::List targets =
        areas->GetCaptureSourceProvidersController()->GetAvaliableDevicesByType(DEVICE_TYPE_MONITOR);
    // One index runs through all groups. The devices must come as full-screen entries (type 0)
    // followed by runs of types 4, 1 and 2; each loop stops at the first entry of another type, so
    // an entry out of that order is never listed.
    size_t i = 0;
    header(tr("Fullscreen"));
    for (; i < targets.size() && targets[i].screenType == 0; ++i) {
        const QRect g = targets[i].rect;
        list->addItem(QString::fromStdString(targets[i].name));
        // Full-screen rows keep their monitor's real position, mapped into the area manager's
        // coordinates.
        list->setItemData(list->count() - 1, QRect(areas->MapFromGlobal(g.topLeft()), g.size()), AREA_RECT_ROLE);
        list->setItemData(list->count() - 1, 0, SCREEN_TYPE_ROLE);
    }
    const struct
    {
        int type;
        const char* title;
    } groups[] = {{4, "YouTube"}, {1, "Standard"}, {2, "Widescreen"}};
    for (const auto& group : groups) {
        list->insertSeparator(list->count());
        header(tr(group.title));
        for (; i < targets.size() && targets[i].screenType == group.type; ++i) {
            const QSize size = targets[i].rect.size();
            list->addItem(QString("%1x%2").arg(size.width()).arg(size.height()));
            list->setItemData(list->count() - 1, QRect(TopLeftPointForSize(size), size), AREA_RECT_ROLE);
            list->setItemData(list->count() - 1, group.type, SCREEN_TYPE_ROLE);
            // A size preset that equals the clamped saved size becomes the row to select.
            if (size.width() == w && size.height() == h)
                remembered = list->count() - 1;
        }
    }
    list->setMaxVisibleItems(list->count());
    building.unblock();

    const QRect d = areas->GetDesktopRect();
    // An area that starts left of or above the desktop is off screen.
    const bool off = area.left() < d.left() || area.top() < d.top();
    if (remembered == -1) {
        QPoint topLeft = area.topLeft();
        if (off) {
            const Provider monitor = m_provider->providerByType(DEVICE_TYPE_MONITOR);
            // With no matching row, the size is kept. An off-screen area moves to the current
            // monitor's top-left corner, or to the desktop's when there is no monitor source.
            topLeft = monitor.type != DEVICE_TYPE_UNSPECIFIED ? monitor.rect.topLeft() : d.topLeft();
        }
        SetSelectedArea(QRect(topLeft, QSize(w, h)));
    } else if (off) {
        // With a matching row and an off-screen area, the preset is applied, which re-centres it
        // on the monitor.
        OnCapturePresetChanged(remembered);
    } else {
        SetSelectedArea(QRect(area.topLeft(), QSize(w, h)));
    }
}

void MainWindow::ResetSelectedArea()
{
    SetSelectedArea(QRect(TopLeftPointForSize(defaultAreaSize), defaultAreaSize));
    // Unlike SetSelectedArea, the reset always moves the panel beside the new area.
    move(CalculateWindowPosition(m_selectedArea));
}

void MainWindow::OnSpinBoxValueChanged(int)
{
    if (SelectAreaManager* areas = Areas())
        areas->ResizeArea(m_ui->widthSpinBox->value(), m_ui->heightSpinBox->value());
}

void MainWindow::OnCapturePresetChanged(int index)
{
    SelectAreaManager* areas = Areas();
    if (!areas)
        return;
    QSignalBlocker w(m_ui->widthSpinBox);
    QSignalBlocker h(m_ui->heightSpinBox);
    QComboBox* list = m_ui->presetComboBox;
    if (index >= 0 && !list->itemData(index, SCREEN_TYPE_ROLE).isValid()) {
        // A group's title, not an area: the full-screen title stands for its
        // first screen, the others leave the area as it is.
        const bool fullscreenTitle = index + 1 < list->count() &&
            list->itemData(index + 1, SCREEN_TYPE_ROLE).toInt() == 0 &&
            list->itemData(index + 1, AREA_RECT_ROLE).isValid();
        if (fullscreenTitle)
            list->setCurrentIndex(index + 1);
        else
            SetSelectedArea(m_selectedArea);
        return;
    }
    QRect rect = list->itemData(index, AREA_RECT_ROLE).toRect();
    const QVariant typeData = list->itemData(index, SCREEN_TYPE_ROLE);
    // The Custom row yields an empty rect and type 3. Rows without a type also count as 3.
    const int type = typeData.isValid() ? typeData.toInt() : 3;
    m_ui->widthSpinBox->setValue(rect.width());
    m_ui->heightSpinBox->setValue(rect.height());
    const Provider monitor = m_provider->providerByType(DEVICE_TYPE_MONITOR);
    // Presets other than full screen are centred on the current monitor, then pushed right or down
    // to stay inside the desktop. For example, a monitor spanning (1920,0) to (3839,1079) with a
    // 1280x720 preset gives left 2240 and top 180.
    if (monitor.type != DEVICE_TYPE_UNSPECIFIED && type != 0) {
        const QRect m = monitor.rect;
        rect.moveCenter(QPoint((m.left() + m.right()) / 2, (m.top() + m.bottom()) / 2));
        const QRect d = areas->GetDesktopRect();
        if (rect.left() < d.left())
            rect.moveLeft(d.left());
        if (rect.top() < d.top())
            rect.moveTop(d.top());
    }
    const Provider p = BuildProviderByArea(rect);
    m_provider->SetProvider(p);
    areas->SetVideoProvider(p);
    // Statistics count only choices made after construction, not the one FillPresetComboBox makes
    // while the window is built.
    if (!m_constructing)
        m_controller->GetStatisticsHandler().TrackChooseFramePreset(list->itemText(index).toUtf8().toStdString());
    // Passing through OnSelectedAreaChanged saves the area and updates the list and boxes.
    OnSelectedAreaChanged(rect);
}

void MainWindow::OnDesktopAreaChanged()
{
    UpdateSelectedAreaSpinBoxesLimits();
    ResetSelectedArea();
}

void MainWindow::ReapplyPanelLook(double opacity)
{
    // Changing window flags makes Qt hide the window, which is why the callers that need it shown
    // call setVisible(true) afterwards.
    setWindowFlags((windowFlags() & ~Qt::WindowMaximizeButtonHint) | Qt::WindowSystemMenuHint);
    setWindowOpacity(opacity);
    Zolvex::Util::disableWidgetZoomButton(static_cast<long>(winId()));
}

void MainWindow::OnSelectedAreaChanged(QRect area)
{
    SetSelectedArea(area);
}

void MainWindow::OnStartSelectedAreaChange(QPoint)
{
    // Only a shown panel is raised. It turns to the idle opacity while the area is changed.
    if (!isVisible())
        return;
    activateWindow();
    ReapplyPanelLook(m_idleOpacity);
    setVisible(true);
}

void MainWindow::OnStopSelectedAreaChange(QRect area)
{
    // Full opacity comes back only for a panel on screen. The area is stored either way.
    if (!isMinimized() && !isHidden())
        ReapplyPanelLook(1.0);
    SetSelectedArea(area);
    m_provider->SetProvider(BuildProviderByArea(area));
}

void MainWindow::OnAreaDidSelected(const Provider& provider)
{
    SelectAreaManager* areas = Areas();
    if (!areas)
        return;
    QRect area = m_selectedArea;
    Provider p = provider;
    // A real provider means the user picked a source: the area comes from the manager and the pick
    // is tracked. Otherwise the current monitor source is reused, else the window source.
    if (p.type != DEVICE_TYPE_UNSPECIFIED) {
        area = areas->SelectedArea();
        Provider tracked = p;
        tracked.rect = area;
        m_controller->GetStatisticsHandler().TrackClickSelectButton(tracked);
    } else {
        p = m_provider->providerByType(DEVICE_TYPE_MONITOR);
        if (p.type == DEVICE_TYPE_UNSPECIFIED)
            p = m_provider->providerByType(DEVICE_TYPE_WINDOW);
    }
    m_provider->SetProvider(p);
    // The frame goes into modify mode for the chosen source before the panel is shown beside it.
    areas->SetCurrentAreaMode(SelectAreaManager::AreaMode::Modify);
    areas->SetVideoProvider(p);
    UpdateSelectedAreaSpinBoxes(area.size());
    ReapplyPanelLook(1.0);
    setVisible(true);
    move(CalculateWindowPosition(area));
}

} // namespace Pindrel
} // namespace Zolvex
