// The transparent, borderless, stay-on-top window that frames the capture
// area: a coloured rectangle just outside the area, a size label and, where
// wanted, a drag handle in its middle. It covers the primary screen; one
// AreaPatch per further screen shows the part of the drawing on that screen
// and passes input back. All area coordinates are global.
#pragma once

#include "Core/Provider.h"
#include "UI/Area/AlwaysOnTop.h"

#include <QColor>
#include <QCursor>
#include <QRect>
#include <QRegion>
#include <QVector>
#include <QWidget>

#include <boost/shared_ptr.hpp>

#include <vector>

class QDesktopWidget;
class QLabel;

namespace Zolvex {
namespace Pindrel {

class AreaPatch;
class ICaptureRectProvider;
class ISelectedAreaNotificationPublisher;

class AreaWindow : public QWidget, public Zolvex::Gui::Helpers::AlwaysOnTop
{
    Q_OBJECT
    Q_PROPERTY(int borderWidth READ GetBorderWidth WRITE SetBorderWidth)
    Q_PROPERTY(QColor borderColor READ GetBorderColor WRITE SetBorderColor)

public:
    enum class AreaPlace
    {
        TopLeft = 0,
        Top = 1,
        TopRight = 2,
        Right = 3,
        BottomRight = 4,
        Bottom = 5,
        BottomLeft = 6,
        Left = 7,
        Inside = -1,
        Outside = -2,
    };

    AreaWindow(boost::shared_ptr<ISelectedAreaNotificationPublisher> publisher, bool noDragHandle, QWidget* parent);
    ~AreaWindow() override;

    // Normalised.
    QRect SelectedArea() const;
    QRect GetDesktopRect() const;
    // An empty title means a custom area labelled with its position and size.
    void SetSelectedArea(QRect area, const QString& title);
    // A monitor target sets the frame to its rectangle; a window target makes
    // the frame follow that window, titled with its name.
    void SetVideoProvider(const Provider& provider);
    void SetTitleForCustomArea();

    QPoint CornerPointForPlace(AreaPlace place) const;
    AreaPlace AreaForMousePosition(const QPoint& p) const;
    QRect CorrectionForTheBorderWidth(const QRect& r) const;
    int MinimumSide() const { return m_minimumSide; }
    const std::vector<boost::shared_ptr<AreaPatch>>& Patches() const { return m_patches; }

    void setVisible(bool visible) override;

signals:
    void DesktopAreaChanged();

public slots:
    int GetBorderWidth() const { return m_borderWidth; }
    void SetBorderWidth(int width) { m_borderWidth = width; }
    QColor GetBorderColor() const { return m_borderColor; }
    void SetBorderColor(QColor color) { m_borderColor = color; }

    virtual void UpdateAll();
    virtual void SetCursorForAll(const QCursor& cursor);

private slots:
    void CheckScreens();
    void UpdatePatches();

protected:
    void DrawAreaLabel();
    void DrawDragImage();
    void DrawFrame(QWidget* target, const QRect& area);
    void PrepareWindowFlags(bool visible);
    // The selection window takes the mouse over the whole desktop.
    void SetInputEverywhere(bool everywhere) { m_inputEverywhere = everywhere; }

    void timerEvent(QTimerEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

    // The stored corners, not normalised.
    QRect m_selectedArea;
    QString m_customAreaTitle;
    QString m_title;
    QLabel* m_areaLabel;
    QLabel* m_dragLabel;
    boost::shared_ptr<ISelectedAreaNotificationPublisher> m_publisher;

private:
    // Keeps the X shapes in step with the frame: the mouse is taken only
    // over the area, its frame and label; without a compositor only those
    // are drawn, so the rest never turns black.
    void UpdateShapes();

    int m_borderWidth;
    QColor m_borderColor;
    QDesktopWidget* m_desktop;
    QRect m_desktopRect;
    std::vector<boost::shared_ptr<AreaPatch>> m_patches;
    int m_minimumSide;
    bool m_noDragHandle;
    boost::shared_ptr<ICaptureRectProvider> m_windowRectProvider;
    int m_primaryScreen;
    QVector<QRect> m_screens;
    QRect m_lastRepaint;
    bool m_windowFlagsGuard;
    bool m_inputEverywhere;
};

class AreaPatch : public QWidget
{
    Q_OBJECT

public:
    AreaPatch(AreaWindow* window, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Forward(QMouseEvent* event);

    AreaWindow* m_window;
};

} // namespace Pindrel
} // namespace Zolvex
