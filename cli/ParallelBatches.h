#pragma once

#include <quendral/sim/Simulator.h>

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quendral::simcli {

/// The values of up to 64 vectors for every network input, vector v in lane v.
struct Batch {
    std::vector<sim::Word> inputs;
    unsigned lanes = 0;
};

/// Evaluates the batches of a combinational network on several threads, each with a simulator
/// of its own, and hands each batch's text to `deliver` on the caller's thread in the order the
/// batches came. A few batches per thread are in flight at once; add() waits for the oldest
/// when all are.
class ParallelBatches {
public:
    /// What a thread does with an evaluated batch: appends its text.
    using Describe = std::function<void(const sim::Simulator &, unsigned lanes, std::string &)>;
    using Deliver = std::function<void(const std::string &)>;

    ParallelBatches(const sim::Circuit &circuit, sim::InitialState initial, unsigned threads,
                    Describe describe, Deliver deliver);
    /// Stops the threads; what is still in flight is not delivered.
    ~ParallelBatches();
    ParallelBatches(const ParallelBatches &) = delete;
    ParallelBatches &operator=(const ParallelBatches &) = delete;

    void add(Batch batch);
    /// Delivers every batch still in flight.
    void finish();

private:
    enum class State : unsigned char { Free, Queued, Taken, Done };
    struct Slot {
        State state = State::Free;
        Batch batch;
        std::string text;
        std::exception_ptr failure;
    };

    void work();
    void deliverOldest();

    const sim::Circuit &circuit_;
    sim::InitialState initial_;
    unsigned threads_;
    Describe describe_;
    Deliver deliver_;

    std::mutex mutex_;
    std::condition_variable queued_; ///< a slot was queued, or the threads are to stop
    std::condition_variable done_;   ///< a slot is done
    std::vector<Slot> slots_;        ///< a ring: batch k sits in slot k mod its size
    std::size_t added_ = 0, taken_ = 0, delivered_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

} // namespace quendral::simcli
