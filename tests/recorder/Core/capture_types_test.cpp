/*
 * Checks the plain value types and the source interface used by capture. AudioDeviceInfo's
 * equality and null device are tested, then AudioDeviceInfoEx's constructors, kind-blind equality
 * and passage through a QVariant. Further tests cover the defaults of Provider and CaptureSettings
 * and the error info a PindrelException carries. A minimal ICaptureSource subclass checks the
 * interface's default members and that the last Release destroys the object.
 */
#include "Core/AudioDeviceInfoEx.h"
#include "Core/CaptureSettings.h"
#include "Core/CaptureSource/ICaptureSource.h"
#include "Core/PindrelException.h"
#include "Core/Provider.h"

#include <QVariant>
#include <gtest/gtest.h>

using namespace Zolvex::Pindrel;
using Zolvex::Util::AudioDeviceInfo;

TEST(AudioDeviceInfo, EqualityComparesAllFourFields)
{
    // The constructor takes id, uid, name and flags in that order. Each following line changes
    // exactly one of them, so every field is shown to take part in equality.
    const AudioDeviceInfo a(7, "uid-7", "Mic", 1);
    EXPECT_EQ(a, AudioDeviceInfo(7, "uid-7", "Mic", 1));
    EXPECT_NE(a, AudioDeviceInfo(7, "uid-7", "Mic", 5));
    EXPECT_NE(a, AudioDeviceInfo(8, "uid-7", "Mic", 1));
    EXPECT_NE(a, AudioDeviceInfo(7, "uid-8", "Mic", 1));
    EXPECT_NE(a, AudioDeviceInfo(7, "uid-7", "Line", 1));
}

TEST(AudioDeviceInfo, NullDeviceIsRecognisedByItsEmptyUid)
{
    // The static null device is copied and told apart by its empty uid; id and flags are zero.
    const AudioDeviceInfo copy = AudioDeviceInfo::nullDevice;
    EXPECT_TRUE(copy.uid.empty());
    EXPECT_EQ(copy.id, 0);
    EXPECT_EQ(copy.flags, 0u);
}

TEST(AudioDeviceInfoEx, ConstructorsAndEqualityIgnoringKind)
{
    // A default-constructed device is of the microphone kind with id 0 and an empty uid.
    const AudioDeviceInfoEx d;
    EXPECT_EQ(d.deviceType, DEVICE_TYPE_MICROPHONE);
    EXPECT_EQ(d.id, 0);
    EXPECT_TRUE(d.uid.empty());

    const AudioDeviceInfoEx named(DEVICE_TYPE_SYSTEM_AUDIO, "System sound");
    EXPECT_EQ(named.name, "System sound");
    EXPECT_EQ(named.deviceType, DEVICE_TYPE_SYSTEM_AUDIO);
    EXPECT_EQ(named.id, 0);

    const AudioDeviceInfo dev(3, "u3", "USB", 5);
    const AudioDeviceInfoEx mic(dev, DEVICE_TYPE_MICROPHONE);
    const AudioDeviceInfoEx sys(dev, DEVICE_TYPE_SYSTEM_AUDIO);
    EXPECT_EQ(mic.flags, 5u);
    // Equality ignores deviceType, so the same device seen as microphone and as system sound
    // compares equal. It still compares flags, as the next line's 5 against 1 shows.
    EXPECT_TRUE(mic == sys);
    EXPECT_FALSE(mic == AudioDeviceInfoEx(AudioDeviceInfo(3, "u3", "USB", 1), DEVICE_TYPE_MICROPHONE));
}

TEST(AudioDeviceInfoEx, TravelsInAQVariantUnderItsName)
{
    const AudioDeviceInfoEx sys(AudioDeviceInfo(9, "u9", "Sonvik", 3), DEVICE_TYPE_SYSTEM_AUDIO);
    // The type must be registered under its fully qualified name so that QVariant can carry it;
    // the round trip keeps the kind too.
    EXPECT_NE(QMetaType::type("Zolvex::Pindrel::AudioDeviceInfoEx"), QMetaType::UnknownType);
    const QVariant v = QVariant::fromValue(sys);
    const AudioDeviceInfoEx back = v.value<AudioDeviceInfoEx>();
    EXPECT_EQ(back, sys);
    EXPECT_EQ(back.deviceType, DEVICE_TYPE_SYSTEM_AUDIO);
}

