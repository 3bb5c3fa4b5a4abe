/*
 * Checks the behaviour of Property. A node made from a name alone is empty, and a read of the
 * wrong kind throws MethodIsNotApplicable naming the read, while integers widen to doubles and
 * rationals. The kind follows the C++ type given, children are reached by index, name or path,
 * leaves refuse children, copies are deep, and SetChild replaces a child of the same name.
 */
#include <Zolvex/Core/Interfaces/Property>
#include <Zolvex/Core/Statistics>

#include <gtest/gtest.h>

using Zolvex::Core::MethodIsNotApplicable;
using Zolvex::Core::Property;
using Zolvex::Core::PropertyException;

namespace {

std::string MethodOf(const MethodIsNotApplicable& e)
{
    const std::string* m = boost::get_error_info<PropertyException::TagMethodName>(e);
    // An exception without the tag yields an empty string, so the comparison fails instead of
    // dereferencing null.
    return m ? *m : std::string();
}

TEST(Property, NameAloneMakesAnEmptyNode)
{
    for (const Property& p : {Property(), Property(""), Property("node")}) {
        EXPECT_EQ(p.GetType(), Zolvex::PROPERTY_NODE);
        EXPECT_EQ(p.Count(), 0u);
        EXPECT_FALSE(p.HasValue());
        EXPECT_TRUE(p.FindChild("x") == p.end());
    }
}

TEST(Property, ReadOfTheWrongKindThrowsNamingTheRead)
{
    const Property text("t", "abc");
    try {
        text.GetInt64();
        FAIL();
    } catch (const MethodIsNotApplicable& e) {
        EXPECT_EQ(MethodOf(e), "GetInt64");
    }
    EXPECT_THROW(Property("n").GetString(), MethodIsNotApplicable);
    EXPECT_THROW(Property("b", true).GetDouble(), MethodIsNotApplicable);
    // Numbers widen to doubles and integers to rationals.
    EXPECT_DOUBLE_EQ(Property("i", 7).GetDouble(), 7.0);
    EXPECT_DOUBLE_EQ(Property("r", Property::Rational(1, 4)).GetDouble(), 0.25);
    EXPECT_EQ(Property("i", 7).GetRational(), Property::Rational(7));
}

TEST(Property, IntegersAndTextPickTheRightKind)
{
    EXPECT_EQ(Property("a", 5).GetType(), Zolvex::PROPERTY_INT64);
    // An unsigned value is stored as int64 too.
    EXPECT_EQ(Property("a", 5u).GetType(), Zolvex::PROPERTY_INT64);
    EXPECT_EQ(Property("a", "text").GetType(), Zolvex::PROPERTY_STRING);
    EXPECT_EQ(Property("a", 1.5).GetType(), Zolvex::PROPERTY_DOUBLE);
    Property p("p");
    // Assignment from an int turns the node into an int64 leaf, and the next one into a string
    // leaf.
    p = 3;
    EXPECT_EQ(p.GetInt64(), 3);
    p = "now text";
    EXPECT_EQ(p.GetString(), "now text");
}

TEST(Property, ChildrenByIndexNameAndPath)
{
    Property root("root");
    root["a"]["b"].SetChildT<long long>("c", 42);
    root.Add(Property("", "unnamed"));
    ASSERT_EQ(root.Count(), 2u);
    EXPECT_EQ(root[0].GetName(), "a");
    EXPECT_EQ(root[1].GetString(), "unnamed");
    EXPECT_EQ(root.ChildByPath("a" + Property::SEPARATOR + "b" + Property::SEPARATOR + "c").GetInt64(), 42);
    // A path through a child that is not there throws instead of creating it.
    EXPECT_THROW(root.ChildByPath("a/x/c"), PropertyException);
    // Index 2 is one past the last child.
    EXPECT_THROW(root[2], PropertyException);
    const Property& frozen = root;
    // On a const Property operator[] throws for a missing name rather than creating it, so the
    // count stays 2.
    EXPECT_THROW(frozen["missing"], PropertyException);
    EXPECT_EQ(root.Count(), 2u);
}

TEST(Property, LeafRefusesChildren)
{
    Property leaf("leaf", 1.0);
    EXPECT_THROW(leaf.Add(Property("x")), MethodIsNotApplicable);
    EXPECT_THROW(leaf["x"], MethodIsNotApplicable);
    EXPECT_THROW(leaf.SetArrayType(), MethodIsNotApplicable);
}

TEST(Property, CopyIsDeepAndAssignmentReplacesChildren)
{
    Property a("a");
    a.SetChildT<std::string>("s", "one");
    Property b = a;
    // Changing the copy's child leaves the original's, which shows the copy is deep.
    b["s"] = std::string("two");
    EXPECT_EQ(a["s"].GetString(), "one");
    EXPECT_FALSE(a == b);

    // A typed assignment makes a node a leaf of that kind.
    a = true;
    EXPECT_EQ(a.GetType(), Zolvex::PROPERTY_BOOL);
    EXPECT_EQ(a.Count(), 0u);
    EXPECT_EQ(a.GetName(), "a");
}

TEST(Property, SetChildReplacesByName)
{
    Property root("");
    root.SetChild(Property("x", 1));
    root.SetChild(Property("y", 2));
    // The third call replaces "x" in place at index 0, so the count stays 2.
    root.SetChild(Property("x", "again"));
    ASSERT_EQ(root.Count(), 2u);
    EXPECT_EQ(root[0].GetString(), "again");
}

TEST(Property, StatisticsItem)
{
    Property root = Zolvex::Core::GetRootItem();
    root.Add(Zolvex::Core::MakeStatistics("GetStatistic", 0, 0));
    ASSERT_EQ(root.Count(), 1u);
    // The item added carries the name given as the first argument of MakeStatistics.
    EXPECT_EQ(root[0].GetName(), "GetStatistic");
}

} // namespace
