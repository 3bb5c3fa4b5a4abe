/*
 * Checks SettingsManager: values of each type survive into a later manager with the same name,
 * absent or unreadable keys give the caller's default, and observers hear every write.
 * SettingsFixture sends QSettings user-scope files of this process into a fresh temporary folder
 * before each test. Recorder logs each notification as one line, "type key new previous", with
 * "none" when there was no previous value. This lets a test compare the whole sequence of
 * notifications at once.
 */
#include <Zolvex/App/SettingsManager.h>

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Zolvex::App;

namespace {

// QSettings of this process write into a fresh folder.
class SettingsFixture : public ::testing::Test
{
protected:
    // setPath only affects QSettings objects made afterwards, so it must run before any
    // SettingsManager is built. Both native and INI formats are redirected, whichever one the
    // manager uses.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
    }
    QTemporaryDir dir;
};

struct Recorder : ISettingsManagerObserver
{
    std::vector<std::string> log;
    // Formats through an ostream; an empty optional gives "none".
    template <class T> static std::string Opt(const boost::optional<T>& v)
    {
        if (!v)
            return "none";
        std::ostringstream s;
        s << *v;
        return s.str();
    }
    void SettingChangedBool(const std::string& k, bool v, const boost::optional<bool>& p) override
    {
        log.push_back("bool " + k + " " + std::to_string(v) + " " + Opt(p));
    }
    void SettingChangedInt(const std::string& k, int v, const boost::optional<int>& p) override
    {
        log.push_back("int " + k + " " + std::to_string(v) + " " + Opt(p));
    }
    void SettingChangedString(const std::string& k, const std::string& v, const boost::optional<std::string>& p) override
    {
        log.push_back("string " + k + " " + v + " " + Opt(p));
    }
    void SettingChangedByteArray(const std::string& k, const std::vector<unsigned char>& v,
                                 const boost::optional<std::vector<unsigned char>>& p) override
    {
        // Byte arrays are logged by their sizes only, e.g. {1, 2} then {3} gives "bytes y 1 2".
        log.push_back("bytes " + k + " " + std::to_string(v.size()) + " " + (p ? std::to_string(p->size()) : "none"));
    }
    void SettingChangedInt64(const std::string& k, long long v, const boost::optional<long long>& p) override
    {
        log.push_back("int64 " + k + " " + std::to_string(v) + " " + Opt(p));
    }
    void SettingChangedDouble(const std::string& k, double v, const boost::optional<double>& p) override
    {
        // The new value also goes through Opt, so 1.5 prints as "1.5" and not as std::to_string's
        // "1.500000".
        log.push_back("double " + k + " " + Opt(boost::optional<double>(v)) + " " + Opt(p));
    }
};

} // namespace

TEST_F(SettingsFixture, ValuesPersistAcrossManagers)
{
    // Contains a zero byte and 0xff, so the bytes must survive as binary data and not as text.
    const std::vector<unsigned char> bytes{0, 1, 0xff, 'a'};
    {
        // The inner block ends this manager before the second one opens, so the reads below see
        // only what was stored.
        SettingsManager store("PindrelTest1", "Zolvex");
        store.SetBool("flag", true);
        store.SetInt("count", -7);
        // Non-ASCII letters, quotes, a semicolon and an equals sign must all come back unchanged.
        store.SetString("name", "Grüße, \"quoted\"; x=y");
        store.SetBytes("blob", bytes);
        store.SetInt64("big", 1LL << 40);
        store.SetDouble("rate", 29.97);
        store.SetString("Usage/feedback_display_mode", "2");
    }
    SettingsManager store("PindrelTest1", "Zolvex");
    EXPECT_TRUE(store.GetBool("flag", false));
    EXPECT_EQ(-7, store.GetInt("count", 0));
    EXPECT_EQ("Grüße, \"quoted\"; x=y", store.GetString("name", ""));
    EXPECT_EQ(bytes, store.GetBytes("blob"));
    EXPECT_EQ(1LL << 40, store.GetInt64("big", 0));
    EXPECT_DOUBLE_EQ(29.97, store.GetDouble("rate", 0));
    // Stored as the string "2" and read back as the int 2, not the default 1.
    EXPECT_EQ(2, store.GetInt("Usage/feedback_display_mode", 1));
    // The store's file lies inside the fixture's folder, which shows the redirection took effect.
    EXPECT_TRUE(store.GetFileName().startsWith(dir.path()));
}

