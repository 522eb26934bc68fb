#pragma once

#include "shapes/type_names.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <optional>
#include <string_view>
#include <vector>

// What a shape's objects say, read once per object and found by key: the
// index the checker walks examples against.
namespace ixo::shapes {

constexpr std::string_view kTypeKey = "__type";
constexpr std::string_view kUnionKey = "__union";

// Objects of up to this many keys are searched in place; larger ones get an
// index.
constexpr std::size_t kSearchedInPlace = 16;

// Enough of a key's bytes mixed to spread a shape's keys over a table
// (keys that share them only meet more often there).
inline std::uint64_t keyHash(std::string_view key) {
    std::uint64_t head = 0;
    std::uint64_t middle = 0;
    std::uint64_t tail = 0;
    const std::size_t size = key.size();
    if (size >= 8) {
        std::memcpy(&head, key.data(), 8);
        std::memcpy(&middle, key.data() + size / 2 - 4, 8);
        std::memcpy(&tail, key.data() + size - 8, 8);
    } else if (size > 0) {
        std::memcpy(&head, key.data(), size);
    }
    std::uint64_t hash = (head ^ (size << 56)) * 0x9E3779B97F4A7C15ULL;
    hash = (hash ^ (hash >> 29) ^ middle) * 0xBF58476D1CE4E5B9ULL;
    hash = (hash ^ (hash >> 31) ^ tail) * 0x94D049BB133111EBULL;
    return hash ^ (hash >> 32);
}

// Keys are mostly short: compared without a call for up to 16 bytes.
inline bool sameKey(std::string_view a, std::string_view b) {
    const std::size_t size = a.size();
    if (size != b.size()) {
        return false;
    }
    if (size < 8) {
        for (std::size_t i = 0; i < size; ++i) {
            if (a[i] != b[i]) {
                return false;
            }
        }
        return true;
    }
    if (size > 16) {
        return std::memcmp(a.data(), b.data(), size) == 0;
    }
    std::uint64_t x[2];
    std::uint64_t y[2];
    std::memcpy(&x[0], a.data(), 8);
    std::memcpy(&y[0], b.data(), 8);
    std::memcpy(&x[1], a.data() + size - 8, 8);
    std::memcpy(&y[1], b.data() + size - 8, 8);
    return ((x[0] ^ y[0]) | (x[1] ^ y[1])) == 0;
}

template <typename S>
bool isDescriptor(std::string_view key, S value) {
    return (key == kTypeKey || key == kUnionKey) && value.kind() == kText;
}

// The keys of one object found by name: in place for a few, through an
// open-addressed table of their hashes for many. Indexing marks each member
// (anything with `key` and `last`) whether it is the last time the object
// gives its key; a key given again is found at its last place.
class KeyTable {
public:
    template <typename Member>
    void index(std::vector<Member>& members) {
        _slots.clear();
        const std::size_t count = members.size();
        if (count > kSearchedInPlace) {
            std::size_t size = 1;
            while (size < 2 * count) {
                size *= 2;
            }
            _slots.assign(size, Slot{});
            for (std::size_t i = 0; i < count; ++i) {
                const std::uint64_t hash = keyHash(members[i].key);
                Slot& slot = _slots[slotOf(members, members[i].key, hash)];
                if (slot.member != 0) {
                    members[slot.member - 1].last = false;  // given again: the later counts
                }
                slot.tag = static_cast<std::uint32_t>(hash >> 32);
                slot.member = std::uint32_t(i + 1);
            }
            return;
        }
        for (std::size_t i = 0; i < count; ++i) {
            for (std::size_t j = i + 1; j < count; ++j) {
                if (sameKey(members[j].key, members[i].key)) {
                    members[i].last = false;
                    break;
                }
            }
        }
    }

