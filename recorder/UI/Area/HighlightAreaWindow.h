// The thin frame that marks the recorded rectangle while a recording is
// prepared, runs or is paused: four one-pixel top-level strips just outside
// the rectangle, so that the recording never contains them. Red during the
// countdown, red and white in turn every second while recording, frozen
// while paused. A strip crossing screens gets copies on the other screens.
#pragma once

#include "Core/Provider.h"
#include "UI/Area/AlwaysOnTop.h"

#include <QColor>
#include <QObject>
#include <QRect>
#include <QVector>

#include <boost/shared_ptr.hpp>

#include <cstdint>

class QTimer;
class QWidget;

namespace Zolvex {
namespace Pindrel {

class ICaptureRectProvider;

class HighlightAreaWindow : public QObject, public Zolvex::Gui::Helpers::AlwaysOnTop
{
    Q_OBJECT

public:
    explicit HighlightAreaWindow(boost::shared_ptr<ICaptureRectProvider> provider);
    ~HighlightAreaWindow() override;

    Qt::WindowFlags windowFlags() const;
    void setWindowFlags(Qt::WindowFlags flags);

    // Reads the target's rectangle once and places the strips around it.
    void SetCurrentVideoProvider(const Provider& provider);
    void SetWidgetsGeometry();
    void SetWidgetsColor(QColor color);

    void show();
    void hide();
    void OnPause();
    void OnResume();
    bool IsShown() const { return m_shown; }

    // Left, bottom, right, top.
    const QVector<boost::shared_ptr<QWidget>>& Strips() const { return m_strips; }
    const QVector<boost::shared_ptr<QWidget>>& ExtraStrips() const { return m_extraStrips; }

private slots:
    void OnTimerEvent();

private:
    QVector<boost::shared_ptr<QWidget>> m_strips;
    QVector<boost::shared_ptr<QWidget>> m_extraStrips;
    QRect m_frameRect;
    QColor m_color;
    boost::shared_ptr<ICaptureRectProvider> m_provider;
    QTimer* m_timer;
    uint32_t m_ticks;
    bool m_shown;
};

} // namespace Pindrel
} // namespace Zolvex
