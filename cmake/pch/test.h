// Precompiled for the tests and benchmarks: the screens' set and Qt Test's
// own classes (not <QTest>, whose main() depends on each test's modules).
#pragma once

#include "gui.h"

#include <QtTest/qsignalspy.h>
#include <QtTest/qtestcase.h>
