#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

// Local calendar day of an entry, "yyyyMMdd": names the day's file.
using LogDay = std::array<char, 8>;

// Log entries handed from any thread to several outputs (readers), each
// written by a thread of its own, in call order.
//
// push() copies the entry once into the queue and returns: a caller never
// waits for what a reader's thread does with it, and one reader that is
// stuck (a stalled disk, a standard output nobody reads) holds up neither
// the caller nor the other readers. Each reader's thread takes everything
// queued for it as one batch, hands it to its writer function, then lets
// the next burst gather for a few milliseconds, so a busy program does not
// wake it once per entry (only a thread asleep on an empty queue is woken).
//
// The entries sit in 1 MiB chunks shared by the readers; a chunk comes back
// for reuse once every reader has written it, so a steady stream of entries
// allocates nothing, and a new chunk has its memory touched when it is made,
// not entry by entry. A reader with more than its maxPendingBytes waiting
// gets no further entries until it takes its next batch; they are counted
// with their lines, and that batch tells its writer how many (they are
// missing after the batch). Its backlog is all a stuck reader keeps.
//
// A reader `withDays` gets marks where the day of its entries changes, and
// one at the start of each batch, for a writer that keeps a file per day.
//
// Thread-safe. Each writer function runs on its reader's thread only.
class EntryQueue
{
public:
    struct Chunk
    {
        std::unique_ptr<char[]> data;
        std::size_t capacity = 0;
        std::size_t size = 0;
    };
    // Bytes [begin, end) of a chunk.
    struct Piece
    {
        std::shared_ptr<Chunk> chunk;
        std::size_t begin = 0;
        std::size_t end = 0;
    };
    // A place in a batch: `offset` bytes into its piece `piece`.
    struct Position
    {
        std::size_t piece = 0;
        std::size_t offset = 0;
    };
    // From `at` on, the batch's entries belong to `day`; `reopen`: its file
    // is to be opened anew.
    struct Mark
    {
        Position at;
        LogDay day;
        bool reopen;
        std::uint64_t entriesBefore;  // entries of the batch before the mark
    };
    struct Batch
    {
        std::vector<Piece> pieces;
        std::vector<Mark> marks;
        std::uint64_t handed = 0;   // pushes, reopenings included
        std::uint64_t entries = 0;  // pushes with content
        std::size_t bytes = 0;

        Position end() const;
        // Calls `write` with each contiguous piece of the bytes from `from` up
        // to `to`, in order; stops at the first piece it refuses (false).
        bool forEachPiece(Position from, Position to,
                          const std::function<bool(const char *, std::size_t)> &write) const;
    };
    // Entries a reader did not get since its previous batch.
    struct Dropped
    {
        std::uint64_t entries = 0;
        std::uint64_t lines = 0;  // line feeds in them
    };
    using Writer = std::function<void(const Batch &, const Dropped &)>;

    struct Reader
    {
        std::size_t maxPendingBytes = 0;
        Writer writer;
        bool withDays = false;
        // Without it the queue's destructor waits until everything queued is
        // written. With it, a writer that takes nothing for that long (one
        // blocked for ever on an output nobody reads) is left behind: its
        // thread is detached, keeps what it needs (the writer function
        // included) and ends with the process.
        std::optional<std::chrono::milliseconds> stopPatience;
    };

    static constexpr std::size_t chunkBytes = 1024 * 1024;
    static constexpr std::size_t spareChunks = 4;

    // Starts one thread per reader (at most 32); readers are named by their
    // index.
    explicit EntryQueue(std::vector<Reader> readers);
    ~EntryQueue();

    EntryQueue(const EntryQueue &) = delete;
    EntryQueue &operator=(const EntryQueue &) = delete;

    // To every reader; `day` for those withDays.
    void push(std::string_view entry, const LogDay &day);
    // To one reader only (a line for the console alone).
    void pushTo(std::size_t reader, std::string_view entry, const LogDay &day);
    // Asks `reader` (one withDays) to open the file of `day` anew, after what
    // is queued for it.
    void reopen(std::size_t reader, const LogDay &day);

    // Blocks until every push made before the call is written by `reader`.
    void flush(std::size_t reader);
    // The same, but gives up when the reader has finished no batch for
    // `patience`; false then.
    bool flush(std::size_t reader, std::chrono::milliseconds patience);

private:
    struct ReaderState;
    struct State;
    static void run(State &state, ReaderState &reader);
    // To the readers whose bits are set in `readers`.
    void pushToReaders(std::uint32_t readers, std::string_view entry, const LogDay &day);

    std::shared_ptr<State> m_state;
    std::vector<std::thread> m_threads;
};