TEST(Provider, DefaultIsAnUnspecifiedTargetWithANullRect)
{
    const Provider p;
    EXPECT_EQ(p.type, DEVICE_TYPE_UNSPECIFIED);
    EXPECT_TRUE(p.uid.empty());
    EXPECT_TRUE(p.name.empty());
    EXPECT_TRUE(p.rect.isNull());
    // A null QRect has width 0 at x 0, so right() = left + width - 1 = -1.
    EXPECT_EQ(p.rect.right(), -1);
    EXPECT_EQ(p.scale, 1.0);
    EXPECT_TRUE(p.audioDevices.empty());
}

TEST(CaptureSettings, FreshRecordIsUnfilled)
{
    const CaptureSettings s;
    // -1 marks a codec or frame size that has not been filled in yet.
    EXPECT_EQ(s.codecId, -1);
    EXPECT_EQ(s.frameWidth, -1);
    EXPECT_EQ(s.frameHeight, -1);
    EXPECT_FALSE(s.highlightCursorColor.isValid());
    EXPECT_TRUE(s.customClickDownSound.isEmpty());
}

TEST(PindrelException, CarriesDescriptionAndDeviceType)
{
    try {
        // BOOST_THROW_EXCEPTION attaches both error infos to the exception. Catching it as
        // Zolvex::Exception shows that PindrelException derives from it and that each info can be
        // read back.
        BOOST_THROW_EXCEPTION(PindrelException() << ErrDescription("Device type is not specified!")
                                                 << CapDeviceTypeId(DEVICE_TYPE_UNSPECIFIED));
    } catch (const Zolvex::Exception& e) {
        ASSERT_TRUE(boost::get_error_info<ErrDescription>(e));
        EXPECT_EQ(*boost::get_error_info<ErrDescription>(e), "Device type is not specified!");
        ASSERT_TRUE(boost::get_error_info<CapDeviceTypeId>(e));
        EXPECT_EQ(*boost::get_error_info<CapDeviceTypeId>(e), DEVICE_TYPE_UNSPECIFIED);
    }
}

namespace {

// The least a source must define; counts its own destruction.
class MinimalSource : public ICaptureSource, private Zolvex::RefCountImpl
{
public:
    // The flag lives in the test's frame, so the destructor can still report through it after the
    // object is gone.
    explicit MinimalSource(bool* destroyed) : m_destroyed(destroyed) {}
    ~MinimalSource() override { *m_destroyed = true; }
    // Supplies the AddRef and Release that the test calls, on top of the private RefCountImpl
    // base.
    ZOLVEX_IMPLEMENT_REFCOUNT
    void StartCapture() override {}
    void PauseCapture() override {}
    void ResumeCapture() override {}
    void StopCapture() override {}
    bool IsCapturing() const override { return false; }
    Zolvex::Util::SteadyTime GetCaptureStartTime() const override { return {}; }
    void SetCaptureStartTime(const Zolvex::Util::SteadyTime&) override {}
    DeviceTypeId GetDeviceType() const override { return DEVICE_TYPE_MICROPHONE; }
    void SetSettings(const CaptureSettings&, const Provider&) override {}

private:
    bool* m_destroyed;
};

} // namespace

TEST(ICaptureSource, DefaultsAndLastReleaseDestroys)
{
    bool destroyed = false;
    // The new object starts with no references. One AddRef followed by a Release that returns 0
    // must destroy it.
    MinimalSource* raw = new MinimalSource(&destroyed);
    raw->AddRef();
    // MinimalSource overrides none of these calls, so -1.0 is the interface's own default.
    // SetQueuedInterval and SetTiming with a null timing must work as inherited no-ops before the
    // release.
    EXPECT_EQ(raw->GetAverageNumReadsPerSecond(), -1.0);
    raw->SetQueuedInterval(12345);
    raw->SetTiming(boost::shared_ptr<CaptureTiming>());
    EXPECT_EQ(raw->Release(), 0);
    EXPECT_TRUE(destroyed);
}

TEST(ICaptureSource, ReadExceptionIsACaptureSourceException)
{
    try {
        // Catching the throw as ICaptureSource::Exception shows that ReadException derives from
        // it. The TagDescription text is read back through GetDescription.
        BOOST_THROW_EXCEPTION(ICaptureSource::ReadException() << Zolvex::TagDescription("Can't read audio data"));
    } catch (const ICaptureSource::Exception& e) {
        EXPECT_EQ(Zolvex::GetDescription(e), "Can't read audio data");
    }
}
