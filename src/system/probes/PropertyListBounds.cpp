#include "system/probes/PropertyListBounds.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace PropertyListBounds {

namespace {

constexpr qsizetype kTrailerSize = 32;
constexpr std::uint64_t kExpansionSlack = 1024;

// A big-endian unsigned number of `size` bytes (1 to 8) at `at`.
std::uint64_t number(const QByteArray& bytes, qsizetype at, int size)
{
    std::uint64_t value = 0;
    for (int i = 0; i < size; ++i)
        value = value << 8 | std::uint8_t(bytes[at + i]);
    return value;
}

class BinaryShape {
public:
    explicit BinaryShape(const QByteArray& bytes) : m_bytes(bytes) {}

    bool within()
    {
        const qsizetype size = m_bytes.size();
        if (size < 8 + kTrailerSize)
            return false;
        const qsizetype trailer = size - kTrailerSize;
        m_offsetSize = std::uint8_t(m_bytes[trailer + 6]);
        m_refSize = std::uint8_t(m_bytes[trailer + 7]);
        const std::uint64_t objects = number(m_bytes, trailer + 8, 8);
        const std::uint64_t root = number(m_bytes, trailer + 16, 8);
        const std::uint64_t table = number(m_bytes, trailer + 24, 8);
        if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8 || objects == 0
            || root >= objects || table < 8 || table > std::uint64_t(trailer)
            || objects > (std::uint64_t(trailer) - table) / m_offsetSize)
            return false;
        m_end = trailer;
        m_table = qsizetype(table);
        m_objects = qsizetype(objects);
        m_state.assign(std::size_t(m_objects), State{});
        m_limit = 2 * std::uint64_t(size) + kExpansionSlack;
        return walk(qsizetype(root));
    }

private:
    // What is known of one object once measured: the nesting it holds (0 for
    // a value that is no array or dictionary) and the values it expands to.
    struct State {
        std::uint8_t mark = 0; // 0 unseen, 1 on the current path, 2 measured
        int depth = 0;
        std::uint64_t values = 1;
    };
    // An array or dictionary being measured.
    struct Frame {
        qsizetype object = 0;
        qsizetype refs = 0; // where its references begin
        std::uint64_t count = 0;
        std::uint64_t next = 0;
        int depth = 1;
        std::uint64_t values = 1;
    };

    // Reads the object's references (a dictionary's keys then its values,
    // which lie one after the other) into the frame; `container` is false
    // for a value that holds none. False when the object cannot be read.
    bool read(qsizetype object, Frame& frame, bool& container) const
    {
        const std::uint64_t offset = number(m_bytes, m_table + object * m_offsetSize, m_offsetSize);
        if (offset < 8 || offset >= std::uint64_t(m_end))
            return false;
        qsizetype at = qsizetype(offset);
        const std::uint8_t marker = std::uint8_t(m_bytes[at++]);
        const int kind = marker >> 4;
        container = kind == 0xA || kind == 0xC || kind == 0xD;
        if (!container)
            return true;
        std::uint64_t count = marker & 0xF;
        if (count == 0xF) {
            if (at >= m_end)
                return false;
            const std::uint8_t countMarker = std::uint8_t(m_bytes[at++]);
            if (countMarker >> 4 != 0x1 || (countMarker & 0xF) > 3)
                return false;
            const int width = 1 << (countMarker & 0xF);
            if (at + width > m_end)
                return false;
            count = number(m_bytes, at, width);
            at += width;
        }
        if (kind == 0xD) {
            if (count > std::uint64_t(m_end))
                return false;
            count *= 2;
        }
        if (count > std::uint64_t(m_end - at) / m_refSize)
            return false;
        frame.object = object;
        frame.refs = at;
        frame.count = count;
        return true;
    }

    // Adds a measured child to its parent; false past a bound.
    bool add(Frame& parent, int depth, std::uint64_t values) const
    {
        parent.depth = std::max(parent.depth, depth + 1);
        parent.values = std::min(m_limit + 1, parent.values + values);
        return parent.depth <= kDeepestNesting && parent.values <= m_limit;
    }

    // Depth-first over the references, each object measured once; a
    // reference back to an array or dictionary on the current path is a cycle.
    bool walk(qsizetype root)
    {
        std::vector<Frame> path;
        Frame first;
        bool container = false;
        if (!read(root, first, container))
            return false;
        if (!container)
            return true;
        m_state[std::size_t(root)].mark = 1;
        path.push_back(first);
        while (!path.empty()) {
            if (path.back().next == path.back().count) {
                const Frame done = path.back();
                path.pop_back();
                m_state[std::size_t(done.object)] = {2, done.depth, done.values};
                if (!path.empty() && !add(path.back(), done.depth, done.values))
                    return false;
                continue;
            }
            Frame& top = path.back();
            const std::uint64_t child = number(m_bytes, top.refs + qsizetype(top.next) * m_refSize, m_refSize);
            ++top.next;
            if (child >= std::uint64_t(m_objects))
                return false;
            State& state = m_state[std::size_t(child)];
            if (state.mark == 1)
                return false;
            if (state.mark == 2) {
                if (!add(top, state.depth, state.values))
                    return false;
                continue;
            }
            Frame next;
            if (!read(qsizetype(child), next, container))
                return false;
            if (!container || next.count == 0) {
                state = {2, container ? 1 : 0, 1};
                if (!add(top, state.depth, state.values))
                    return false;
                continue;
            }
            if (qsizetype(path.size()) >= kDeepestNesting)
                return false;
            state.mark = 1;
            path.push_back(next);
        }
        return true;
    }

    const QByteArray& m_bytes;
    int m_offsetSize = 0;
    int m_refSize = 0;
    qsizetype m_table = 0; // the offset table
    qsizetype m_end = 0;   // the trailer: objects and references lie before it
    qsizetype m_objects = 0;
    std::uint64_t m_limit = 0;
    std::vector<State> m_state;
};

bool nameEnds(char c)
{
    return c == '>' || c == '/' || c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Whether a tag name (without "<") starts at `at` and ends there.
bool tagAt(const QByteArray& bytes, qsizetype at, const char* name, qsizetype length)
{
    return at + length < bytes.size() && std::memcmp(bytes.constData() + at, name, std::size_t(length)) == 0
        && nameEnds(bytes[at + length]);
}

bool xmlWithin(const QByteArray& bytes)
{
    int depth = 0;
    for (qsizetype at = bytes.indexOf('<'); at >= 0; at = bytes.indexOf('<', at + 1)) {
        const qsizetype name = at + 1;
        if (name < bytes.size() && bytes[name] == '/') {
            if (tagAt(bytes, name + 1, "array", 5) || tagAt(bytes, name + 1, "dict", 4))
                depth = std::max(0, depth - 1);
            continue;
        }
        if (!tagAt(bytes, name, "array", 5) && !tagAt(bytes, name, "dict", 4))
            continue;
        const qsizetype close = bytes.indexOf('>', name);
        if (close > 0 && bytes[close - 1] == '/')
            continue; // an empty one, opened and closed at once
        if (++depth > kDeepestNesting)
            return false;
    }
    return true;
}

} // namespace

bool within(const QByteArray& bytes)
{
    if (bytes.startsWith("bplist"))
        return BinaryShape(bytes).within();
    return xmlWithin(bytes);
}

} // namespace PropertyListBounds
