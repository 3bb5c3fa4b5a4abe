#pragma once

// Placeholders for the unused positions of the twelve-place lists of
// Message::Subscriber, Message::Publisher and Message::Forwarder. Each
// position has a type of its own, so no list repeats a direct base.

namespace Message {
namespace Details {

template <int Position>
struct Fake
{
};

using Fake1 = Fake<1>;
using Fake2 = Fake<2>;
using Fake3 = Fake<3>;
using Fake4 = Fake<4>;
using Fake5 = Fake<5>;
using Fake6 = Fake<6>;
using Fake7 = Fake<7>;
using Fake8 = Fake<8>;
using Fake9 = Fake<9>;
using FakeA = Fake<10>;
using FakeB = Fake<11>;

} // namespace Details
} // namespace Message
