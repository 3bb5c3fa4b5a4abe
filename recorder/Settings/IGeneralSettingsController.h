// The typed view of the recorder's persistent preferences, with the store keys
// and defaults every other part of the recorder reads.
#pragma once

#include "Core/CaptureSettings.h"
#include "Utils/Audio/AudioQuality.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <boost/shared_ptr.hpp>
#include <string>

namespace Zolvex {
namespace Pindrel {

// Only named inside a boost::shared_ptr parameter type, so a forward declaration is enough and
// this header need not include its definition.
class ICaptureSourceSettingsProvider;

// Recording codec: 0 H.264, 1 Motion JPEG.
enum VideoCodecId : int
{
    // With a fixed int underlying type any int converts to VideoCodecId, so a value such as 2 is a
    // legal VideoCodecId that matches neither name; the explicit numbers keep each name's integer
    // fixed even if entries are reordered.
    VIDEO_CODEC_H264 = 0,
    VIDEO_CODEC_MJPEG = 1,
};

// Output frame size: the target's full size, half, quarter, or a size of its
// own (3 to 9) taken from the stored output width and height.
enum FrameSizeId : int
{
    // FULL is 0, the same as defaultFrameSize below, so a value-initialized FrameSizeId already
    // means the full size.
    FRAME_SIZE_FULL = 0,
    FRAME_SIZE_HALF = 1,
    FRAME_SIZE_QUARTER = 2,
    // From here the names carry fixed pixel sizes, for example FRAME_SIZE_640x480 is 5; because an
    // id is an int, any comparison such as id >= FRAME_SIZE_1280x720 depends on this ordering.
    FRAME_SIZE_1280x720 = 3,
    FRAME_SIZE_852x480 = 4,
    FRAME_SIZE_640x480 = 5,
    FRAME_SIZE_640x360 = 6,
    FRAME_SIZE_480x320 = 7,
    FRAME_SIZE_320x240 = 8,
    // CUSTOM is the largest value, 9; as with VideoCodecId, an int above 9 still converts to
    // FrameSizeId without matching any name.
    FRAME_SIZE_CUSTOM = 9,
};

// Every method is pure virtual, so an implementation must supply each one, and callers can hold a
// controller through this type alone; only the static constants carry values.
class IGeneralSettingsController
{
public:
    // Groups two byte arrays so they are fetched and handed over together; the struct itself does
    // not interpret their contents.
    struct MainWindowGeometry
    {
        QByteArray geometry;
        QByteArray state;
    };

    // Every key is a std::string, declared here and defined out of line, so the key text is not
    // part of this header.
    static const std::string keyVideoCodecId;
    static const std::string keyFrameRate;
    static const std::string keyFrameSize;
    static const std::string keyAudioQuality;
    static const std::string keyHotkeyStartStop;
    static const std::string keyHotkeyPauseResume;
    static const std::string keyHotkeyTakeScreenshot;
    static const std::string keyShowCountdownWindow;
    static const std::string keyResultsFolderPath;
    static const std::string keyScreenshotsFolderPath;
    static const std::string keyProjectsFolderPath;
    static const std::string keyDeleteProjectAfterConversion;
    static const std::string keyRecordKeystrokes;
    static const std::string keyShowCursor;
    static const std::string keyUseClickSounds;
    static const std::string keyCustomClickDownSound;
    static const std::string keyCustomClickDownSoundList;
    static const std::string keyHighlightCursor;
    static const std::string keyHighlightCursorSize;
    static const std::string keyHighlightCursorColor;
    static const std::string keyHighlightClicks;
    static const std::string keyHighlightClicksColorLeft;
    static const std::string keyHighlightClicksColorRight;
    static const std::string keyUserCaptureSelectedArea;
    static const std::string keyUserSystemAudioEnabled;
    static const std::string keyUserAudioDeviceEnabled;
    static const std::string keyUserAudioDeviceUids;
    static const std::string keyLastDesktopScreens;
    // The only duration-limit member of this interface is SetDurationLimitEnabled; no getter reads
    // the flag back.
    static const std::string keyDurationLimitTimerEnabled;
    // Geometry and state get separate keys, while MainWindowGeometry carries them together as one
    // struct.
    static const std::string keyMainWindowGeometry;
    static const std::string keyMainWindowState;

