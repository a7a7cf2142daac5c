#include "core/logger/entry_queue.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <utility>

namespace {
// Writing one byte per page makes the system back the whole chunk now,
// rather than fault in a page every few entries later.
void touchPages(char *data, std::size_t size)
{
    constexpr std::size_t page = 4096;
    for (std::size_t i = 0; i < size; i += page)
        data[i] = 0;
}

// How long a reader lets a burst gather before it takes the next batch:
// entries reach their output within a few milliseconds, and a busy program
// does not wake the reader once per entry.
constexpr auto gatherWindow = std::chrono::milliseconds(2);
} // namespace

struct EntryQueue::ReaderState
{
    explicit ReaderState(Reader r)
        : options(std::move(r))
    {
    }

    const Reader options;
    std::condition_variable wake;
    std::condition_variable written;
    Batch queue;
    LogDay queuedDay{};
    bool hasQueuedDay = false;
    std::uint64_t submitted = 0;
    std::uint64_t done = 0;
    Dropped dropped;
    int flushWaiters = 0;
    bool idle = false;  // asleep on an empty queue: the next entry wakes it
    bool finished = false;

    // The place where the next entry will start.
    Position tail() const { return queue.end(); }

    void markDay(const LogDay &day, bool reopen)
    {
        queue.marks.push_back({tail(), day, reopen, queue.entries});
        queuedDay = day;
        hasQueuedDay = true;
    }

    // Counts one push; true when the reader's thread must be woken.
    bool handed(bool withContent)
    {
        ++queue.handed;
        if (withContent)
            ++queue.entries;
        ++submitted;
        return std::exchange(idle, false);
    }
};

struct EntryQueue::State
{
    std::mutex mutex;
    std::vector<std::unique_ptr<ReaderState>> readers;
    std::shared_ptr<Chunk> current;  // the chunk new entries go to
    std::vector<std::shared_ptr<Chunk>> spare;
    bool stopping = false;

    Chunk &chunkWithRoom(std::size_t bytes)
    {
        if (current && current->capacity - current->size >= bytes)
            return *current;
        if (bytes <= chunkBytes && !spare.empty()) {
            current = std::move(spare.back());
            spare.pop_back();
        } else {
            current = std::make_shared<Chunk>();
            current->capacity = std::max(bytes, chunkBytes);
            current->data.reset(new char[current->capacity]);
            touchPages(current->data.get(), current->capacity);
        }
        return *current;
    }
};

EntryQueue::Position EntryQueue::Batch::end() const
{
    return pieces.empty() ? Position{} : Position{pieces.size() - 1, pieces.back().end - pieces.back().begin};
}

bool EntryQueue::Batch::forEachPiece(Position from, Position to,
                                     const std::function<bool(const char *, std::size_t)> &write) const
{
    for (std::size_t p = from.piece; p <= to.piece && p < pieces.size(); ++p) {
        const Piece &piece = pieces[p];
        const std::size_t begin = piece.begin + (p == from.piece ? from.offset : 0);
        const std::size_t end = p == to.piece ? piece.begin + to.offset : piece.end;
        if (end > begin && !write(piece.chunk->data.get() + begin, end - begin))
            return false;
    }
    return true;
}

EntryQueue::EntryQueue(std::vector<Reader> readers)
    : m_state(std::make_shared<State>())
{
    readers.resize(std::min<std::size_t>(readers.size(), 32));
    for (Reader &reader : readers)
        m_state->readers.push_back(std::make_unique<ReaderState>(std::move(reader)));
    // Each thread holds the state too: a thread left behind (see the
    // destructor) still finds it.
    for (const auto &reader : m_state->readers)
        m_threads.emplace_back([state = m_state, r = reader.get()] { run(*state, *r); });
}

EntryQueue::~EntryQueue()
{
    std::vector<bool> finished;
    for (std::size_t i = 0; i < m_threads.size(); ++i) {
        const auto &patience = m_state->readers[i]->options.stopPatience;
        finished.push_back(!patience || flush(i, *patience));
    }
    {
        std::lock_guard lock(m_state->mutex);
        m_state->stopping = true;
    }
    for (std::size_t i = 0; i < m_threads.size(); ++i) {
        m_state->readers[i]->wake.notify_one();
        if (finished[i])
            m_threads[i].join();
        else
            m_threads[i].detach();
    }
}

void EntryQueue::push(std::string_view entry, const LogDay &day)
{
    pushToReaders(~std::uint32_t(0), entry, day);
}

void EntryQueue::pushTo(std::size_t reader, std::string_view entry, const LogDay &day)
{
    pushToReaders(std::uint32_t(1) << reader, entry, day);
}

