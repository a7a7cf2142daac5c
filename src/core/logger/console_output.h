#pragma once

#include "core/logger/entry_queue.h"

#include <chrono>
#include <cstddef>
#include <memory>

// Echoes log entries to standard output: the echo's reader of the
// logger's EntryQueue, on a thread of its own.
//
// A standard output that nobody reads (a full pipe, a paused terminal) holds
// up that thread only, never a caller. While it is stuck, the queue keeps up
// to maxPendingBytes for the echo; later entries are dropped. A write that
// fails (standard output closed) loses its lines too. Once standard output
// takes lines again, a warning entry there says how many lines were not
// shown ("标准输出恢复写入，未输出的行数: " + count), after the last line
// shown before the gap.
//
// Writes go straight to the descriptor, not through the C library's stream,
// so nothing else that prints (or the stream's flush at exit) waits behind
// an echo that is stuck.
class ConsoleOutput
{
public:
    // `descriptor`: where the lines go (fileno(stdout) for the logger).
    explicit ConsoleOutput(int descriptor);
    ~ConsoleOutput();

    // The queue's reader that writes to the descriptor. It keeps what it
    // needs itself: a thread stuck on the output may outlive this object
    // and the queue (it is given up on after `patience`).
    EntryQueue::Reader reader() const;

    static constexpr std::size_t maxPendingBytes = 8 * 1024 * 1024;
    static constexpr std::chrono::milliseconds patience{500};

private:
    class Sink;
    std::shared_ptr<Sink> m_sink;
};
