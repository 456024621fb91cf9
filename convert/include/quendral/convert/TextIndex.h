#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <quendral/convert/HugePages.h>

namespace quendral::convert {

/// Finds texts kept elsewhere (names in a table, by their index) by their text, in
/// open-addressed slots. A slot is the text's index and hash in eight bytes, where a
/// node-based map takes a node, a pointer and a copy or view of the key: a million names cost
/// 16 MB, not 60; a candidate's text is read to tell it from others of its hash.
/// The caller passes `textOf(id)`, the text of an index; an entry's text must not change while
/// it is in the index.
class TextIndex {
public:
    static constexpr std::uint32_t none = UINT32_MAX;

    /// The hash the index keeps a text under, from `std::hash` of the text: a reader that hashes
    /// its names as it reads them passes it to the lookups below.
    static std::size_t textHash(std::string_view text) noexcept {
        return std::hash<std::string_view>{}(text);
    }

    /// The index whose text is `text`, or `none`.
    template <typename TextOf> std::uint32_t find(std::string_view text, TextOf textOf) const {
        return find(text, textHash(text), textOf);
    }
    /// The same, for a text whose textHash() is `fullHash`.
    template <typename TextOf>
    std::uint32_t find(std::string_view text, std::size_t fullHash, TextOf textOf) const {
        if (slots_.empty())
            return none;
        const std::uint32_t hash = folded(fullHash);
        const Slot key{none, hash};
        for (std::size_t at = hash & mask();; at = (at + 1) & mask()) {
            const Slot &slot = slots_[at];
            if (slot.id == none)
                return none;
            if (matches(slot, key, text, textOf))
                return slot.id;
        }
    }

    /// Adds `id` under its text unless another index has that text; returns the index that has
    /// it now (`id` when it was added).
    template <typename TextOf> std::uint32_t insert(std::uint32_t id, TextOf textOf) {
        return insert(id, textHash(textOf(id)), textOf);
    }
    /// The same, for a text whose textHash() is `fullHash`.
    template <typename TextOf>
    std::uint32_t insert(std::uint32_t id, std::size_t fullHash, TextOf textOf) {
        if ((count_ + 1) * 2 > slots_.size())
            grow(slots_.empty() ? 16 : slots_.size() * 2);
        const std::string_view text = textOf(id);
        const std::uint32_t hash = folded(fullHash);
        const Slot key{id, hash};
        for (std::size_t at = hash & mask();; at = (at + 1) & mask()) {
            Slot &slot = slots_[at];
            if (slot.id == none) {
                slot = key;
                ++count_;
                return id;
            }
            if (matches(slot, key, text, textOf))
                return slot.id;
        }
    }

    /// Hints that `text` will be looked up or inserted soon: a large index misses the caches
    /// on nearly every lookup, and asking for the slot a few texts ahead hides that.
    void prefetch(std::string_view text) const noexcept { prefetch(textHash(text)); }
    /// The same, for a text whose textHash() is `fullHash`.
    void prefetch(std::size_t fullHash) const noexcept {
        if (!slots_.empty())
            __builtin_prefetch(&slots_[folded(fullHash) & mask()]);
    }
    /// Makes room for `count` entries at once.
    void reserve(std::size_t count) {
        std::size_t size = std::max<std::size_t>(slots_.size(), 16);
        while (count * 2 > size)
            size *= 2;
        if (size > slots_.size())
            grow(size);
    }

    void clear() {
        slots_.clear();
        slots_.shrink_to_fit();
        count_ = 0;
    }

    std::size_t size() const noexcept { return count_; }

private:
    struct Slot {
        std::uint32_t id = none;
        std::uint32_t hash = 0;
    };
    static_assert(sizeof(Slot) == 8);

    HugeVector<Slot> slots_;
    std::size_t count_ = 0;

    std::size_t mask() const noexcept { return slots_.size() - 1; }

    static std::uint32_t folded(std::size_t hash) noexcept {
        return static_cast<std::uint32_t>(hash ^ (hash >> 32));
    }

    /// Whether `slot` holds the text `key` was made of.
    template <typename TextOf>
    static bool matches(const Slot &slot, const Slot &key, std::string_view text, TextOf &textOf) {
        return slot.hash == key.hash && textOf(slot.id) == text;
    }

    /// Makes `size` slots (a power of two) and places every entry again.
    void grow(std::size_t size) {
        HugeVector<Slot> old(size);
        old.swap(slots_);
        for (const Slot &slot : old) {
            if (slot.id == none)
                continue;
            std::size_t at = slot.hash & mask();
            while (slots_[at].id != none)
                at = (at + 1) & mask();
            slots_[at] = slot;
        }
    }
};

/// Texts kept at places that never move, many to a block, so that views of them stay valid
/// while more are added and a short name costs no allocation of its own. Blocks grow from small
/// (a cell with three pins) to large (a netlist with a million nets). Moving the arena keeps the
/// views valid too.
class TextArena {
public:
    std::string_view keep(std::string_view text) {
        if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < text.size()) {
            nextBlock_ = std::min(nextBlock_ * 2, largestBlock);
            blocks_.emplace_back().reserve(std::max(nextBlock_, text.size()));
        }
        std::string &block = blocks_.back();
        const std::size_t at = block.size();
        block.append(text); // within its capacity: the block does not move
        return std::string_view(block).substr(at, text.size());
    }
    /// Keeps the whole `block` (its characters on the heap), for views made of it before.
    void adopt(std::string block) {
        const auto current = blocks_.empty() ? blocks_.end() : blocks_.end() - 1;
        blocks_.insert(current, std::move(block)); // the current block stays the last
    }

private:
    static constexpr std::size_t largestBlock = std::size_t{1} << 16;
    std::vector<std::string> blocks_; // moving a block keeps its characters where they are
    std::size_t nextBlock_ = 128;
};

} // namespace quendral::convert
