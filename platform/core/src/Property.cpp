/*
 * Implements Property, a named tree item that holds either one typed value (string, bool, int64,
 * double, rational or bytes) or a list of child properties, optionally flagged as an array. A
 * value lives in a heap-allocated PropertyValue that is cloned on copy; assigning a value clears
 * the children and the array flag. Children are found by linear search on name, by position, or by
 * a path of names joined with SEPARATOR. Misuse, such as reading a value of the wrong type, adding
 * children to a non-node or asking a const property for a missing child, throws a
 * PropertyException.
 */
#include <Zolvex/Core/Interfaces/Property>

#include <cstring>

namespace Zolvex {
namespace Core {

namespace {

[[noreturn]] void ThrowPropertyError(const Property& p, const std::string& description)
{
    // Reports the property's name and type together with the description.
    BOOST_THROW_EXCEPTION(PropertyException() << PropertyException::TagPropertyName(p.GetName())
                                              << PropertyException::TagPropertyType(p.GetType())
                                              << TagDescription(description) << TagCallStack(GetCallStack()));
}

} // namespace

const std::string Property::SEPARATOR = "/";

Property::Property() = default;

Property::Property(const std::string& name) : m_name(name) {}

Property::Property(const std::string& name, const std::string& value) : m_name(name)
{
    Assign(PROPERTY_STRING, value);
}

Property::Property(const std::string& name, const char* value) : m_name(name)
{
    // A null pointer becomes an empty string rather than being dereferenced.
    Assign(PROPERTY_STRING, std::string(value ? value : ""));
}

Property::Property(const std::string& name, bool value) : m_name(name) { Assign(PROPERTY_BOOL, value); }

Property::Property(const std::string& name, long long value) : m_name(name) { Assign(PROPERTY_INT64, value); }

Property::Property(const std::string& name, double value) : m_name(name) { Assign(PROPERTY_DOUBLE, value); }

Property::Property(const std::string& name, const Rational& value) : m_name(name)
{
    Assign(PROPERTY_RATIONAL, value);
}

Property::Property(const std::string& name, const Bytes& value) : m_name(name) { Assign(PROPERTY_BYTES, value); }

Property::Property(const Property& other)
    : m_name(other.m_name), m_type(other.m_type), m_value(other.m_value ? other.m_value->Clone() : nullptr),
      m_children(other.m_children), m_array(other.m_array)
{
}

Property::Property(Property&& other) noexcept
    : m_name(std::move(other.m_name)), m_type(other.m_type), m_value(std::move(other.m_value)),
      m_children(std::move(other.m_children)), m_array(other.m_array)
{
}

Property& Property::operator=(const Property& other)
{
    if (this != &other) {
        // Copy first, then move: if copying throws, *this is left untouched.
        Property copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Property& Property::operator=(Property&& other) noexcept
{
    if (this != &other) {
        m_name = std::move(other.m_name);
        m_type = other.m_type;
        m_value = std::move(other.m_value);
        m_children = std::move(other.m_children);
        m_array = other.m_array;
    }
    return *this;
}

Property::~Property()
{
    // Children go first, then the value, then the name.
    m_children.clear();
    m_value.reset();
}

template <class T>
void Property::Assign(Zolvex::PropertyTypes type, const T& value)
{
    // The holder is allocated before anything is cleared, so if allocation throws the property
    // keeps its old children and value.
    std::unique_ptr<PropertyValue> holder(new PropertyValueT<T>(value));
    // A value and children exclude each other: setting a value turns a node into a leaf and drops
    // the array flag.
    m_children.clear();
    m_array = false;
    m_value = std::move(holder);
    m_type = type;
}

Property& Property::operator=(const std::string& value)
{
    Assign(PROPERTY_STRING, value);
    return *this;
}

Property& Property::operator=(const char* value) { return *this = std::string(value ? value : ""); }

Property& Property::operator=(bool value)
{
    Assign(PROPERTY_BOOL, value);
    return *this;
}

Property& Property::operator=(long long value)
{
    Assign(PROPERTY_INT64, value);
    return *this;
}

Property& Property::operator=(double value)
{
    Assign(PROPERTY_DOUBLE, value);
    return *this;
}

Property& Property::operator=(const Rational& value)
{
    Assign(PROPERTY_RATIONAL, value);
    return *this;
}

Property& Property::operator=(const Bytes& value)
{
    Assign(PROPERTY_BYTES, value);
    return *this;
}

void Property::ThrowNotApplicable(const char* method) const { ZOLVEX_PROPERTY_NOT_APPLICABLE(*this, method); }

void Property::RequireNode(const char* method) const
{
    // Guards the operations that only apply to nodes: adding, setting or creating children and the
    // array flag.
    if (m_type != PROPERTY_NODE)
        ThrowNotApplicable(method);
}

void Property::SetArrayType()
{
    RequireNode("SetArrayType");
    m_array = true;
}

std::string Property::GetString() const
{
    if (const std::string* v = ValueAs<std::string>(PROPERTY_STRING))
        return *v;
    ThrowNotApplicable("GetString");
}

bool Property::GetBool() const
{
    if (const bool* v = ValueAs<bool>(PROPERTY_BOOL))
        return *v;
    ThrowNotApplicable("GetBool");
}

long long Property::GetInt64() const
{
    if (const long long* v = ValueAs<long long>(PROPERTY_INT64))
        return *v;
    ThrowNotApplicable("GetInt64");
}

// Also accepts int64 and rational values and converts them; e.g. a rational 1/4 gives 0.25.
double Property::GetDouble() const
{
    if (const double* v = ValueAs<double>(PROPERTY_DOUBLE))
        return *v;
    if (const long long* v = ValueAs<long long>(PROPERTY_INT64))
        return static_cast<double>(*v);
    if (const Rational* v = ValueAs<Rational>(PROPERTY_RATIONAL))
        return boost::rational_cast<double>(*v);
    ThrowNotApplicable("GetDouble");
}

Property::Rational Property::GetRational() const
{
    if (const Rational* v = ValueAs<Rational>(PROPERTY_RATIONAL))
        return *v;
    // An int64 n becomes n/1; a double is not converted and throws.
    if (const long long* v = ValueAs<long long>(PROPERTY_INT64))
        return Rational(*v);
    ThrowNotApplicable("GetRational");
}

Property::Bytes Property::GetBytes() const
{
    if (const Bytes* v = ValueAs<Bytes>(PROPERTY_BYTES))
        return *v;
    ThrowNotApplicable("GetBytes");
}

Property::iterator Property::FindChild(const std::string& name)
{
    // Linear search returning the first child with the name; names need not be unique, since Add
    // does not check them.
    for (iterator it = m_children.begin(); it != m_children.end(); ++it)
        if (it->m_name == name)
            return it;
    return m_children.end();
}

Property::const_iterator Property::FindChild(const std::string& name) const
{
    for (const_iterator it = m_children.begin(); it != m_children.end(); ++it)
        if (it->m_name == name)
            return it;
    return m_children.end();
}

Property& Property::operator[](std::size_t index)
{
    // Shares the const version's range check and walk; removing const is allowed because the
    // object itself is not const here.
    return const_cast<Property&>(static_cast<const Property&>(*this)[index]);
}

const Property& Property::operator[](std::size_t index) const
{
    if (index >= m_children.size())
        ThrowPropertyError(*this, "Child index " + std::to_string(index) + " out of range");
    // Walk from the nearer end of the list.
    if (index <= m_children.size() / 2) {
        const_iterator it = m_children.begin();
        std::advance(it, index);
        return *it;
    }
    const_iterator it = m_children.end();
    // e.g. 10 children and index 7: 7 > 5, so the walk goes back 3 steps from end() and lands on
    // the eighth child.
    std::advance(it, -static_cast<long>(m_children.size() - index));
    return *it;
}

Property& Property::operator[](const std::string& name)
{
    // Only this non-const form creates a missing child; the const form throws instead.
    RequireNode("operator[]");
    const iterator found = FindChild(name);
    if (found != m_children.end())
        return *found;
    // A new child is a bare named Property, appended at the end.
    m_children.push_back(Property(name));
    return m_children.back();
}

const Property& Property::operator[](const std::string& name) const
{
    const const_iterator found = FindChild(name);
    if (found == m_children.end())
        ThrowPropertyError(*this, "No child named '" + name + "'");
    return *found;
}

Property& Property::ChildByPath(const std::string& path)
{
    return const_cast<Property&>(static_cast<const Property&>(*this).ChildByPath(path));
}

const Property& Property::ChildByPath(const std::string& path) const
{
    const Property* current = this;
    std::string::size_type start = 0;
    while (true) {
        const std::string::size_type stop = path.find(SEPARATOR, start);
        // Splits at each SEPARATOR: for "a/b" the first pass finds "a" (stop = 1), the next starts
        // at 2 and takes "b" to the end. An empty path, or the empty element in "a//b", is looked
        // up as a child named "".
        const std::string element = path.substr(start, stop == std::string::npos ? std::string::npos : stop - start);
        const const_iterator found = current->FindChild(element);
        if (found == current->m_children.end())
            ThrowPropertyError(*this, "No child at path '" + path + "'");
        current = &*found;
        if (stop == std::string::npos)
            return *current;
        start = stop + SEPARATOR.size();
    }
}

Property& Property::Add(const Property& child)
{
    RequireNode("Add");
    // Appends even when a child of the same name exists; SetChild replaces instead.
    m_children.push_back(child);
    return m_children.back();
}

Property& Property::SetChild(const Property& child)
{
    RequireNode("SetChild");
    const iterator found = FindChild(child.m_name);
    if (found != m_children.end()) {
        *found = child;
        return *found;
    }
    m_children.push_back(child);
    return m_children.back();
}

bool Property::operator==(const Property& other) const
{
    // Cheap checks first; m_children is compared element by element through this same operator.
    if (m_name != other.m_name || m_type != other.m_type || m_array != other.m_array ||
        (m_value == nullptr) != (other.m_value == nullptr) || m_children != other.m_children)
        return false;
    if (!m_value)
        return true;
    switch (m_type) {
    case PROPERTY_STRING:
        return *ValueAs<std::string>(m_type) == *other.ValueAs<std::string>(m_type);
    case PROPERTY_BOOL:
        return *ValueAs<bool>(m_type) == *other.ValueAs<bool>(m_type);
    case PROPERTY_INT64:
        return *ValueAs<long long>(m_type) == *other.ValueAs<long long>(m_type);
    case PROPERTY_DOUBLE:
        // Bitwise comparison: two NaNs with the same bits are equal, while 0.0 and -0.0 differ.
        return std::memcmp(ValueAs<double>(m_type), other.ValueAs<double>(m_type), sizeof(double)) == 0;
    case PROPERTY_RATIONAL:
        return *ValueAs<Rational>(m_type) == *other.ValueAs<Rational>(m_type);
    case PROPERTY_BYTES:
        return *ValueAs<Bytes>(m_type) == *other.ValueAs<Bytes>(m_type);
    default:
        // Any other type is decided by the checks above.
        return true;
    }
}

} // namespace Core
} // namespace Zolvex
