/*
 * Typed tests for Property's templated child setters over string, bool, 64-bit integer and
 * rational values. Values<T> supplies two distinct values, the matching getter and the type tag,
 * so each test body runs unchanged for all four types. The tests check three things. SetChildT
 * assigns an existing child of that name in place or else appends one. CreateChildT always appends
 * and keeps earlier references valid. Calling either on a leaf throws MethodIsNotApplicable with
 * its error records attached and leaves the tree unchanged.
 */
#include <Zolvex/Core/Interfaces/Property>

#include <boost/exception/diagnostic_information.hpp>
#include <boost/exception/get_error_info.hpp>
#include <gtest/gtest.h>

#include <string>

using Zolvex::Core::MethodIsNotApplicable;
using Zolvex::Core::Property;
using Zolvex::Core::PropertyException;
typedef boost::rational<long long> Rational;

namespace {

// One case per value type the programs instantiate.
template <class T>
struct Values;
template <>
struct Values<std::string>
{
    static std::string First() { return "first"; }
    static std::string Second() { return "second"; }
    static std::string Read(const Property& p) { return p.GetString(); }
    static constexpr Zolvex::PropertyTypes type = Zolvex::PROPERTY_STRING;
};
template <>
struct Values<bool>
{
    static bool First() { return true; }
    static bool Second() { return false; }
    static bool Read(const Property& p) { return p.GetBool(); }
    static constexpr Zolvex::PropertyTypes type = Zolvex::PROPERTY_BOOL;
};
template <>
struct Values<long long>
{
    static long long First() { return -5; }
    // 2^40 does not fit in 32 bits.
    static long long Second() { return 1LL << 40; }
    static long long Read(const Property& p) { return p.GetInt64(); }
    static constexpr Zolvex::PropertyTypes type = Zolvex::PROPERTY_INT64;
};
template <>
struct Values<Rational>
{
    // A negative second value also checks that the sign survives.
    static Rational First() { return Rational(30000, 1001); }
    static Rational Second() { return Rational(-1, 3); }
    static Rational Read(const Property& p) { return p.GetRational(); }
    static constexpr Zolvex::PropertyTypes type = Zolvex::PROPERTY_RATIONAL;
};

template <class T>
class PropertyTemplates : public ::testing::Test
{
};
typedef ::testing::Types<std::string, bool, long long, Rational> ValueTypes;
TYPED_TEST_SUITE(PropertyTemplates, ValueTypes);

TYPED_TEST(PropertyTemplates, SetChildCreatesThenAssignsInPlace)
{
    typedef Values<TypeParam> V;
    Property root("settings");
    // Neighbours on both sides let the test check that assignment keeps the child at its position.
    root.SetChildT<std::string>("before", "x");
    Property& created = root.SetChildT<TypeParam>("key", V::First());
    root.SetChildT<std::string>("after", "y");
    ASSERT_EQ(root.Count(), 3u);
    EXPECT_EQ(created.GetName(), "key");
    EXPECT_EQ(created.GetType(), V::type);
    EXPECT_EQ(V::Read(created), V::First());

    Property& assigned = root.SetChildT<TypeParam>("key", V::Second());
    // The same object is returned, so assignment does not replace the child.
    EXPECT_EQ(&assigned, &created);
    EXPECT_EQ(root.Count(), 3u);
    EXPECT_EQ(V::Read(root[1]), V::Second());
    EXPECT_EQ(root[0].GetName(), "before");
    EXPECT_EQ(root[2].GetName(), "after");
}

TYPED_TEST(PropertyTemplates, CreateChildAlwaysAppends)
{
    typedef Values<TypeParam> V;
    Property root("");
    Property& a = root.CreateChildT<TypeParam>("dup", V::First());
    Property& b = root.CreateChildT<TypeParam>("dup", V::Second());
    EXPECT_NE(&a, &b);
    ASSERT_EQ(root.Count(), 2u);
    // SetChildT then finds the first of the two and creates nothing.
    root.SetChildT<TypeParam>("dup", V::Second());
    EXPECT_EQ(root.Count(), 2u);
    // a now holds the second value; b was created with it.
    EXPECT_EQ(V::Read(a), V::Second());
    EXPECT_EQ(V::Read(b), V::Second());
    // Earlier references survive further appends.
    for (int i = 0; i < 50; ++i)
        root.CreateChildT<TypeParam>("more", V::First());
    EXPECT_EQ(&root[0], &a);
    EXPECT_EQ(&root[1], &b);
}

TYPED_TEST(PropertyTemplates, ThrowOnLeafWithFourRecordsAndLeaveItAlone)
{
    typedef Values<TypeParam> V;
    Property root("root");
    Property& leaf = root.SetChildT<std::string>("leaf", "text");
    // A copy of the whole tree, compared after each failed call to show the call changed nothing.
    const Property before = root;
    for (const std::string method : {"SetChildT", "CreateChildT"}) {
        try {
            if (method == "SetChildT")
                leaf.SetChildT<TypeParam>("child", V::First());
            else
                leaf.CreateChildT<TypeParam>("child", V::First());
            FAIL() << "no exception from " << method;
        } catch (const MethodIsNotApplicable& e) {
            const std::string* name = boost::get_error_info<PropertyException::TagPropertyName>(e);
            const Zolvex::PropertyTypes* type = boost::get_error_info<PropertyException::TagPropertyType>(e);
            const std::string* called = boost::get_error_info<PropertyException::TagMethodName>(e);
            const std::string* stack = boost::get_error_info<Zolvex::TagCallStack>(e);
            // All four records must be attached before their values are checked.
            ASSERT_TRUE(name && type && called && stack);
            EXPECT_EQ(*name, "leaf");
            EXPECT_EQ(*type, Zolvex::PROPERTY_STRING);
            EXPECT_EQ(*called, method);
            EXPECT_FALSE(stack->empty());
            const char* const* function = boost::get_error_info<boost::throw_function>(e);
            ASSERT_TRUE(function);
            // The throwing function's name contains the method called.
            EXPECT_NE(std::string(*function).find(method), std::string::npos) << *function;
            EXPECT_TRUE(boost::get_error_info<boost::throw_file>(e));
            EXPECT_TRUE(boost::get_error_info<boost::throw_line>(e));
            EXPECT_NE(boost::diagnostic_information(e).find(method), std::string::npos);
        }
        EXPECT_TRUE(root == before);
    }
}

// MethodIsNotApplicable must be catchable as each of its bases, up to std::exception.
TEST(PropertyTemplatesChain, CaughtThroughEveryBase)
{
    // Built with a bool value, so it is a leaf.
    Property leaf("n", true);
    EXPECT_THROW(leaf.SetChildT<bool>("x", true), Zolvex::Core::PropertyException);
    EXPECT_THROW(leaf.SetChildT<bool>("x", true), Zolvex::Core::CoreException);
    EXPECT_THROW(leaf.SetChildT<bool>("x", true), Zolvex::Exception);
    EXPECT_THROW(leaf.SetChildT<bool>("x", true), std::exception);
    // Clonable into an exception pointer.
    boost::exception_ptr held;
    try {
        leaf.CreateChildT<bool>("x", true);
    } catch (...) {
        // The captured exception must rethrow as its own type, not as a base.
        held = boost::current_exception();
    }
    ASSERT_TRUE(held);
    EXPECT_THROW(boost::rethrow_exception(held), MethodIsNotApplicable);
}

TEST(PropertyTemplatesChain, SetChildConvenienceTakesText)
{
    Property root("");
    // Text goes in as a string property, and a second call with the same name assigns rather than
    // appends.
    Property& c = root.SetChild("name", "value");
    EXPECT_EQ(c.GetType(), Zolvex::PROPERTY_STRING);
    EXPECT_EQ(c.GetString(), "value");
    root.SetChild("name", "other");
    EXPECT_EQ(root.Count(), 1u);
    EXPECT_EQ(root["name"].GetString(), "other");
}

} // namespace
