// The recorder's preferences: read once from the settings stores, answered
// from memory, written through to the store by every setter.
#pragma once

#include "Settings/IGeneralSettingsController.h"

#include <boost/shared_ptr.hpp>
#include <functional>

namespace Zolvex {
namespace App {
class ISettingsManager;
}
namespace Pindrel {

// Inherits the interface virtually, so if a further class also reaches IGeneralSettingsController
// through another base, both paths share one interface subobject, and the most-derived class is
// the one that constructs it.
class GeneralSettingsController : public virtual IGeneralSettingsController
{
public:
    GeneralSettingsController();
    // Marked override because the interface destructor is virtual, so deleting a controller
    // through an IGeneralSettingsController pointer runs this destructor.
    ~GeneralSettingsController() override;

    // Fixed on the first start under "pnm_default_root_direcotry".
    static QString GetDefaultRootDirectory();
    // The user store.
    static boost::shared_ptr<Zolvex::App::ISettingsManager> GetSettingsManager();
    // The product store, or the user store when there is none.
    static boost::shared_ptr<Zolvex::App::ISettingsManager> GetProductSettingsManager();

    // Whether system sound can be captured decides the microphone's
    // first-start default; unset, the audio device manager answers.
    typedef std::function<bool()> SystemSoundProbe;
    // Static, so one probe serves every controller instance rather than each holding its own; the
    // std::function is taken by value, so a capturing lambda can be passed directly.
    static void SetSystemSoundProbe(SystemSoundProbe probe);

    // Every getter in this block returns its member by value with no lookup, so it reflects the
    // last value assigned in this object; Qt's implicitly shared strings and lists make these
    // copies cheap, and a returned copy does not change when the member is later reassigned.
    QString GetDefaultResultsFolderPath() const override { return m_defaultResultsFolderPath; }
    QString GetResultsFolderPath() const override { return m_resultsFolderPath; }
    QString GetDefaultScreenshotsFolderPath() const override { return m_defaultScreenshotsFolderPath; }
    QString GetScreenshotsFolderPath() const override { return m_screenshotsFolderPath; }
    QString GetDefaultProjectsFolderPath() const override { return m_defaultProjectsFolderPath; }
    QString GetProjectsFolderPath() const override { return m_projectsFolderPath; }

    // Width and height are returned as held, whatever the current FrameSizeId is; nothing in this
    // header ties the two together.
    VideoCodecId GetVideoCodecId() const override { return m_videoCodecId; }
    double GetFrameRate() const override { return m_frameRate; }
    FrameSizeId GetFrameSizeId() const override { return m_frameSizeId; }
    int GetFrameWidth() const override { return m_frameWidth; }
    int GetFrameHeight() const override { return m_frameHeight; }
    Zolvex::Util::AudioQuality GetAudioQuality() const override { return m_audioQuality; }

    bool IsRecordKeystrokes() const override { return m_recordKeystrokes; }
    bool IsUseClickSounds() const override { return m_useClickSounds; }
    QString GetCustomClickDownSound() const override { return m_customClickDownSound; }
    QStringList GetCustomClickDownSoundList() const override { return m_customClickDownSoundList; }

    bool IsShowCursor() const override { return m_showCursor; }
    bool IsHighlightCursor() const override { return m_highlightCursor; }
    int GetHighlightCursorSize() const override { return m_highlightCursorSize; }
    QColor GetHighlightCursorColor() const override { return m_highlightCursorColor; }
    bool IsHighlightClicks() const override { return m_highlightClicks; }
    QColor GetHighlightClicksColorLeft() const override { return m_highlightClicksColorLeft; }
    QColor GetHighlightClicksColorRight() const override { return m_highlightClicksColorRight; }

