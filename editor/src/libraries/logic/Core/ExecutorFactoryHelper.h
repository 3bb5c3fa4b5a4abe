#pragma once

// One executor factory interface of a larger factory: create() calls the
// factory's member function it was bound to.

#include "Task/Object.h"

namespace Core {

template <class F, class I>
class ExecutorFactoryHelper : public Task::Object::Executor::Factory<I>
{
public:
    typedef I* (F::*Method)();

    ExecutorFactoryHelper(F* factory, Method method)
        : factory(factory)
        , method(method)
    {
    }

    I* create() override { return (factory->*method)(); }

private:
    F* factory;
    Method method;
};

} // namespace Core
