/*
 * Evaluates batches on worker threads through a ring of slots and hands their texts back in
 * arrival order. add() queues a batch, work() takes the next one, evaluates it outside the lock
 * and marks it done, and deliverOldest() waits on the caller's thread for the oldest slot. The
 * three counters grow without wrapping to the ring's size, and delivered_ <= taken_ <= added_
 * holds throughout.
 */
#include "ParallelBatches.h"

#include <optional>
#include <utility>

namespace quendral::simcli {

// slots_ is sized from threads_, which is declared before it and so is already set: 0 threads
// become 1, which gives two slots.
ParallelBatches::ParallelBatches(const sim::Circuit &circuit, sim::InitialState initial,
                                 unsigned threads, Describe describe, Deliver deliver)
    : circuit_(circuit), initial_(initial), threads_(threads < 1 ? 1 : threads),
      describe_(std::move(describe)), deliver_(std::move(deliver)), slots_(2 * threads_) {}

ParallelBatches::~ParallelBatches() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    queued_.notify_all();
    for (std::thread &worker : workers_)
        worker.join();
}

void ParallelBatches::add(Batch batch) {
    // With two slots and batches 0 and 1 in flight, batch 2 needs slot 0, so batch 0 is delivered
    // first. The caller's thread alone changes added_ and delivered_, so it reads them here
    // without the lock.
    if (added_ - delivered_ == slots_.size())
        deliverOldest();
    {
        const std::lock_guard lock(mutex_);
        Slot &slot = slots_[added_ % slots_.size()];
        slot.batch = std::move(batch);
        slot.text.clear();
        slot.failure = nullptr;
        slot.state = State::Queued;
        ++added_;
    }
    queued_.notify_one();
    // A thread for each of the first batches: a short run does not start them all.
    if (workers_.size() < threads_ && workers_.size() < added_)
        workers_.emplace_back([this] { work(); });
}

void ParallelBatches::finish() {
    while (delivered_ < added_)
        deliverOldest();
}

void ParallelBatches::deliverOldest() {
    Slot &slot = slots_[delivered_ % slots_.size()];
    {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return slot.state == State::Done; });
        slot.state = State::Free;
    }
    ++delivered_;
    if (slot.failure)
        std::rethrow_exception(slot.failure);
    // No thread touches a slot again before add() queues it anew.
    deliver_(slot.text);
}

void ParallelBatches::work() {
    std::optional<sim::Simulator> simulator;
    std::unique_lock lock(mutex_);
    for (;;) {
        queued_.wait(lock, [&] { return stopping_ || taken_ < added_; });
        if (stopping_)
            return;
        Slot &slot = slots_[taken_++ % slots_.size()];
        slot.state = State::Taken;
        lock.unlock();
        try {
            // Every input is set and everything evaluated below: the first evaluation of a
            // new simulator would be thrown away.
            if (!simulator)
                simulator.emplace(circuit_, initial_, sim::Simulator::Unevaluated{});
            for (std::size_t i = 0; i < slot.batch.inputs.size(); ++i)
                simulator->setInput(sim::InputIndex{static_cast<std::uint32_t>(i)},
                                    slot.batch.inputs[i]);
            simulator->evaluateAll();
            describe_(*simulator, slot.batch.lanes, slot.text);
        } catch (...) {
            // An exception that left the thread's function would end the process, so it waits in
            // the slot until deliverOldest() rethrows it to the caller.
            slot.failure = std::current_exception();
        }
        lock.lock();
        slot.state = State::Done;
        done_.notify_all();
    }
}

} // namespace quendral::simcli
