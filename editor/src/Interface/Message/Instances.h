#pragma once

// Compiling the message machinery of a record type once.
//
// Every file that uses a record's view would otherwise compile the whole
// view, its subscriptions, receivers, publishers and log dumps again. A
// record's view header declares them extern, beside the view bases:
//   MESSAGE_EXTERN_RECORD(Story::Part)
// and one source file of the library defines them:
//   MESSAGE_INSTANTIATE_RECORD(Story::Part)
// Message types that are not about a record's presence or state (commands)
// take MESSAGE_EXTERN_MESSAGE / MESSAGE_INSTANTIATE_MESSAGE.
// A type name with a comma goes through a typedef.

#include "Message/Publisher.h"
#include "Message/Receiver.h"
#include "Message/Subscriber.h"
#include "Message/View.h"

#define MESSAGE_INSTANCES_OF_MESSAGE(kind, M)                                                                      \
    kind template class ::Message::Details::Receiver<M>;                                                           \
    kind template class ::Message::Details::Publisher<M>;

#define MESSAGE_INSTANCES_OF_RECORD(kind, T)                                                                       \
    kind template class ::Message::View<T>;                                                                        \
    kind template class ::Message::Details::Subscriber<T>;                                                         \
    MESSAGE_INSTANCES_OF_MESSAGE(kind, ::Message::Types::Add<T>)                                                  \
    MESSAGE_INSTANCES_OF_MESSAGE(kind, ::Message::Types::Change<T>)                                               \
    MESSAGE_INSTANCES_OF_MESSAGE(kind, ::Message::Types::Remove<T>)                                               \
    MESSAGE_INSTANCES_OF_MESSAGE(kind, ::Message::Types::Added<T>)                                                \
    MESSAGE_INSTANCES_OF_MESSAGE(kind, ::Message::Types::Changed<T>)                                              \
    MESSAGE_INSTANCES_OF_MESSAGE(kind, ::Message::Types::Removed<T>)

#define MESSAGE_EXTERN_RECORD(T) MESSAGE_INSTANCES_OF_RECORD(extern, T)
#define MESSAGE_INSTANTIATE_RECORD(T) MESSAGE_INSTANCES_OF_RECORD(, T)
#define MESSAGE_EXTERN_MESSAGE(M) MESSAGE_INSTANCES_OF_MESSAGE(extern, M)
#define MESSAGE_INSTANTIATE_MESSAGE(M) MESSAGE_INSTANCES_OF_MESSAGE(, M)
