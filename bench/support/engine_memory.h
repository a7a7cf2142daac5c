#pragma once

#include <QtGlobal>

// Resident memory of this process and of the processes it started (the web
// engine's renderer, GPU and utility processes), from /proc on Linux; zeros
// elsewhere.
struct Memory
{
    qint64 ownKiB = 0;     // this process
    qint64 helpersKiB = 0; // the engine's processes started by this one
};

Memory sampleMemory();
