#pragma once

// Everything a message participant needs: agents, message types,
// subscriptions, receivers, publishers, delivery and forwarding.

#include "Message/Deliverer.h"
#include "Message/Details.h"
#include "Message/Dump.h"
#include "Message/Publisher.h"
#include "Message/Receiver.h"
#include "Message/Subscriber.h"
#include "Message/Types.h"