    // Constexpr lets these be initialized inside the class; since C++17 static constexpr members
    // are implicitly inline and need no out-of-line definition.
    static constexpr VideoCodecId defaultVideoCodecId = VIDEO_CODEC_H264;
    // A static double member can take an in-class initializer only when it is constexpr, which is
    // why this default sits here with the integral and enum ones.
    static constexpr double defaultFrameRate = 30.0;
    static constexpr FrameSizeId defaultFrameSize = FRAME_SIZE_FULL;
    static constexpr Zolvex::Util::AudioQuality defaultAudioQuality = Zolvex::Util::AUDIO_QUALITY_44100_STEREO;
    static constexpr bool defaultShowCountdownWindow = true;
    static constexpr bool defaultDeleteProjectAfterConversion = false;
    static constexpr bool defaultShowCursor = true;
    static constexpr bool defaultHighlightCursor = false;
    // 60 here, while the controller's m_highlightCursorSize member starts at 0 rather than this
    // value.
    static constexpr int defaultHighlightCursorSize = 60;
    static constexpr bool defaultHighlightClicks = false;
    static constexpr bool defaultUseClickSounds = false;
    static constexpr bool defaultUserSystemAudioEnabled = true;
    static constexpr bool defaultUserAudioDeviceEnabled = true;
    static constexpr bool defaultUseDirectXForCapturing = false;

    // These defaults are only declared here and defined elsewhere, so unlike the constexpr ones
    // above their values are not part of this header.
    static const std::string defaultHotkeyStartStop;
    static const std::string defaultHotkeyPauseResume;
    static const std::string defaultHotkeyTakeScreenshot;
    static const QColor defaultHighlightCursorColor;
    static const QColor defaultHighlightClicksColorLeft;
    static const QColor defaultHighlightClicksColorRight;
    static const QString defaultCustomClickDownSound;
    static const QStringList defaultCustomClickDownSoundList;
    static const QRect defaultUserCaptureSelectedArea;
    static const QStringList defaultUserAudioDeviceUids;

    // Virtual, so deleting an implementation through an interface pointer runs the
    // implementation's destructor; the empty inline body needs no source file.
    virtual ~IGeneralSettingsController() {}

    // Folder paths come in pairs of a default and a current value, each with its own getter; only
    // the current value has a setter below.
    virtual QString GetDefaultResultsFolderPath() const = 0;
    virtual QString GetResultsFolderPath() const = 0;
    virtual QString GetDefaultScreenshotsFolderPath() const = 0;
    virtual QString GetScreenshotsFolderPath() const = 0;
    virtual QString GetDefaultProjectsFolderPath() const = 0;
    virtual QString GetProjectsFolderPath() const = 0;

    virtual VideoCodecId GetVideoCodecId() const = 0;
    virtual double GetFrameRate() const = 0;
    virtual FrameSizeId GetFrameSizeId() const = 0;
    virtual int GetFrameWidth() const = 0;
    virtual int GetFrameHeight() const = 0;
    virtual Zolvex::Util::AudioQuality GetAudioQuality() const = 0;

    virtual bool IsRecordKeystrokes() const = 0;
    virtual bool IsUseClickSounds() const = 0;
    virtual QString GetCustomClickDownSound() const = 0;
    virtual QStringList GetCustomClickDownSoundList() const = 0;

    virtual bool IsShowCursor() const = 0;
    virtual bool IsHighlightCursor() const = 0;
    virtual int GetHighlightCursorSize() const = 0;
    virtual QColor GetHighlightCursorColor() const = 0;
    virtual bool IsHighlightClicks() const = 0;
    virtual QColor GetHighlightClicksColorLeft() const = 0;
    virtual QColor GetHighlightClicksColorRight() const = 0;

    virtual std::string GetLocale() const = 0;
    virtual bool IsAutoUpdateCheckEnabled() const = 0;
    virtual bool IsAllowSendStatistics() const = 0;
    virtual bool IsSuperSpeedEnabled() const = 0;
    virtual bool IsShowCountdownWindow() const = 0;
    virtual bool IsDeleteProjectAfterConversion() const = 0;

