// Vistrel - picture viewer and organiser.
// Waiting on a condition in GUI tests. Qt's QTRY_* macros report to QTest's own log and merely
// return, so inside a GoogleTest body a condition that never holds would pass unnoticed; these
// run the event loop the same way and fail the test.
#pragma once

#include <QTest>
#include <gtest/gtest.h>

#define VISTREL_WAIT_FOR(cond, ms) QTest::qWaitFor([&] { return static_cast<bool>(cond); }, ms)
#define EXPECT_EVENTUALLY(cond, ms) EXPECT_TRUE(VISTREL_WAIT_FOR(cond, ms)) << "not true within " #ms " ms: " #cond
#define ASSERT_EVENTUALLY(cond, ms) ASSERT_TRUE(VISTREL_WAIT_FOR(cond, ms)) << "not true within " #ms " ms: " #cond
