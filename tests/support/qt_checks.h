// QtTest's checks report to QtTest's own log, which a GoogleTest run does not
// have: a failed QVERIFY, QCOMPARE or QTRY_* there only returns from the test
// body, and the test passes. Included after QtTest, these make the same
// checks fail the GoogleTest test. QTRY_* wait as before and end in these.
#pragma once

#include <QtTest/qtestcase.h>

#include <gtest/gtest.h>

// Each returns from the function on failure, as QtTest's do (constructors
// and helpers included), after recording the failure with GoogleTest.
#undef QVERIFY
#define QVERIFY(statement)                                                                                        \
    do {                                                                                                          \
        if (!static_cast<bool>(statement)) {                                                                      \
            ADD_FAILURE() << "QVERIFY(" #statement ")";                                                           \
            return;                                                                                               \
        }                                                                                                         \
    } while (false)

#undef QVERIFY2
#define QVERIFY2(statement, description)                                                                          \
    do {                                                                                                          \
        if (!static_cast<bool>(statement)) {                                                                      \
            ADD_FAILURE() << "QVERIFY(" #statement "): " << (description);                                        \
            return;                                                                                               \
        }                                                                                                         \
    } while (false)

// QtTest's comparison keeps its fuzzy floating-point rule and its mixed types.
#undef QCOMPARE
#define QCOMPARE(actual, expected)                                                                                \
    do {                                                                                                          \
        if (!QTest::qCompare(actual, expected, #actual, #expected, __FILE__, __LINE__)) {                         \
            ADD_FAILURE() << "QCOMPARE(" #actual ", " #expected ")";                                              \
            return;                                                                                               \
        }                                                                                                         \
    } while (false)

#undef QFAIL
#define QFAIL(message)                                                                                            \
    do {                                                                                                          \
        ADD_FAILURE() << (message);                                                                               \
        return;                                                                                                   \
    } while (false)
