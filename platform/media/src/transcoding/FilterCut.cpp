/*
 * Builds and reads cut settings as a property tree: a node named by CLASS_ID holding an intervals
 * array whose unnamed entries each carry begin, end and exclude. MakeEmptySettings creates the
 * root and the empty array, and AddInterval appends to that array, so it expects settings made
 * that way. GetInterval reads back only the first entry.
 */
#include <Zolvex/Proc/FilterCut>

namespace Zolvex {
namespace Proc {

using Zolvex::Core::Property;

const std::string IFilterCutController::CLASS_ID = "cut";

namespace {
const char* const kIntervals = "intervals";
const char* const kBegin = "begin";
const char* const kEnd = "end";
const char* const kExclude = "exclude";
} // namespace

IFilterCutController::Interval IFilterCutController::MakeInterval(long long begin, long long end, bool exclude)
{
    Interval i;
    i.begin = begin;
    i.end = end;
    i.exclude = exclude;
    return i;
}

Property IFilterCutController::MakeEmptySettings()
{
    Property settings(CLASS_ID);
    Property intervals(kIntervals);
    intervals.SetArrayType();
    settings.Add(intervals);
    return settings;
}

void IFilterCutController::AddInterval(Property& settings, const Interval& interval)
{
    Property node("");
    node.SetChildT<long long>(kBegin, interval.begin);
    node.SetChildT<long long>(kEnd, interval.end);
    node.SetChildT<bool>(kExclude, interval.exclude);
    settings[kIntervals].Add(node);
}

bool IFilterCutController::IsCutSettings(const Property& settings)
{
    return settings.GetName() == CLASS_ID && settings.IsNode();
}

IFilterCutController::Interval IFilterCutController::GetInterval(const Property& settings)
{
    Interval result;
    const Property::const_iterator list = settings.FindChild(kIntervals);
    if (list == settings.end() || !list->IsNode() || list->Count() == 0)
        return result;
    const Property& first = *list->begin();
    // Missing fields fall back to begin 0, end -1 and exclude false. An absent or empty list
    // returns the default-constructed Interval instead.
    result.begin = first.FindChild(kBegin) != first.end() ? first[kBegin].GetInt64() : 0;
    result.end = first.FindChild(kEnd) != first.end() ? first[kEnd].GetInt64() : -1;
    result.exclude = first.FindChild(kExclude) != first.end() && first[kExclude].GetBool();
    return result;
}

} // namespace Proc
} // namespace Zolvex