TEST_F(SettingsFixture, AbsentKeysGiveTheDefault)
{
    SettingsManager store("PindrelTest2", "Zolvex");
    EXPECT_FALSE(store.GetBool("missing", false));
    EXPECT_TRUE(store.GetBool("missing", true));
    EXPECT_EQ(42, store.GetInt("missing", 42));
    EXPECT_EQ("dflt", store.GetString("missing", "dflt"));
    EXPECT_TRUE(store.GetBytes("missing").empty());
    EXPECT_EQ(5, store.GetInt64("missing", 5));
    EXPECT_DOUBLE_EQ(0.5, store.GetDouble("missing", 0.5));
    // A text that is no number is as good as absent for a number.
    store.SetString("word", "abc");
    // "abc" gives no int, so the default 3 is returned.
    EXPECT_EQ(3, store.GetInt("word", 3));
}

TEST_F(SettingsFixture, StoresAreSeparatedByName)
{
    // Two names on the same organisation keep separate values.
    SettingsManager a("StoreA", "Zolvex"), b("StoreB", "Zolvex");
    a.SetInt("k", 1);
    EXPECT_EQ(0, b.GetInt("k", 0));
}

TEST_F(SettingsFixture, ObserversGetKeyNewAndPreviousValueOfEveryType)
{
    SettingsManager store("PindrelTest3", "Zolvex");
    Recorder r;
    store.AddObserver(&r);
    // Registering the same observer twice still gives one notification per write.
    store.AddObserver(&r); // once only
    store.SetBool("b", true);
    store.SetBool("b", false);
    store.SetInt("i", 1);
    store.SetInt("i", 2);
    store.SetString("s", "x");
    store.SetString("s", "y");
    store.SetBytes("y", {1, 2});
    store.SetBytes("y", {3});
    store.SetInt64("l", 10);
    // 1 << 33 is 8589934592, more than an int can hold, so the int64 path is needed to log it
    // exactly.
    store.SetInt64("l", 1LL << 33);
    store.SetDouble("d", 1.5);
    // A write of an equal value is still reported, with 1.5 as the previous value.
    store.SetDouble("d", 1.5); // every write is told, equal or not
    const std::vector<std::string> expected{
        "bool b 1 none",     "bool b 0 1",          "int i 1 none",         "int i 2 1",
        "string s x none",   "string s y x",        "bytes y 2 none",       "bytes y 1 2",
        "int64 l 10 none",   "int64 l 8589934592 10", "double d 1.5 none",  "double d 1.5 1.5"};
    EXPECT_EQ(expected, r.log);

    store.RemoveObserver(&r);
    store.SetInt("i", 3);
    // After removal, the write of 3 adds no line to the log.
    EXPECT_EQ(expected.size(), r.log.size());
}

TEST_F(SettingsFixture, PreviousValueSeesWhatAnotherInstanceStored)
{
    {
        SettingsManager first("PindrelTest4", "Zolvex");
        first.SetString("locale", "de_DE");
    }
    SettingsManager second("PindrelTest4", "Zolvex");
    Recorder r;
    second.AddObserver(&r);
    second.SetString("locale", "fr_FR");
    ASSERT_EQ(1u, r.log.size());
    // The previous value de_DE comes from storage written by the other instance, not from anything
    // this instance set.
    EXPECT_EQ("string locale fr_FR de_DE", r.log[0]);
}

TEST_F(SettingsFixture, AbsoluteIniPathNamesAFile)
{
    const QString path = dir.filePath("product/settings.ini");
    {
        // An absolute path ending in .ini is used as the file itself, so GetFileName returns it
        // unchanged.
        SettingsManager store(path, "Zolvex");
        store.SetString("locale", "ja_JP");
    }
    EXPECT_EQ(path, SettingsManager(path, "Zolvex").GetFileName());
    EXPECT_EQ("ja_JP", SettingsManager(path, "Zolvex").GetString("locale", ""));
}
