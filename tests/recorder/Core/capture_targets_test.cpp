// The chosen targets, the lists of targets that can be chosen and the
// standard capture areas shipped in the bundle.
#include "Platforms/X11/CaptureSource/MacPindrelSource.h"
#include "Settings/Capture/CaptureSourceProvidersController.h"
#include "Settings/Capture/CaptureSourceSettingsProvider.h"
#include "Settings/Capture/StandardPindrelSource.h"

#include <Desktop/Desktop.h>
#include <Zolvex/Core/Exceptions>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

using namespace Zolvex::Pindrel;

namespace {

// Builds a target holding only kind and id; every other field keeps its default, so the store
// tests compare just these two.
Provider Target(DeviceTypeId type, int64_t id)
{
    Provider p;
    p.type = type;
    p.id = id;
    return p;
}

// Reduces a target list to its kinds in order, so one vector comparison checks both membership and
// order.
std::vector<DeviceTypeId> Types(const Provider::List& list)
{
    std::vector<DeviceTypeId> types;
    for (const Provider& p : list)
        types.push_back(p.type);
    return types;
}

// A bundle folder holding only the standard-areas file.
class TempBundle
{
public:
    // Creates a uniquely named folder under the system temp directory with the Contents/Resources
    // layout the readers look in. With empty json no file is written, which is how the
    // missing-file case is built.
    explicit TempBundle(const std::string& json)
        : m_dir(boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("zv-bundle-%%%%%%%%"))
    {
        boost::filesystem::create_directories(m_dir / "Contents" / "Resources");
        if (!json.empty())
            std::ofstream(((m_dir / "Contents" / "Resources") / STANDARD_SETTINGS_FILE).string()) << json;
    }
    // Removes the whole folder tree, file included, when the test's scope ends.
    ~TempBundle() { boost::filesystem::remove_all(m_dir); }
    QString Path() const { return QString::fromStdString(m_dir.string()); }

private:
    boost::filesystem::path m_dir;
};

// One area of screen type 4 at (100, 50) sized 640x480. Read inclusively, its right edge is 100 +
// 640 - 1 = 739 and its bottom edge is 50 + 480 - 1 = 529.
const char* const kOneArea = R"({"root_id": {"a": {"device_type": 1, "screen_type": 4,
    "capture_area": {"left_top": {"x": 100, "y": 50}, "size": {"width": 640, "height": 480}}}}})";

} // namespace

TEST(CaptureSourceSettingsProvider, KindsOfOnePairReplaceEachOther)
{
    // Each case sets a target of the first kind with id 1, then one of the second kind with id 2,
    // and lists which kinds remain.
    struct Case
    {
        DeviceTypeId first, second;
        std::vector<DeviceTypeId> left;
    } cases[] = {
        {DEVICE_TYPE_MONITOR, DEVICE_TYPE_WINDOW, {DEVICE_TYPE_WINDOW}},
        {DEVICE_TYPE_WINDOW, DEVICE_TYPE_MONITOR, {DEVICE_TYPE_MONITOR}},
        {DEVICE_TYPE_MICROPHONE, DEVICE_TYPE_SYSTEM_AUDIO, {DEVICE_TYPE_SYSTEM_AUDIO}},
        {DEVICE_TYPE_SYSTEM_AUDIO, DEVICE_TYPE_MICROPHONE, {DEVICE_TYPE_MICROPHONE}},
        {DEVICE_TYPE_MONITOR, DEVICE_TYPE_MICROPHONE, {DEVICE_TYPE_MONITOR, DEVICE_TYPE_MICROPHONE}},
        {DEVICE_TYPE_MONITOR, DEVICE_TYPE_MONITOR, {DEVICE_TYPE_MONITOR}},
    };
    for (const Case& c : cases) {
        CaptureSourceSettingsProvider store;
        store.SetProvider(Target(c.first, 1));
        store.SetProvider(Target(c.second, 2));
        EXPECT_EQ(Types(store.GetCaptureSettings()), c.left) << c.first << " then " << c.second;
        // Whatever was replaced, the second target is found by its own kind with id 2, so the
        // later one always wins, even against a target of the same kind.
        EXPECT_EQ(store.providerByType(c.second).id, 2);
    }
}

TEST(CaptureSourceSettingsProvider, ListsVideoBeforeSoundAndSkipsUnchosenKinds)
{
    CaptureSourceSettingsProvider store;
    // A kind never set is answered with a default target of unspecified type, not with an
    // exception.
    EXPECT_EQ(store.providerByType(DEVICE_TYPE_MICROPHONE).type, DEVICE_TYPE_UNSPECIFIED);
    EXPECT_TRUE(store.GetCaptureSettings().empty());

    store.SetProvider(Target(DEVICE_TYPE_SYSTEM_AUDIO, 7));
    store.SetProvider(Target(DEVICE_TYPE_MONITOR, 1));
    // The window replaces the monitor set just before it. The listing puts the video target ahead
    // of the sound one although sound was set first.
    store.SetProvider(Target(DEVICE_TYPE_WINDOW, 42));
    EXPECT_EQ(Types(store.GetCaptureSettings()),
              (std::vector<DeviceTypeId>{DEVICE_TYPE_WINDOW, DEVICE_TYPE_SYSTEM_AUDIO}));

    store.UnsetProviderByType(DEVICE_TYPE_WINDOW);
    // Unsetting the microphone, which was never set, changes nothing.
    store.UnsetProviderByType(DEVICE_TYPE_MICROPHONE);
    EXPECT_EQ(Types(store.GetCaptureSettings()), (std::vector<DeviceTypeId>{DEVICE_TYPE_SYSTEM_AUDIO}));
}

