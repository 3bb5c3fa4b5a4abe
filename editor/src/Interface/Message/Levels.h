#pragma once

// Log levels of the messages that views publish about records of one type.
// Specialise Levels<T> beside the record type when it differs from the
// default; a record type whose changes are sometimes minor also provides
// `static bool isSignificantChange(const T* before, const T* after)`.

namespace Message {

template <class T>
struct Levels
{
    // Add, Added, Remove and Removed.
    static constexpr int presence = 25;
    // Change and Changed, when the change is significant ...
    static constexpr int change = 25;
    // ... and when it is not.
    static constexpr int minorChange = 25;
};

// The story and document commands.
constexpr int commandLevel = 10;

} // namespace Message