void EntryQueue::pushToReaders(std::uint32_t readers, std::string_view entry, const LogDay &day)
{
    State &s = *m_state;
    const std::size_t size = entry.size();
    const std::size_t readerCount = s.readers.size();
    std::uint32_t wake = 0;
    {
        std::lock_guard lock(s.mutex);
        // Copied once, for every reader that has room for it.
        Chunk *chunk = nullptr;
        std::size_t begin = 0;
        std::uint64_t lines = 0;
        bool counted = false;
        for (std::size_t i = 0; i < readerCount; ++i) {
            if (!(readers >> i & 1))
                continue;
            ReaderState &r = *s.readers[i];
            if (r.queue.bytes + size > r.options.maxPendingBytes) {
                if (!counted) {
                    lines = std::uint64_t(std::count(entry.begin(), entry.end(), '\n'));
                    counted = true;
                }
                ++r.dropped.entries;
                r.dropped.lines += lines;
                continue;
            }
            if (!chunk && size > 0) {
                chunk = &s.chunkWithRoom(size);
                begin = chunk->size;
                std::memcpy(chunk->data.get() + begin, entry.data(), size);
                chunk->size += size;
            }
            if (r.options.withDays && (!r.hasQueuedDay || day != r.queuedDay))
                r.markDay(day, false);
            if (chunk) {
                std::vector<Piece> &pieces = r.queue.pieces;
                if (!pieces.empty() && pieces.back().chunk.get() == chunk && pieces.back().end == begin)
                    pieces.back().end = begin + size;
                else
                    pieces.push_back({s.current, begin, begin + size});
            }
            r.queue.bytes += size;
            if (r.handed(size > 0))
                wake |= std::uint32_t(1) << i;
        }
    }
    // Only a reader asleep on an empty queue needs a wake-up; while it is
    // busy or gathering a batch it finds the entry by itself.
    for (std::size_t i = 0; i < readerCount; ++i) {
        if (wake >> i & 1)
            s.readers[i]->wake.notify_one();
    }
}

void EntryQueue::reopen(std::size_t reader, const LogDay &day)
{
    ReaderState &r = *m_state->readers.at(reader);
    bool wake = false;
    {
        std::lock_guard lock(m_state->mutex);
        r.markDay(day, true);
        wake = r.handed(false);
    }
    if (wake)
        r.wake.notify_one();
}

void EntryQueue::flush(std::size_t reader)
{
    ReaderState &r = *m_state->readers.at(reader);
    std::unique_lock lock(m_state->mutex);
    const std::uint64_t target = r.submitted;
    ++r.flushWaiters;
    r.wake.notify_one();
    r.written.wait(lock, [&] { return r.done >= target || r.finished; });
    --r.flushWaiters;
}

bool EntryQueue::flush(std::size_t reader, std::chrono::milliseconds patience)
{
    ReaderState &r = *m_state->readers.at(reader);
    std::unique_lock lock(m_state->mutex);
    const std::uint64_t target = r.submitted;
    ++r.flushWaiters;
    r.wake.notify_one();
    // Each finished batch is progress and grants the reader `patience` anew.
    for (std::uint64_t seen = r.done; r.done < target && !r.finished; seen = r.done) {
        if (!r.written.wait_for(lock, patience, [&] { return r.done >= target || r.done != seen || r.finished; }))
            break;
    }
    --r.flushWaiters;
    return r.done >= target;
}

void EntryQueue::run(State &s, ReaderState &r)
{
    Batch batch;
    std::unique_lock lock(s.mutex);
    for (;;) {
        // Asleep (and marked so) whenever there is nothing to write, also
        // after a wake-up that brought nothing (a flush of an empty queue).
        while (r.queue.handed == 0 && !s.stopping) {
            r.idle = true;
            r.wake.wait(lock);
        }
        r.idle = false;
        if (r.queue.handed == 0 && s.stopping)
            break;
        std::swap(batch, r.queue);
        // The next entry starts a new mark of its own day.
        r.hasQueuedDay = false;
        const Dropped dropped = std::exchange(r.dropped, Dropped{});
        lock.unlock();

        r.options.writer(batch, dropped);

        lock.lock();
        r.done += batch.handed;
        // A chunk that no reader holds any more goes back for reuse (a few
        // are kept, the rest freed). Every holder lets go under the lock, so
        // the count is exact here.
        for (Piece &piece : batch.pieces) {
            if (piece.chunk != s.current && piece.chunk.use_count() == 1
                && piece.chunk->capacity == chunkBytes && s.spare.size() < spareChunks) {
                piece.chunk->size = 0;
                s.spare.push_back(std::move(piece.chunk));
            }
            piece.chunk.reset();
        }
        batch.pieces.clear();
        batch.marks.clear();
        batch.handed = 0;
        batch.entries = 0;
        batch.bytes = 0;
        r.written.notify_all();
        r.wake.wait_for(lock, gatherWindow, [&] { return s.stopping || r.flushWaiters > 0; });
    }
    r.finished = true;
    r.written.notify_all();
}