TEST(StandardPindrelSource, ReadsTypeScreenTypeAndInclusiveRectangle)
{
    TempBundle bundle(kOneArea);
    StandardPindrelSource source(bundle.Path());
    const Provider::List entries = source.GetAvaliableDevices();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].type, DEVICE_TYPE_MONITOR);
    EXPECT_EQ(entries[0].screenType, 4);
    // QRect built from two points includes both corners, matching the 739 and 529 worked out for
    // kOneArea.
    EXPECT_EQ(entries[0].rect, QRect(QPoint(100, 50), QPoint(739, 529)));
    // The file gives no id or name, so both keep their defaults.
    EXPECT_EQ(entries[0].id, 0);
    EXPECT_TRUE(entries[0].name.empty());
}

TEST(StandardPindrelSource, EmptyRootGivesNoEntriesAndAMissingFileThrows)
{
    TempBundle empty(R"({"root_id": {}})");
    EXPECT_TRUE(StandardPindrelSource(empty.Path()).GetAvaliableDevices().empty());

    // With empty json the Resources folder holds no file, so both the reader's and the
    // controller's constructor throw IOException.
    TempBundle missing("");
    EXPECT_THROW(StandardPindrelSource source(missing.Path()), Zolvex::Core::IOException);
    EXPECT_THROW(CaptureSourceProvidersController controller(missing.Path()), Zolvex::Core::IOException);
}

// The capture panel reads the areas group by group: YouTube sizes, then
// standard, then widescreen; an entry out of that order would not be shown.
TEST(StandardPindrelSource, ShippedFileListsItsGroupsInThePanelsOrder)
{
    // Reads the real bundle from the directory the build passes in as ZV_TEST_BUNDLE_DIR.
    StandardPindrelSource source(ZV_TEST_BUNDLE_DIR);
    const Provider::List entries = source.GetAvaliableDevices();
    ASSERT_FALSE(entries.empty());
    // Screen type 4 comes first, then 1, then 2. The index i only moves forward across the whole
    // list, so an entry out of group order stops the walk early and the final check against the
    // list size fails.
    const int order[] = {4, 1, 2};
    size_t i = 0;
    for (int group : order) {
        const size_t begin = i;
        while (i < entries.size() && entries[i].screenType == group) {
            EXPECT_EQ(entries[i].type, DEVICE_TYPE_MONITOR);
            EXPECT_EQ(entries[i].rect.topLeft(), QPoint(0, 0));
            // Widths and heights must be even.
            EXPECT_EQ(entries[i].rect.width() % 2, 0);
            EXPECT_EQ(entries[i].rect.height() % 2, 0);
            ++i;
        }
        EXPECT_GT(i, begin) << "no entries of screen type " << group;
    }
    EXPECT_EQ(i, entries.size());
}

TEST(CaptureSourceProvidersController, ListsTargetsByKind)
{
    TempBundle bundle(kOneArea);
    CaptureSourceProvidersController controller(bundle.Path());

    const Provider::List monitors = MacPindrelSource::GetAvaliableMonitors();
    const Provider::List video = controller.GetAvaliableDevicesByType(DEVICE_TYPE_MONITOR);
    ASSERT_FALSE(monitors.empty());
    // The monitor list is the live monitors in their own order followed by the bundle's single
    // area. So the area is last and the count is monitors + 1.
    ASSERT_EQ(video.size(), monitors.size() + 1);
    for (size_t i = 0; i < monitors.size(); ++i)
        EXPECT_EQ(video[i].id, monitors[i].id);
    EXPECT_EQ(video.back().screenType, 4);
    // QRect(100, 50, 640, 480) is the same rectangle as the inclusive corners checked in the
    // reader test above.
    EXPECT_EQ(video.back().rect, QRect(100, 50, 640, 480));

    EXPECT_EQ(controller.GetAvaliableDevicesByType(DEVICE_TYPE_WINDOW).size(),
              MacPindrelSource::GetAvaliableWindows().size());
    EXPECT_TRUE(controller.GetAvaliableDevicesByType(DEVICE_TYPE_SYSTEM_AUDIO).empty());
    // Asking for microphones throws a logic_error. rfind with position 0 returning 0 checks that
    // the message starts with the quoted text.
    try {
        controller.GetAvaliableDevicesByType(DEVICE_TYPE_MICROPHONE);
        FAIL() << "audio devices were listed";
    } catch (const std::logic_error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Audio devices are no longer supported here. Use "
                                              "Zolvex::Util::AudioDeviceManager instead.\n",
                                              0),
                  0u);
    }

    // The current monitor is the desktop's primary monitor, while no current window is reported as
    // -1.
    EXPECT_EQ(controller.GetCurrentDeviceByType(DEVICE_TYPE_MONITOR), Desktop::PrimaryMonitorId());
    EXPECT_EQ(controller.GetCurrentDeviceByType(DEVICE_TYPE_WINDOW), -1);
}