    // The locale is the only text member held as std::string rather than QString, matching the
    // parameter type of SetLocale.
    std::string GetLocale() const override { return m_locale; }
    bool IsAutoUpdateCheckEnabled() const override { return m_autoUpdateCheckEnabled; }
    bool IsAllowSendStatistics() const override { return m_allowSendStatistics; }
    bool IsSuperSpeedEnabled() const override { return m_superSpeedEnabled; }
    bool IsShowCountdownWindow() const override { return m_showCountdownWindow; }
    bool IsDeleteProjectAfterConversion() const override { return m_deleteProjectAfterConversion; }

    // The capture area, device uids and screen list are the composite values whose static
    // Encode/Decode pairs below convert them to and from QString.
    QRect GetUserCaptureSelectedArea() const override { return m_userCaptureSelectedArea; }
    bool IsUserSystemAudioEnabled() const override { return m_userSystemAudioEnabled; }
    bool IsUserAudioDeviceEnabled() const override { return m_userAudioDeviceEnabled; }
    bool IsCompositionDesktopDisabled() const override { return m_compositionDesktopDisabled; }
    bool IsUseDirectXForCapturing() const override { return m_useDirectXForCapturing; }
    QStringList GetUserAudioDeviceUids() const override { return m_userAudioDeviceUids; }
    QList<QRect> GetLastDesktopScreens() const override { return m_lastDesktopScreens; }

    // Unlike the getters above, this is out of line and takes a source-settings provider; the
    // shared_ptr is passed by value, so ownership of the provider is shared for the duration of
    // the call.
    CaptureSettings GetCaptureSettings(boost::shared_ptr<ICaptureSourceSettingsProvider> provider) const override;

    // No member caches window geometry, so this getter cannot be a plain field read like the ones
    // above.
    MainWindowGeometry GetMainWindowGeometry() const override;

    void SetResultsFolderPath(const QString& path) override;
    void SetScreenshotsFolderPath(const QString& path) override;
    void SetProjectsFolderPath(const QString& path) override;

    void SetVideoCodecId(VideoCodecId id) override;
    void SetFrameRate(double rate) override;
    void SetFrameSizeId(FrameSizeId id) override;
    void SetFrameWidth(int width) override;
    void SetFrameHeight(int height) override;
    void SetAudioQuality(Zolvex::Util::AudioQuality quality) override;

    void SetRecordKeystrokes(bool value) override;
    void SetUseClickSounds(bool value) override;
    void SetCustomClickDownSound(QString path) override;
    void SetCustomClickDownSoundList(QStringList paths) override;

    void SetShowCursor(bool value) override;
    void SetHighlightCursor(bool value) override;
    void SetHighlightCursorSize(int size) override;
    void SetHighlightCursorColor(const QColor& color) override;
    void SetHighlightClicks(bool value) override;
    void SetHighlightClicksColorLeft(const QColor& color) override;
    void SetHighlightClicksColorRight(const QColor& color) override;

    void SetAutoUpdateCheckEnabled(bool value) override;
    void SetAllowSendStatistics(bool value) override;
    void SetSuperSpeedEnabled(bool value) override;
    void SetShowCountdownWindow(bool value) override;
    void SetDeleteProjectAfterConversion(bool value) override;

    // The hotkey getters are out of line and no member holds a hotkey, so these values do not come
    // from this object's cached fields.
    QString GetGlobalHotkeyStartStopCapture() const override;
    void SetGlobalHotkeyStartStopCapture(const QString& hotkey) override;
    QString GetGlobalHotkeyPauseResumeCapture() const override;
    void SetGlobalHotkeyPauseResumeCapture(const QString& hotkey) override;
    QString GetGlobalHotkeyTakeScreenshot() const override;
    void SetGlobalHotkeyTakeScreenshot(const QString& hotkey) override;

    void SetUserCaptureSelectedArea(const QRect& area) override;
    void SetUserSystemAudioEnabled(bool value) override;
    void SetUserAudioDeviceEnabled(bool value) override;
    void SetUserAudioDeviceUids(const QStringList& uids) override;
    void SetLastDesktopScreens(const QList<QRect>& screens) override;
    void SetDesktopCompositionDisabling(bool value) override;
    void SetUseDirectXForCapturing(bool value) override;