    virtual QRect GetUserCaptureSelectedArea() const = 0;
    virtual bool IsUserSystemAudioEnabled() const = 0;
    virtual bool IsUserAudioDeviceEnabled() const = 0;
    virtual bool IsCompositionDesktopDisabled() const = 0;
    virtual bool IsUseDirectXForCapturing() const = 0;
    virtual QStringList GetUserAudioDeviceUids() const = 0;
    virtual QList<QRect> GetLastDesktopScreens() const = 0;

    // The only query that takes an argument; the provider arrives as a shared_ptr by value, so the
    // callee shares its ownership while it runs.
    virtual CaptureSettings GetCaptureSettings(boost::shared_ptr<ICaptureSourceSettingsProvider> provider) const = 0;

    virtual MainWindowGeometry GetMainWindowGeometry() const = 0;

    virtual void SetResultsFolderPath(const QString& path) = 0;
    virtual void SetScreenshotsFolderPath(const QString& path) = 0;
    virtual void SetProjectsFolderPath(const QString& path) = 0;

    // Setters take the enum types, so passing a raw int needs an explicit cast, which accepts any
    // int as noted on the enums.
    virtual void SetVideoCodecId(VideoCodecId id) = 0;
    virtual void SetFrameRate(double rate) = 0;
    virtual void SetFrameSizeId(FrameSizeId id) = 0;
    virtual void SetFrameWidth(int width) = 0;
    virtual void SetFrameHeight(int height) = 0;
    virtual void SetAudioQuality(Zolvex::Util::AudioQuality quality) = 0;

    virtual void SetRecordKeystrokes(bool value) = 0;
    virtual void SetUseClickSounds(bool value) = 0;
    // These two take their argument by value rather than by const reference; with Qt's implicit
    // sharing the copy only bumps a reference count.
    virtual void SetCustomClickDownSound(QString path) = 0;
    virtual void SetCustomClickDownSoundList(QStringList paths) = 0;

    virtual void SetShowCursor(bool value) = 0;
    virtual void SetHighlightCursor(bool value) = 0;
    virtual void SetHighlightCursorSize(int size) = 0;
    virtual void SetHighlightCursorColor(const QColor& color) = 0;
    virtual void SetHighlightClicks(bool value) = 0;
    virtual void SetHighlightClicksColorLeft(const QColor& color) = 0;
    virtual void SetHighlightClicksColorRight(const QColor& color) = 0;

    virtual void SetAutoUpdateCheckEnabled(bool value) = 0;
    virtual void SetAllowSendStatistics(bool value) = 0;
    virtual void SetSuperSpeedEnabled(bool value) = 0;
    virtual void SetShowCountdownWindow(bool value) = 0;
    virtual void SetDeleteProjectAfterConversion(bool value) = 0;

    // Hotkeys cross this interface as QString, while their defaults above are declared as
    // std::string.
    virtual QString GetGlobalHotkeyStartStopCapture() const = 0;
    virtual void SetGlobalHotkeyStartStopCapture(const QString& hotkey) = 0;
    virtual QString GetGlobalHotkeyPauseResumeCapture() const = 0;
    virtual void SetGlobalHotkeyPauseResumeCapture(const QString& hotkey) = 0;
    virtual QString GetGlobalHotkeyTakeScreenshot() const = 0;
    virtual void SetGlobalHotkeyTakeScreenshot(const QString& hotkey) = 0;

    virtual void SetUserCaptureSelectedArea(const QRect& area) = 0;
    virtual void SetUserSystemAudioEnabled(bool value) = 0;
    virtual void SetUserAudioDeviceEnabled(bool value) = 0;
    virtual void SetUserAudioDeviceUids(const QStringList& uids) = 0;
    virtual void SetLastDesktopScreens(const QList<QRect>& screens) = 0;
    virtual void SetDesktopCompositionDisabling(bool value) = 0;
    virtual void SetUseDirectXForCapturing(bool value) = 0;

    virtual void ResetCursorEffectsSettingsToDefaults() = 0;
    virtual void SetDurationLimitEnabled(bool value) = 0;
    virtual void SetLocale(const std::string& locale) = 0;
    // Const although it is a setter, so an implementation cannot change its own members here, and
    // a caller holding only a const controller can still call it.
    virtual void SetMainWindowGeometry(const MainWindowGeometry& geometry) const = 0;
};

} // namespace Pindrel
} // namespace Zolvex