    // The place of the key's last member, or none.
    template <typename Member>
    std::optional<std::size_t> find(const std::vector<Member>& members,
                                    std::string_view key) const {
        if (!_slots.empty()) {
            const std::uint32_t member = _slots[slotOf(members, key, keyHash(key))].member;
            return member == 0 ? std::nullopt : std::optional<std::size_t>(member - 1);
        }
        for (std::size_t i = members.size(); i-- > 0;) {
            if (sameKey(members[i].key, key)) {
                return i;
            }
        }
        return std::nullopt;
    }

private:
    // A power of two long: member numbers plus one (0: a free slot), each
    // with the upper half of its key's hash, so that a probe reads a
    // member's key only when that half matches.
    struct Slot {
        std::uint32_t tag = 0;
        std::uint32_t member = 0;
    };
    std::vector<Slot> _slots;

    // The slot of the key: the one holding it, or the free one it would take.
    template <typename Member>
    std::size_t slotOf(const std::vector<Member>& members, std::string_view key,
                       std::uint64_t hash) const {
        const std::size_t mask = _slots.size() - 1;
        const auto tag = static_cast<std::uint32_t>(hash >> 32);
        std::size_t at = static_cast<std::size_t>(hash) & mask;
        while (_slots[at].member != 0 &&
               (_slots[at].tag != tag || !sameKey(members[_slots[at].member - 1].key, key))) {
            at = (at + 1) & mask;
        }
        return at;
    }
};

// What a shape object says: its keys (but for the words "__type" and
// "__union"), searched by name, and those words.
template <typename S>
struct ObjectShape {
    struct Member {
        std::string_view key;
        S value;
        bool last = true;       // the last time the shape gives this key
        bool optional = false;  // its key may be missing (for an object: see mayBeMissing)
        // A text, read as a type once.
        std::optional<TypeText> type;
    };
    std::vector<Member> members;
    KeyTable keys;
    std::optional<std::string_view> type;
    bool isUnion = false;

    ObjectShape() = default;
    ObjectShape(S object, TypeTexts& types) {
        object.members([&](std::string_view key, S value) {
            if (!isDescriptor(key, value)) {
                members.push_back(Member{key, value, true, false, std::nullopt});
            } else if (key == kTypeKey) {
                type = value.text();
            } else {
                isUnion = true;
            }
        });
        for (Member& member : members) {
            switch (member.value.kind()) {
                case kNull:
                    member.optional = true;
                    break;
                case kText:
                    member.type = types.read(member.value.text());
                    member.optional = member.type->optional();
                    break;
                default:
                    break;
            }
        }
        keys.index(members);
    }

    // The member of that key (its last one), or none.
    std::optional<std::size_t> find(std::string_view key) const { return keys.find(members, key); }
};

// The shape objects of one shape document, each read once, found by their
// identity in an open-addressed table.
template <typename S>
class ShapeCache {
public:
    const ObjectShape<S>& of(const void* identity, S object, TypeTexts& types) {
        if (2 * (_shapes.size() + 1) > _slots.size()) {
            grow();
        }
        Slot& slot = slotOf(identity);
        if (slot.shape == nullptr) {
            slot.identity = identity;
            slot.shape = &_shapes.emplace_back(object, types);
        }
        return *slot.shape;
    }

private:
    struct Slot {
        const void* identity = nullptr;
        const ObjectShape<S>* shape = nullptr;
    };

    Slot& slotOf(const void* identity) {
        const std::size_t mask = _slots.size() - 1;
        std::size_t at =
            static_cast<std::size_t>(
                (reinterpret_cast<std::uintptr_t>(identity) >> 3) * 0x9E3779B97F4A7C15ULL >> 20) &
            mask;
        while (_slots[at].shape != nullptr && _slots[at].identity != identity) {
            at = (at + 1) & mask;
        }
        return _slots[at];
    }

    void grow() {
        std::vector<Slot> old(std::max<std::size_t>(64, 2 * _slots.size()));
        old.swap(_slots);
        for (const Slot& slot : old) {
            if (slot.shape != nullptr) {
                slotOf(slot.identity) = slot;
            }
        }
    }

    // A deque: the shapes stay where they are as more are added.
    std::deque<ObjectShape<S>> _shapes;
    std::vector<Slot> _slots;
};

}  // namespace ixo::shapes