    void ResetCursorEffectsSettingsToDefaults() override;
    // No field or getter here holds this flag, so setting it changes nothing that this object
    // later returns.
    void SetDurationLimitEnabled(bool value) override;
    void SetLocale(const std::string& locale) override;
    // Declared const, so it cannot change any member; no member holds window geometry anyway.
    void SetMainWindowGeometry(const MainWindowGeometry& geometry) const override;

    // The text encodings of the composite values, as stored.
    static QRect DecodeArea(const QString& text);
    // The encoders and decoders are static and touch no member, so they can be called without a
    // controller; each decoder returns the type its encoder takes, for example DecodeScreens
    // yields the QList<QRect> that EncodeScreens accepts.
    static QString EncodeArea(const QRect& area);
    static QList<QRect> DecodeScreens(const QString& text);
    static QString EncodeScreens(const QList<QRect>& screens);
    static QStringList DecodeUids(const QString& text);
    static QString EncodeUids(const QStringList& uids);

private:
    // Const and returning the list rather than assigning m_lastDesktopScreens, so the caller
    // decides where the loaded list goes.
    QList<QRect> LoadLastDesktopScreens() const;

    // Each folder path has a default twin: the GetDefault getters return the default members and
    // the plain getters the current ones, while only the current ones have setters.
    QString m_defaultResultsFolderPath;
    QString m_resultsFolderPath;
    QString m_defaultScreenshotsFolderPath;
    QString m_screenshotsFolderPath;
    QString m_defaultProjectsFolderPath;
    QString m_projectsFolderPath;
    // These in-class initializers take the interface's named defaults, so a controller starts with
    // codec H.264 (0), 30.0 fps, FRAME_SIZE_FULL and AUDIO_QUALITY_44100_STEREO before anything
    // else is assigned.
    VideoCodecId m_videoCodecId = defaultVideoCodecId;
    double m_frameRate = defaultFrameRate;
    FrameSizeId m_frameSizeId = defaultFrameSize;
    // Both start at 0, so until assigned the explicit frame size reads as 0 by 0.
    int m_frameWidth = 0;
    int m_frameHeight = 0;
    Zolvex::Util::AudioQuality m_audioQuality = defaultAudioQuality;
    bool m_recordKeystrokes = false;
    bool m_useClickSounds = false;
    QString m_customClickDownSound;
    QStringList m_customClickDownSoundList;
    bool m_showCursor = true;
    bool m_highlightCursor = false;
    // Starts at 0, not the interface's defaultHighlightCursorSize of 60; it reads 60 only after
    // that value is assigned to it.
    int m_highlightCursorSize = 0;
    // A default-constructed QColor is invalid, isValid() returning false, until a color is
    // assigned; the same holds for both click colors below.
    QColor m_highlightCursorColor;
    bool m_highlightClicks = false;
    QColor m_highlightClicksColorLeft;
    QColor m_highlightClicksColorRight;
    // These flags start true with no named default in the interface, so these initializers are
    // their only shown defaults.
    bool m_autoUpdateCheckEnabled = true;
    bool m_allowSendStatistics = true;
    bool m_superSpeedEnabled = true;
    bool m_showCountdownWindow = true;
    bool m_deleteProjectAfterConversion = false;
    // A default-constructed QRect is null: width and height are 0 and isNull() is true until an
    // area is assigned.
    QRect m_userCaptureSelectedArea;
    bool m_userSystemAudioEnabled = true;
    bool m_userAudioDeviceEnabled = true;
    QStringList m_userAudioDeviceUids;
    // Starts empty, and GetLastDesktopScreens returns it as held, so an empty list is a possible
    // answer.
    QList<QRect> m_lastDesktopScreens;
    bool m_compositionDesktopDisabled = false;
    bool m_useDirectXForCapturing = false;
    // Empty until assigned, so GetLocale can return an empty string.
    std::string m_locale;
};

} // namespace Pindrel
} // namespace Zolvex
