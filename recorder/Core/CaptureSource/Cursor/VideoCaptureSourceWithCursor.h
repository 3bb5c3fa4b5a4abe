// A video source that paints the recording's visual effects into the frames
// of another: the cursor, a soft highlight disc around it, an expanding ring
// after a click and a caption of the last key combination.
#pragma once

#include "Core/CaptureSource/Cursor/CursorProvider.h"
#include "Core/CaptureSource/ICaptureSource.h"
#include "Utils/GlobalEventListener.h"
#include "Utils/SteadyTime.h"

#include <Zolvex/RefCount>

#include <QColor>
#include <QFont>
#include <QImage>
#include <QKeySequence>
#include <QPoint>
#include <QString>

#include <boost/intrusive_ptr.hpp>
#include <boost/thread/mutex.hpp>

#include <memory>
#include <vector>

namespace Zolvex {
namespace Pindrel {

class VideoCaptureSourceWithCursor : public IVideoCaptureSource, private Zolvex::RefCountImpl
{
public:
    ZOLVEX_IMPLEMENT_REFCOUNT

    // Effect bits, fixed by StartCapture.
    enum Effect
    {
        EffectCursor = 2,
        EffectHighlightCursor = 4,
        EffectHighlightClicks = 8,
        EffectShowKeys = 16,
    };

    // How key captions look and how long they stay.
    struct EffectShowKeysData
    {
        EffectShowKeysData();

        QColor backgroundColor;
        QColor borderColor;
        QColor textColor;
        QFont font;
        QKeySequence::SequenceFormat format;
        int visibleTime; // milliseconds at full opacity
        int fadeOutTime; // milliseconds of fading afterwards
    };

    // Clicks and keys as the effects need them; handlers run on the GUI
    // thread, GetLastClickData and GetKeyStroke on the capture thread.
    class GlobalEventListener : public Zolvex::Util::GlobalEventListener
    {
    public:
        struct KeyStrokeData
        {
            QString text; // kept, not drawn
            QKeySequence keys;
            bool pressed = false;
            Zolvex::Util::SteadyTime time;
        };

        struct ClickData
        {
            QPoint position;
            Zolvex::Util::SteadyTime time;
            const unsigned char* color = nullptr; // one of the owner's click colours
        };

        explicit GlobalEventListener(VideoCaptureSourceWithCursor* owner);
        ~GlobalEventListener() override;

        void OnMousePressed(QMouseEvent* event, const Zolvex::Util::SteadyTime& time) override;
        void OnKeyPressed(QKeyEvent* event, const Zolvex::Util::SteadyTime& time) override;
        void OnKeyReleased(QKeyEvent* event, const Zolvex::Util::SteadyTime& time) override;

        ClickData GetLastClickData() const;
        KeyStrokeData GetKeyStroke() const;

        using Zolvex::Util::GlobalEventListener::Monitor;

    private:
        VideoCaptureSourceWithCursor* m_owner;
        QPoint m_clickPosition;
        Zolvex::Util::SteadyTime m_clickTime;
        const unsigned char* m_clickColor = nullptr;
        KeyStrokeData m_keyStroke;
        mutable boost::mutex m_lock;
    };

    explicit VideoCaptureSourceWithCursor(boost::intrusive_ptr<IVideoCaptureSource> source);
    ~VideoCaptureSourceWithCursor() override;

    // Stream
    long long GetDuration() const override;
    long long GetPosition() override;
    boost::intrusive_ptr<Zolvex::Proc::IData> ReadStream() override;
    void RequestSeek(long long position, boost::intrusive_ptr<Zolvex::Proc::IStream> stream) override;
    void DoSeek() override;
    bool GetSeekResult() override;
    Zolvex::Core::Property GetStatistic() const override;
    void Initialize(const Zolvex::Core::Property&) override {}
    void Terminate() override {}
    bool IsTerminated() const override { return false; }
    // The wrapped source's next frame with the effects painted in; null when
    // it is not capturing or gives none.
    boost::intrusive_ptr<Zolvex::Proc::IDataVideo> Read() override;
    boost::intrusive_ptr<Zolvex::Conf::IFormatCodecVideo> GetFormatCodec() const override;
    QRect GetCapturingRect() override;

    // Capture source
    void StartCapture() override;
    void PauseCapture() override;
    void ResumeCapture() override;
    void StopCapture() override;
    bool IsCapturing() const override;
    Zolvex::Util::SteadyTime GetCaptureStartTime() const override;
    void SetCaptureStartTime(const Zolvex::Util::SteadyTime& time) override;
    DeviceTypeId GetDeviceType() const override;
    void SetSettings(const CaptureSettings& settings, const Provider& provider) override;
    void SetQueuedInterval(long long interval) override;
    double GetAverageNumReadsPerSecond() const override;
    void SetTiming(boost::shared_ptr<CaptureTiming> timing) override;

    // Key caption style.
    QColor GetEffectShowKeysTextColor() const;
    void SetEffectShowKeysTextColor(const QColor& color);
    QFont GetEffectShowKeysFont() const;
    void SetEffectShowKeysFont(const QFont& font);
    bool GetEffectShowKeysAsNative() const;
    void SetEffectShowKeysAsNative(bool native);
    int GetEffectShowKeysVisibleTime() const;
    void SetEffectShowKeysVisibleTime(int ms);
    int GetEffectShowKeysFadeOutTime() const;
    void SetEffectShowKeysFadeOutTime(int ms);
    void SetEffectShowKeysTiming(int visibleTime, int fadeOutTime);

    int GetEffects() const { return m_effects; }
    GlobalEventListener* GetEventListener() const { return m_listener.get(); }

    // The caption image of a key combination: rendered once per process and
    // kept, with the style in force when it was first drawn.
    static QImage GetImageForKeySequence(const QString& text, const QKeySequence& keys,
                                         const EffectShowKeysData& style);
    // The caption's opacity elapsedMs after the keystroke: 256 while
    // visible, falling to 0 over the fade-out time, never below 0.
    static int KeyStrokeFade(long long elapsedMs, int visibleTime, int fadeOutTime);

private:
    void DrawClickRing(Zolvex::Proc::IDataVideo& frame, const QRect& rect, const Zolvex::Util::SteadyTime& now);
    void DrawKeyStroke(Zolvex::Proc::IDataVideo& frame, const Zolvex::Util::SteadyTime& now);

    boost::intrusive_ptr<IVideoCaptureSource> m_source;
    std::unique_ptr<CursorProvider> m_cursorProvider;
    CaptureSettings m_settings;
    Provider m_provider;
    int m_effects = 0;
    EffectShowKeysData m_showKeys;
    int m_highlightSize = 0;
    std::vector<unsigned char> m_highlight;
    unsigned char m_leftClickColor[4];
    unsigned char m_rightClickColor[4];
    unsigned char m_middleClickColor[4];
    std::unique_ptr<GlobalEventListener> m_listener;

    // One-time traces; the capture thread's only.
    bool m_traceRead = true;
    bool m_traceCursor = true;
    bool m_traceHighlight = true;
    bool m_traceClicks = true;
    bool m_traceKeys = true;
    bool m_traceFrame = true;
};

} // namespace Pindrel
} // namespace Zolvex
